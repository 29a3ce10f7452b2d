// EMSG P: the marked messages of a compile output go, as MESSAGE show lines, after the lines
// they name in their source files.
#include "lines.h"
#include "qxemsg.h"

#include "quiledit/extension.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace qxemsg;

namespace {

bool blankOnly(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isspace(c)) return false;
  return true;
}

// A name in double quotes, so that QL never reads a word of it as an option.
std::string quoted(const std::string& name) {
  return name.find('"') == std::string::npos ? "\"" + name + "\"" : name;
}

// A ZVX message names its source by a key into the listing's file table, which follows the
// message after a blank line. Its continuation lines begin with a blank.
void collectZvx(const std::string& text, MessageQueue& queue) {
  const ZvxRef ref = zvxRef(text);
  command("MARK SET EM.1");
  int lines = 1;
  bool ok = true;
  for (;;) {
    if (QuilNext("") != 0) {
      ok = false;
      break;
    }
    if (!matches(" *", lineText())) break;
    ++lines;
  }
  while (ok && !blankOnly(lineText()))
    if (QuilNext("") != 0) ok = false;
  std::string file;
  int last = 0;
  while (ok) {
    if (command("find asis " + ref.key) != 0) {
      ok = false;
      break;
    }
    // A search that does not move forward has nothing more to find.
    const int at = queryInt("ELEMENT");
    if (at <= last) {
      ok = false;
      break;
    }
    last = at;
    auto entry = fileTableEntry(lineText());
    if (entry && entry->first == ref.key) {
      file = entry->second;
      break;
    }
    if (QuilNext("") != 0) ok = false;
  }
  // Back on the message line, also when the message is skipped, so the collecting goes on
  // from there.
  command("MARK FIND EM.1");
  command("MARK CLEAR EM.1");
  if (!ok) return;
  Message message(file.c_str(), ref.line);
  message.addTextLine(text);
  for (int i = 1; i < lines; ++i) {
    if (QuilNext("") != 0) break;
    message.addTextLine(lineText());
  }
  queue.enqueue(message);
}

void collect(MessageQueue& queue) {
  const std::string text = lineText();
  if (isZvxForm(text)) return collectZvx(text, queue);
  std::optional<SourceRef> ref = isParenForm(text) ? parenRef(text) : colonRef(text);
  if (!ref) return;
  Message message(ref->file.c_str(), ref->line);
  message.addTextLine(text);
  queue.enqueue(message);
}

// The source was found as an open document: the empty one made for its name goes.
void useFound(const std::string& emptyDoc) {
  const std::string found = queryWord("DOCNUM");
  command("QLI GODOC NOACT DOCNUM " + emptyDoc);
  command("QLI QQUIT");
  command("QLI GODOC DOCNUM " + found);
}

// Opens the source `file` and makes it current: as named, else in the listing's directory,
// else where the user points. A name that begins with "/" is looked for nowhere else.
void openSource(const std::string& file, const std::string& listingDir) {
  if (command("QLI QL " + quoted(file)) != 1 || file.rfind('/', 0) == 0) return;
  const std::string emptyDoc = queryWord("DOCNUM");
  std::string g = listingDir + file;
  if (command("QLI GODOC FIND " + g) == 0) return useFound(emptyDoc);
  command("SET PARSER");
  int loaded = QuilCall("LOAD", g.c_str());
  command("SET NAME " + g);
  // The prompt ends when its key is not Enter; headless it ends by itself.
  while (loaded == 3) {
    command("SET DOCTYPE");
    command("SET LINEREAD.TITLE " + messageText(9141, file));
    command("SET LINEREAD.PROMPT " + messageText(9547));
    command("LINEREAD 256 " + queryWord("DIRECTORY"));
    if (queryWord("LASTKEY") != "ENTER") break;
    // The text entered is kept in the editor's root; LASTLINE answers the message line here.
    EditorRoot* root = QuilRock();
    command("SET DIRECTORY " + std::string(root && root->linereadText ? root->linereadText : ""));
    std::string dir = queryWord("DIRECTORY");
    if (dir.empty() || dir.back() != '/') dir += '/';
    g = dir + file;
    if (command("QLI GODOC FIND " + g) == 0) return useFound(emptyDoc);
    command("QLI GODOC DOCNUM " + emptyDoc);
    command("SET PARSER");
    loaded = QuilCall("LOAD", file.c_str());
    command("SET NAME " + g);
  }
}

