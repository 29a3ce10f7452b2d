// The profile chain: the macros that set a loaded document up for its type, run in a fixed
// order, each only when it is found, and each skipped for good once it asked for that.
#include "files/profiles.h"
#include "files/report.h"
#include "files/views.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/macros.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

extern "C" {
int32_t loadHidden = 0;
}

namespace {
// Stage bits of a document's profiles.
enum : uint32_t {
  STAGE_TYPE = 0x01, STAGE_USERTYPE = 0x02, STAGE_SYS = 0x08, STAGE_GENERAL = 0x10,
};
// A profile asked not to be run again for this document.
constexpr int kSkipFromNowOn = -4;

void setOwned(char** field, const std::string& text) {
  if (char* copy = lexstrdup(text.c_str())) {
    std::free(*field);
    *field = copy;
  }
}

bool blank(const char* text) { return !text || allblnk(text); }

// The type that names the type profiles: PROFILE when set, else the document type.
std::string typeName(const Document* d) {
  return blank(d->profileName) ? std::string(d->docType ? d->docType : "") : d->profileName;
}

// The view is shown once the window layer can show it; until then it waits unshown.
void show(DocView* view) {
  if (loadHidden) return;
  files::activateview(view);
  char none[1] = "";
  qlsshow(view, none);
}

void autosaveName(DocView* view, const std::string& extension) {
  Document* d = view->document;
  if (!d->autoName || !*d->autoName) {
    // The directory keeps its case (file names are case-sensitive here); the name is ours.
    char file[32];
    std::snprintf(file, sizeof file, "%08X.%.3s", d->docNum, extension.c_str());
    for (char* p = file; *p; ++p) *p = static_cast<char>(lexuppertab[static_cast<unsigned char>(*p)]);
    std::string dir = rp && rp->macroLogDirectory ? rp->macroLogDirectory : "";
    std::string path = dir.empty() ? std::string(file) : dir + "/" + file;
    setOwned(&d->autoName, path);
    struct stat st;
    if (d->autoName && ::lstat(d->autoName, &st) == 0) {
      if (rp) rp->flags |= ROOT_ALARMPENDING;
      std::string shown = path.substr(0, 80);
      const char* ins[] = {shown.c_str()};
      QulShowMsg(view, 211, 1, ins, QUL_MB_OK, nullptr);
    }
  }
  d->autosaveCount = 50;
  d->autosaveMinutes = 15;
  d->autosaveDeadline = lextime() + 900;
}

enum class Step { Next, Stop };

// Runs one profile found at `path`; tells whether the chain goes on, and its result if not.
Step runProfile(DocView* view, const char* path, uint32_t stage, int& result) {
  Document* d = view->document;
  std::string argument = d->name ? d->name : "";
  // A macro may ask anything of a window.
  files::ensureringwindows();
  int rc = lexrex(view, path, argument.c_str(), 1);
  if (!CheckView(view)) {
    result = 1;
    return Step::Stop;
  }
  if (rc == kSkipFromNowOn) {
    d->profileStages &= ~stage;
    return Step::Next;
  }
  if (rc != 0) {
    result = rc;
    return Step::Stop;
  }
  return Step::Next;
}

bool found(DocView* view, const std::string& name, char* path) {
  return findmacro(view, name.c_str(), path) == 0;
}
}  // namespace

// The extension of the document's file name: after the last dot when no separator follows it.
std::string files::extensionOf(const char* name) {
  if (!name) return {};
  const char* dot = std::strrchr(name, '.');
  if (!dot) return {};
  for (const char* p = dot + 1; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') return {};
  return dot + 1;
}

extern "C" int qulprofiles(DocView* view) {
  if (!view || !view->document) return 0;
  Document* d = view->document;
  std::string extension;
  try {
    extension = files::extensionOf(d->name);
  } catch (const std::bad_alloc&) {
    return -8;
  }
  autosaveName(view, extension);
  char path[PATH_MAX];
  int result = 0;

  if ((d->profileStages & STAGE_SYS) && found(view, "PROFSYS.QLU", path) &&
      runProfile(view, path, STAGE_SYS, result) == Step::Stop)
    return result;

  if (!d->docType || std::strcmp(d->docType, " ") == 0)
    setOwned(&d->docType, extension.empty() ? "QUIL" : extension);

  if (rp && rp->windowShowMode == 2) show(view);

  // The language profile may take its own stage off; the user's type profile still follows it.
  const bool typeStage = d->profileStages & STAGE_TYPE;
  if (typeStage) {
    std::string type = typeName(d);
    if (found(view, type + ".QLL", path)) {
      if (!d->profileName || std::strcmp(d->profileName, type.c_str()) != 0)
        setOwned(&d->profileName, type);
      if (runProfile(view, path, STAGE_TYPE, result) == Step::Stop) return result;
    }
  }
  // The document's own fonts, before the user's font changes: the tokens dialog compares with
  // them and gives them back for its defaults, also when the type's profiles do not run.
  std::memcpy(d->fontSnapshot, view->classAttributes, sizeof d->fontSnapshot);
  if (typeStage) {
    // The language profile may have chosen another type.
    std::string type = typeName(d);
    if (found(view, type + ".QLU", path)) {
      setOwned(&d->profileName, type);
      d->profileStages |= STAGE_USERTYPE;
      if (runProfile(view, path, STAGE_USERTYPE, result) == Step::Stop) return result;
    }
  }

  if ((d->profileStages & STAGE_GENERAL) && found(view, "PROFILE.QL", path) &&
      runProfile(view, path, STAGE_GENERAL, result) == Step::Stop)
    return result;

  if (rp && rp->windowShowMode <= 3) show(view);

  // A markup document is formatted at least 160 wide; any other has no form width (0), so that
  // its rows wrap and format to the window rather than to the longest line LOAD read.
  if (d->parserName && strcasecmp(d->parserName, "PRGML") == 0) {
    if (view->formWidth < 160) view->formWidth = 160;
  } else {
    view->formWidth = 0;
  }
  return 0;
}
