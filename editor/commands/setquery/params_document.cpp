// Parameters of a document and its file: name and type, view name, parser, line ends, saving
// and autosave, read-only and browse state, profiles, project, text limit and tab stops, the
// current directory and the editor path; and the numbers, lists and named variables of
// documents and views.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "commands/hooks.h"
#include "commands/host_views.h"
#include "commands/interpreter.h"
#include "commands/setquery/params_common.h"

#include "model/hooks.h"
#include "quiledit/undo.h"

namespace setquery {
namespace {

SQ_FIELD(FullParse, v->document->fullParseCommand);
SQ_FIELD(AutoCount, v->document->autosaveCount);
SQ_FIELD(TextLimitField, v->document->textLimit);

int triggerPending(DocView* view) { return lexcall(view, "TRIGGER", ""); }

// A file name as given: a "\" in it separates directories, as "/" does.
std::string localName(const std::string& given) {
  std::string n = normalised(given);
  for (char& ch : n)
    if (ch == '\\') ch = '/';
  return n;
}

// A file is read-only by its mode bits, which hold even for a user whom the system lets write
// anyway; a file that does not exist yet is not.
bool readOnlyFile(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return errno != ENOENT;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name.c_str(), W_OK) != 0;
}

bool hasParser(const Document* d) { return d->parserName && !allblnk(d->parserName); }

// ---- NAME, VIEWNAME, AUTONAME, DOCTYPE -----------------------------------------------------

// The titles of the document's views name it and the view.
void retitle(Document* d) {
  if (modelhooks.setTitle)
    for (DocView* v = d->views; v; v = v->next) modelhooks.setTitle(v);
}

int setName(SetCall& c) {
  if (blank(c.value)) return badparm(c, "NULL");
  if (c.value.size() > 260) {
    lexmsg(c.view, text(254));
    if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
    return -3;
  }
  Document* d = c.view->document;
  if (toolsetDialogs && d->fileData)
    return lexhookextension("VANT", fmt("RENAME %s", c.value.c_str()).c_str(), c.view,
                    c.view->currentElement);
  std::string n = localName(c.value);
  setOwned(&d->name, &n);
  retitle(d);
  for (DocView* v = d->views; v; v = v->next) notifyhostview(v, "renamed");
  // A name not yet confirmed as a read-only file: a writable new file lifts the read-only state.
  if ((d->docOptions3 & DOC3_READONLYFILE) && !readOnlyFile(n)) {
    for (DocView* v = d->views; v; v = v->next)
      v->viewFlags &= static_cast<uint16_t>(~(VIEW_READONLY | VIEW_BROWSE | VIEW_READONLYFILE));
    d->docOptions3 &= ~DOC3_READONLYFILE;
    lexcall(c.view, "CHECK", "NOREC");
  }
  if (rp && rp->macroLogDocument == d) setOwned(&rp->macroLogName, &n);
  return 0;
}

bool qName(QueryCall& q) {
  q.value = q.view->document->name ? q.view->document->name : "";
  return true;
}

int setViewName(SetCall& c) {
  std::string n = normalised(c.value);
  if (n.size() > 260) {
    lexmsg(c.view, text(255));
    if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
    return -3;
  }
  setOwned(&c.view->viewName, &n);
  retitle(c.view->document);
  return 0;
}

bool qViewName(QueryCall& q) {
  q.value = q.view->viewName ? q.view->viewName : "";
  return true;
}

int setAutoName(SetCall& c) {
  if (blank(c.value)) return badparm(c, "NULL");
  std::string n = localName(c.value);
  // A name the file system cannot take: too long, or a directory part only.
  if (n.size() >= PATH_MAX || n.back() == '/') return badparmText(c, 510);
  setOwned(&c.view->document->autoName, &n);
  return 0;
}

bool qAutoName(QueryCall& q) {
  q.value = q.view->document->autoName ? q.view->document->autoName : "";
  return true;
}

int setDocType(SetCall& c) {
  if (c.upperWord.size() > 8) return badparmText(c, 119);
  if (surplus(c)) return badvalue(c, c.value, "");
  std::string t = c.upperWord.empty() ? " " : c.upperWord;
  setOwned(&c.view->document->docType, &t);
  return 0;
}

bool qDocType(QueryCall& q) {
  q.value = q.view->document->docType ? q.view->document->docType : "";
  return true;
}

// ---- PARSER, FULLPARSE, AUTOPARSE ----------------------------------------------------------

int setParser(SetCall& c) {
  Document* d = c.view->document;
  if (hasParser(d)) triggerPending(c.view);
  std::string parms;
  std::string name = firstWord(c.value, &parms);
  setOwned(&d->parserName, &name);
  setOwned(&d->parserParms, &parms);
  if (!blank(name))
    d->docOptions |= DOC_AUTOPARSE;
  else
    d->docOptions &= ~DOC_AUTOPARSE;
  return 0;
}

bool qParser(QueryCall& q) {
  const Document* d = q.view->document;
  if (hasParser(d)) q.value = fmt("%s %s", d->parserName, d->parserParms ? d->parserParms : "");
  return true;
}

int setAutoParse(SetCall& c) {
  Document* d = c.view->document;
  int v;
  if (int rc = onoffSet(c, (d->docOptions & DOC_AUTOPARSE) != 0, v)) return rc;
  if (!v) {
    if (hasParser(d)) triggerPending(c.view);
    d->docOptions &= ~DOC_AUTOPARSE;
  } else {
    d->docOptions |= DOC_AUTOPARSE;
    if (hasParser(d)) triggerPending(c.view);
  }
  return 0;
}

// ---- LINEBREAK, READONLY, BROWSE -----------------------------------------------------------

const char* const kLineBreaks[] = {"DOS", "CRLF", "UNIX", "LF"};

int setLineBreak(SetCall& c) {
  // No word is DOS; the modes count from 1.
  int mode = 0;
  if (c.upperWord.empty()) {
    if (surplus(c)) return badvalue(c, c.value, "");
  } else if (int rc = enumSet(c, kLineBreaks, mode)) {
    return rc;
  }
  ++mode;
  c.view->document->lineBreakMode = static_cast<uint8_t>(mode);
  return 0;
}

bool qLineBreak(QueryCall& q) {
  int m = q.view->document->lineBreakMode;
  q.value = m >= 1 && m <= 4 ? kLineBreaks[m - 1] : "";
  return true;
}

int setReadOnly(SetCall& c) {
  int v;
  if (int rc = onoffSet(c, (c.view->viewFlags & VIEW_READONLY) != 0, v)) return rc;
  c.view->document->docOptions3 &= ~DOC3_READONLYFILE;
  if (v) {
    c.view->viewFlags |= VIEW_READONLYFILE;
    lexcall(c.view, "CHECK", "NOREC");  // the change check starts again from here
    c.view->viewFlags |= VIEW_READONLY;
  } else {
    c.view->viewFlags &= ~(VIEW_READONLYFILE | VIEW_READONLY);
  }
  return 0;
}

int setBrowse(SetCall& c) {
  int v;
  if (int rc = onoffSet(c, (c.view->viewFlags & VIEW_BROWSE) != 0, v)) return rc;
  if (v)
    c.view->viewFlags |= VIEW_BROWSE;
  else
    c.view->viewFlags &= ~VIEW_BROWSE;
  c.view->document->docOptions3 &= ~DOC3_READONLYFILE;
  return 0;
}

// ---- PROJECT, PROFILE, PROFILES ------------------------------------------------------------

// The project binding of the engine (start-up, through the hook table) keeps the name and
// builds the project's menus; a program of the command language alone, and the toolset's
// instance, keep the name only.
int setProject(SetCall& c) {
  std::string n = trimmedLeft(c.value);
  if (commandhooks.setProject && !fVant)
    return commandhooks.setProject(c.view, blank(n) ? "" : n.c_str());
  setOwned(&c.view->document->projectName, blank(n) ? nullptr : &n);
  return 0;
}

bool qProject(QueryCall& q) {
  q.value = q.view->document->projectName ? q.view->document->projectName : "";
  return true;
}

int setProfile(SetCall& c) {
  setOwned(&c.view->document->profileName, &c.upperWord);
  return 0;
}

bool qProfile(QueryCall& q) {
  q.value = q.view->document->profileName ? q.view->document->profileName : "";
  return true;
}

struct Stage {
  const char* word;
  uint32_t bit;
  const char* shown;
};
// In the order QUERY names them.
const Stage kStages[] = {{"SYSTEM", 0x08, " System"},
                         {"LOAD", 0x01, " Load"},
                         {"SAVE", 0x04, " Save"},
                         {"USER", 0x10, " User"},
                         {"EXIT", 0x20, " Exit"}};

int setProfiles(SetCall& c) {
  uint32_t bits = 0;
  std::string rest = c.valueWord + " " + c.value;
  while (!blank(rest)) {
    std::string w = upper(firstWord(rest, &rest));
    uint32_t bit = 0;
    for (const Stage& s : kStages)
      if (abbrev(w.c_str(), s.word, 3)) bit = s.bit;
    if (!bit) {
      c.valueWord = w;
      return badparm(c, "");
    }
    bits |= bit;
  }
  Document* d = c.view->document;
  d->profileStages = (d->profileStages & ~0x3Du) | bits;
  return 0;
}

bool qProfiles(QueryCall& q) {
  std::string v;
  for (const Stage& s : kStages)
    if (q.view->document->profileStages & s.bit) v += s.shown;
  q.value = v.empty() ? v : v.substr(1);
  return true;
}

// ---- TEXTLIMIT, LIMITERROR -----------------------------------------------------------------

int setTextLimit(SetCall& c) {
  long v;
  if (int rc = numberSet(c, 0, LEX_TEXTMAX, v)) return rc;
  Document* d = c.view->document;
  if (v == 0 || v == LEX_TEXTMAX) {
    d->textLimit = LEX_TEXTMAX;
    return 0;
  }
  d->textLimit = static_cast<uint16_t>(v);
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    long length = d->textMode == 2
                      ? hostlinelength(lexstrc(e->text), static_cast<int>(e->text.length))
                      : static_cast<long>(e->text.length);
    if (length > v) {
      QulShowMsg(c.view, 281, 0, nullptr, QUL_MB_OK, nullptr);
      return 2;
    }
  }
  return 0;
}

