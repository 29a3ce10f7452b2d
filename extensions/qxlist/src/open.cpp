// Opening a message in the editor, inserting one message, and the editor's reports of changed
// and deleted marked lines.
#include "list.h"

#include "corvel/graphics.h"
#include "quiledit/extension.h"

#include <optional>

namespace qxlist {
namespace {
// The editor's RECORDING and LIMITERROR, off and IGNORE while the list edits, and back after.
class QuietEdits {
 public:
  QuietEdits() : recording_(query("RECORDING")), limit_(query("LIMITERROR")) {
    command("SET RECORDING OFF");
    command("SET LIMITERROR IGNORE");
  }
  ~QuietEdits() {
    if (!recording_.empty()) call("SET", recording_);
    if (!limit_.empty()) call("SET", limit_);
    command("SET WINDOW ACTIVATED");
    command("SSHOW");
  }

 private:
  std::string recording_, limit_;
};

bool openedOk(int rc) { return rc == 0 || rc == 2 || rc == 3 || rc == 5; }

// Makes the message's file current; false (with the status shown) when that failed.
bool openFile(ListContainer& c, MessageNode& m) {
  FileNode& f = *m.file;
  listwindow& w = *c.window();
  // A name that cannot be quoted for the editor is not opened.
  if (f.text.find('"') != std::string::npos) {
    showListStatus(w, 1207, f.text);
    return false;
  }
  int rc = openFileDocument(f);
  if (openedOk(rc)) {
    if (rc == 2) f.changed = true;
    return true;
  }
  if (rc == 1) {
    command("QQUIT");
    command("SSHOW");
    w.setFocus();
  }
  showListStatus(w, 1207, f.text);
  return false;
}
}  // namespace

int positionOnMessage(ListContainer& c, const MessageNode& m) {
  long lines = static_cast<long>(number(queryWord2("LINES"), 0, INT32_MAX, 0));
  command(m.startLine != 0 ? "FIND LINE " + std::to_string(m.startLine) : std::string("FIND LINE 1"));
  if (m.startLine > lines) {
    showListStatus(*c.window(), 1245, std::to_string(m.startLine));
    return 1;
  }
  command("BLOCK CLEAR");
  if (m.startColumn != 0 && m.endColumn != 0) {
    command("SET CURSORPOS " + std::to_string(m.endColumn + 1));
    command("BLOCK MARK STREAM");
    command("SET CURSORPOS " + std::to_string(m.startColumn));
    command("BLOCK MARK STREAM");
  } else {
    command("BLOCK MARK ELEMENT");
  }
  return 0;
}

void openMessage(ListContainer& c, MessageNode& m) {
  FileNode& f = *m.file;
  listwindow& w = *c.window();
  int inserted = 0, positioned = 0;
  {
    QuietEdits quiet;
    bool run = false;
    if (c.mode() == 0)
      run = f.changed || f.isNew || f.optionsChanged || w.isChecked(1042) ||
            (w.isChecked(1043) && !f.inserted);
    if (run) {
      prepareMessageClass();
      inserted = insertFileMessages(f, &m, c);
    }
    positioned = positionOnMessage(c, m);
    if (inserted == 1 || positioned == 1) showToolsetMessage(&w, 4018, 47018);
  }
}

void openEntry(ListContainer& c, MessageNode& m) {
  if (m.file->text.empty() || m.messageId.empty()) return;
  if (!openFile(c, m)) return;
  openMessage(c, m);
}

void insertOneMessage(ListContainer& c, MessageNode& m) {
  if (m.file->text.empty() || m.messageId.empty()) return;
  if (!openFile(c, m)) return;
  listwindow& w = *c.window();
  const int32_t line = m.startLine;
  std::optional<QuietEdits> quiet;
  if (line == 0) {
    int rc = command("FIND LINE 1");
    if (rc != 0 && rc != 3) {
      showListStatus(w, 1244, "1");
      return;
    }
    // The spare line is the list's own edit, unrecorded like its removal: an undo of the
    // split alone would take the first line with it.
    quiet.emplace();
    command("SPLITJOIN SPLIT");
  } else {
    int rc = command("FIND LINE " + std::to_string(line));
    if (rc != 0 && rc != 3) {
      showListStatus(w, 1244, std::to_string(line));
      return;
    }
  }
  if (!quiet) quiet.emplace();
  prepareMessageClass();
  // The views' set-up may leave another view current: back to the line.
  if (line == 0) {
    command("FIND LINE 1");
  } else {
    command("FIND LINE " + std::to_string(line));
  }
  insertMessageLine(m, true);
  if (line == 0) {
    command("FIND LINE 1");
    command("DELETE 1");
  }
}

int markChangedLine(ListContainer& c, const std::string& file, const std::string& line,
                    const std::string& mark, bool deleted) {
  listwindow& w = *c.window();
  bool marked = false;
  for (auto& f : c.files()) {
    if (!equalNoCase(f->text, file)) continue;
    if (deleted) f->changed = true;
    for (auto& m : f->messages) {
      if (m->markName.empty() || m->markName != mark) continue;
      if (!c.control().isExpanded(f->object)) c.control().expand(f->object);
      m->icon = deleted ? 4804 : 4803;
      corvel::IImage icon = listPicture(m->icon);
      if (m->object && !icon.isNull()) c.control().setObjectIcon(m->object, icon);
      showListStatus(w, deleted ? 1273 : 1272, line, file);
      marked = true;
    }
  }
  return marked ? 0 : 1;
}

}  // namespace qxlist
