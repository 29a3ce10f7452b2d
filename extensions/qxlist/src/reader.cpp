// Reading events files into a list window's tree, and deleting the files they name.
#include "list.h"

#include "search/eventsfile.h"
#include "toolset/hostreq.h"
#include "toolset/infile.h"
#include "toolset/util32.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qxlist {
namespace {

// Turns an events file into the container's files and messages, and deletes events files and the
// temporaries they name. A name is split into server and path first; a file on a server is fetched
// into a private local copy and read from there. While reading, F records fill a table of slots by
// file number, E records attach messages through it, and a later P record closes the block and
// empties it. Only afterwards are messages sorted, files without entries dropped and the tree
// built. Deletion of local files ends in removeLocalFile, which decides what may go.
constexpr int kSlots = 100;

// A name split by a "<server>" prefix.
struct Resolved {
  bool prefixed = false;
  std::string server;  // as written
  std::string path;
};
// "<SRV>a/b" gives server "SRV" and path "a/b". "<>a" counts as prefixed with an empty server,
// which the reading functions replace by the default one. A "<" without a closing ">" is part of a
// plain path.
Resolved resolve(const std::string& name) {
  Resolved r;
  if (name.size() > 1 && name[0] == '<') {
    auto close = name.find('>', 1);
    if (close != std::string::npos) {
      r.prefixed = true;
      r.server = name.substr(1, close - 1);
      r.path = name.substr(close + 1);
      return r;
    }
  }
  r.path = name;
  return r;
}

bool isLocalServer(const std::string& server) { return upper(server) == "LOCAL"; }

// The second name of the host alias list (the default server), blanks removed.
std::string defaultServer() {
  char buffer[ADE_ALIAS_BUFFER_SIZE] = {};
  int n = AdeAlias(0, 0, buffer);
  if (n < 2) return {};
  const char* p = buffer;
  // The names lie one after another, each ended by a NUL, so stepping over the first and its NUL
  // reaches the second.
  p += std::char_traits<char>::length(p) + 1;
  std::string s(p);
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// "*?/*?/*?/*?" ("*" any characters, "?" one): three slashes, each with a character before it
// since the last one chosen, and a character after the third.
// A local name ("/..." or "<LOCAL>...") is never one, however many slashes it has.
bool libraryPartName(const std::string& name) {
  if (name.empty() || name[0] == '/' || upper(name.substr(0, 7)) == "<LOCAL>") return false;
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    // Searching from from + 1 demands a character before each slash. In "A/B/C/D" the slashes at
    // 1, 3 and 5 are taken and from ends at 6, below the size 7, so the name qualifies; "A/B/C/"
    // ends at its size and does not.
    auto slash = name.find('/', from + 1);
    if (from >= name.size() || slash == std::string::npos) return false;
    from = slash + 1;
  }
  return from < name.size();
}

// A fresh owner-only file in the temporary directory for a copy of a host events file.
std::string uniqueCopy(const char* stem) {
  std::string dir = temporaryDirectory();
  for (int i = 0; i < 100; ++i) {
    std::string path = dir + stem + std::to_string(::getpid()) + "_" +
                       std::to_string(static_cast<unsigned>(std::rand() % 1000000)) + ".EVT";
    // O_EXCL makes the call fail if the name exists, even as a link, so no present file is
    // overwritten. Only that failure is worth another random name; any other ends the loop with an
    // empty result.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

// Copies a host events file; the path of the copy, or empty when the fetch failed.
std::string fetch(std::string server, const std::string& path, const char* stem) {
  if (server.empty()) server = defaultServer();
  std::string copy = uniqueCopy(stem);
  if (copy.empty()) return {};
  char stamp[17] = {};
  if (AdeGetFile(server.c_str(), path.c_str(), copy.c_str(), 1088, stamp) != 0) {
    ::unlink(copy.c_str());
    return {};
  }
  return copy;
}

// What the current block knows of one file number. The node belongs to the container; hidden
// records that the severity filter held back at least one message for this number.
struct Slot {
  FileNode* file = nullptr;
  bool hidden = false;
};

}  // namespace

std::string temporaryDirectory() {
  char buffer[PATH_MAX] = {};
  // The fallback keeps the promise of a path ending in "/", but with no such directory, creating
  // or resolving anything in it fails.
  if (UtilGetTmpDir(buffer, sizeof buffer) != 0 || !*buffer) return "/nonexistent/";
  std::string dir = buffer;
  if (dir.back() != '/') dir += '/';
  return dir;
}

// Returns 0 only when the file was really unlinked; an empty path, a missing file and a refusal
// all give 1.
int removeLocalFile(const std::string& path, bool temporariesOnly) {
  if (path.empty()) return 1;
  struct stat st {};
  // lstat looks at the link itself, where stat would report on its target.
  if (::lstat(path.c_str(), &st) != 0) return 1;
  // A link goes itself, never what it points at; nothing but regular files and links goes.
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return 1;
  if (temporariesOnly) {
    if (!S_ISREG(st.st_mode)) return 1;
    std::string dir = temporaryDirectory();
    char real[PATH_MAX] = {}, realDir[PATH_MAX] = {};
    if (!::realpath(path.c_str(), real)) return 1;
    if (!::realpath(dir.c_str(), realDir)) return 1;
    // Both paths are resolved before comparing, so ".." and linked directories do not count. With
    // "/tmp/" as d, "/tmp/a" passes, "/tmp/sub/a" fails for its further slash, and "/tmpx/a" fails
    // because d ends in a slash.
    std::string r = real, d = std::string(realDir) + "/";
    if (r.compare(0, d.size(), d) != 0 || r.find('/', d.size()) != std::string::npos) return 1;
  }
  return ::unlink(path.c_str()) == 0 ? 0 : 1;
}

// A name on another server goes to the host delete call; the temporary restriction applies to
// local files only.
int deleteListedFile(const std::string& name, bool temporary) {
  Resolved r = resolve(name);
  if (r.prefixed && !isLocalServer(r.server))
    return AdeDeleteFile(r.server.c_str(), r.path.c_str(), 1, 0) == 0 ? 0 : 1;
  return removeLocalFile(r.path, temporary);
}

// Does nothing for a local events file. One on a server is fetched again under its own copy, which
// is removed at the end; the events file itself is left to the caller.
void deleteEventTempFiles(const std::string& name) {
  Resolved ev = resolve(name);
  if (!ev.prefixed || isLocalServer(ev.server)) return;
  std::string server = upper(ev.server);
  if (server.empty()) server = defaultServer();
  std::string copy = fetch(server, ev.path, "TEMP");
  if (copy.empty()) return;
  InFile in(copy);
  if (in.lineRead()) {
    EventsFile::Record first = EventsFile::parse(in.currentLine());
    if (first.kind == EventsFile::Kind::Timestamp && first.words.size() >= 3) {
      while (in.lineRead()) {
        const std::string line = in.currentLine();
        if (line.empty() || line[0] != 'F') continue;
        EventsFile::Record rec = EventsFile::parse(line);
        if (rec.kind != EventsFile::Kind::FileId) continue;
        // An incomplete file record ends the scan, and temporaries named after it stay.
        if (!rec.complete) break;
        std::string file = trim(std::string(rec.name));
        if (libraryPartName(file) && server.find("/KVD") == std::string::npos) server += "/KVD";
        if (!rec.temporary) continue;
        Resolved own = resolve(file);
        if (!own.prefixed) {
          // A name without a prefix belongs to the events file's server, so "X" from server SRV is
          // deleted as "<SRV>X".
          deleteListedFile("<" + server + ">" + file, true);
        } else if (isLocalServer(own.server)) {
          deleteListedFile(file, true);
        } else if (upper(own.server) == server) {
          deleteListedFile(file, true);
        }
        // A temporary on another server is not this events file's to delete.
      }
    }
  }
  in.close();
  ::unlink(copy.c_str());
}

// Returns -1 if the file could not be fetched or opened, otherwise the number of entries,
// placeholders included. The old list is cleared before the new file is tried, so a failure leaves
// an empty window.
int readEventsFile(ListContainer& c, const std::string& name, bool reuse) {
  listwindow& w = *c.window();
  showListStatus(w, 1274);
  // A refresh reads the copy of the last fetch again: clearing the list must not remove it.
  std::string kept;
  // Taking the path out of hostCopy hides the file from clearList, which deletes whatever copy is
  // named there.
  if (reuse) kept = std::exchange(c.hostCopy, std::string());
  clearList(c);
  if (reuse) c.hostCopy = kept;
  w.setViewText("");
  showListStatus(w, 1274);

  // Set only now because clearList empties it.
  c.eventsFileName = name;
  Resolved ev = resolve(name);
  bool fromHost = false, fetched = true;
  std::string server, localFile = ev.path;
  if (ev.prefixed && !isLocalServer(ev.server)) {
    fromHost = true;
    server = upper(ev.server);
    if (server.empty()) server = defaultServer();
    if (reuse && !c.hostCopy.empty()) {
      localFile = c.hostCopy;
    } else {
      if (!c.hostCopy.empty()) removeLocalFile(c.hostCopy, true);
      c.hostCopy = fetch(server, ev.path, "HOST");
      fetched = !c.hostCopy.empty();
      localFile = c.hostCopy;
    }
  }

  InFile in;
  // A failed fetch is tested first, since localFile is then empty.
  if (!fetched || !in.open(localFile)) {
    showListStatus(w, 1207, name);
    c.hasEntries = false;
    w.updateCommands(false);
    return -1;
  }

  std::array<Slot, kSlots> slots{};
  FileNode* firstFile = nullptr;
  long count = 0;
  uint64_t arrival = 0;
  // A non-zero value stops the reading, but the messages read until then are still shown; the
  // error message comes after the tree is built.
  int formatError = 0;
  bool firstProcessor = true;
  auto& files = c.files();
  // With all five letters nothing is filtered, not even a severity the filter does not know.
  const bool fiveLetters = c.severityFilter.size() == 5;

  // Gives a file one placeholder entry, without which the erase near the end would drop it from
  // the tree.
  auto emptyEntry = [&](FileNode* f) {
    auto m = std::make_unique<MessageNode>();
    m->text = listText(1235);
    m->empty = true;
    m->file = f;
    m->arrival = arrival++;
    f->messages.push_back(std::move(m));
  };
  // Files whose messages were all filtered out get a placeholder; files that never had one get
  // none. Emptying the slots lets the next block use the same file numbers for other files, while
  // the nodes live on in the container.
  auto closeBlock = [&](bool counted) {
    for (Slot& s : slots) {
      if (s.file && s.file->messages.empty() && s.hidden) {
        emptyEntry(s.file);
        if (counted) ++count;
      }
    }
    slots = {};
    firstFile = nullptr;
  };

  in.lineRead();
  const std::string firstLine = in ? in.currentLine() : std::string();
  EventsFile::Record head = EventsFile::parse(firstLine);
  if (!in || head.words.size() < 3 || head.words[0] != "TIMESTAMP") {
    formatError = 1;
  } else {
    while (in.lineRead()) {
      const std::string& line = in.currentLine();
      if (line.empty()) continue;
      const char letter = line[0];
      if (letter == 'E') {
        EventsFile::Record r = EventsFile::parse(line);
        if (r.words.size() < 14) { formatError = 2; break; }
        const std::string severity(r.severity);
        // The cap is applied while the number is still unsigned, so a huge value cannot turn
        // negative in the cast; a missing number becomes -1.
        long long n = r.fileNumber ? static_cast<long long>(std::min<uint64_t>(*r.fileNumber, 1000000))
                                   : -1;
        // Filtering comes before the number and range checks, so a filtered record with bad values
        // raises no error. It only marks its slot as hidden.
        if (!fiveLetters && c.severityFilter.find(severity) == std::string::npos) {
          if (n >= 0 && n < kSlots) slots[n].hidden = true;
          continue;
        }
        if (n < 0 || n >= kSlots) {
          // 999 is taken as file 1 if that slot is filled. Any other number outside 0 to 99 ends
          // the reading with what has been collected.
          if (n == 999 && slots[1].file) {
            n = 1;
          } else {
            break;  // error 3: no message
          }
        }
        if (!slots[n].file) {
          // Number 0 without a file of its own also falls back to file 1; any other number without
          // a file is a format error.
          if (n == 0 && slots[1].file) {
            n = 1;
          } else {
            formatError = 2;
            break;
          }
        }
        // Every number is range-checked: lines are 32-bit, columns 16-bit.
        auto in32 = [](const std::optional<int64_t>& v) { return v && *v >= 0 && *v <= INT32_MAX; };
        auto in16 = [](const std::optional<int64_t>& v) { return v && *v >= 0 && *v <= INT16_MAX; };
        if (!r.messageClass || !in32(r.line) || !in32(r.endLine) || !in16(r.startColumn) ||
            !in16(r.endColumn)) {
          formatError = 2;
          break;
        }
        auto m = std::make_unique<MessageNode>();
        m->startLine = static_cast<int32_t>(*r.line);
        m->endLine = static_cast<int32_t>(*r.endLine);
        m->startColumn = static_cast<int16_t>(*r.startColumn);
        m->endColumn = static_cast<int16_t>(*r.endColumn);
        m->messageId = std::string(r.messageId);
        m->severity = severity.empty() ? 0 : severity.back();
        m->text = std::string(r.text);
        // In mode 0 a record with identifier "ABC1", severity "E" and text "bad" is shown as "ABC1
        // E bad".
        if (c.prefixFlag()) m->text = m->messageId + " " + severity + " " + m->text;
        int64_t cls = *r.messageClass;
        if (cls == 1 && m->startLine < 1) cls = 2;
        else if (cls >= 3 || cls < 0) cls = m->startLine > 0 ? 1 : 2;
        m->messageClass = static_cast<int>(cls);
        m->file = slots[n].file;
        m->arrival = arrival++;
        slots[n].file->messages.push_back(std::move(m));
        ++count;
      } else if (letter == 'F') {
        EventsFile::Record r = EventsFile::parse(line);
        if (r.kind != EventsFile::Kind::FileId) continue;
        if (r.words.size() < 6 || !r.nameLength) { formatError = 2; break; }
        std::string file = trim(std::string(r.name));
        // Once added, the suffix stays for the later file records too, and the test keeps it from
        // being added twice.
        if (libraryPartName(file) && fromHost && server.find("/KVD") == std::string::npos)
          server += "/KVD";
        auto f = std::make_unique<FileNode>();
        Resolved own = resolve(file);
        if (fromHost && !own.prefixed) {
          // A prefix is put on the name so that the entry still leads to the events file's server:
          // "X" becomes "<SRV>X".
          f->text = "<" + server + ">" + file;
        } else if (!fromHost && !file.empty() && file[0] == ':') {
          f->text = listText(1291) + " " + file.substr(1);
          f->docNumFlag = true;
          // For ":12" the document number is 12; text that is no number in range gives 0.
          f->docNum = static_cast<int32_t>(number(file.substr(1), 0, INT32_MAX, 0));
        } else {
          f->text = file;
        }
        // A missing or too large number is stored as 0xFFFF instead of being cut to 16 bits, where
        // 65537 would look like 1.
        f->fileNumber = static_cast<uint16_t>(r.fileNumber ? std::min<uint64_t>(*r.fileNumber, 0xFFFF) : 0xFFFF);
        f->second = static_cast<uint16_t>(r.fileValue ? std::min<uint64_t>(*r.fileValue, 0xFFFF) : 0);
        f->temporary = r.temporary;
        // The node lies on the heap, so this pointer stays good when the vector grows or the
        // unique_ptr moves.
        FileNode* raw = f.get();
        files.push_back(std::move(f));
        // A file numbered 100 or more gets no slot, so no message can reach it and it is dropped
        // at the end. A new file also clears hidden, which spoke of the number's former file.
        if (r.fileNumber && *r.fileNumber < kSlots) {
          slots[*r.fileNumber].file = raw;
          slots[*r.fileNumber].hidden = false;
          if (!firstFile) firstFile = raw;
        }
      } else if (letter == 'P') {
        EventsFile::Record r = EventsFile::parse(line);
        if (r.kind != EventsFile::Kind::Processor) continue;
        // The first P record closes nothing, so files listed before it stay in the first block.
        if (firstProcessor) {
          firstProcessor = false;
          continue;
        }
        closeBlock(true);
      }
    }
  }

  (void)firstFile;
  c.loaded = true;
  // Fixed before the last block's placeholders are added, which count only in result. If the
  // filter held back everything in a single file, messageCount is 0 and the return value 1.
  c.messageCount = count;
  long result = count;
  for (Slot& s : slots)
    if (s.file && s.file->messages.empty() && s.hidden) {
      emptyEntry(s.file);
      ++result;
    }
  // Each file's messages by class, line and column; equal ones keep the order of the file.
  for (auto& f : files)
    std::stable_sort(f->messages.begin(), f->messages.end(), [](const auto& a, const auto& b) {
      if (a->messageClass != b->messageClass) return a->messageClass < b->messageClass;
      return compareMessages(*a, *b) < 0;
    });
  // Must follow the placeholders, or files with only filtered messages would vanish as well.
  files.erase(std::remove_if(files.begin(), files.end(), [](const auto& f) { return f->messages.empty(); }),
              files.end());
  c.populate(true);
  // Needs the tree built by populate, since the cursor is set through the file's tree object.
  if (!files.empty()) c.setCursor(files.front()->object);
  if (result == 0) showListStatus(w, 1285);
  in.close();
  c.hasEntries = !files.empty();
  w.updateCommands(c.hasEntries);
  if (formatError) showToolsetMessage(&w, 4007, 0, name);
  return static_cast<int>(result);
}

}  // namespace qxlist