const char* const kLimitErrors[] = {"CANCEL", "TRUNCATE", "IGNORE"};

int setLimitError(SetCall& c) {
  int mode;
  if (int rc = enumSet(c, kLimitErrors, mode)) return rc;
  c.view->document->limitError = static_cast<int16_t>(mode);
  return 0;
}

bool qLimitError(QueryCall& q) {
  int m = q.view->document->limitError;
  q.value = m >= 0 && m <= 2 ? kLimitErrors[m] : "";
  return true;
}

// ---- TABS, EXPANDTABS ------------------------------------------------------------------------

int setTabs(SetCall& c) {
  Document* d = c.view->document;
  std::string rest = c.valueWord + " " + c.value;
  // A refused SET leaves the old stops: the new list is built apart and put in at the end.
  std::vector<int32_t> stops;
  int32_t interval = d->tabInterval;
  if (blank(rest)) {
    interval = 8;
  } else {
    while (!blank(rest)) {
      std::string w = upper(firstWord(rest, &rest));
      long n;
      if (w == "EVERY") {
        std::string nw = firstWord(rest, &rest);
        if (!number(nw, 1, LEX_TEXTMAX, n)) {
          message(c.view, 186, {"SET TABS EVERY", "2500"});
          return -2;
        }
        interval = static_cast<int32_t>(n);
      } else if (number(w, 0, 32767, n)) {
        if (stops.size() >= 50) {
          lexmsg(c.view, text(123));
          if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
          return -2;
        }
        if (!stops.empty() && n <= stops.back()) {
          c.valueWord = w;
          return badparmText(c, 121);
        }
        if (n > LEX_TEXTMAX) {
          message(c.view, 186, {"TAB", "2500"});
          return -2;
        }
        stops.push_back(static_cast<int32_t>(n));
      } else {
        c.valueWord = w;
        return badparm(c, "");
      }
    }
  }
  int32_t* list = nullptr;
  if (!stops.empty()) {
    list = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (stops.size() + 1)));
    if (!list) return badparmText(c, 148);
    list[0] = static_cast<int32_t>(stops.size());
    std::memcpy(list + 1, stops.data(), sizeof(int32_t) * stops.size());
  }
  std::free(d->tabStops);
  d->tabStops = list;
  d->tabInterval = interval;
  // Only an element with a tab has a width that depends on the stops.
  if (d->mayHoldTabs)
    for (Element* e = d->top; e; e = e->next) tabwidth(d, e);
  for (DocView* v = d->views; v; v = v->next)
    if (v->viewFlags & VIEW_EXPANDTABS) {
      raise(v, 3);
      v->viewFlags3 |= 0x01;
    }
  return 0;
}

