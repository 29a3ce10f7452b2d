// Message lines in the sources: making a file's document current, marking and inserting its
// messages, removing them again, and the status and help of a message.
#include "list.h"

#include "quiledit/extension.h"
#include "toolset/util.h"

#include <sstream>

namespace qxlist {

int openFileDocument(const FileNode& f) {
  if (f.docNumFlag) return command("GODOC DOCNUM " + std::to_string(f.docNum));
  if (f.temporary) {
    // A temporary is shown for viewing only: browse and read-only once it is open.
    int rc = command("QL " + quoted(f.text));
    if (rc == 0 || rc == 2 || rc == 3 || rc == 5) {
      command("SET BROWSE ON");
      command("SET READONLY ON");
    }
    return rc;
  }
  return command("QL " + quoted(f.text));
}

void prepareMessageClass() {
  std::string classes = query("CLASSES");
  if (classes.find("MESSAGE") == std::string::npos) {
    command("MACRO MFOPRF");
    call("SET", classes + " MESSAGE");
  }
  command("SET MARKDIRTYEXIT LIST CHANGEDLINE");
  command("SET MARKDELETEEXIT LIST DELETEDLINE");
  std::istringstream in(query("VIEWLIST"));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  for (std::size_t i = words.size(); i-- > 1;) {
    command("GOVIEW VIEWNUM " + words[i]);
    command("SET PROTECT MESSAGE");
    command("SET HIGHLIGHT MESSAGE");
  }
}

int insertMessageLine(const MessageNode& m, bool setClass) {
  int rc = call("INSERT", m.text);
  if (setClass && rc >= 0) {
    command("SET CLASS MESSAGE");
    command("SET SHOW ON");
  }
  return rc;
}

namespace {
std::string newestMark() {
  EditorRoot* root = QuilRock();
  Document* d = root ? root->currentDocument : nullptr;
  // "MARK SET #" names its mark "#" and the document's mark count.
  return d ? "#" + std::to_string(d->markCounter) : std::string();
}

long documentLines() { return static_cast<long>(number(queryWord2("LINES"), 0, INT32_MAX, 0)); }

// Goes to the message's line; for line 0 puts a spare line above line 1.
void goToLine(const MessageNode& m) {
  if (m.startLine == 0) {
    command("FIND LINE 1");
    command("SPLITJOIN SPLIT");
  } else {
    command("FIND LINE " + std::to_string(m.startLine));
  }
}
void dropSpareLine(const MessageNode& m) {
  if (m.startLine != 0) return;
  command("FIND LINE 1");
  command("DELETE 1");
}
}  // namespace

int insertFileMessages(FileNode& f, MessageNode* opened, ListContainer& c) {
  listwindow& w = *c.window();

  const bool keepMarks = !f.changed && !f.isNew && f.marksSet && w.isChecked(1042);
  removeMessageLines(f, c, keepMarks);
  int result = 0;
  if (keepMarks) {
    long lines = documentLines();
    if (!opened || opened->startLine > lines || lines < 1) {
      result = 1;
    } else {
      goToLine(*opened);
      insertMessageLine(*opened, true);
      dropSpareLine(*opened);
    }
  } else {
    for (auto it = f.messages.rbegin(); it != f.messages.rend(); ++it) {
      MessageNode& m = **it;
      if (m.empty) continue;
      long lines = documentLines();
      if (m.startLine > lines || lines < 1) {
        result = 1;
        break;
      }
      goToLine(m);
      if (m.startLine != 0) {
        std::string e = queryWord2("ELEMENT"), n = queryWord2("LENGTH");
        command("MARK SET # " + e + " 0 " + e + " " + n);
        m.markName = queryWord2("MARKID. ");
        // The editor answers MARKID. only for a mark it is given: its newest mark heads the
        // document's list of marks.
        if (m.markName.empty()) m.markName = newestMark();
      }
      if (w.isChecked(1043) || (w.isChecked(1042) && &m == opened)) insertMessageLine(m, true);
      dropSpareLine(m);
    }
  }
  if (w.isChecked(1042) || w.isChecked(1043)) f.inserted = true;
  f.marksSet = true;
  f.changed = f.isNew = f.optionsChanged = false;
  return result;
}

void removeMessageLines(FileNode& f, ListContainer& c, bool keepMarks) {
  int rc = f.docNumFlag ? command("GODOC NOACT DOCNUM " + std::to_string(f.docNum))
                        : command("GODOC NOACT FIND " + f.text);
  if (rc != 0 && rc != 3) return;
  c.suspended = true;
  if (!keepMarks)
    for (auto& m : f.messages)
      if (!m->markName.empty()) {
        command("MARK CLEAR " + m->markName);
        m->markName.clear();
      }
  command("EMSG D");
  c.suspended = false;
}

void clearList(ListContainer& c) {
  c.eventsFileName.clear();
  c.hasEntries = false;
  c.messageCount = 0;
  c.loaded = false;
  if (word(query("DOCUMENTS"), 2) != "0")
    for (auto& f : c.files())
      if (f->marksSet) removeMessageLines(*f, c, false);
  c.clearEntries();
  if (!c.hostCopy.empty()) {
    removeLocalFile(c.hostCopy, true);
    c.hostCopy.clear();
  }
}

void showMessageStatus(ListContainer& c, MessageNode* m) {
  listwindow& w = *c.window();
  if (m && !m->messageId.empty() && c.mode() == 0) {
    const char sev = m->severity;
    unsigned long id = sev == 'I' ? 1267 : sev == 'W' ? 1268 : sev == 'E' ? 1269 : sev == 'S' ? 1270 : 1271;
    showListStatus(w, id, m->messageId, std::to_string(m->startLine));
  }
  w.updateEntryCommands(m ? m->object : 0);
}

void showMessageHelp(const MessageNode& m, listwindow& w) {
  std::string p = m.messageId.substr(0, 3);
  p.resize(3, ' ');
  static const char* const noBook[] = {"CZM", "SQL", "LBL", "CPA", "CPC", "CPD", "CPF"};
  for (const char* n : noBook)
    if (p == n) {
      showToolsetMessage(&w, 4017, 0);
      return;
    }
  // The viewer gets its words as an argument vector: an identifier from an events file never
  // reaches a shell.
  if (m.messageId.find('"') != std::string::npos) return;
  std::string book = "ZRN" + p + "21.INF";
  UtilStartProcess("vistel", "\"" + book + "\" \"" + m.messageId + "\"");
}

}  // namespace qxlist
