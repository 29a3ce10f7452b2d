// SAVE and SAVEALL: a document written to its file or another, with the line ends and the
// end-of-file mark it came with, through a file object that replaces the file whole.
#include "files/loxfile.h"
#include "commands/tables.h"
#include "files/report.h"
#include "files/commands.h"
#include "files/save.h"
#include "files/typed.h"
#include "files/profiles.h"
#include "files/views.h"
#include "files/words.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/macros.h"
#include "commands/seams.h"
#include "commands/setquery.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "quiledit/undo.h"
#include "platform/system/file_write.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <strings.h>
#include <thread>
#include <utility>
#include <vector>

namespace {
using files::failed;
using files::message;
using files::nextKeyword;

// Whether the parameters begin with an option of SAVE rather than a file name: a local name
// begins with "/" as the options do, so only the option words themselves are options.
bool isOption(const char* p) {
  static const char* const kOptions[] = {"/AS", "/ASSHOWN", "/SN", "/SETNAME", "/LB",
                                         "/LINEBREAK", "/O", "/OVERWRITE", "/NFL",
                                         "/NOFILELIST", "/BIDI"};
  std::string w = nextKeyword(p);
  for (const char* o : kOptions)
    if (w == o) return true;
  return false;
}

bool sameName(const char* a, const std::string& b) { return a && b == a; }

// Out of storage on SAVE's own allocations, where a test asks for it (see failsaveallocation).
std::atomic<int> allocationsToFailure{0};
void allocating() {
  if (allocationsToFailure.load(std::memory_order_relaxed) > 0 &&
      allocationsToFailure.fetch_sub(1, std::memory_order_relaxed) == 1)
    throw std::bad_alloc{};
}

// Out of storage while saving: said once, and the interpreter says no more.
int outOfStorage(DocView* view) {
  message(lexviewalive(view) ? view : nullptr, 321, {"QLSAVE"});
  return failed(-8);
}

// What SAVEALL saves: changed documents whose first view does not hold a read-only file.
bool changed(Document* d) {
  return d->changeCount != 0 || (d->undoStore && undochanged(d->undoStore));
}
bool readOnlyFile(Document* d) { return d->views && (d->views->viewFlags & VIEW_READONLYFILE); }

// Whether the document is still one of the open ones (it is not read: it may have been freed).
bool inChain(const Document* d) {
  std::lock_guard<std::mutex> guard(lexchainlock());
  Document* first = rp ? rp->currentDocument : nullptr;
  for (Document* x = first; x; x = x->next == first ? nullptr : x->next)
    if (x == d) return true;
  return false;
}
}  // namespace

