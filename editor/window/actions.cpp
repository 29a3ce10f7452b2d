// The built-in actions: the table of names and numbers, the lookup by name and the performer by
// number. Almost every action ends in an ordinary command, a SET or a dialog function: the
// action only chooses the command and its conditions, so that it behaves as if typed.
#include "window/actions.h"
#include "commands/hooks.h"
#include "window/dispatch.h"
#include "window/frame_services.h"
#include "window/help_window.h"
#include "window/standins.h"
#include "window/system.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/record.h"
#include "commands/rings.h"
#include "commands/setquery.h"
#include "files/commands.h"
#include "files/profiles.h"
#include "files/save.h"
#include "files/typed.h"
#include "files/views.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/binding.h"
#include "quiledit/extension.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <corvel/application.h>
#include <corvel/help.h>
#include <platform/system/processes.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {
constexpr uint32_t S = ACTION_SUBMENU, A = ACTION_RUN, T = ACTION_RUN | ACTION_TOOLBAR;
}  // namespace

const ActionRow menutab[kActionRows + 1] = {
    {"SYSMENU", -1, S},
    {"FILE", 4000, S}, {"NEW", 4001, T}, {"OPENEDIT", 4002, T}, {"OPENBROWSE", 4003, A},
    {"NEWVIEW", 4004, A}, {"GET", 4005, A}, {"SAVE", 4006, T}, {"SAVEAS", 4008, A},
    {"SAVEALL", 4009, A}, {"PROPERTIES", 4010, A}, {"PRINT", 4011, T}, {"CLOSEVIEW", 4012, A},
    {"CLOSERING", 4013, A}, {"CLOSE", 4014, A},
    {"EDIT", 4020, S}, {"UNDO", 4021, T}, {"REDO", 4022, T}, {"CLIPCUT", 4023, T},
    {"CLIPCOPY", 4024, T}, {"CLIPPASTE", 4025, T}, {"FINDCHANGE", 4026, T},
    {"FINDNEXT", 4027, A}, {"FINDPREV", 4028, A}, {"FINDSEL", 4029, A}, {"SELALL", 4030, T},
    {"DESELALL", 4031, T},
    {"BLOCK", 4040, S}, {"MARKLINE", 4041, A}, {"MARKCHAR", 4042, A}, {"MARKRECT", 4043, A},
    {"UNMARK", 4044, A}, {"COPY", 4045, A}, {"OVERLAY", 4046, A}, {"MOVE", 4047, A},
    {"DELETE", 4048, A}, {"UPPER", 4049, A}, {"LOWER", 4050, A},
    {"LOCATE", 4060, S}, {"LINE", 4062, A}, {"DATE", 4063, A}, {"START", 4064, A},
    {"END", 4065, A}, {"JUMP", 4066, A}, {"QUICKMARK", 4067, A}, {"FINDMARK", 4068, A},
    {"SETQUICK", 4080, A}, {"NAMEMARK", 4081, A},
    {"VIEW", 4090, S}, {"FILTER", 4091, A}, {"FILTERSEL", 4106, A}, {"FILTERDATE", 4092, A},
    {"SHOWALL", 4093, A}, {"CONTROLS", 4105, A}, {"FORMATLINE", 4094, A}, {"MSGLINE", 4095, A},
    {"CMDLINE", 4096, A}, {"STATUSLINE", 4097, A}, {"SEQNO", 4098, A}, {"DATEAREA", 4099, A},
    {"TOOLBAR", 4110, S}, {"TOOLBAR_SHOW", 4111, A}, {"TOOLBAR_HELP", 4112, A},
    {"TOOLBAR_STYLE", 4113, S}, {"TOOLBAR_GRAPHIC", 4114, A}, {"TOOLBAR_TEXT", 4115, A},
    {"TOOLBAR_BOTH", 4116, A},
    {"FILELIST", 4190, S}, {"FILELIST_TOP", 4191, A}, {"FILELIST_BOT", 4192, A},
    {"FILELIST_OFF", 4193, A}, {"FILELIST_PATH", 4194, A},
    {"RING", 4120, S}, {"RINGSINGLE", 4121, A}, {"RINGNEW", 4122, A}, {"RINGEXPLODE", 4123, A},
    {"RINGSPLIT", 4141, A}, {"RINGNAME", 4127, A}, {"RINGDEFAULT", 4125, A},
    {"RINGSELECTOR", 4126, A},
    {"SPLIT", 4140, S}, {"VERTICAL", 4143, A}, {"HORIZONTAL", 4144, A}, {"WRAP", 4150, A},
    {"VIEWSPLIT", 4142, A}, {"EXPANDALL", 4103, A}, {"COLLAPSEALL", 4104, A},
    {"ICONVIEW", 4100, A}, {"TEXTVIEW", 4101, A}, {"PATHNAMES", 4102, A},
    {"ACTIONS", 4160, S}, {"ISSUECMD", 4161, A}, {"COMPARE", 4162, T},
    {"RECORD", 4170, S}, {"RECSTART", 4171, T}, {"RECHALT", 4172, T}, {"RECPLAY", 4173, T},
    {"RECCONT", 4174, A}, {"RECLOAD", 4175, A},
    {"OPTIONS", 4180, S}, {"ASSOCIATIONS", 4182, S}, {"NAMEPATTERN", 4189, A},
    {"SOURCETYPE", 4230, A}, {"AUTOSAVE", 4183, A}, {"RESEQUENCE", 4164, A},
    {"PARAMETERS", 4184, A}, {"FONTS", 4185, T}, {"COLORS", 4188, A}, {"TOKENS", 4186, T},
    {"GLOBALS", 4187, A},
    {"PROFS", 4200, S}, {"CHANGEPROF", 4202, A}, {"ACTIVEPROFS", 4201, A},
    {"PROFINIT", 4203, A}, {"PROFSYS", 4204, A}, {"PROFQLL", 4205, A}, {"PROFQLU", 4206, A},
    {"PROFILE", 4207, A},
    {"KEYS", 4210, S}, {"QUILKEYS", 4211, A}, {"SANVOKEYS", 4212, A}, {"OMRELKEYS", 4213, A},
    {"BRASCKEYS", 4214, A}, {"QUARNEKEYS", 4215, A}, {"TOLVIKKEYS", 4216, A},
    {"CUSTOMIZE", 4217, A}, {"STREAM", 4232, A},
    {"WINDOWS", 4240, S}, {"ERRORLIST", 4243, A}, {"FILESEARCH", 4247, A},
    {"MACROLOG", 4244, A}, {"SERVERLIST", 4245, A}, {"COLLAPSE", 4246, A},
    {"DOCLIST", 4250, S}, {"NEXTINRING", 4260, T}, {"PREVINRING", 4261, T},
    {"NEXTRING", 4262, T}, {"PREVRING", 4263, T}, {"RINGCONFIGURE", 4124, T},
    {"SHELL", 4264, A},
    {"HELP", 4270, S}, {"HELPINDEX", 4271, T}, {"GENERALHELP", 4272, T},
    {"USINGHELP", 4273, T}, {"HELPTOC", 4274, A}, {"KEYSHELP", 4276, A}, {"LEHELP", 4275, A},
    {"COMMANDHELP", 4277, A}, {"HOWDOI", 4278, A}, {"TASKHELP", 4279, A}, {"ABOUT", 4280, A},
    {"", 0, 0},
};

