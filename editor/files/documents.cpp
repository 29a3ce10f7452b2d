// Opening and switching documents: QL resolves a file name, switches to the document when the
// file is open already and otherwise makes a document for it and loads it; GODOC switches
// between documents by name, number or order, and makes an empty named document on request.
#include "commands/host_views.h"
#include "commands/tables.h"
#include "files/commands.h"
#include "files/hooks.h"
#include "files/loxfile.h"
#include "files/profiles.h"
#include "files/report.h"
#include "files/typed.h"
#include "files/views.h"
#include "files/words.h"

#include "commands/interpreter.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "platform/system/paths.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {
using files::activateview;
using files::failed;
using files::message;
using files::nextWord;
using files::numberIn;
using files::trimmed;
using files::upper;

constexpr size_t kNameMax = 260;

// The document's first view that can be activated stands first.
void firstActivatable(Document* d) {
  if (!d->views || isactivatable(d->views)) return;
  for (DocView* v = d->views->next; v; v = v->next)
    if (isactivatable(v)) {
      files::putfirst(v);
      return;
    }
}

int previousDocument(bool activate) {
  Document* current = rp ? rp->currentDocument : nullptr;
  if (!current) return 0;
  if (current->next == current || !current->next) {
    if (activate) activateview(current->views);
    return 3;
  }
  Document* before;
  {
    std::lock_guard<std::mutex> guard(lexchainlock());
    before = current;
    while (before->next != current) before = before->next;
    rp->currentDocument = before;
  }
  firstActivatable(before);
  if (activate) activateview(before->views);
  return 0;
}

// A name on the editor path: the current directory first, then the path's directories.
std::string alongEditorPath(const std::string& name) {
  std::string list = rp && rp->libraryPath ? rp->libraryPath : "";
  char separator = list.find(';') != std::string::npos ? ';' : ':';
  if (auto found = platform::system::findOnPathList(name, list, separator, true)) return *found;
  return {};
}

// The full name QL opens: a bare name found in the project's directories, else along the editor
// path, else the name as written made absolute.
std::string resolve(const std::string& given, const std::string& project) {
  std::string name = lexlocalname(given.c_str());
  if (name.find('/') == std::string::npos) {
    char inProject[PATH_MAX];
    if (!project.empty() && filehooks.projectFindFile &&
        filehooks.projectFindFile(name.c_str(), inProject, sizeof inProject,
                                  project.c_str()) == 1) {
      name = inProject;
    } else {
      std::string found = alongEditorPath(name);
      if (!found.empty()) name = found;
    }
  }
  lexfilestate(name, false);
  return name;
}

// The options of QL for one file.
struct Options {
  bool asis = false, noProfile = false, noSystem = false, noWindow = false, noFileList = false;
  bool newRing = false, split = false, all = false, ringGiven = false;
  bool prefixFormat = false;
  std::string lineBreak, docType, prefix, prefixText, sosi, bidi, project;
};

// The next word of the option text, double quotes taken as part of one word.
std::string optionValue(const char*& p) {
  p = SkipLeadingBlanks(p);
  if (*p == '"') {
    const char* end = std::strchr(p + 1, '"');
    std::string v = end ? std::string(p + 1, end) : std::string(p + 1);
    p = end ? end + 1 : p + std::strlen(p);
    return v;
  }
  return nextWord(p);
}

Options readOptions(DocView* view, const std::string& text) {
  Options o;
  const char* p = text.c_str();
  for (;;) {
    std::string w = upper(nextWord(p));
    if (w.empty()) break;
    // The options follow the file name, so a "/" before them cannot begin a path.
    if (w[0] == '/') w[0] = '-';
    if (w == "-AS" || w == "-ASIS") {
      o.asis = true;
    } else if (w == "-NP" || w == "-NOPRO") {
      o.noProfile = true;
    } else if (w == "-NS" || w == "-NOSYS") {
      o.noSystem = true;
    } else if (w == "-DT" || w == "-DOCTYPE") {
      o.docType = nextWord(p);
    } else if (w == "-LB" || w == "-LINEBREAK") {
      o.lineBreak = nextWord(p);
    } else if (w == "-NW" || w == "-NOWIN") {
      o.noWindow = true;
    } else if (w == "-WF") {
    } else if (w == "-P" || w == "-PROJECT") {
      o.project = optionValue(p);
    } else if (w == "-NR" || w == "-NEWRING") {
      o.newRing = o.ringGiven = true;
      const char* q = p;
      std::string next = upper(nextWord(q));
      if (next == "SPLIT") {
        o.split = true;
        p = q;
      } else if (next == "ALL") {
        o.all = true;
        p = q;
      }
    } else if (w == "-NNR" || w == "-NONEWRING") {
      o.newRing = false;
      o.ringGiven = true;
    } else if (w == "-NFL" || w == "-NOFILELIST") {
      o.noFileList = true;
    } else if (w == "-PF" || w == "-PREFIXFORMAT") {
      o.prefixFormat = true;
      o.prefix = nextWord(p);
      const char* q = p;
      std::string column = nextWord(q);
      if (!column.empty() && column[0] != '-' && column[0] != '/') {
        o.prefix += " " + column;
        p = q;
      }
    } else if (w == "-PT" || w == "-PREFIXTEXT") {
      o.prefixText = optionValue(p);
    } else if (w == "-SOSI") {
      o.sosi = nextWord(p);
    } else if (w == "-BIDI") {
      o.bidi = nextWord(p);
    } else {
      message(view, 6, {w.c_str(), "QL"});
    }
  }
  if (!o.ringGiven) o.newRing = !(rp && (rp->flags2 & ROOT2_RING));
  return o;
}

