// Loading and deleting the events files of a list window, finding text in its tree, the
// severity filter and the ways the window shows a text.
#include "list.h"
#include "dialogs.h"

#include "corvel/application.h"
#include "search/eventsfile.h"
#include "toolset/infile.h"
#include "toolset/msginfo.h"

#include <algorithm>

namespace qxlist {

// Keeps a window's NUL-separated list of opened events files in step with loading and deleting,
// and searches and filters its tree. A load goes through readEventsFile, and only a successful one
// moves the name to the front of w.openedFiles. Automatic deletion walks that list, passes over
// local files that do not look like events files, and empties it afterwards. The severity filter
// works on the messages already in the container and rebuilds the tree, while the search only
// moves the cursor. Results reach the user as status texts built from resource strings.
std::vector<std::string> splitNames(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < list.size()) {
    auto nul = list.find('\0', start);
    if (nul == std::string::npos) nul = list.size();
    if (nul > start) out.push_back(list.substr(start, nul - start));
    start = nul + 1;
  }
  return out;
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += '\0';
    out += n;
  }
  return out;
}

// Returns 1 only when the read counted messages; a failed read and an empty list both give 0. The
// title is saved first because readEventsFile blanks it early, before it knows whether the file
// opens.
int loadEventsFile(listwindow& w, const std::string& name) {
  ListContainer& c = w.container();
  const std::string title = w.viewText();
  if (readEventsFile(c, name, false) < 0) {
    // A file that cannot be read leaves the title as it was.
    w.setViewText(title);
    return 0;
  }
  std::vector<std::string> names = splitNames(w.openedFiles);
  // A name already in front, ignoring case, leaves the list as it is. Otherwise older spellings of
  // it are erased before it is put first, so loading B into A, B, C gives B, A, C.
  if (names.empty() || !equalNoCase(names.front(), name)) {
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& n) { return equalNoCase(n, name); }),
                names.end());
    names.insert(names.begin(), name);
  }
  // At most 101 names stay: with 101 stored, a new one makes 102 and the last, the least recent,
  // is dropped.
  if (names.size() > 101) names.resize(101);
  w.openedFiles = joinNames(names);
  eventsFileLoaded(w, name);
  if (!w.searchFlag()) w.setViewText(name);
  return c.messageCount > 0 ? 1 : 0;
}

int deleteEventsFile(listwindow& w, const std::string& name) {
  // The temporaries must go first: their names are read out of the events file, which the next
  // call deletes.
  deleteEventTempFiles(name);
  int rc = deleteListedFile(name);
  ListContainer& c = w.container();
  // The command runs only if the deleted file is the one shown, compared with case, and the window
  // is not closing. Its outcome does not change rc.
  if (c.eventsFileName == name && !w.closing) w.runCommand(1005);
  return rc;
}

namespace {
// A local file whose first record is no TIMESTAMP is no events file: one shown by mistake (a
// source, a listing) is the user's, not the list's to delete.
bool localNonEventsFile(const std::string& name) {
  std::string path = name;
  // "<LOCAL>/tmp/x" is checked as "/tmp/x". A name with another server prefix gives false unread,
  // so its deletion goes ahead.
  if (upper(name.substr(0, 7)) == "<LOCAL>") path = name.substr(7);
  else if (name.size() > 1 && name[0] == '<' && name.find('>', 1) != std::string::npos) return false;
  InFile in;
  // A file that cannot be opened is not held back either; the delete call then reports the result.
  if (!in.open(path)) return false;
  in.lineRead();
  const std::string first = in ? in.currentLine() : std::string();
  in.close();
  EventsFile::Record head = EventsFile::parse(first);
  return head.words.size() < 3 || head.words[0] != "TIMESTAMP";
}
}  // namespace

int autoDeleteEventsFiles(listwindow& w) {
  int result = 0;
  bool first = true;
  // The loop runs over a separate vector of names, so a command started by a deletion can change
  // w.openedFiles without disturbing it.
  for (const std::string& n : splitNames(w.openedFiles)) {
    if (localNonEventsFile(n)) continue;
    int rc = deleteEventsFile(w, n);
    // The first deletion sets the result and later ones can only turn it into 1: codes 0, 1, 0
    // give 1. Skipped files do not count as the first.
    if (first) result = rc;
    else if (rc != 0) result = 1;
    first = false;
  }
  w.openedFiles.clear();
  return result;
}