extern "C" int actionid(const char* name, int wanted, int excluded) {
  if (!name) return 0;
  // A longer name is cut, so that a long word that begins with an action's name names none.
  char copy[20];
  size_t n = 0;
  for (; n < 19 && name[n]; ++n) copy[n] = static_cast<char>(charupper(static_cast<unsigned char>(name[n])));
  copy[n] = 0;
  if (std::strncmp(copy, "QK_", 3) != 0) return 0;
  for (const ActionRow* r = menutab; r->name[0]; ++r) {
    if (std::strcmp(copy + 3, r->name) != 0) continue;
    if ((r->kind & static_cast<uint32_t>(wanted)) && !(r->kind & static_cast<uint32_t>(excluded)))
      return r->number;
    return 0;
  }
  return 0;
}

namespace {

// ---- the ways of acting ----------------------------------------------------------------------
int issue(DocView* v, const char* word, const char* parameters) {
  return qulissuecmd(v, word, parameters);
}
int set(DocView* v, const std::string& text) {
  std::string copy = text;
  return qlset(v, copy.data());
}
int command(DocView* v, const std::string& line) { return qlqli(v, line.c_str()); }
// Loads a file by the editor itself, also where file work goes to the host member extension.
int qlFile(DocView* v, const std::string& name, const char* options = "/NFL") {
  return qlquil(v, ("QL \"" + name + "\" " + options).c_str());
}
int vant(DocView* v, const char* text) {
  return lexhookextension("VANT", text, v, v ? v->currentElement : nullptr);
}

// The value QUERY answers for the view's parameter, without the name.
std::string queryValue(DocView* v, const char* name) {
  if (!v) return "";
  std::vector<char> answer(QUIL_QUERY_ANSWER);
  lexquer(v, name, answer.data());
  std::string a = answer.data();
  size_t n = std::strlen(name);
  if (a.size() > n && strncasecmp(a.c_str(), name, n) == 0) a.erase(0, n + 1);
  else if (a.size() <= n) a.clear();
  while (!a.empty() && a.back() == ' ') a.pop_back();
  return a;
}

// A line of the view: the editor-wide default is switched and the view follows it. A view
// with its own value switches the default to the opposite of that value.
void toggleLine(DocView* v, const std::string& setting) {
  std::string own = queryValue(v, setting.c_str());
  if (v && !own.empty() && strcasecmp(own.c_str(), "DEFAULT") != 0) {
    bool on = strcasecmp(own.c_str(), "ON") == 0;
    set(v, "DEFAULT." + setting + (on ? " OFF" : " ON"));
    set(v, setting + " DEFAULT");
  } else {
    set(v, "DEFAULT." + setting + " INVERSE");
  }
}

// A setting of the view's frame, likewise; only a view with a window has a frame.
void toggleFrame(DocView* v, const std::string& setting) {
  toggleLine(v && v->window ? v : nullptr, setting);
}

void toolStyle(DocView* v, const char* style) {
  if (v && v->window) {
    std::string own = queryValue(v, "TOOLVIEW");
    if (!own.empty() && strcasecmp(own.c_str(), "DEFAULT") != 0)
      set(v, std::string("TOOLVIEW ") + style);
  }
  set(v, std::string("DEFAULT.TOOLVIEW ") + style);
}

void prefixShow(DocView* v, const char* what) {
  std::string w = what;
  if (!v) {
    set(v, "DEFAULT.PREFIXSHOW " + w + " INVERSE");
    return;
  }
  set(v, "PREFIXSHOW " + w + " INVERSE");
  std::string now = queryValue(v, "PREFIXSHOW");
  bool shown = now == "ON" || now == w + " ON";
  set(v, "DEFAULT.PREFIXSHOW " + w + (shown ? " ON" : " OFF"));
}

void wrap(DocView* v) {
  if (!v) {
    set(v, "DEFAULT.WRAP INVERSE");
    return;
  }
  bool formatted = queryValue(v, "FORMWIDTH") == "0" && queryValue(v, "FORMATTER") == "ON" &&
                   queryValue(v, "WRAP") == "OFF";
  const std::vector<const char*> lines =
      formatted ? std::vector<const char*>{"WRAP OFF", "FORMATTER OFF", "DEFAULT.WRAP OFF"}
                : std::vector<const char*>{"FORMWIDTH 0", "WRAP ON", "FORMATTER ON",
                                           "DEFAULT.WRAP ON"};
  for (const char* l : lines) set(v, l);
}

void ringSelector(DocView* v) {
  if (v && v->window) {
    set(v, "RINGSELECTOR INVERSE");
    set(v, queryValue(v, "RINGSELECTOR") == "ON" ? "DEFAULT.RINGSELECTOR ON"
                                                  : "DEFAULT.RINGSELECTOR OFF");
  } else {
    set(v, "DEFAULT.RINGSELECTOR INVERSE");
  }
}

// NEWVIEW and VIEWSPLIT: the view to be copied gets a name first, so that the two tell apart.
void newView(DocView* v, const char* format) {
  if (!v || !v->document) return;
  if (!v->viewName || !v->viewName[0]) {
    if (char* name = lexstrdup("1")) {
      std::free(v->viewName);
      v->viewName = name;
    }
    qulsettitle(v);
  }
  char parameters[64];
  std::snprintf(parameters, sizeof parameters, format,
                static_cast<unsigned>(v->document->lastViewNumber + 1));
  issue(v, "goview", parameters);
}

void ringSingle(DocView* v) {
  if (!v || !v->window || !rp) return;
  rings::HoldAutoClose hold;
  char text[32];
  std::snprintf(text, sizeof text, "RINGNUM %d", ringnumberof(v));
  std::vector<DocView*> others;
  for (Document* d : lexdocuments())
    for (DocView* w = d->views; w; w = w->next)
      if (w->window && w->window != v->window) others.push_back(w);
  for (DocView* w : others)
    if (lexviewalive(w)) set(w, text);
}

// Every other view of the view's ring gets a ring of its own. The loop is bounded by the ring
// as it was, so that a GORING NEW that leaves the view where it is cannot keep it turning.
void ringExplode(DocView* v) {
  if (!v || !v->window) return;
  rings::HoldAutoClose hold;
  for (int n = countringviews(v, 0) - 1; n > 0 && lexviewalive(v); --n) {
    DocView* next = v->hostWindowNext;
    if (!next || next == v || !lexviewalive(next)) break;
    if (issue(next, "GORING", "NEW") != 0) break;
  }
}

void save(DocView* v) {
  if (!v || !v->document || (v->document->docOptions & DOC_NOSAVE)) return;
  if (!v->document->name || !v->document->name[0])
    showDialogById(v, 4008);
  else
    issue(v, "save", "");
  if (lexviewalive(v)) {
    char none[1] = "";
    qlsshow(v, none);
  }
}

void saveAs(DocView* v) {
  if (!v || !v->document || !rp) return;
  std::string saved;
  bool named = v->document->name && v->document->name[0];
  if (named) {
    saved = rp->fileDialogPath;
    std::snprintf(rp->fileDialogPath, sizeof rp->fileDialogPath, "%s", v->document->name);
  }
  if (showDialogById(v, 4008) != 0 && named)
    std::snprintf(rp->fileDialogPath, sizeof rp->fileDialogPath, "%s", saved.c_str());
}

// COMPARE asks for the other file with the compare dialog (the dialogs put it in place under
// its own number, which the dispatcher itself does not serve); the count of open dialogs
// brackets it, and a failure of the window layer is message 554 with nothing compared.
void compare(DocView* v) {
  if (!v || !rp) return;
  DialogFunction f = dialogfunction(4162);
  if (!f) {
    lexnotavailable(v, "QK_COMPARE");
    return;
  }
  struct Up {
    Up() { ++rp->dialogUpCount; }
    ~Up() { --rp->dialogUpCount; }
  } up;
  void* owner = v->frameObject ? v->frameObject : hwndQuilObject;
  try {
    f(v, owner);
  } catch (const corvel::IException& e) {
    const char* ins[] = {e.what()};
    lexmsgn(lexviewalive(v) ? v : nullptr, 554, 1, ins);
  }
}

// The profile files that ran for the view's document, opened for editing.
void editProfiles(DocView* v, int first, int last) {
  Document* d = v ? v->document : nullptr;
  // The stages a document records: the type's .QLL and .QLU, PROFSYS.QLU and PROFILE.QL.
  constexpr uint32_t kTypeRan = 0x01, kUserTypeRan = 0x02, kSysRan = 0x08, kGeneralRan = 0x10;
  std::string type = d && d->docType ? d->docType : "";
  for (int step = first; step <= last; ++step) {
    std::string name;
    if (step == 1 && rp && rp->profinitRun) name = "PROFINIT.QLU";
    if (d && step == 2 && (d->profileStages & kSysRan)) name = "PROFSYS.QLU";
    if (d && step == 3 && (d->profileStages & kTypeRan) && !type.empty()) name = type + ".QLL";
    if (d && step == 4 && (d->profileStages & kUserTypeRan) && !type.empty())
      name = type + ".QLU";
    if (d && step == 5 && (d->profileStages & kGeneralRan)) name = "PROFILE.QL";
    if (name.empty()) continue;
    char found[PATH_MAX];
    if (!findfile(v, name.c_str(), found, -1)) continue;
    std::string parameters = found;
    if (parameters.find(' ') != std::string::npos) parameters = "\"" + parameters + "\"";
    qlql(v, parameters.data());
  }
}

// A document that shows a file: the current document after the file was opened, when it is
// the file (names compared without regard to case).
Document* openedAs(const char* name) {
  Document* d = rp ? rp->currentDocument : nullptr;
  return d && d->name && name && strcasecmp(d->name, name) == 0 ? d : nullptr;
}

// Makes the document that already shows the file current.
void goToFile(DocView* v, const std::string& name) {
  std::string go = "NAME " + name;
  qlgodoc(v, go.data());
}

void macroLog(DocView* v) {
  if (!rp || !rp->macroLogName) return;
  std::string name = rp->macroLogName;
  if (lexdocalive(rp->macroLogDocument)) return goToFile(v, name);
  std::string messages = v ? std::string(queryValue(v, "MESSAGES")) : "";
  set(v, "MESSAGES OFF");
  if (rp->macroLogFile) {
    std::fclose(rp->macroLogFile);
    rp->macroLogFile = nullptr;
  }
  qlFile(v, name);
  if (Document* d = openedAs(name.c_str())) rp->macroLogDocument = d;
  if (!messages.empty()) set(v, "MESSAGES " + messages);
}

void recLoad(DocView* v) {
  KeyRecorder* r = lexkeyrecorder();
  if (!r) return;
  std::string name = r->fileName();
  if (r->view()) return goToFile(v, name);
  bool stopped = false;
  if (r->isRecording()) {
    r->stop();
    stopped = true;
  }
  qlFile(v, name);
  if (Document* d = openedAs(name.c_str())) r->setView(d);
  if (stopped) r->resume();
}

void shell(DocView* v) {
  if (toolsetDialogs) {
    vant(v, "D");
    return;
  }
  qlFile(v, quilrestext(2453), "/NFL /DT SHL");
}

// The help books are read in the help viewer; a viewer that cannot start shows nothing.
void helpBook(const char* variable, const char* toolsetBook, const char* ownBook) {
  const char* book = fVant && std::getenv(variable) ? toolsetBook : ownBook;
  platform::system::Process::start("vistel", {book});
}

const char* const kKeySetLines[] = {"/* QUIL key settings */", "'MACRO SANVO'",
                                    "'MACRO OMREL'",           "'MACRO BRASC'",
                                    "'MACRO QUARNE'",          "'MACRO TOLVIK'"};

bool runs(DocView* v, int number);
}  // namespace