bool qTabs(QueryCall& q) {
  const Document* d = q.view->document;
  std::string v;
  if (d->tabStops)
    for (int i = 1; i <= d->tabStops[0]; ++i)
      v += fmt("%u ", static_cast<unsigned>(d->tabStops[i]));
  v += fmt("EVERY %u", static_cast<unsigned>(d->tabInterval));
  q.value = v;
  return true;
}

int setExpandTabs(SetCall& c) {
  int rc = setBit<ViewFlags, uint16_t, VIEW_EXPANDTABS, 3>(c);
  if (rc == 0) c.view->viewFlags3 |= 0x01;
  return rc;
}

// ---- CHANGES and autosave ------------------------------------------------------------------

// The count is a signed 32-bit store: a value it would turn negative is refused, as is any
// number too long for it, however many digits it has.
int setChanges(SetCall& c) {
  long v;
  if (int rc = numberSet(c, 0, INT32_MAX, v)) return rc;
  c.view->document->changeCount = static_cast<int32_t>(v);
  return 0;
}

bool qChanges(QueryCall& q) {
  q.value = fmt("%d", std::abs(q.view->document->changeCount));
  return true;
}

int setAutoChanges(SetCall& c) {
  long v;
  if (int rc = numberSet(c, 0, INT32_MAX, v)) return rc;
  Document* d = c.view->document;
  d->autosaveChangeBase = std::abs(d->changeCount) - static_cast<int32_t>(v);
  return 0;
}