void findElement(long long n) {
  command("FIND ELEMENT " + std::to_string(n));
  // A line past the end of the source: its messages go at the end.
  if (queryInt("ELEMENT") != n) command("BOTTOM");
}

// Inserts the messages at the head of the queue that name `file` exactly.
void insertMessages(MessageQueue& queue, const std::string& file) {
  // A line read from the output may be the largest int: the sums are taken in a wider type.
  long long v = 1, c = 0;
  Message message;
  QUILValue autoprefix;
  autoprefix.query("AUTOPREFIX");
  do {
    queue.dequeue(message);
    const long long line = message.line();
    if (line + c < v) {
      command("TOP");
      v = 1;
      c = isMessageLine() ? 1 : 0;
    }
    findElement(v);
    // Message lines in the way push the source line down.
    while (QuilNext("CLASS MESSAGE") == 0 && queryInt("ELEMENT") <= line + c) ++c;
    findElement(std::max(line + c, 1LL));
    for (int i = 1; i <= message.textLines(); ++i) {
      const std::string& text = *message.textLine(i);
      command("SET AUTOPREFIX OFF");
      if (line + c >= 1) {
        QuilCall("INSERT", text.c_str());
      } else {
        // Before the first line: split it at its start, the old line keeping its class.
        const std::string kept = lineClass();
        command("SET CURSORPOS 1");
        command("SPLITJOIN SPLIT");
        QuilNext("");
        QUILValue(kept, "CLASS").set();
        QuilPrev("");
        QUILValue(text, "CONTENT").set();
      }
      ++c;
      command("SET CLASS MESSAGE");
      command("SET SHOW ON");
      autoprefix.set();
    }
    v = queryInt("ELEMENT");
  } while (!queue.isEmpty() && queue.firstElement()->fileName() &&
           file == queue.firstElement()->fileName());
}

}  // namespace

extern "C" int emprocess() {
  MessageQueue queue;
  command("MARK SET EM.0");
  command("TOP");
  if (isMessageLine() || command("NEXT CLASS MESSAGE") == 0) {
    do collect(queue);
    while (command("NEXT CLASS MESSAGE") == 0);
  }
  emclear();
  command("MARK FIND EM.0");
  command("MARK CLEAR EM.0");
  if (queue.isEmpty()) {
    showMessage(9548);
    return 1;
  }
  const std::string outputName = queryWord("NAME");
  const size_t slash = outputName.rfind('/');
  const std::string listingDir = slash == std::string::npos ? "" : outputName.substr(0, slash + 1);
  // Each file's messages in line order: the insertion never goes back to the top.
  queue.sortRuns();
  std::string previous;
  bool fresh = false;
  while (!queue.isEmpty()) {
    const char* name = queue.firstElement()->fileName();
    const std::string file = name ? name : "";
    openSource(file, listingDir);

    const std::string classes = queryValue("CLASSES");
    if (!matches("*MESSAGE*", classes)) {
      command("SET CLASSES " + classes + (classes.empty() ? "" : " ") + "MESSAGE");
      fresh = true;
    } else if (queryWord("NAME") != previous) {
      // Messages of an earlier run go first; a second batch for the same document stays.
      fresh = false;
      DeleteMsgRange(0, 0);
    }
    EditingSettings editing;

    insertMessages(queue, file);

    if (fresh) {
      command("TRIGGER");
      command("SET INCLUDE");
      // Sent bare, the word would bind a plug-in of that name before the macro.
      command("MACRO MFOPRF");
      const std::string startView = queryWord("VIEWNUM");
      const std::string viewList = queryValue("VIEWLIST");
      int views = 0;
      while (!word(viewList, views + 1).empty()) ++views;
      for (int i = 0; i <= views; ++i) {
        // Both are settings of the view here, not commands of their own.
        command("SET PROTECT MESSAGE");
        command("SET HIGHLIGHT MESSAGE");
        command("GOVIEW NOACT NEXT");
        if (queryWord("VIEWNUM") == startView) break;
      }
    }
    if (!pendingLine.empty()) {
      command("FIND LINE " + pendingLine);
      pendingLine.clear();
    } else {
      command("TOP");
      if (!isMessageLine()) command("NEXT CLASS MESSAGE");
    }
    editing.restore();
    command("SSHOW");
    previous = queryWord("NAME");
  }
  return 0;
}