// Looks through every entry once, without regard to case, starting after the cursored one and
// ending with it. Returns 1 when an entry was found and cursored. An empty text matches the first
// entry visited.
int findInList(ListContainer& c, const std::string& text) {
  listwindow& w = *c.window();
  const std::string wanted = upper(text);
  std::vector<Object> all = c.allObjects();
  if (all.empty()) {
    showUtilStatus(w, 1302, text);
    return 0;
  }
  auto beep = [] { corvel::IApplication::beep(); };
  Object cur = c.cursored();
  std::size_t start = 0;
  bool wrapped = false;
  auto at = std::find(all.begin(), all.end(), cur);
  if (cur && at != all.end()) {
    start = static_cast<std::size_t>(at - all.begin()) + 1;
    // With the cursor on the last entry the search starts at the top, which already counts as
    // wrapped.
    if (start == all.size()) {
      start = 0;
      beep();
      wrapped = true;
    }
  }
  std::size_t i = start;
  do {
    if (upper(c.textOf(all[i])).find(wanted) != std::string::npos) {
      c.setCursor(all[i]);
      // With five entries and the cursor on index 2, the order is 3, 4, 0, 1, 2. A hit at 3 or 4
      // shows 1303, one at 0 or 1 shows 1301, and coming back to 2 itself shows 1304.
      unsigned long id = !wrapped ? 1303 : all[i] == cur ? 1304 : 1301;
      showUtilStatus(w, id, text);
      return 1;
    }
    if (++i == all.size()) {
      i = 0;
      beep();
      wrapped = true;
    }
  } while (i != start);
  showUtilStatus(w, 1302, text);
  return 0;
}

// Erases the messages whose letter is not in the filter, so "WES" drops those with 'I'. They are
// destroyed, not hidden: a wider filter needs the events file read again.
void applySeverityFilter(ListContainer& c, const std::string& letters) {
  c.severityFilter = letters;
  const bool all = letters.size() >= 5;
  for (auto& f : c.files()) {
    auto& v = f->messages;
    if (!all)
      v.erase(std::remove_if(v.begin(), v.end(),
                             [&](const auto& m) {
                               // The record's own severity letter: the text's first word is
                               // the identifier, which carries none of its own.
                               if (!m->severity || m->empty) return false;
                               return letters.find(m->severity) == std::string::npos;
                             }),
              v.end());
    // In mode 0 this makes the next openMessage mark and insert the file's messages again.
    f->optionsChanged = true;
    // A file left without messages keeps a placeholder entry, so it stays in the tree.
    if (v.empty()) {
      auto m = std::make_unique<MessageNode>();
      m->text = listText(1235);
      m->empty = true;
      m->file = f.get();
      v.push_back(std::move(m));
    }
  }
  c.populate(true);
}

void showListStatus(listwindow& w, unsigned long id, const std::string& i1, const std::string& i2,
                    const std::string& i3, const std::string& i4) {
  w.setStatus(insertTexts(listText(id), i1, i2, i3, i4));
}

void showUtilStatus(listwindow& w, unsigned long id, const std::string& i1, const std::string& i2,
                    const std::string& i3, const std::string& i4) {
  w.setStatus(insertTexts(utilText(id), i1, i2, i3, i4));
}

int showToolsetMessage(listwindow* w, unsigned long number, unsigned long help,
                       const std::string& i1, const std::string& i2) {
  if (w) w->setStatus("");
  MsgInfo m(MsgInfo::FromResourceLibrary, kUtilResources, "ZRN", number, 0, "zrnlist", 1218,
            0x200029, i1, i2, "", "");
  // Without a help panel the message is shown with no help library. The focus goes back only if
  // the window is still valid once the message returns.
  int rc = help ? m.show(static_cast<corvel::IWindow*>(w), "ZRNUTLRC.HLP", help, kErrorLog)
                : m.show(static_cast<corvel::IWindow*>(w), "", 0, kErrorLog);
  if (w && w->isValid()) w->setFocus();
  return rc;
}

}  // namespace qxlist
