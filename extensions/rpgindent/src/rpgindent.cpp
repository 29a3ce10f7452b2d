// RPGINDENT: a read-only copy of an RPG source, named after it with " : INDENTED", in which the
// operation of every calculation line is moved right by one unit for each IF, DO and SELECT
// group around it.
#include "quiledit/extension.h"

#include "corvel/resources.h"
#include "toolset/cmdline.h"
#include "toolset/util32.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

const char* const kCopySuffix = " : INDENTED";
const char* const kTexts = "ZRNEINDR";
constexpr std::size_t kLineLimit = 2500;

std::string query(EditHandle* h, Element* e, const char* name) {
  char buffer[QUIL_QUERY_ANSWER] = "";
  const char* v = EditQueryParameter(h, e, name, buffer);
  return v ? v : "";
}

std::string value(EditHandle* h, const char* name) { return query(h, nullptr, name); }

int command(EditHandle* h, const char* word, const std::string& parms) {
  return EditInvokeCommand(h, word, parms.c_str());
}

void message(EditHandle* h, unsigned long number) {
  std::string text = corvel::IResourceLibrary::loadString(number, kTexts);
  if (text.empty()) text = "ERROR LOADING MESSAGE.";
  if (text.size() > 99) text.resize(99);
  EditDisplayMessage(h, "%s", text.c_str());
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct Indenter {
  EditHandle* h;
  std::size_t k;      // the operation's column, from 1
  std::string unit;   // the mark and width - 1 blanks
  std::string indentation;
  int depth = 0;
  bool pendingCas = false;

  enum Kind { Neutral, Opens, Closes };

  Kind classify(const std::string& op) {
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(op[0])));
    if (first == 'I' || first == 'D' || first == 'S') {
      std::string u = upper(op.substr(0, 5));
      return u.rfind("IF", 0) == 0 || u.rfind("DO", 0) == 0 || u == "SELEC" ? Opens : Neutral;
    }
    std::string five = upper(op.substr(0, 5));
    five.erase(five.find_last_not_of(' ') + 1);
    if (five == "END" || five == "ENDIF" || five == "ENDDO" || five == "ENDSL") return Closes;
    if (five.rfind("CAS", 0) == 0) pendingCas = true;
    return Neutral;
  }

  void line(Element* e) {
    uint16_t length = 0;
    const char* raw = nullptr;
    if (EditQueryText(h, e, &length, &raw) != 0 || !raw) return;
    std::string text(raw, length);
    if (text.size() <= k - 1 || (text[5] != 'C' && text[5] != 'c') || text[6] == '*') return;
    std::string before;  // the indentation this line gets
    switch (classify(text.substr(k - 1))) {
      case Opens:
        before = indentation;
        ++depth;
        indentation += unit;
        break;
      case Closes:
        if (depth > 0) {
          --depth;
          indentation.resize(indentation.size() - unit.size());
        } else if (pendingCas) {
          pendingCas = false;
        } else {
          message(h, 4355);
        }
        before = indentation;
        break;
      case Neutral:
        before = indentation;
        break;
    }
    if (before.empty()) return;
    std::string newText = text.substr(0, k - 1) + before + text.substr(k - 1);
    char fontBuffer[kLineLimit + 1] = "";
    uint16_t fontLength = 0;
    EditQueryStyle(h, e, &fontLength, fontBuffer);
    std::string fonts(fontBuffer, std::min<std::size_t>(fontLength, kLineLimit));
    if (fonts.size() < k - 1) fonts.resize(k - 1, fonts.empty() ? ' ' : fonts.back());
    std::string newFonts = fonts.substr(0, k - 1) + std::string(before.size(), '_') + fonts.substr(k - 1);
    // A line that would outgrow the editor's limit keeps its text.
    if (newText.size() > kLineLimit || newFonts.size() > kLineLimit) return;
    EditSetText(h, e, static_cast<uint16_t>(newText.size()), newText.c_str());
    EditSetStyle(h, e, static_cast<uint16_t>(newFonts.size()), newFonts.c_str());
    h->view->currentElement = e;
    command(h, "SET", "PENDING OFF");
  }
};

