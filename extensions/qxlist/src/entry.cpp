// The LIST command: the entry the editor calls, and its subcommands.
#include "list.h"
#include "search.h"

#include "corvel/application.h"
#include "quiledit/extension.h"
#include "toolset/cmdline.h"

namespace qxlist {
namespace {

listwindow& ensure(int kind) {
  listwindow*& w = kind == 1 ? listwindow::searchWindow : listwindow::errorList;
  if (!w) w = new listwindow(corvel::IWindow::desktopWindow(), nullptr, kind);
  return *w;
}

// The events file of "SHOWERR" and "SHOWERRWITHFOCUS": w2, or "<w2>w3".
std::string eventsName(const std::string& w2, const std::string& w3) {
  return w3.empty() ? w2 : "<" + w2 + ">" + w3;
}

// A QUERY answer less its first word: a name may hold blanks.
std::string value(const std::string& answer) {
  auto blank = answer.find(' ');
  return blank == std::string::npos ? std::string() : answer.substr(blank + 1);
}

// The text from the second word on.
std::string fromSecondWord(const std::string& parms) {
  auto b = parms.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  auto blank = parms.find(' ', b);
  if (blank == std::string::npos) return {};
  auto rest = parms.find_first_not_of(' ', blank);
  return rest == std::string::npos ? std::string() : parms.substr(rest);
}

// A window whose dialog is open stays; the other goes all the same.
int closeWindows() {
  int rc = 0;
  for (listwindow** w : {&listwindow::errorList, &listwindow::searchWindow}) {
    if (!*w) continue;
    if ((*w)->hasOpenDialog()) {
      rc = -1;
      continue;
    }
    delete *w;  // clears its own pointer
  }
  return rc;
}

int dispatch(const std::string& parms) {
  CmdLine line(parms.c_str());
  line.parse();
  std::string w1 = upper(line.file(1)), w2, w3;
  if (line.numberOfFiles() > 1) w2 = line.file(2);
  if (line.numberOfFiles() > 2) w3 = line.file(3);

  if (w1 == "GETEVENT") {
    listwindow& w = ensure(0);
    w.showWindow(false);
    if (!w2.empty()) loadEventsFile(w, w2);
    w.runCommand(1004);
  } else if (w1 == "GETFINDSTRING") {
    listwindow& w = ensure(1);
    const std::string options = fromSecondWord(parms);
    if (!options.empty()) parseSearchOptions(w, options);
    w.showWindow(false);
    w.runCommand(1003);
  } else if (w1 == "ERLOPENC" || w1 == "ERLSAVEC" || w1 == "ERLSAVEAC" || w1 == "ERLCLOSC") {
  } else if (w1 == "QSHOWERR") {
    return 1;
  } else if (w1 == "SHOWERR") {
    listwindow& w = ensure(0);
    const std::string name = eventsName(w2, w3);
    if (w.isChecked(1056)) {
      if (name.empty())
        w.showWindow(true);
      else if (loadEventsFile(w, name))
        w.showWindow(true);
    } else if (!name.empty()) {
      loadEventsFile(w, name);
    }
  } else if (w1 == "SHOWERRWITHFOCUS") {
    listwindow& w = ensure(0);
    w.showWindow(true);
    const std::string name = eventsName(w2, w3);
    if (!name.empty()) loadEventsFile(w, name);
  } else if (w1 == "SHOWFIND") {
    listwindow& w = ensure(1);
    const std::string options = fromSecondWord(parms);
    if (options.empty()) {
      w.showWindow(true);
      if (!w.container().hasEntries) w.runCommand(1003);
    } else {
      const int rc = parseSearchOptions(w, options);
      if (rc == 0) return 0;
      w.showWindow(true);
      if (rc == 2) w.runCommand(1003);
    }
  } else if (w1 == "QNEXTERR") {
    return 1;
  } else if (w1 == "NEXTERR") {
    if (listwindow* w = listwindow::errorList) {
      std::string content = query("CONTENT");
      w->selecterror(value(query("NAME")), word(query("LINENUMBER"), 2),
                     content.size() > 8 ? content.substr(8) : std::string());
    }
  } else if (w1 == "CLOSE") {
    return closeWindows();
  } else if (w1 == "CHANGEDLINE") {
    if (listwindow* w = listwindow::errorList) {
      query("CURSORCOL");
      markChangedLine(w->container(), value(query("NAME")), word(query("LINENUMBER"), 2), w2, false);
    }
  } else if (w1 == "DELETEDLINE") {
    if (listwindow* w = listwindow::errorList) {
      std::string name = value(query("NAME")), number = word(query("LINENUMBER"), 2);
      if (!w->container().suspended) markChangedLine(w->container(), name, number, w2, true);
    }
  } else if (w1 == "FILENAMECHANGE") {
  }
  return 0;
}
}  // namespace
}  // namespace qxlist

extern "C" __attribute__((visibility("default"))) int QuilEntry(char* parms) {
  try {
    return qxlist::dispatch(parms ? parms : "");
  } catch (const std::exception&) {
    return -1;
  }
}

// The editor ends with its last document: the windows go with it, each saving its settings and
// deleting its events files when asked to.
extern "C" __attribute__((visibility("default"))) void QuilDocExit(uint32_t) {
  EditorRoot* root = QuilRock();
  Document* d = root ? root->currentDocument : nullptr;
  if (d && d->next && d->next != d) return;
  delete qxlist::listwindow::errorList;
  delete qxlist::listwindow::searchWindow;
}

extern "C" __attribute__((visibility("default"))) int QuilExit(char*) {
  // The windows go with the module; each saves its settings.
  delete qxlist::listwindow::errorList;
  delete qxlist::listwindow::searchWindow;
  return 0;
}