void files::failsaveallocation(int n) {
  allocationsToFailure.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

namespace {
int writeElements(DocView* view) {
  Document* d = view->document;
  bool noBlanks = (d->docOptions2 & DOC2_NOBLANKS) && !(d->docOptions & DOC_AUTOSAVING);
  std::vector<char> expanded;
  const size_t width = d->prefixFormat ? std::strlen(d->prefixFormat) : 0;
  const size_t start = d->prefixColumn > 0 ? static_cast<size_t>(d->prefixColumn - 1) : 0;
  Element* current = view->currentElement;
  // Whole lines are gathered, line ends and all, and handed on a megabyte at a time rather than
  // in two calls a line; a piece just over the file's own buffer goes to the file uncopied.
  constexpr size_t kPiece = (size_t{1} << 20) + 1;
  const char* const lineEnd = (currentOutput->flags & LOX_LF) ? "\n" : "\r\n";
  const size_t lineEndLength = std::strlen(lineEnd);
  // A full piece goes to the file on a thread of its own while the next is gathered here; the
  // thread touches the file object only, and this one leaves it alone until the thread ends.
  struct Writer {
    LoxFile* file;
    std::string piece;
    std::thread thread;
    bool ok = true;
    std::exception_ptr thrown;  // what the thread could not do for want of storage
    static bool write(LoxFile* f, const std::string& bytes) {
      allocating();  // the file object's own, on its first piece
      f->flags |= LOX_NOEND;
      const bool written = loxwrite(bytes.data(), bytes.size(), f) == 0;
      f->flags &= ~LOX_NOEND;
      return written;
    }
    void join() {
      if (thread.joinable()) thread.join();
    }
    bool wait() {
      join();
      if (thrown) std::rethrow_exception(std::exchange(thrown, nullptr));
      return ok;
    }
    // Hands `bytes` on (they are swapped for an empty buffer); false when a piece failed.
    bool take(std::string& bytes) {
      if (!wait()) return false;
      piece.swap(bytes);
      bytes.clear();
      // `ok` belongs to the thread until it is joined: a failure is told by the next wait().
      try {
        thread = std::thread([this] {
          try {
            ok = write(file, piece);
          } catch (const std::bad_alloc&) {
            ok = false;
            thrown = std::current_exception();
          }
        });
        return true;
      } catch (const std::exception&) {
        ok = write(file, piece);  // no thread to be had: written here
      }
      return ok;
    }
    ~Writer() { join(); }
  } writer{currentOutput, {}, {}, true, {}};
  std::string gathered;
  auto handOn = [&]() { return gathered.empty() ? writer.wait() : writer.take(gathered); };
  // After a SORT the texts lie in another order than their elements: the texts a few elements
  // on are asked for while this one is written.
  constexpr int kAhead = 16;
  Element* ahead = d->top ? d->top->next : nullptr;
  for (int k = 0; k < kAhead && ahead; ++k) ahead = ahead->next;
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    if (ahead) {
      if (const char* t = ahead->text.data) {
        __builtin_prefetch(t);
        if (ahead->text.length > 64) __builtin_prefetch(t + 64);
      }
      ahead = ahead->next;
    }
    if (noBlanks && e->text.length && e->text.data[e->text.length - 1] == ' ') {
      // NOBLANKS takes the trailing blanks out of the element itself.
      allocating();
      std::string t(e->text.data, e->text.length);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      lexputtextn(t.data(), t.size(), view, e, 1, 0);
    }
    if (!isvisible(view, e)) continue;
    const char* text = lexstrc(e->text);
    size_t length = e->text.length;
    if ((view->viewFlags & VIEW_EXPANDTABS) && (e->flags3 & ELEM3_TABS)) {
      allocating();
      expanded.assign(LEX_DISPLAYMAX + 1, 0);
      int n = tabexpand(d, e, expanded.data(), nullptr);
      if (n >= 0) {
        text = expanded.data();
        length = static_cast<size_t>(n);
      }
    }
    if (width == 0) {
      if (gathered.capacity() < kPiece + LEX_DISPLAYMAX + 2) {
        allocating();
        gathered.reserve(kPiece + LEX_DISPLAYMAX + 2);
      }
      gathered.append(text, length).append(lineEnd, lineEndLength);
      if (gathered.size() >= kPiece && !handOn()) return -1;
      continue;
    }
    if (!handOn()) {
      view->currentElement = current;
      return -1;
    }
    // The prefix goes back into its column, written as pieces of the one line.
    view->currentElement = e;
    char answer[2536] = "";
    lexquer(view, "PREFIX", answer);
    allocating();
    std::string prefix = std::strlen(answer) > 7 ? answer + 7 : "";
    prefix.resize(width, ' ');
    size_t prefixWidth = width;
    bool textFollows = length > start;
    if (!textFollows && noBlanks)
      while (prefixWidth > 0 && prefix[prefixWidth - 1] == ' ') --prefixWidth;
    currentOutput->flags |= LOX_NOEND;
    size_t before = std::min(length, start);
    bool failed = loxwrite(text, before, currentOutput) != 0;
    if (!failed && before < start && prefixWidth > 0) {
      allocating();
      failed = loxwrite(std::string(start - before, ' ').data(), start - before, currentOutput) != 0;
    }
    if (!failed) failed = loxwrite(prefix.data(), prefixWidth, currentOutput) != 0;
    currentOutput->flags &= ~LOX_NOEND;
    if (failed || loxwrite(text + before, length - before, currentOutput) != 0) {
      view->currentElement = current;
      return -1;
    }
  }
  view->currentElement = current;
  return handOn() && writer.wait() ? 0 : -1;
}
}  // namespace

