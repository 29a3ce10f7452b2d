// LOAD: a file read into an empty document, with the line ends the file has.
#include "files/loxfile.h"
#include "commands/tables.h"
#include "files/report.h"
#include "files/profiles.h"
#include "files/commands.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/prefix.h"
#include "quiledit/textutil.h"
#include "quiledit/undo.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
using files::failed;
using files::message;
constexpr int kLineRoom = 2501;  // a line this long or longer is refused

// The document holds nothing yet: no element, or one empty current element, which goes.
bool takeEmpty(DocView* view) {
  Document* d = view->document;
  Element* first = d->top ? d->top->next : nullptr;
  if (!first) return true;
  if (first->next || view->currentElement != first || first->text.length != 0) return false;
  lexscra(view, first, 1);
  view->currentElement = d->top;
  return true;
}

int insertEmpty(DocView* view) {
  return lexinsert2("", view, view->currentElement ? view->currentElement : view->document->top,
                    0, nullptr, 1);
}
// A new file keeps the document's line ends (LF alone unless chosen otherwise) and gets the
// end-of-file mark of CR LF files.
void newFileMark(Document* d) {
  if (d->lineBreakMode == 1 || d->lineBreakMode == 2)
    d->docOptions3 |= DOC3_EOFMARK;
  else
    d->docOptions3 &= ~DOC3_EOFMARK;
}

// The bytes of the file from `at` to its end into `rest`; false with the error recorded in the
// file object. Read by offset: a reader ahead of the lines may still be using the stream.
bool readAfter(LoxFile* file, int64_t at, std::string& rest) {
  int fd = ::fileno(file->stream);
  char buf[65536];
  for (off_t offset = static_cast<off_t>(at);;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, offset);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      file->error = errno ? errno : -1;
      return false;
    }
    try {
      rest.append(buf, static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      file->error = ENOMEM;
      return false;
    }
    offset += n;
  }
}

// The profiles of the loaded document, then the change check starts from here.
int afterLoad(DocView* view) {
  if (int rc = qulprofiles(view)) return rc;
  if (!lexviewalive(view)) return 0;
  lexcall(view, "CHECK", "NOREC");
  return 0;
}
}  // namespace

