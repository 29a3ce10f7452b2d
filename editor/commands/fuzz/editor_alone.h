#pragma once
// The editor as the editor's fuzz targets run it: started in a directory of the target's own
// (HOME and the editor path there, so no profile or macro of the machine's is found), with no
// macro log, and with every message going to the log alone, so that no box waits for an answer.
#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/model.h"

#include <corvel/test_responder.h>
#include "vant_testing/fuzz_dir.h"

#include <string>
#include <unistd.h>

namespace fuzzing {
inline int noBox(const char*, const char*) { return 0; }
inline int noMessageBox(DocView*, int) { return 0; }

// Starts the editor in fuzzDirectory(name), which it returns; *startDirectory is where the
// process stood, for a target whose commands may move it.
inline std::string startEditorAlone(const char* name, std::string* startDirectory) {
  std::string dir = vant::testing::fuzzDirectory(name);
  vant::testing::useFuzzHome(dir);
  char cwd[4096];
  *startDirectory = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
  corvel::testkit::ensureApplication();
  lexinit("Editor", "", 0);  // no macro log
  rp->flags &= ~ROOT_MSGON;
  lexstrset(&rp->libraryPath, dir.c_str());
  modelhooks.showBox = noBox;
  modelhooks.showMessageBox = noMessageBox;
  return dir;
}

// The target's document: `v` while it lives, else a new one (a command may end the last).
inline DocView* liveView(DocView*& v) {
  if (!lexviewalive(v)) {
    lexnewdoc("fuzz", 0, nullptr, 0);
    v = rp->currentDocument->views;
    v->includeMask = 0xFFFFFFFFu;
  }
  return v;
}
}  // namespace fuzzing