// Writes the elements the view shows to `currentOutput`, tabs expanded where the view expands
// them (SAVE has made the view show every element but show lines, tabs as stored, unless the
// document is saved as shown). 0, -1 a write failed, or -8 out of storage (nothing shown).
int qulwritedoc(DocView* view) {
  Element* current = view->currentElement;
  try {
    return writeElements(view);
  } catch (const std::bad_alloc&) {
    view->currentElement = current;
    return -8;
  }
}

namespace {
// Writes the document to the file, read-only for the time of the write; 0, or the failure
// shown. On a failure the file stays as it was.
int writeFile(DocView* view, const std::string& name, int mode, bool modeGiven, bool visual) {
  Document* d = view->document;
  view->viewFlags |= VIEW_READONLY;
  LoxFile* file = loxopen(view, name.c_str(), "w");
  if (!file) {
    int error = rp ? rp->lastFileError : -1;
    if (error == 255) return failed(-8);  // out of storage, said by loxopen
    if (error == ENXIO || error == ENODEV)
      message(view, 27, {});
    else if (error == EROFS)
      message(view, 75, {});
    else if (error == EMFILE || error == ENFILE)
      message(view, 243, {});
    else
      message(view, 30, {name.substr(0, 80).c_str()});
    return failed(-6);
  }
  currentOutput = file;
  int rc;
  try {
    if (mode == 3 || mode == 4) file->flags |= LOX_LF;
    bool mark = modeGiven && mode != d->lineBreakMode ? (mode == 1 || mode == 2)
                                                      : (d->docOptions3 & DOC3_EOFMARK) != 0;
    if (mark && !(rp && rp->macroLogDocument == d)) file->flags |= LOX_MARK;
    // The bytes that followed the mark in the file go back after it, to that file only.
    if ((file->flags & LOX_MARK) && d->afterMark && d->stampFile && name == d->stampFile) {
      allocating();
      file->afterMark.assign(d->afterMark, d->afterMarkLength);
    }
    if (visual) file->flags |= LOX_VISUAL;

    // The new text is complete in memory before the final flush puts it in place of the file.
    // A view that formats its text (FORMATTER, kept only when saving as shown) writes its
    // formatted rows.
    if (view->viewFlags & VIEW_FORMATTER) {
      struct Hook {
        decltype(screenhooks.formatOutput) before = screenhooks.formatOutput;
        ~Hook() { screenhooks.formatOutput = before; }
      } hook;
      screenhooks.formatOutput = [](const char* line, int length) { return loxwriten(line, length); };
      rc = lexbuild(view, -1, 0, view->currentElement) < 0 ? -1 : 0;
    } else {
      rc = qulwritedoc(view);
    }
  } catch (const std::bad_alloc&) {
    rc = -8;
  }
  if (rc == 0 && loxflush(file, 1) != 0) rc = -1;
  if (rc == -1 && file->error == ENOMEM) rc = -8;  // the file object ran out of storage
  if (rc != 0) {
    // Closing a file that failed puts nothing in place of the file: what was written goes.
    if (file->error == 0) file->error = rc == -8 ? ENOMEM : -1;
    loxclose(view, file);
    currentOutput = nullptr;
    if (rc == -8) return outOfStorage(view);
    message(view, 546, {name.substr(0, 80).c_str()});
    rc = failed(-6);
  } else if (loxclose(view, file) != 0) {
    message(view, 387, {name.substr(0, 80).c_str()});
    rc = failed(-6);
  }
  currentOutput = nullptr;
  return rc;
}
}  // namespace