extern "C" int runaction(DocView* v, int number) {
  if (number < 4001 || number > 4280) return 0;
  // An action works on the view's window or frame.
  files::ensureringwindows();
  if (v && !lexviewalive(v)) v = nullptr;
  return runs(v, number) ? 1 : 0;
}

namespace {
bool runs(DocView* v, int number) {
  Document* d = v ? v->document : nullptr;
  switch (number) {
    // ---- commands issued as typed ----
    case 4006: save(v); return true;
    case 4007: issue(v, "file", ""); return true;
    case 4014: issue(v, "EXIT", ""); return true;
    case 4030: issue(v, "BLOCK", "MARK ALL"); return true;
    case 4031:
      if (d && rp && rp->blockDocument == d) issue(v, "BLOCK", "CLEAR");
      return true;
    case 4027: issue(v, "FIND", "DOWN"); return true;
    case 4028: issue(v, "FIND", "UP"); return true;
    case 4021: issue(v, "undo", ""); return true;
    case 4022: issue(v, "undo", "-1"); return true;
    case 4023: issue(v, "CLIP", "CUT"); return true;
    case 4024: issue(v, "CLIP", "COPY"); return true;
    case 4025: issue(v, "CLIP", "PASTE"); return true;
    case 4041: issue(v, "block", "MARK ELEMENT"); return true;
    case 4042: issue(v, "block", "MARK CHARACTER"); return true;
    case 4043: issue(v, "block", "MARK RECTANGLE"); return true;
    case 4044: issue(v, "block", "CLEAR"); return true;
    case 4045: issue(v, "block", "COPY"); return true;
    case 4046: issue(v, "block", "OVERLAY"); return true;
    case 4047: issue(v, "block", "MOVE"); return true;
    case 4048: issue(v, "block", "DELETE"); return true;
    case 4049: issue(v, "block", "UPPER"); return true;
    case 4050: issue(v, "block", "LOWER"); return true;
    case 4064: issue(v, "block", "FIND"); return true;
    case 4065: issue(v, "block", "FIND END"); return true;
    case 4066: issue(v, "primitive", "jump"); return true;
    case 4080:
      if (issue(v, "MARK", "SET @QUICK") >= 0) QulShowMsg(v, 451, 0, nullptr, QUL_MB_OK, nullptr);
      return true;
    case 4067: issue(v, "MARK", "FIND @QUICK"); return true;
    case 4093: issue(v, "MULT", ";SET INCLUDE;SET EXCLUDE;SET VIEWNAME"); return true;
    case 4260: issue(v, "goview", "next inring"); return true;
    case 4261: issue(v, "goview", "inring"); return true;
    case 4262: issue(v, "goring", "next"); return true;
    case 4263: issue(v, "goring", ""); return true;
    case 4122: issue(v, "GORING", "NEW"); return true;
    case 4141: issue(v, "GORING", "SPLIT"); return true;

    // ---- the lines of a view and the frame's tool bar ----
    case 4094: toggleLine(v, "RULER"); return true;
    case 4095: toggleLine(v, "MESSAGELINE"); return true;
    case 4096: toggleLine(v, "COMMANDLINE"); return true;
    case 4097: toggleLine(v, "STATUSLINE"); return true;
    case 4111: toggleFrame(v, "TOOLSHOW"); return true;
    case 4112: toggleFrame(v, "HOVERHELP"); return true;
    case 4114: toolStyle(v, "GRAPHIC"); return true;
    case 4115: toolStyle(v, "TEXT"); return true;
    case 4116: toolStyle(v, "BOTH"); return true;
    case 4098: prefixShow(v, "NUMBERS"); return true;
    case 4099: prefixShow(v, "TEXT"); return true;

    // ---- other settings ----
    case 4191: set(v, "RECENTMENUSHOW TOP"); return true;
    case 4192: set(v, "RECENTMENUSHOW BOTTOM"); return true;
    case 4193: set(v, "RECENTMENUSHOW OFF"); return true;
    case 4194: set(v, "RECENTPATHSHOW INVERSE"); return true;
    case 4125: set(v, "RING INVERSE"); return true;
    case 4126: ringSelector(v); return true;
    case 4143: set(v, "SPLIT VERTICAL"), set(v, "DEFAULT.SPLIT VERTICAL"); return true;
    case 4144: set(v, "SPLIT HORIZONTAL"), set(v, "DEFAULT.SPLIT HORIZONTAL"); return true;
    case 4150: wrap(v); return true;
    case 4232:
      set(v, rp && rp->blockDefaultType == 4 ? "BLOCKDEFAULTTYPE CHARACTER"
                                              : "BLOCKDEFAULTTYPE STREAM");
      return true;

    // ---- views and rings ----
    case 4004: newView(v, "NAME %u"); return true;
    case 4142: newView(v, "NEWRING SPLIT NAME %u"); return true;
    case 4121: ringSingle(v); return true;
    case 4123: ringExplode(v); return true;
    case 4013:
      if (v && v->window) quitRing(v->window);
      return true;
    case 4012: command(v, "quitview quit"); return true;
    // The next screen refresh minimises the editor.
    case 4246: requestminimise(); return true;

    // ---- selections ----
    // The find and filter dialogs put their searches for the block's text in place here.
    case 4029: case 4106:
      if (DialogFunction f = dialogfunction(number))
        f(v, nullptr);
      else
        lexnotavailable(v, number == 4029 ? "QK_FINDSEL" : "QK_FILTERSEL");
      return true;

    // ---- files and profiles ----
    case 4008: saveAs(v); return true;
    case 4009: qulsaveall(v); return true;
    case 4161: showDialogById(v, 4161); return true;
    case 4162: compare(v); return true;
    case 4201: editProfiles(v, 1, 5); return true;
    case 4203: editProfiles(v, 1, 1); return true;
    case 4204: editProfiles(v, 2, 2); return true;
    case 4205: editProfiles(v, 3, 3); return true;
    case 4206: editProfiles(v, 4, 4); return true;
    case 4207: editProfiles(v, 5, 5); return true;
    case 4264: shell(v); return true;
    case 4244: macroLog(v); return true;

    // ---- the host member extension ----
    case 4243:
      if (fVant) vant(v, "L /F");
      return true;
    case 4247:
      if (fVant) vant(v, "E");
      return true;

    // ---- the keystroke recorder ----
    case 4171:
      if (KeyRecorder* r = lexkeyrecorder()) r->start();
      return true;
    case 4172:
      if (rp && rp->keyRecorder) rp->keyRecorder->stop();
      return true;
    case 4173:
      if (KeyRecorder* r = lexkeyrecorder()) r->play(v);
      return true;
    case 4174:
      if (rp && rp->keyRecorder) rp->keyRecorder->resume();
      return true;
    case 4175: recLoad(v); return true;

    // ---- key sets ----
    case 4211: case 4212: case 4213: case 4214: case 4215: case 4216:
      switchkeyset(v, kKeySetLines[number - 4211]);
      return true;

    // ---- help: the help window is the frame's; without one the pages show nowhere ----
    case 4271: case 4272: case 4273: case 4274: case 4275: case 4276:
      if (corvel::IHelpWindow* h = helpWindow()) {
        helplibrariesdue();
        switch (number) {
          case 4271: h->showIndex(); break;
          case 4273: h->showUsingHelp(); break;
          case 4276: h->showKeys(); break;
          case 4274: h->showContents(), h->show(h->generalPanel()); break;
          case 4272: h->show(16000); break;
          default: h->show(32530); break;
        }
      }
      return true;
    case 4279: showtaskhelp(); return true;
    case 4277: helpBook("QLZRNREF", "QLZRNREF", "QULCREF"); return true;
    case 4278: helpBook("QLZRNHDI", "QLZRNHDI", "QUILHDI"); return true;

    // ---- dialog functions ----
    case 4001: case 4002: case 4003: case 4005: case 4010: case 4011: case 4026: case 4062:
    case 4063: case 4068: case 4081: case 4091: case 4092: case 4124: case 4160: case 4164:
    case 4183: case 4184: case 4185: case 4186: case 4187: case 4188: case 4189: case 4202:
    case 4217: case 4230: case 4245: case 4280:
      showDialogById(v, number);
      return true;
    default:
      // Submenus, the ring manager's own items, CONTROLS and the numbers without a row.
      return false;
  }
}

// A line of the user's profile that a key-set switch wrote: the editor's own set or a macro.
bool isKeySetLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t b = t.find_first_not_of(' ');
  t = b == std::string::npos ? "" : t.substr(b);
  if (t == kKeySetLines[0]) return true;
  if (t.size() < 9 || t.compare(0, 7, "'MACRO ") != 0 || t.back() != '\'') return false;
  std::string name = t.substr(7, t.size() - 8);
  return !name.empty() && name.find_first_of(" '\"") == std::string::npos;
}