void set(DocView* view, const std::string& parameters) { lexcall(view, "SET", parameters.c_str()); }

// The settings the options give the new document, in the order its LOAD needs them.
void applyOptions(DocView* view, const Options& o) {
  if (!o.lineBreak.empty()) set(view, "LINEBREAK " + o.lineBreak);
  if (o.asis || o.noProfile || o.noSystem) {
    std::string stages;
    if (!o.asis) stages += "Save Load ";
    if (!o.noProfile) stages += "User ";
    if (!o.noSystem) stages += "Sys";
    set(view, "PROFILES " + stages);
  }
  if (!o.docType.empty()) set(view, "DOCTYPE " + o.docType);
  if (o.prefixFormat) set(view, "PREFIXFORMAT " + o.prefix);
  if (!o.prefixText.empty()) set(view, "PREFIXDEFAULTTEXT " + o.prefixText);
  if (o.prefixFormat) set(view, "AUTOPREFIX ON");
  if (!o.sosi.empty()) set(view, "SOSI " + o.sosi);
  if (!o.bidi.empty()) set(view, "BIDI " + o.bidi);
}

// Opens one file: 2 loaded, 1 a new file, 0 or 3 open already, or a failure.
int openOne(DocView* view, const std::string& given, const std::string& optionText, bool later) {
  Options o = readOptions(view, optionText);
  std::string name;
  if (!allblnk(given.c_str())) {
    name = resolve(given, o.project);
    std::string find = "GODOC FIND " + name;
    int rc = qlqli(view, find.c_str());
    if (rc == 0 || rc == 3) {
      if (!o.project.empty() && rp->currentDocument)
        set(rp->currentDocument->views, "PROJECT " + o.project);
      return rc;
    }
    if (rc != 1) return rc;
  }
  int rc = lexnewdoc(name.c_str(), 0, nullptr, 0);
  if (rc < 0) return rc;
  DocView* v = rp->currentDocument->views;
  // The ring the view gets once it is shown: the one the options name.
  if (o.ringGiven && !later) {
    files::RingChoice& c = files::ringChoice();
    c.view = v;
    c.docNum = v->document->docNum;
    c.newRing = o.newRing;
    c.split = o.split;
    c.from = view;
  }
  applyOptions(v, o);
  int32_t wasHidden = loadHidden;
  if (later && !o.all) loadHidden = 1;
  std::string loadName = name;
  rc = qlload(v, loadName.data());
  loadHidden = wasHidden;
  if (rc < 0) {
    if (lexviewalive(v)) lexcall(v, "QQUIT", "");
    return rc;
  }
  if (rc == 0) rc = 2;
  else if (rc == 3) rc = 1;
  if (!lexviewalive(v)) return rc;
  notifyviewcreated();
  Document* d = v->document;
  if (!o.noFileList && rc == 2 && d->name && *d->name)
    set(v, "RECENTFILECMD QL \"" + std::string(d->name) + "\" " + optionText);
  if (!o.project.empty()) set(v, "PROJECT " + o.project);
  return rc;
}
}  // namespace