namespace {
int runSaveMacro(DocView* view, const char* type) {
  Document* d = view->document;
  if (!(d->profileStages & 0x04)) return 0;
  if ((d->docOptions & DOC_AUTOSAVING) && !(d->parserName && strcasecmp(d->parserName, "PRGML") == 0))
    return 0;
  std::string name;
  if (d->profileName && !allblnk(d->profileName))
    name = d->profileName;
  else if (d->docType && !allblnk(d->docType))
    name = d->docType;
  else if (type && *type)
    name = type;
  else
    name = "QUIL";
  name += ".QLS";
  char path[PATH_MAX];
  if (findmacro(view, name.c_str(), path) != 0) return 0;
  PreservedState* preserved = view->preservedState;
  lexrex(view, path, d->name ? d->name : "", 1);
  if (lexviewalive(view) && view->preservedState != preserved) {
    message(view, 34, {name.c_str()});
    return failed(-4);
  }
  return 0;
}
}  // namespace

extern "C" int qulsavemacro(DocView* view, const char* type) {
  try {
    return runSaveMacro(view, type);
  } catch (const std::bad_alloc&) {
    return outOfStorage(view);
  }
}

namespace {
int save(DocView* view, char* parameters) {
  Document* d = view->document;
  bool visual = (d->docOptions4 & DOC4_VISUAL) != 0;
  if (!d->top || !d->top->next) {
    message(view, 32, {});
    return failed(-3);
  }
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  if (toolsetDialogs && d->fileData) {
    if (d->docOptions & DOC_NOSAVE) {
      message(view, 33, {});
      return failed(-7);
    }
    std::string request = std::string("S ") + p;
    return lexhookextension("VANT", request.c_str(), view, view->currentElement);
  }
  view->checkpointElement = nullptr;
  lexcall(view, "CHECK", "");
  lexcall(view, "TRIGGER", "");
  if (!lexviewalive(view)) return -4;

  bool autosaving = (d->docOptions & DOC_AUTOSAVING) != 0;
  std::string name;
  bool ownName = false;
  if (!*p || isOption(p)) {
    if (!d->name || !*d->name) {
      message(view, 587, {});
      return failed(-2);
    }
    if (d->docOptions & DOC_NOSAVE) {
      message(view, 33, {});
      return failed(-7);
    }
    allocating();
    name = d->name;
    ownName = true;
  } else {
    const char* end;
    allocating();
    if (*p == '"') {
      end = std::strchr(p + 1, '"');
      if (!end) end = p + std::strlen(p);
      name.assign(p + 1, end);
      p = *end ? end + 1 : end;
    } else {
      end = SkipToNextBlank(p);
      name.assign(p, end);
      p = end;
    }
    if (name.size() > 260) {
      message(view, 254, {});
      return failed(-1);
    }
    if (d->docOptions & DOC_NOSAVE) {
      message(view, 33, {});
      return failed(-7);
    }
    name = lexlocalname(name.c_str());
    ownName = sameName(d->name, name);
  }

  bool asShown = false, setName = false, overwrite = false, noFileList = false;
  int mode = d->lineBreakMode;
  bool modeGiven = false;
  for (;;) {
    std::string w = nextKeyword(p);
    if (w.empty()) break;
    auto bad = [&](const std::string& word) {
      message(view, 194, {word.c_str(), "SAVE"});
      return failed(-3);
    };
    if (w == "/AS" || w == "/ASSHOWN") {
      asShown = true;
    } else if (w == "/SN" || w == "/SETNAME") {
      setName = true;
    } else if (w == "/O" || w == "/OVERWRITE") {
      overwrite = true;
    } else if (w == "/NFL" || w == "/NOFILELIST") {
      noFileList = true;
    } else if (w == "/LB" || w == "/LINEBREAK") {
      std::string m = nextKeyword(p);
      int code = m.empty() ? -1 : lexlinebreakcode(m.c_str());
      if (code < 0) return bad(m);
      mode = code;
      modeGiven = true;
    } else if (w == "/BIDI") {
      std::string o = nextKeyword(p);
      if (o == "VISUAL")
        visual = true;
      else if (o == "LOGICAL")
        visual = false;
      else
        return bad(o);
    } else {
      return bad(w);
    }
    if (asShown && setName) return bad(w);
  }

  int state = lexfilestate(name, false);
  // The document's own file under a name stored in another form takes the absolute one.
  if (ownName && !sameName(d->name, name)) setName = true;
  bool newName = !ownName && !sameName(d->name, name);
  if (newName) {
    std::lock_guard<std::mutex> guard(lexchainlock());
    Document* first = rp ? rp->currentDocument : nullptr;
    Document* o = first;
    do {
      if (o && o != d && o->name && strcasecmp(o->name, name.c_str()) == 0) {
        message(view, 588, {name.c_str()});
        return failed(-9);
      }
      o = o ? o->next : nullptr;
    } while (o && o != first);
  }
  if (state == FILE_DIRECTORY) {
    message(view, 98, {name.substr(0, 80).c_str()});
    return failed(-6);
  }
  if ((state == FILE_WRITABLE || state == FILE_READONLY) && !autosaving && !overwrite &&
      newName) {
    const char* ins[] = {name.c_str()};
    if (QulShowMsg(view, 207, 1, ins, QUL_MB_YESNO, nullptr) != QUL_ID_YES) return 1;
  }
  // Another program changed the document's file since it was loaded: replacing it would lose
  // that change unasked. Without a window to ask in, the box answers no and nothing is written.
  if (!newName && !autosaving && !overwrite && files::fileChanged(d, name)) {
    const char* ins[] = {name.c_str()};
    if (QulShowMsg(view, 591, 1, ins, QUL_MB_YESNO | QUL_MB_DEFBUTTON2, nullptr) != QUL_ID_YES)
      return failed(-6);
  }

  Element* savedElement = view->currentElement;
  int32_t savedPosition = view->cursorPosition, savedColumn = view->cursorColumn;
  uint8_t savedEntry = view->entryFlags & ENTRY_ROWCHANGED;

  // The view's settings are kept aside and put back afterwards: unless the document is saved as
  // shown, every element but show lines is written, unfiltered, with its tabs as stored.
  if (int r = lexcall(view, "PRESERVE", "")) return failed(r);  // out of storage, said there
  int rc = 0;
  try {
    if (!asShown) {
      lexcall(view, "RESET", "");
      view->viewFlags &= ~(VIEW_SHOWS | VIEW_MARKS | VIEW_EXPANDTABS);
      std::string extension = files::extensionOf(name.c_str());
      rc = qulsavemacro(view, extension.substr(0, 4).c_str());
      if (!lexviewalive(view)) return rc ? rc : -4;
    }
    if (rc == 0) rc = writeFile(view, name, mode, modeGiven, visual);
  } catch (const std::bad_alloc&) {
    rc = outOfStorage(view);
    if (!lexviewalive(view)) return rc;
  }
  if (rc == 0 && !asShown && (!newName || setName)) files::noteFile(d, name);
  lexcall(view, "RESTORE", "");
  view->currentElement = savedElement;
  view->cursorPosition = savedPosition;
  view->cursorColumn = savedColumn;
  view->entryFlags = static_cast<uint8_t>((view->entryFlags & ~ENTRY_ROWCHANGED) | savedEntry);
  if (rc != 0) return rc;

  if (!asShown) {
    // The saved text is a checkpoint: what SAVE itself changed (NOBLANKS) is closed with it, so
    // that no step left open makes the next checkpoint count the document changed again.
    if (d->undoStore) undocheckpoint(d->undoStore);
    d->changeCount = 0;
    d->autosaveChangeBase = 0;
    if (!autosaving) {
      if (d->autoName) platform::system::removeOwnFile(d->autoName);
      if (d->autosaveMinutes > 0) d->autosaveDeadline = lextime() + 60 * d->autosaveMinutes;
      if (setName) {
        std::string command = "NAME " + name;
        if (int r = lexcall(view, "SET", command.c_str())) return r;
        newName = true;
      }
    }
  }
  if (!noFileList && d->name && *d->name) {
    std::string command;
    if (!newName) {
      char answer[2536] = "";
      lexquer(view, "RECENTFILECMD", answer);
      command = answer;
    }
    if (command.size() <= 14)
      command = std::string("RECENTFILECMD QL \"") + d->name + "\"";
    lexcall(view, "SET", command.c_str());
  }
  return 0;
}
}  // namespace