std::string elementText(const Element* e) {
  return e && e->text.data ? std::string(e->text.data, e->text.length) : std::string();
}

// Writes the key-set line into PROFILE.QL; false when the profile is not there to change.
void rewriteProfile(DocView* view, const char* line) {
  char found[PATH_MAX];
  if (!findfile(view, "PROFILE.QL", found, -1)) return;
  // Quoted, so that a directory with a blank in its name opens this profile and no other file.
  std::string open = std::string("QL \"") + found + "\" /nfl /np /ns /as /nw";
  if (qlquil(view, open.c_str()) < 0) return;
  Document* profile = rp->currentDocument;
  DocView* p = profile ? profile->views : nullptr;
  if (!p) return;
  std::string lastFind = queryValue(p, "LASTFIND");
  command(p, "TOP");
  const std::string m1 = quilrestext(2455), m2 = quilrestext(2456);
  std::string search = "asis " + m1;
  if (qlfind(p, search.data()) != 1) {
    // The line after the marker goes only when it is one this switch wrote; a line of the
    // user's own stays below the new key-set line.
    if (p->currentElement && isKeySetLine(elementText(p->currentElement->next))) {
      command(p, "NEXT");
      command(p, "DELETE");
      char none[1] = "";
      qlprev(p, none);
    }
  } else {
    // The markers open the profile, so that its own lines still run after the key set.
    std::string open1 = "/* " + m1 + " */", close1 = "/* " + m2 + " */";
    p->currentElement = profile->top;
    qlinser(p, open1.data());
    qlinser(p, close1.data());
    char none[1] = "";
    qlprev(p, none);
  }
  set(p, "ALARM OFF");
  if (!lastFind.empty()) set(p, "LASTFIND " + lastFind);
  std::string keySet = line;
  qlinser(p, keySet.data());
  command(p, "SAVE /NFL");
  if (p != view && lexdocalive(profile)) lexqquit(profile);
  if (view && lexviewalive(view)) command(view, "MACROLOAD profile.ql");
}
}  // namespace