extern "C" int qlql(DocView* view, char* parameters) {
  const char* text = parameters ? parameters : "";
  const bool wild = std::strpbrk(text, "*?") != nullptr;
  std::string copy;
  try {
    copy = SkipLeadingBlanks(text);
  } catch (const std::bad_alloc&) {
    message(view, 321, {"QLQL"});
    return -8;
  }
  if (toolsetDialogs) {
    std::string request = "X " + copy;
    return lexhookextension("VANT", request.c_str(), view, view ? view->currentElement : nullptr);
  }
  // The file name: up to the quote that a blank or the end follows, or the first word.
  std::string name, options;
  const char* p = copy.c_str();
  if (*p == '"') {
    const char* q = p + 1;
    const char* close = nullptr;
    for (const char* c = q; (c = std::strchr(c, '"')); ++c)
      if (c[1] == 0 || c[1] == ' ') {
        close = c;
        break;
      }
    name = close ? std::string(q, close) : std::string(q);
    p = close ? close + 1 : q + std::strlen(q);
  } else {
    name = nextWord(p);
  }
  if (name.size() > kNameMax) {
    message(view, 254, {});
    return failed(-1);
  }
  options = SkipLeadingBlanks(p);
  if (!wild) return openOne(view, name, options, false);

  // Every file the pattern's last part matches ("*" and "?" only; directories and other
  // things that are no files are passed over), each under the pattern's directory part.
  std::vector<std::string> files;
  std::string pattern = lexlocalname(name.c_str());
  const size_t slash = pattern.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  for (std::string& match : platform::system::listFiles(pattern, false))
    files.push_back(directory + match);
  if (files.empty()) return openOne(view, name, options, false);
  int rc = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    DocView* from = i == 0 ? view : (rp->currentDocument ? rp->currentDocument->views : view);
    rc = openOne(from, files[i], options, i > 0);
    if (rc < 0) break;
  }
  return rc;
}

int files::godoc(DocView* view, const char* parameters, int activate) {
  std::string copy;
  try {
    copy = parameters ? parameters : "";
  } catch (const std::bad_alloc&) {
    message(view, 321, {"QLGODOC"});
    return -8;
  }
  if (!rp) return 0;
  if (view && view->document && lexviewalive(view)) {
    {
      std::lock_guard<std::mutex> guard(lexchainlock());
      rp->currentDocument = view->document;
    }
    files::putfirst(view);
  }
  const char* p = copy.c_str();
  if (!*SkipLeadingBlanks(p)) return previousDocument(activate != 0);
  std::string w = upper(nextWord(p));
  if (w == "NOACT") {
    activate = 0;
    w = upper(nextWord(p));
  }
  // Which ring a new document joins matters once views have windows.
  if (w == "NEWRING") {
    const char* q = p;
    if (upper(nextWord(q)) == "SPLIT") p = q;
    w = upper(nextWord(p));
  } else if (w == "NONEWRING") {
    w = upper(nextWord(p));
  }
  if (w.empty() || w == "NEXT") return previousDocument(activate != 0);

  Document* found = nullptr;
  bool wasCurrent = false;
  std::string name;
  if (w == "NAME" || w == "FIND") {
    // Local file names keep their case, so a name is compared as it is written.
    name = trimmed(p);
    if (name.empty()) {
      message(view, 78, {});
      return failed(-2);
    }
    // A full local name (QL looks its files up by theirs) may be as long as the system allows.
    if (name.size() > (name[0] == '/' ? size_t{PATH_MAX - 1} : kNameMax)) {
      message(view, 254, {});
      return failed(-2);
    }
  } else if (w == "DOCNUM") {
    std::string n = trimmed(p);
    if (numberIn(n) < 1) {
      message(view, 79, {n.c_str()});
      return failed(-2);
    }
  } else {
    std::string shown = w.substr(0, 50);
    message(view, 194, {shown.c_str(), "GODOC"});
    return failed(-1);
  }
  const long number = w == "DOCNUM" ? numberIn(trimmed(p)) : 0;
  {
    std::lock_guard<std::mutex> guard(lexchainlock());
    Document* first = rp->currentDocument;
    Document* d = first;
    do {
      if (!d) break;
      bool hit = number ? d->docNum == static_cast<uint32_t>(number)
                        : trimmed(d->name ? d->name : "") == name;
      if (hit) {
        found = d;
        break;
      }
      d = d->next;
    } while (d != first);
    wasCurrent = found == first;
    if (found) rp->currentDocument = found;
  }
  if (found) {
    if (!wasCurrent && found->views) found->views->refreshLevel = 4;
    if (activate) activateview(found->views);
    return wasCurrent ? 3 : 0;
  }
  if (w != "NAME") return 1;
  int rc = lexnewdoc(name.c_str(), 0, nullptr, 0);
  if (rc < 0) return rc;
  notifyviewcreated();
  if (activate) activateview(rp->currentDocument->views);
  return 2;
}

void lexfillfilehooks(ModelHooks& h) {
  h.godoc = files::godoc;
  h.goview = files::goview;
  h.issueTyped = qulissuecmd;
  h.setChanged = lexsetchanged;
  h.setTitle = qulsettitle;
  h.windowMetrics = qulwindowmetrics;
  h.windowPending = files::windowdeferred;
}

// QL is this layer's command: its row of the command table.
namespace {
const bool g_installed = installcommands({{"QL", qlql, 1, -1}});
}  // namespace