extern "C" int qlsave(DocView* view, char* parameters) {
  try {
    return save(view, parameters);
  } catch (const std::bad_alloc&) {
    return outOfStorage(view);
  }
}

namespace {
int saveAll(DocView* view, char* parameters) {
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  bool prompt = strncasecmp(p, "PROMPT", 6) == 0 && (!p[6] || p[6] == ' ');
  std::string followUp = prompt ? SkipLeadingBlanks(p + 6) : p;
  std::vector<Document*> list;
  {
    std::lock_guard<std::mutex> guard(lexchainlock());
    Document* first = rp ? rp->currentDocument : nullptr;
    Document* d = first;
    do {
      if (!d) break;
      if (changed(d) && !readOnlyFile(d) && d->name && *d->name) list.push_back(d);
      d = d->next;
    } while (d && d != first);
  }
  if (prompt && !list.empty()) {
    std::vector<std::string> names;
    for (Document* d : list) names.push_back(d->name);
    std::vector<size_t> chosen;
    int asked;
    {
      // Counted down however the dialog ends, out of storage too: a count left up refuses QUIT.
      struct Up {
        Up() { if (rp) ++rp->dialogUpCount; }
        ~Up() { if (rp) --rp->dialogUpCount; }
      } up;
      asked = files::asksaveall(names, chosen);
    }
    if (asked < 0) {
      QulShowMsg(view, 502, 0, nullptr, QUL_MB_OK, nullptr);
      return -1;
    }
    if (asked > 0) return 0;  // cancelled: nothing is saved and nothing follows
    std::vector<Document*> selected;
    for (size_t i : chosen) selected.push_back(list[i]);
    list.swap(selected);
  }
  if (!list.empty()) {
    // A save macro may end documents, this one's or others still listed: each is looked for
    // in the chain before it is saved, and the command after them runs in the view current then.
    for (Document* d : list)
      if (inChain(d) && d->views) qulissuecmd(d->views, "save", nullptr);
    if (!lexviewalive(view)) view = rp && rp->currentDocument ? rp->currentDocument->views : nullptr;
    if (!followUp.empty()) return qlqli(view, followUp.c_str());
    return 0;
  }
  if (!followUp.empty()) return qlqlr(view, followUp.c_str());
  return 0;
}
}  // namespace

