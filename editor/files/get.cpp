// GET: the lines of a file inserted after the current element, read with their own line ends
// as LOAD reads them. The whole file is read before the first line goes in, so a file that
// cannot be read to its end leaves the document as it was.
#include "files/commands.h"
#include "files/loxfile.h"
#include "files/report.h"

#include "commands/tables.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {
using files::failed;
using files::message;
constexpr int kLineRoom = 2501;  // a line of 2500 characters or more is refused

struct Options {
  std::string name;
  int lineBreak = 0;  // 0: the document's
  std::string prefixFormat;
  int prefixColumn = 1;
};

// The next word of `p`, blanks skipped before it; empty at the end.
std::string nextWord(const char*& p) {
  p = SkipLeadingBlanks(p);
  const char* end = SkipToNextBlank(p);
  std::string w(p, static_cast<size_t>(end - p));
  p = end;
  return w;
}

// The file name and the options; false when an option was refused (its message shown).
bool readOptions(DocView* view, const char* p, Options& o) {
  p = SkipLeadingBlanks(p);
  if (*p == '"') {
    const char* close = std::strchr(p + 1, '"');
    const char* end = close ? close : p + std::strlen(p);
    o.name.assign(p + 1, static_cast<size_t>(end - p - 1));
    p = close ? close + 1 : end;
  } else {
    o.name = nextWord(p);
  }
  for (std::string w = nextWord(p); !w.empty(); w = nextWord(p)) {
    std::string u = w;
    if (u[0] == '/') u[0] = '-';
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u == "-LB" || u == "-LINEBREAK") {
      std::string mode = nextWord(p);
      int code = mode.empty() ? -1 : lexlinebreakcode(mode.c_str());
      if (code < 0) {
        message(view, 194, {mode.substr(0, 50).c_str(), "GET"});
        return false;
      }
      o.lineBreak = code;
    } else if (u == "-PF" || u == "-PREFIXFORMAT") {
      o.prefixFormat = nextWord(p);
      const char* save = p;
      std::string column = nextWord(p);
      if (!column.empty() && column.find_first_not_of("0123456789") == std::string::npos &&
          std::atoi(column.c_str()) > 0)
        o.prefixColumn = std::atoi(column.c_str());
      else
        p = save;
    } else if (u == "-BIDI") {
      std::string mode = nextWord(p);
      if (strcasecmp(mode.c_str(), "VISUAL") != 0 && strcasecmp(mode.c_str(), "LOGICAL") != 0) {
        message(view, 194, {mode.substr(0, 50).c_str(), "GET"});
        return false;
      }
    } else {
      message(view, 6, {w.substr(0, 50).c_str(), "GET"});
    }
  }
  return true;
}

// Trailing blanks, double-byte blanks too on a double-byte system.
void dropTrailingBlanks(std::string& s) {
  for (;;) {
    if (!s.empty() && s.back() == ' ') {
      s.pop_back();
    } else if (s.size() >= 2 && lexisdbcs() && static_cast<unsigned char>(s[s.size() - 2]) == 0x81 &&
               s.back() == 0x40) {
      s.resize(s.size() - 2);
    } else {
      return;
    }
  }
}

// The prefix columns of a line taken out: `width` characters at `column`.
std::string withoutPrefix(const std::string& line, size_t width, size_t column) {
  if (column <= 1) return line.size() > width ? line.substr(width) : std::string();
  if (line.size() > column - 1 + width) return line.substr(0, column - 1) + line.substr(column - 1 + width);
  std::string cut = line.substr(0, std::min(line.size(), column - 1));
  dropTrailingBlanks(cut);
  return cut;
}

int readFailed(DocView* view, const std::string& name, int error) {
  if (error == 2 || error == 3 || error == 110) {
    message(view, 39, {name.substr(0, 80).c_str()});
    return failed(-1);
  }
  if (error == 21) {
    char text[512];
    message(view, 31, {name.c_str(), qulgetm(27, text, 0, nullptr)});
    return failed(-6);
  }
  std::string number = std::to_string(error);
  message(view, 31, {name.c_str(), number.c_str()});
  return failed(-6);
}

}  // namespace

extern "C" int qlget(DocView* view, char* parameters) {
  const char* p = parameters ? parameters : "";
  if (allblnk(p)) {
    message(view, 37, {"GET"});
    return failed(-2);
  }
  if (view->viewFlags & VIEW_READONLY) {
    message(view, 147, {});
    return failed(-7);
  }
  if (toolsetDialogs) {
    std::string request = std::string("I ") + p;
    return lexhookextension("VANT", request.c_str(), view, view->currentElement);
  }
  Options o;
  if (!readOptions(view, p, o)) return failed(-1);
  Document* d = view->document;
  // The file's own line ends are read as LOAD reads them (CR LF or LF alone, the first decides);
  // a line-break mode given for LF alone keeps a CR before an LF as text.
  const int lineBreak = o.lineBreak;

  std::string name = lexlocalname(o.name.c_str());
  // Only a regular file is read: a FIFO or a device could keep the editor waiting for ever.
  switch (lexfilestate(name, false)) {
    case FILE_MISSING:
      return readFailed(view, name, 2);
    case FILE_DIRECTORY:
    case FILE_OTHER:
      return readFailed(view, name, 21);
    default:
      break;
  }
  LoxFile* file = loxopen(view, name.c_str(), "r");
  if (!file) return readFailed(view, name, rp ? rp->lastFileError : -1);
  if (lineBreak == 3 || lineBreak == 4) file->flags |= LOX_LF;

  std::vector<std::string> lines;
  std::vector<char> buffer(kLineRoom + 1);
  const size_t width = o.prefixFormat.size();
  while (char* line = loxreadline(buffer.data(), kLineRoom, file)) {
    size_t length = file->lineLength;
    if (length >= static_cast<size_t>(kLineRoom - 1)) {
      loxclose(view, file);
      message(view, 586, {});
      return failed(-6);
    }
    std::string text(line, length);
    if (width) text = withoutPrefix(text, width, static_cast<size_t>(o.prefixColumn));
    lines.push_back(std::move(text));
  }
  if (int error = file->error) {
    loxclose(view, file);
    return readFailed(view, name, error == 2 || error == 3 || error == 110 ? 5 : error);
  }
  loxclose(view, file);

  const int position = view->cursorPosition, column = view->cursorColumn;
  const bool wasEmpty = !view->currentElement || view->currentElement == d->top;
  Element* after = view->currentElement ? view->currentElement : d->top;
  Element* first = nullptr;
  for (const std::string& line : lines) {
    int rc = lexinsert2(line.c_str(), view, after, 0, nullptr, 0);
    if (rc < 0) return rc;
    if (!lexviewalive(view)) return rc;
    after = after->next;
    if (!first) first = after;
    view->currentElement = after;
  }
  view->cursorPosition = position;
  view->cursorColumn = column;
  if (wasEmpty && first) {
    view->currentElement = first;
    int start = d->textMode == 1 && first->text.length && first->text.data[0] == 0x1E ? 2 : 1;
    view->cursorPosition = view->cursorColumn = start;
  }
  lexraise(view, REFRESH_VIEW);
  return 0;
}

// GET reads files: its row of the command table.
namespace {
const bool g_installed = installcommands({{"GET", qlget, 0, -1}});
}  // namespace