extern "C" int qlload(DocView* view, char* parameters) {
  Document* d = view->document;
  char* line = static_cast<char*>(std::malloc(kLineRoom + 1));
  if (!line) {
    message(view, 321, {"QLLOAD"});
    return -8;
  }
  struct Free {
    char* p;
    ~Free() { std::free(p); }
  } freeLine{line};

  if (!takeEmpty(view)) {
    message(view, 28, {});
    return failed(-1);
  }
  undodeletestore(d);
  d->changeCount = 0;

  if (toolsetDialogs) {
    std::string request = std::string("U ") + (parameters ? parameters : "");
    return lexhookextension("VANT", request.c_str(), view, view->currentElement);
  }

  std::string name = lexlocalname(parameters);
  if (name.empty()) {
    // An untitled document: written as a new file would be.
    insertEmpty(view);
    newFileMark(d);
    lexcall(view, "TOP", "");
    return afterLoad(view);
  }
  int state = lexfilestate(name, false);
  switch (state) {
    case FILE_DIRECTORY:
      message(view, 98, {name.substr(0, 100).c_str()});
      return failed(-11);
    case FILE_OTHER:
      message(view, 240, {name.c_str()});
      return failed(-3);
    case FILE_TOOMANY:
      message(view, 243, {});
      return failed(-3);
    case FILE_MISSING: {
      files::noteFile(d, name);
      std::free(d->afterMark);
      d->afterMark = nullptr;
      d->afterMarkLength = 0;
      newFileMark(d);
      message(view, 100, {name.c_str()});
      insertEmpty(view);
      int rc = qulprofiles(view);
      if (rc != 0) return rc;
      if (!lexviewalive(view)) return 3;
      lexcall(view, "CHECK", "NOREC");
      return 3;
    }
    default:
      break;
  }

  LoxFile* file = loxopen(view, name.c_str(), "r");
  if (!file) {
    std::string error = std::to_string(rp ? rp->lastFileError : -1);
    message(view, 31, {name.c_str(), error.c_str()});
    return failed(-6);
  }
  if (d->docOptions4 & DOC4_VISUAL) file->flags |= LOX_VISUAL;
  // Prefix columns of the file become the elements' prefixes; numbering waits for the end.
  const size_t width = d->prefixFormat ? std::strlen(d->prefixFormat) : 0;
  const size_t start = d->prefixColumn > 0 ? static_cast<size_t>(d->prefixColumn - 1) : 0;
  const bool autoPrefix = (d->docOptions3 & DOC3_AUTOPREFIX) != 0;
  d->docOptions3 &= ~DOC3_AUTOPREFIX;
  int result = 0;
  int longest = 0;
  Element* after = d->top;
  std::string text, prefixCommand;
  {  // the nodes and text bytes the lines did not use go back here
    ReadStore store;
    // A line is taken where it lies in the file's buffer, when it can be, and copied once.
    while (const char* read = loxreadlinein(line, kLineRoom, file)) {
      size_t length = file->lineLength;
      if (length >= static_cast<size_t>(kLineRoom - 1)) {
        result = failed(-7);
        break;
      }
      const char* insert = read;
      size_t insertLength = length;
      if (width) {
        std::string l(read, length);
        prefixCommand = "PREFIX " + (start < length ? l.substr(start, width) : std::string());
        if (start == 0) {
          text = length > width ? l.substr(width) : std::string();
        } else {
          text = l.substr(0, std::min(start, length));
          if (start + width < length)
            text += l.substr(start + width);
          else
            while (!text.empty() && text.back() == ' ') text.pop_back();
        }
        insert = text.c_str();
        insertLength = text.size();
      }
      int rc = lexinsertread(view, after, insert, insertLength, &store, file->lineTab);
      if (rc < 0) {
        result = rc;
        break;
      }
      after = after->next;
      if (width) {
        view->currentElement = after;
        lexcall(view, "SET", prefixCommand.c_str());
      }
      if (static_cast<int>(length) > longest) longest = static_cast<int>(length);
    }
  }
  if (autoPrefix && lexcall(view, "SET", "AUTOPREFIX ON") != 0) {
    // The numbers read do not ascend: they are numbered anew, and the user is told.
    lexPrefixRenumber(d, 100, 100);
    QulShowMsg(view, 454, 0, nullptr, QUL_MB_OK, nullptr);
    lexcall(view, "SET", "AUTOPREFIX ON");
  }
  // The document takes the file's own line ends and its end-of-file mark, so that SAVE writes
  // them back as they were.
  d->lineBreakMode = file->firstLineEnd == 1 ? 1 : 3;
  if (file->flags & LOX_MARK)
    d->docOptions3 |= DOC3_EOFMARK;
  else
    d->docOptions3 &= ~DOC3_EOFMARK;
  if (file->flags & LOX_NUL) lexmsgn(view, 112, 0, nullptr);
  // The bytes after a mark that ends the text stay with the document, to be written back
  // after the mark: a file is never cut short by being loaded and saved.
  files::noteFile(d, name);
  std::free(d->afterMark);
  d->afterMark = nullptr;
  d->afterMarkLength = 0;
  if ((file->flags & LOX_MARK) && file->markAt >= 0 && file->error == 0) {
    std::string rest;
    if (!readAfter(file, file->markAt + 1, rest)) {
      std::string error = std::to_string(file->error);
      message(view, 31, {name.c_str(), error.c_str()});
      loxclose(view, file);
      return failed(-6);
    }
    if (!rest.empty()) {
      d->afterMark = static_cast<char*>(std::malloc(rest.size()));
      if (!d->afterMark) {
        message(view, 321, {"QLLOAD"});
        loxclose(view, file);
        return failed(-8);
      }
      std::memcpy(d->afterMark, rest.data(), rest.size());
      d->afterMarkLength = rest.size();
      const std::string count = std::to_string(rest.size());
      message(view, 113, {count.c_str()});
    }
  }
  if (result != 0) {
    loxclose(view, file);
    view->currentElement = d->top->next ? d->top->next : d->top;
    return result;
  }
  if (file->error) {
    std::string error = std::to_string(file->error);
    message(view, 31, {name.c_str(), error.c_str()});
    loxclose(view, file);
    return failed(-6);
  }
  loxclose(view, file);

  lexcall(view, "TOP", "");
  if (longest > view->formWidth) view->formWidth = longest;
  if (!d->top->next) insertEmpty(view);
  if (state == FILE_READONLY) {
    view->viewFlags |= VIEW_BROWSE | VIEW_READONLY | VIEW_READONLYFILE;
    d->docOptions3 |= DOC3_READONLYFILE;
  }
  return afterLoad(view);
}

// LOAD is this layer's command: its row of the command table.
namespace {
const bool g_installed = installcommands({{"LOAD", qlload, 0, -1}});
}  // namespace