extern "C" int qlsaveall(DocView* view, char* parameters) {
  try {
    return saveAll(view, parameters);
  } catch (const std::bad_alloc&) {
    QulShowMsg(lexviewalive(view) ? view : nullptr, 502, 0, nullptr, QUL_MB_OK, nullptr);
    return failed(-8);
  }
}

extern "C" void qulsaveall(DocView* view) try {
  // Untitled changed documents are named first, each in the Save As dialog.
  std::vector<Document*> untitled;
  {
    std::lock_guard<std::mutex> guard(lexchainlock());
    Document* first = rp ? rp->currentDocument : nullptr;
    Document* d = first;
    do {
      if (!d) break;
      if (changed(d) && !readOnlyFile(d) && (!d->name || !*d->name)) untitled.push_back(d);
      d = d->next;
    } while (d && d != first);
  }
  for (Document* d : untitled) {
    DocView* first = d->views;
    if (!first || !lexviewalive(first)) continue;
    files::activateview(first);
    char none[1] = "";
    qlsshow(first, none);
    windowshowdialog(first, 4008);
  }
  if (!lexviewalive(view)) view = rp && rp->currentDocument ? rp->currentDocument->views : nullptr;
  if (qulissuecmd(view, "saveall", nullptr) == 0) QulShowMsg(view, 450, 0, nullptr, QUL_MB_OK, nullptr);
} catch (const std::bad_alloc&) {
  QulShowMsg(lexviewalive(view) ? view : nullptr, 502, 0, nullptr, QUL_MB_OK, nullptr);
}

// SAVE and SAVEALL are this layer's commands: their rows of the command table.
namespace {
const bool g_installed = installcommands({{"SAVE", qlsave, 0, -1}, {"SAVEALL", qlsaveall, 1, -1}});
}  // namespace