std::string removeAll(std::string s, const std::string& what) {
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what)) s.erase(at, what.size());
  return s;
}

// A unique, empty, owner-only file in the toolset's temporary directory; empty when none.
std::string temporaryFile() {
  char dir[PATH_MAX] = "";
  if (UtilGetTmpDir(dir, sizeof dir) != 0) std::strcpy(dir, ".");
  std::string name = std::string(dir) + "/TMPXXXXXX.IND";
  int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

void indent(EditHandle* h) {
  std::string name = value(h, "NAME");
  const bool inCopy = name.find(kCopySuffix) != std::string::npos;
  const std::string base = inCopy ? removeAll(name, kCopySuffix) : name;
  const std::string copy = base + kCopySuffix;

  int rc = command(h, "GODOC", "FIND " + (inCopy ? base : copy));
  if (rc == 0 || rc == 3) {
    if (inCopy) command(h, "GODOC", "FIND " + copy);
    command(h, "QUIT", "");
    command(h, "GODOC", "FIND " + base);
  } else if (inCopy) {
    message(h, 4357);
    return;
  }

  const std::string profile = value(h, "PROFILE");
  std::size_t k = 26;
  if (profile == "RPGQMW") k = 28;

  const std::string tmp = temporaryFile();
  if (tmp.empty()) return;
  std::string changes = value(h, "CHANGES");
  // The save below takes the base for saved, also where its edits show only in its undo store
  // (CHANGES 0, DIRTY ON): it must still count as changed, or it would end without asking.
  if (changes == "0" && value(h, "DIRTY") == "ON") changes = "1";
  // The temporary directory may hold a blank (it lies under the user's home): the name goes
  // as one word, or its first word would name another file to write and load.
  const std::string word = CmdLine::quote(tmp);
  // VANT S writes only the documents it keeps a record of; any other is written as it stands.
  void* record = nullptr;
  if (EditQueryFileDataPtr(h, &record) == 0 && record)
    command(h, "VANT", "S " + word);
  else
    command(h, "QLQUIL", "SAVE \"" + tmp + "\" /O /NFL");
  command(h, "SET", "CHANGES " + changes);
  command(h, "VANT", "L " + word + " -NFL" + (profile.empty() ? "" : " -DT " + profile));
  ::unlink(tmp.c_str());
  // The load entered the temporary file, gone now, in the list of recently opened files: each
  // copy would push a real file off it. It goes while the copy still carries its name.
  if (value(h, "NAME") == tmp) command(h, "QLQUIL", "SET RECENTFILECMD");
  command(h, "QLQUIL", "SET NAME " + copy);

  Indenter pass{h, k, {}, {}};
  std::string mark = value(h, "GLOBAL.INDENT_CHAR");
  std::string space = value(h, "GLOBAL.INDENT_SPACE");
  int width = 3;
  if (!space.empty() && space.find_first_not_of("0123456789") == std::string::npos) {
    width = space.size() > 3 ? 0 : std::atoi(space.c_str());
    if (width < 1 || width > 10) width = 3;
  }
  pass.unit = std::string(1, mark.empty() ? '|' : mark[0]) + std::string(width - 1, ' ');
  // The copy is only looked at: what the pass changes is nothing to undo, nor a change that a
  // quit would ask to save.
  command(h, "SET", "RECORDING OFF");
  command(h, "SET", "TEXTLIMIT 0");
  for (Element* e = h->document->top ? h->document->top->next : nullptr; e; e = e->next)
    if (!EditIsShowLine(e)) pass.line(e);
  if (pass.depth > 0) message(h, 4356);
  command(h, "SET", "READONLY ON");
  command(h, "SET", "BROWSE ON");
  command(h, "SET", "CHANGES 0");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int LScompCall2(EditHandle* h, uint16_t reason,
                                                                  Element*, const char*,
                                                                  uint32_t* slot) {
  if (reason == LS_REASON_START) {
    if (slot) *slot = 0;
  } else if (reason == LS_REASON_COMMAND && h) {
    indent(h);
  }
  return 0;
}