bool qAutoChanges(QueryCall& q) {
  const Document* d = q.view->document;
  long n = static_cast<long>(std::abs(d->changeCount)) - d->autosaveChangeBase;
  q.value = fmt("%lu", static_cast<unsigned long>(n < 0 ? 0 : n));
  return true;
}

int setAutoTime(SetCall& c) {
  long v;
  if (!number(c.upperWord, 0, 1439, v)) return badparm(c, "");
  Document* d = c.view->document;
  d->autosaveMinutes = static_cast<int32_t>(v);
  d->autosaveDeadline = v ? lextime() + 60 * static_cast<int32_t>(v) : 0;
  if (surplus(c)) return badvalue(c, c.value, "");
  return 0;
}

bool qAutoTime(QueryCall& q) {
  q.value = fmt("%u", static_cast<unsigned>(q.view->document->autosaveMinutes));
  return true;
}

bool qAutoNext(QueryCall& q) {
  const Document* d = q.view->document;
  if (!d->autosaveDeadline) {
    q.value = "0";
  } else {
    long left = static_cast<long>(d->autosaveDeadline) - lextime();
    q.value = fmt("%lu", static_cast<unsigned long>(left < 0 ? 0 : left));
  }
  return true;
}

bool qDirty(QueryCall& q) {
  const Document* d = q.view->document;
  bool changed = d->undoStore ? undochanged(d->undoStore) != 0
                              : (d->docOptions3 & DOC3_CHANGED) != 0;
  q.value = qonoff(changed);
  return true;
}

// ---- DIRECTORY, DRIVE, LPATH -----------------------------------------------------------------

