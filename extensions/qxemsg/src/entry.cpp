// The EMSG command: its entry, the subcommand letters, and the subcommands that move between,
// look for, delete and explain message lines.
#include "lines.h"
#include "qxemsg.h"

#include "quiledit/extension.h"

#include "platform/system/msgfile.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>

extern "C" {
int fSelect = 0;
int lastElement = 0;
char result[kResultSize] = "";
}

namespace qxemsg {

std::string pendingLine;

std::string queryValue(const char* item) { return QUILValue().query(item).value; }

std::string queryWord(const char* item) {
  std::string v = queryValue(item);
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

int queryInt(const char* item) { return std::atoi(queryValue(item).c_str()); }

std::string lineText() { return queryValue("CONTENT"); }
std::string lineClass() { return queryValue("CLASS"); }
bool isMessageLine() { return matches("*MESSAGE*", lineClass()); }

int command(const std::string& line) { return QuilCommand(line.c_str()); }

EditingSettings::EditingSettings() {
  recording_.query("RECORDING");
  limit_.query("LIMITERROR");
  readonly_.query("READONLY");
  command("SET RECORDING OFF");
  command("SET LIMITERROR IGNORE");
  command("SET READONLY OFF");
}
void EditingSettings::restore() {
  readonly_.set();
  limit_.set();
  recording_.set();
}

std::string messageText(int number, const std::string& insert) {
  const auto& file = platform::system::MessageFile::shared("ZRNWMS21.MSG");
  std::optional<std::string> text = insert.empty() ? file.format(number) : file.format(number, {insert});
  return text ? *text : std::to_string(number);
}

void showMessage(int number) { QuilCall("MSG", messageText(number).c_str()); }

void ensureMessageClass() {
  std::string classes = queryValue("CLASSES");
  if (matches("*MESSAGE*", classes)) return;
  command("SET CLASSES " + classes + (classes.empty() ? "" : " ") + "MESSAGE");
}

void addMessageClass() {
  std::string cls = lineClass();
  QUILValue(cls.empty() ? std::string("MESSAGE") : cls + " MESSAGE", "CLASS").set();
}

void removeMessageClass() {
  std::string rest = withoutMessage(lineClass());
  if (rest.find_first_not_of(' ') == std::string::npos) {
    // An element always has a class: a line that had MESSAGE alone gets the document's first
    // other class, which loaded lines have.
    std::istringstream classes(queryValue("CLASSES"));
    for (std::string w; classes >> w;)
      if (w != "MESSAGE") {
        rest = w;
        break;
      }
  }
  QUILValue(rest, "CLASS").set();
}

}  // namespace qxemsg

using namespace qxemsg;

extern "C" int QuilEntry(char* parms) {
  try {
    const char* p = parms ? parms : "";
    while (*p == ' ') ++p;
    if (!*p) return -2;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
    const char* arg = p;
    switch (letter) {
      case 'A': return emall(1);
      case 'C': return emclear();
      case 'D': return emdel();
      case 'E': return emdrag();
      case 'F': return emall(0);
      case 'H': return emhelp(arg);
      case 'I': return eminit(arg);
      case 'N': return emnext(0);
      case 'O': return emsevopt(arg);
      case 'P': return emprocess();
      case 'Q': return emquery();
      case 'S': return emselect();
      case 'U': return emnext(1);
      default: return -2;
    }
  } catch (...) {
    // What the subcommand already changed in the document stays changed.
    return -8;
  }
}

extern "C" int QuilExit(char*) {
  SevIds::deleteAll();
  return 0;
}

extern "C" void QuilDocExit(unsigned int docNum) {
  // The ending document need not be the current one: its number names its record.
  for (SevIds* r = SevIds::pTop; r; r = r->next)
    if (r->docnum == static_cast<int>(docNum)) {
      delete r;
      return;
    }
}

extern "C" int isMessage() { return hasMessageForm(lineText()) ? 1 : 0; }

extern "C" int emnext(int backward) {
  auto move = backward ? QuilPrev : QuilNext;
  if (move("CLASS MESSAGE") == 0) return 0;
  const std::string remembered = queryWord("ELEMENT");
  command(backward ? "BOTTOM" : "TOP");
  command("SET ALARM ON");
  if (!isMessageLine() && move("CLASS MESSAGE") != 0) {
    command("FIND ELEMENT " + remembered);
    showMessage(9549);
    return 0;
  }
  showMessage(queryWord("ELEMENT") == remembered ? 9550 : 9139);
  return 0;
}

extern "C" int emquery() {
  QUILValue element, cursor;
  element.query("ELEMENT");
  cursor.query("CURSORPOS");
  command("TOP");
  // A message for the source's line 0 stands first: it counts as well.
  const bool found = isMessageLine() || QuilNext("CLASS MESSAGE") == 0;
  command("FIND ELEMENT " + element.value);
  cursor.set();
  return found ? 0 : 1;
}

extern "C" int emdel() {
  if (!matches("*MESSAGE*", queryValue("CLASSES"))) return 0;
  EditingSettings editing;
  bool marked = false;
  for (;;) {
    if (!isMessageLine()) {
      command("MARK SET EM.0");
      marked = true;
      break;
    }
    if (QuilNext("") != 0) break;
  }
  DeleteMsgRange(0, 0);
  if (!marked) {
    command("BOTTOM");
  } else {
    command("MARK FIND EM.0");
    command("MARK CLEAR EM.0");
  }
  editing.restore();
  return 0;
}

extern "C" int DeleteMsgRange(int first, int last) {
  if (first < 1) first = 1;
  if (last < 1) last = queryInt("ELEMENTS");
  command("FIND ELEMENT " + std::to_string(first));
  // Every deletion takes one element, so the document's size bounds the loops.
  for (int guard = queryInt("ELEMENTS"); guard > 0; --guard) {
    // Deleting the last element leaves the cursor on the one above the range.
    const int at = queryInt("ELEMENT");
    if (at < first || at > last || !isMessageLine()) break;
    if (command("DELETE") != 0) break;
    --last;
  }
  for (int guard = queryInt("ELEMENTS"); guard > 0; --guard) {
    if (command("NEXT CLASS MESSAGE") != 0) break;
    if (queryInt("ELEMENT") > last) break;
    if (command("DELETE") != 0) break;
    --last;
    command("PREV");
  }
  return 0;
}

namespace {
// Along BOOKSHELF, else where the toolset keeps its books.
std::optional<std::string> searchBook(const char* book) {
  namespace ps = platform::system;
  if (!book || !*book) return std::nullopt;
  return std::getenv("BOOKSHELF") ? ps::findOnEnvPath(book, "BOOKSHELF")
                                  : ps::findOnPath(book, ps::libraryDirectories());
}

// The full path of the book when it exists; `result` keeps as much of it as it holds.
std::string foundBook(const std::string& book) {
  std::optional<std::string> found = searchBook(book.c_str());
  if (!found) return {};
  std::strncpy(result, found->c_str(), sizeof result - 1);
  result[sizeof result - 1] = '\0';
  return *found;
}

bool lettersAndDigits(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c)) return false;
  return true;
}
}  // namespace

extern "C" int helpFileExists(const char* book) {
  return book && !foundBook(book).empty() ? 1 : 0;
}

extern "C" int emhelp(const char* arg) {
  const std::string fallback = arg ? arg : "";
  if (!fallback.empty() && !isMessageLine()) return command(fallback);
  std::optional<HelpId> id = helpId(lineText());
  // The prefix names a file: only letters and digits may do that.
  if (!id || !lettersAndDigits(id->prefix)) return command(fallback);
  std::string path = foundBook("zrn" + id->prefix + "21.inf");
  if (path.empty()) path = foundBook("zrn" + id->prefix + ".inf");
  if (path.empty()) return command(fallback);
  // The viewer gets its words as arguments, never through a shell; it runs on by itself.
  platform::system::Process::start("vistel", {path, id->id});
  return 0;
}