extern "C" void switchkeyset(DocView* view, const char* line) {
  if (!rp || !line) return;
  rewriteProfile(view, line);
  if (view && !lexviewalive(view)) view = nullptr;
  int32_t showMode = rp->windowShowMode;
  rp->windowShowMode = 4;
  for (Document* d : lexdocuments()) {
    if (!lexdocalive(d) || !d->views) continue;
    lexkeydefaults(d->views);
    if (!(rp->windowFlags & WIN_PREFIXNUMBERS))
      for (DocView* w = d->views; w; w = w->next) set(w, "PREFIXSHOW NUMBERS OFF");
    set(view, "GLOBAL.KEYS");
    if (!lexdocalive(d) || !d->views) continue;
    qulprofiles(d->views);
    if (!lexdocalive(d) || !d->views) continue;
    for (int i = 0; i < d->classCount; ++i) {
      if (d->classNames[i] && strcasecmp(d->classNames[i], "MESSAGE") == 0) {
        char macro[] = "MFOPRF";
        qlrex(d->views, macro);
        break;
      }
    }
  }
  rp->windowShowMode = showMode;
}

// The actions, for the command language (SET ACTION., the tool bar, a command word that names
// an action).
namespace {
const bool g_hooked = [] {
  commandhooks.actionId = actionid;
  commandhooks.runAction = runaction;
  return true;
}();
}  // namespace