int setDirectory(SetCall& c) {
  std::string dir = trimmedLeft(c.value);
  for (char& ch : dir)
    if (ch == '\\') ch = '/';
  if (dir.empty() || ::chdir(dir.c_str()) != 0) return badparmText(c, 511);
  return 0;
}

bool qDirectory(QueryCall& q) {
  char buffer[PATH_MAX];
  q.value = ::getcwd(buffer, sizeof buffer) ? buffer : "";
  return true;
}

// Local names have no drive letters: a drive can be named but never changed to.
int setDrive(SetCall& c) {
  if (c.upperWord.size() != 1) return badparmText(c, 115);
  if (surplus(c)) return badvalue(c, c.value, "");
  return badparmText(c, 278);
}

bool qDrive(QueryCall& q) {
  q.value = "";
  return true;
}

int setLpath(SetCall& c) {
  std::string p = c.value;
  setOwned(&rp->libraryPath, &p);
  return 0;
}

bool qLpath(QueryCall& q) {
  q.value = rp->libraryPath ? rp->libraryPath : "";
  return true;
}

// ---- documents and views by number ---------------------------------------------------------

template <typename F>
void eachDocument(F f) {
  Document* first = rp ? rp->currentDocument : nullptr;
  Document* d = first;
  while (d) {
    f(d);
    d = d->next;
    if (d == first) break;
  }
}

bool qDocNum(QueryCall& q) {
  q.value = fmt("%u", q.view->document->docNum);
  return true;
}

bool qDocList(QueryCall& q) {
  std::string v;
  eachDocument([&](Document* d) { v += fmt("%u ", d->docNum); });
  q.value = v;
  return true;
}

bool qDocuments(QueryCall& q) {
  unsigned n = 0;
  eachDocument([&](Document*) { ++n; });
  q.value = fmt("%u", n);
  return true;
}

std::string unknownNumber(const std::string& number) {
  // As large as the longest message qulgetm writes: the number is what the user typed.
  char buffer[1024];
  const char* ins[] = {number.c_str()};
  qulgetm(95, buffer, 1, ins);
  return buffer;
}

bool qDoc(QueryCall& q) {
  long n;
  const Document* found = nullptr;
  if (number(q.qualifier, 0, UINT32_MAX, n))
    eachDocument([&](Document* d) {
      if (d->docNum == static_cast<uint32_t>(n)) found = d;
    });
  q.value = found ? fmt("%.80s", found->name ? found->name : "") : unknownNumber(q.qualifier);
  return true;
}

bool qViewNum(QueryCall& q) {
  q.value = fmt("%u", q.view->viewNum);
  return true;
}

bool qViewList(QueryCall& q) {
  std::string v;
  for (DocView* w = q.view->document->views; w; w = w->next) v += fmt("%u ", w->viewNum);
  q.value = v;
  return true;
}

bool qView(QueryCall& q) {
  long n;
  const DocView* found = nullptr;
  if (number(q.qualifier, 0, UINT32_MAX, n))
    for (DocView* w = q.view->document->views; w; w = w->next)
      if (w->viewNum == static_cast<uint32_t>(n)) found = w;
  if (!found) {
    q.value = unknownNumber(q.qualifier);
    return true;
  }
  q.value = fmt("%.60s", found->viewName ? found->viewName : "");
  // The frame's state (message texts 445 and 446), as qulwindowstate gives it.
  const int state = commandhooks.frameState ? commandhooks.frameState(const_cast<DocView*>(found)) : 0;
  if (state == 1 || state == 2)
    if (const char* text = lexgetm(state == 1 ? 445 : 446)) q.value += std::string(" ") + text;
  return true;
}

// ---- DOCVAR. and GLOBAL. -------------------------------------------------------------------

int setVariable(SetCall& c, NamedValue** list) {
  std::string name = upper(c.qualifier);
  NamedValue* v = lexfindvar(*list, name.c_str());
  if (blank(c.value)) {
    if (!v) return -2;
    lexdelvar(v);
    return 0;
  }
  if (v) return lexsetvar(v, c.value.c_str()) < 0 ? -8 : 0;
  return lexnewvar(list, name.c_str(), c.value.c_str()) ? 0 : -8;
}

bool queryVariable(QueryCall& q, NamedValue* list) {
  NamedValue* v = lexfindvar(list, upper(q.qualifier).c_str());
  if (!v) return false;
  q.value = lexvarvalue(v);
  return true;
}

std::string names(NamedValue* list) {
  std::string out;
  for (NamedValue* v = list; v; v = v->next) out += std::string(v->name ? v->name : "") + " ";
  return out;
}

int setDocVar(SetCall& c) { return setVariable(c, &c.view->document->documentVariables); }
bool qDocVar(QueryCall& q) { return queryVariable(q, q.view->document->documentVariables); }
bool qDocVarList(QueryCall& q) {
  q.value = names(q.view->document->documentVariables);
  return true;
}
int setGlobal(SetCall& c) { return setVariable(c, &rp->globalVariables); }
bool qGlobal(QueryCall& q) { return queryVariable(q, rp->globalVariables); }
bool qGlobalList(QueryCall& q) {
  q.value = names(rp->globalVariables);
  return true;
}

const Param kParams[] = {
    {"NAME", false, setName, qName},
    {"VIEWNAME", false, setViewName, qViewName},
    {"AUTONAME", false, setAutoName, qAutoName},
    {"DOCTYPE", false, setDocType, qDocType},
    {"PARSER", false, setParser, qParser},
    {"FULLPARSE", false, setText<FullParse>, queryText<FullParse>},
    {"AUTOPARSE", false, setAutoParse, queryBit<DocOptions, uint8_t, DOC_AUTOPARSE>},
    {"LINEBREAK", false, setLineBreak, qLineBreak},
    {"NOSAVE", false, setBit<DocOptions, uint8_t, DOC_NOSAVE>,
     queryBit<DocOptions, uint8_t, DOC_NOSAVE>},
    {"READONLY", false, setReadOnly, queryBit<ViewFlags, uint16_t, VIEW_READONLY>},
    {"BROWSE", false, setBrowse, queryBit<ViewFlags, uint16_t, VIEW_BROWSE>},
    {"PROJECT", false, setProject, qProject},
    {"PROFILE", false, setProfile, qProfile},
    {"PROFILES", false, setProfiles, qProfiles},
    {"TEXTLIMIT", false, setTextLimit, queryNumber<TextLimitField>},
    {"LIMITERROR", false, setLimitError, qLimitError},
    {"TABS", false, setTabs, qTabs},
    {"EXPANDTABS", false, setExpandTabs, queryBit<ViewFlags, uint16_t, VIEW_EXPANDTABS>},
    {"CHANGES", false, setChanges, qChanges},
    {"AUTOCHANGES", false, setAutoChanges, qAutoChanges},
    {"AUTOCOUNT", false, setNumber<AutoCount, 0, 32767>, queryNumber<AutoCount>},
    {"AUTOTIME", false, setAutoTime, qAutoTime},
    {"AUTONEXT", false, nullptr, qAutoNext},
    {"DIRTY", false, nullptr, qDirty},
    {"DIRECTORY", true, setDirectory, qDirectory},
    {"DRIVE", true, setDrive, qDrive},
    {"LPATH", true, setLpath, qLpath},
    {"DOCNUM", false, nullptr, qDocNum},
    {"DOCLIST", true, nullptr, qDocList},
    {"DOCUMENTS", true, nullptr, qDocuments},
    {"DOC.", false, nullptr, qDoc},
    {"VIEWNUM", false, nullptr, qViewNum},
    {"VIEWLIST", false, nullptr, qViewList},
    {"VIEW.", false, nullptr, qView},
    {"DOCVAR.", false, setDocVar, qDocVar},
    {"DOCVARLIST", false, nullptr, qDocVarList},
    {"GLOBAL.", true, setGlobal, qGlobal},
    {"GLOBALLIST", true, nullptr, qGlobalList},
};

const Registrar registrar(kParams, sizeof kParams / sizeof *kParams);
}  // namespace

}  // namespace setquery
