// The member store on disk.
#include "host/store.h"

#include "system_programs.h"

#include "platform/system/file_write.h"
#include "platform/system/paths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace platform::host {
namespace {

// A directory's role comes from the marker inside it: under the store root it is a server if it
// holds the first, in a server a library if it holds the second, in a library a file if it holds
// the third. None of the three passes validName, so a marker can't clash with the name of a
// library, file or member.
constexpr const char* kServerFile = "server.cfg";
constexpr const char* kLibraryMarker = ".LIB";
constexpr const char* kFileMarker = ".FILE";

// `dir`/`name`, and empty with no `dir` (no directory of the user's to keep a store in), so
// that no name of the store is ever built under "/".
std::string below(const std::string& dir, std::string_view name) {
  // Emptiness carries through nested calls: with an empty root, the server, library and member
  // paths built on it are empty too, and opening them fails.
  return dir.empty() ? std::string() : dir + "/" + std::string(name);
}

// "*PGM" and "pgm" both give "PGM". Only one leading star is dropped, and a bare "*" gives an
// empty suffix, which validName refuses.
std::string typeSuffix(std::string_view type) {
  std::string t = upper(type);
  if (!t.empty() && t[0] == '*') t.erase(0, 1);
  return t;
}

// "key=value" lines; later keys replace earlier ones.
std::vector<std::pair<std::string, std::string>> readKeys(const std::string& path) {
  // Pairs stay in file order and duplicates are kept, because fileDescription depends on both; it
  // is keyValue that lets the last one win. A missing file looks the same as an empty one.
  std::vector<std::pair<std::string, std::string>> out;
  auto text = readWholeFile(path);
  if (!text) return out;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    // The split is at the first '=', so "text=a=b" gives the key "text" and the value "a=b".
    auto eq = line.find('=');
    if (eq == std::string::npos || line.empty() || line[0] == '#') continue;
    out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

std::string keyValue(const std::vector<std::pair<std::string, std::string>>& keys,
                     std::string_view key, std::string fallback = {}) {
  // Searching from the back makes the last line with a key win. The fallback stands in only for an
  // absent key; a key written with nothing after '=' returns an empty string.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    if (it->first == key) return it->second;
  return fallback;
}

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  // Any run of whitespace separates words, so empty words can't occur. This reverses joinWords as
  // long as no word holds whitespace itself.
  std::istringstream in{std::string(s)};
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

std::string joinWords(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& w : v) s += (s.empty() ? "" : " ") + w;
  return s;
}

// Values are one line each: a line end in a value would start a new key.
std::string oneLine(std::string_view s) {
  std::string out(s);
  // One character replaces one character, so a value cut to a length beforehand keeps that length.
  std::replace(out.begin(), out.end(), '\n', ' ');
  std::replace(out.begin(), out.end(), '\r', ' ');
  return out;
}

std::string libDir(std::string_view server, std::string_view lib) {
  return below(serverDirectory(server), lib);
}
std::string fileDir(std::string_view server, std::string_view lib, std::string_view file) {
  return below(libDir(server, lib), file);
}
std::string memberPath(std::string_view server, std::string_view lib, std::string_view file,
                       std::string_view member, const char* ext) {
  return below(fileDir(server, lib, file), std::string(member) + ext);
}

bool isDigits(std::string_view s) {
  // An empty string passes, so callers that go on to convert the text must test for emptiness
  // themselves.
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Serialises lock changes of one server between processes.
class ServerGuard {
 public:
  // flock waits until the current holder lets go. Each guard opens the file anew and such locks
  // conflict even within one process, so taking a second guard for the same server while holding
  // one would block forever.
  explicit ServerGuard(std::string_view server) {
    std::string path = below(serverDirectory(server), ".guard");
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ServerGuard() {
    // Closing the descriptor releases the lock. The .guard file stays on disk, so that later
    // processes lock the same file.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  ServerGuard(const ServerGuard&) = delete;
  ServerGuard& operator=(const ServerGuard&) = delete;

 private:
  int fd_ = -1;
};

bool processAlive(int pid) {
  // kill gives zero and negative ids a meaning of their own, as process groups, so they must not
  // reach it.
  if (pid <= 0) return false;
  // Signal 0 delivers nothing and only tests for existence. EPERM means that the process exists
  // but belongs to another user, so it counts as alive.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// A lock file holds "pid uid stamp" on one line. Anything of another shape reads as no lock, which
// lets lockMember overwrite it and unlockMember remove it.
std::optional<LockHolder> readLock(const std::string& path) {
  auto text = readWholeFile(path);
  if (!text) return std::nullopt;
  auto w = words(*text);
  // Nine digits at most keep the pid within an int (999999999 is below 2147483647). The 16
  // characters are the length that newStamp produces: 14 for the time and 2 for the counter.
  if (w.size() != 3 || !isDigits(w[0]) || !isDigits(w[1]) || w[2].size() != 16 || w[0].size() > 9 ||
      w[1].size() > 9)
    return std::nullopt;
  LockHolder h;
  h.pid = std::atoi(w[0].c_str());
  h.uid = static_cast<unsigned>(std::strtoul(w[1].c_str(), nullptr, 10));
  h.stamp = w[2];
  return h;
}
}  // namespace

std::string upper(std::string_view s) {
  std::string out(s);
  // Only ASCII letters change, whatever the locale; other bytes pass through as they are.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string storeRoot() {
  // Only an absolute path is taken from the environment. An empty or relative value is ignored and
  // the data directory is used instead.
  if (const char* d = std::getenv("VANT_HOST_DIR"); d && *d == '/') return d;
  return below(platform::system::dataDirectory(), "host");
}

// Names become path components, so this check comes before a path is built from them. With neither
// '.' nor '/' allowed, a valid name can't be "..", can't step into another directory and can't
// match the store's own dotted files. Lower case is refused, so callers must convert first.
bool validName(std::string_view name) {
  if (name.empty() || name.size() > 10) return false;
  if ((name[0] >= '0' && name[0] <= '9') || name[0] == '_') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '@' ||
           c == '_';
  });
}

bool validServerName(std::string_view name) { return name.size() <= 8 && validName(name); }

std::vector<std::string> LibraryList::searchOrder() const {
  // The order is system, product 1, product 2, current, then user libraries. Unset single
  // libraries are left out, so system {A, B}, current C and user {D} give A, B, C, D. A library
  // named in two places appears twice.
  std::vector<std::string> out = system;
  for (const auto* l : {&product1, &product2, &current})
    if (!l->empty()) out.push_back(*l);
  out.insert(out.end(), user.begin(), user.end());
  return out;
}

bool LibraryList::contains(std::string_view lib) const {
  auto order = searchOrder();
  // The comparison is exact, so a lower-case name is not found.
  return std::find(order.begin(), order.end(), lib) != order.end();
}

std::vector<std::string> servers() {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error code passed in, a store root that doesn't exist yet gives an empty list instead
  // of an exception.
  for (const auto& e : fs::directory_iterator(storeRoot(), ec)) {
    std::string n = e.path().filename().string();
    if (validServerName(n) && fs::exists(e.path() / kServerFile)) out.push_back(n);
  }
  // Directory order is unspecified. Sorting also fixes which server defaultServer falls back to.
  std::sort(out.begin(), out.end());
  return out;
}

std::string serverDirectory(std::string_view server) {
  // The name is not checked here; callers pass it through validServerName or a function that does
  // so.
  return below(storeRoot(), server);
}

// Many functions here call this just to learn whether a server exists: an invalid name or a
// missing configuration file gives nullopt, while odd values inside the file do not.
std::optional<ServerConfig> loadServer(std::string_view server) {
  if (!validServerName(server)) return std::nullopt;
  std::string path = below(serverDirectory(server), kServerFile);
  if (!fs::exists(path)) return std::nullopt;
  auto keys = readKeys(path);
  ServerConfig c;
  c.name = std::string(server);
  std::string ccsid = keyValue(keys, "ccsid", "37");
  // An absent key means 37, but a value that is present and unusable means 0: "1208" gives 1208,
  // while "", "x1" and "123456" give 0. The limit of five digits keeps atoi in range.
  c.ccsid = isDigits(ccsid) && !ccsid.empty() && ccsid.size() < 6 ? std::atoi(ccsid.c_str()) : 0;
  // The struct's own initial value serves as the fallback, so a file without the key leaves the
  // member as it was constructed.
  c.userProfile = keyValue(keys, "user", c.userProfile);
  c.jobName = keyValue(keys, "job", c.jobName);
  c.jobNumber = keyValue(keys, "jobnumber", c.jobNumber);
  // The lists are not read through keyValue because absent and empty differ here: without the key
  // the struct's initial list stays, while "usrlibl=" sets an empty list. If the key is repeated,
  // the last line wins.
  for (auto& [key, list] : {std::pair{"syslibl", &c.initialLibraryList.system},
                            std::pair{"usrlibl", &c.initialLibraryList.user}}) {
    for (const auto& kv : keys)
      if (kv.first == key) *list = words(kv.second);
  }
  c.initialLibraryList.product1 = keyValue(keys, "prodlib1");
  c.initialLibraryList.product2 = keyValue(keys, "prodlib2");
  c.initialLibraryList.current = keyValue(keys, "curlib");
  // Anything but exactly "0" counts as reachable, including an absent key.
  c.reachable = keyValue(keys, "reachable", "1") != "0";
  // These prefixed keys are open-ended and are collected in file order, repeats included. The
  // numbers passed to substr are the prefix lengths: "sysval.ABC" gives the name "ABC".
  for (const auto& [k, v] : keys) {
    if (k.rfind("sysval.", 0) == 0) c.systemValues.emplace_back(k.substr(7), v);
    if (k.rfind("usrprf.", 0) == 0) c.userProfiles.emplace_back(k.substr(7), v);
    if (k.rfind("usrcurlib.", 0) == 0) c.profileLibraries.emplace_back(k.substr(10), v);
  }
  return c;
}

bool saveServer(const ServerConfig& c) {
  if (!validServerName(c.name)) return false;
  std::error_code ec;
  std::string dir = serverDirectory(c.name);
  if (dir.empty()) return false;
  // This has to be found out before the configuration is written, since afterwards every server
  // would look like an old one.
  bool fresh = !fs::exists(dir + "/" + kServerFile);
  // The error code is not looked at here; if the directory could not be made, the replaceFile
  // below fails and reports it.
  fs::create_directories(dir, ec);
  std::ostringstream o;
  o << "ccsid=" << c.ccsid << "\nuser=" << oneLine(c.userProfile) << "\njob=" << oneLine(c.jobName)
    << "\njobnumber=" << oneLine(c.jobNumber)
    << "\nsyslibl=" << joinWords(c.initialLibraryList.system)
    << "\nprodlib1=" << oneLine(c.initialLibraryList.product1)
    << "\nprodlib2=" << oneLine(c.initialLibraryList.product2)
    << "\ncurlib=" << oneLine(c.initialLibraryList.current)
    << "\nusrlibl=" << joinWords(c.initialLibraryList.user)
    << "\nreachable=" << (c.reachable ? 1 : 0) << "\n";
  // The prefixes must match those that loadServer strips, or the entries are lost on the next
  // load.
  for (const auto& [k, v] : c.systemValues) o << "sysval." << oneLine(k) << "=" << oneLine(v) << "\n";
  for (const auto& [k, v] : c.userProfiles) o << "usrprf." << oneLine(k) << "=" << oneLine(v) << "\n";
  for (const auto& [k, v] : c.profileLibraries)
    o << "usrcurlib." << oneLine(k) << "=" << oneLine(v) << "\n";
  if (!platform::system::replaceFile(dir + "/" + kServerFile, o.str())) return false;
  if (fresh) {
    // createLibrary refuses a server that loadServer can't read, so this can only run once the
    // configuration file is in place. Saving an existing server again does not recreate these
    // libraries.
    for (const char* lib : {"QSYS", "QGPL", "QUSRSYS", "QVANT", "QKVD"}) createLibrary(c.name, lib);
  }
  return true;
}

std::string defaultServer() {
  // The first word of the "default" file names the server, but only if that server still loads.
  // Otherwise the first server in sorted order is used, and an empty string means that there is
  // none.
  if (auto d = readWholeFile(below(storeRoot(), "default"))) {
    auto w = words(*d);
    if (!w.empty() && loadServer(w[0])) return w[0];
  }
  auto all = servers();
  return all.empty() ? std::string() : all.front();
}

namespace {
// Tabs and line ends separate fields and records in these files, so a value holding one would
// shift the fields after it.
bool partField(std::string_view s, std::size_t most) {
  return s.size() <= most && s.find_first_of("\t\r\n") == std::string_view::npos;
}
// The lines of the server's tab-separated file `name` that have four fields, the first not empty.
std::vector<std::vector<std::string>> fourFieldLines(std::string_view server, const char* name) {
  std::vector<std::vector<std::string>> out;
  auto text = readWholeFile(below(serverDirectory(server), name));
  if (!text) return out;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::size_t start = 0;
    // The loop runs one step past the end so that the last field is stored too. Empty fields
    // count, unlike in words: "A", a tab, "B" and two more tabs give the four fields "A", "B", ""
    // and "".
    for (std::size_t i = 0; i <= line.size(); ++i)
      if (i == line.size() || line[i] == '\t') {
        f.push_back(line.substr(start, i - start));
        start = i + 1;
      }
    if (f.size() == 4 && !f[0].empty()) out.push_back(std::move(f));
  }
  return out;
}
}  // namespace

std::vector<LibraryPart> libraryParts(std::string_view server) {
  std::vector<LibraryPart> out;
  if (!loadServer(server)) return out;
  for (auto& f : fourFieldLines(server, "parts")) out.push_back({f[0], f[1], f[2], f[3]});
  return out;
}

std::optional<LibraryPart> findLibraryPart(std::string_view server, std::string_view name) {
  for (auto& p : libraryParts(server))
    if (p.name == name) return p;
  return std::nullopt;
}

// Saves by rewriting the whole file. A part with the same name is replaced and moves to the end,
// so names stay unique and findLibraryPart can stop at its first match.
bool saveLibraryPart(std::string_view server, const LibraryPart& part) {
  if (!loadServer(server) || part.name.empty() || !partField(part.name, 132) ||
      !partField(part.type, 10) || !partField(part.hostName, 33) || !partField(part.text, 50))
    return false;
  // Only lines that libraryParts accepts come back, so a line without four fields is gone after
  // this save.
  auto parts = libraryParts(server);
  std::erase_if(parts, [&](const LibraryPart& p) { return p.name == part.name; });
  parts.push_back(part);
  std::string text;
  for (const auto& p : parts) text += p.name + "\t" + p.type + "\t" + p.hostName + "\t" + p.text + "\n";
  return platform::system::replaceFile(below(serverDirectory(server), "parts"), text);
}

std::vector<ProjectEntry> projectEntries(std::string_view server) {
  std::vector<ProjectEntry> out;
  if (!loadServer(server)) return out;
  for (auto& f : fourFieldLines(server, "projects")) out.push_back({f[0], f[1], f[2], f[3]});
  return out;
}

bool saveProjectEntry(std::string_view server, const ProjectEntry& e) {
  // An entry for a part needs a group, and its type may have 10 characters at most. An entry
  // without a part may have a type of up to 32, so a 20-character type is accepted only while the
  // part is empty.
  if (!loadServer(server) || e.project.empty() || !partField(e.project, 32) ||
      !partField(e.group, 32) || !partField(e.part, 10) || !partField(e.type, 32) ||
      (!e.part.empty() && (e.group.empty() || e.type.size() > 10)))
    return false;
  auto all = projectEntries(server);
  // Project, group and part together identify an entry. Saving the same three again changes only
  // the type and moves the entry to the end.
  std::erase_if(all, [&](const ProjectEntry& p) {
    return p.project == e.project && p.group == e.group && p.part == e.part;
  });
  all.push_back(e);
  std::string text;
  for (const auto& p : all) text += p.project + "\t" + p.group + "\t" + p.part + "\t" + p.type + "\n";
  return platform::system::replaceFile(below(serverDirectory(server), "projects"), text);
}

bool libraryExists(std::string_view server, std::string_view lib) {
  // The names are checked first, so an invalid one never becomes part of a path.
  return validServerName(server) && validName(lib) &&
         fs::exists(below(libDir(server, lib), kLibraryMarker));
}

// Calling this for a library that exists replaces its text and leaves its contents alone.
bool createLibrary(std::string_view server, std::string_view lib, std::string_view text) {
  if (!validName(lib) || !loadServer(server)) return false;
  std::error_code ec;
  fs::create_directories(libDir(server, lib), ec);
  return platform::system::replaceFile(below(libDir(server, lib), kLibraryMarker),
                                       "text=" + oneLine(text) + "\n");
}

std::vector<std::string> libraries(std::string_view server) {
  std::vector<std::string> out;
  if (!validServerName(server)) return out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(serverDirectory(server), ec)) {
    std::string n = e.path().filename().string();
    // Objects and markers in the directory have a dot in their names, so validName already drops
    // them.
    if (validName(n) && fs::exists(e.path() / kLibraryMarker)) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool fileExists(std::string_view server, std::string_view lib, std::string_view file) {
  return validServerName(server) && validName(lib) && validName(file) &&
         fs::exists(below(fileDir(server, lib, file), kFileMarker));
}

bool createFile(std::string_view server, std::string_view lib, std::string_view file,
                const FileDescription& d) {
  if (!libraryExists(server, lib) || !validName(file)) return false;
  // A source record starts with 6 bytes of sequence and 6 of date, so 13 is the shortest length
  // that leaves room for data. Other files may go down to 1.
  if (d.recordLength < (d.attribute == "SRC" ? 13 : 1) || d.recordLength > 32766) return false;
  std::error_code ec;
  fs::create_directories(fileDir(server, lib, file), ec);
  std::ostringstream o;
  o << "attribute=" << oneLine(d.attribute) << "\nrcdlen=" << d.recordLength
    << "\ntext=" << oneLine(d.text) << "\n";
  // Order carries meaning here: field and key lines belong to the last format line above them,
  // which is how fileDescription puts them back together.
  for (const auto& f : d.formats) {
    o << "format=" << oneLine(f.name) << "\n";
    for (const auto& fld : f.fields)
      o << "field=" << oneLine(fld.name) << " " << fld.type << " " << fld.length << " "
        << fld.decimals << "\n";
    for (const auto& k : f.keys) o << "key=" << oneLine(k) << "\n";
  }
  return platform::system::replaceFile(below(fileDir(server, lib, file), kFileMarker), o.str());
}

bool describeFile(std::string_view server, std::string_view lib, std::string_view file,
                  std::string_view text) {
  if (!fileExists(server, lib, file)) return false;
  // The text is stored exactly as given, line ends included, in a file of its own. It is not
  // key=value text, though objectDetails looks for a "size" line in it.
  return platform::system::replaceFile(below(fileDir(server, lib, file), ".DESC"), text);
}

std::optional<std::string> fileDescriptionText(std::string_view server, std::string_view lib,
                                               std::string_view file) {
  if (!fileExists(server, lib, file)) return std::nullopt;
  return readWholeFile(below(fileDir(server, lib, file), ".DESC"));
}

std::optional<FileDescription> fileDescription(std::string_view server, std::string_view lib,
                                               std::string_view file) {
  if (!fileExists(server, lib, file)) return std::nullopt;
  auto keys = readKeys(below(fileDir(server, lib, file), kFileMarker));
  FileDescription d;
  // A marker without these keys describes a source file with records of 92 bytes, that is 12 of
  // prefix and 80 of data.
  d.attribute = keyValue(keys, "attribute", "SRC");
  std::string len = keyValue(keys, "rcdlen", "92");
  if (!isDigits(len) || len.empty() || len.size() > 5) return std::nullopt;
  d.recordLength = std::atoi(len.c_str());
  // The lower limits of createFile are applied again, so that callers can rely on the length of a
  // description read from disk.
  if (d.recordLength < 1 || (d.attribute == "SRC" && d.recordLength < 13)) return std::nullopt;
  d.text = keyValue(keys, "text");
  for (const auto& [k, v] : keys) {
    if (k == "format") {
      d.formats.push_back({v, {}, {}});
    } else if (k == "field" && !d.formats.empty()) {
      // A field line holds a name, a one-character type, a length and decimals: "CUST A 10 0"
      // gives type 'A', length 10 and 0 decimals. A line of another shape is skipped without
      // failing the description, as is one that comes before any format.
      auto w = words(v);
      if (w.size() == 4 && w[1].size() == 1 && isDigits(w[2]) && isDigits(w[3]) &&
          w[2].size() < 6 && w[3].size() < 3)
        d.formats.back().fields.push_back(
            {w[0], w[1][0], std::atoi(w[2].c_str()), std::atoi(w[3].c_str())});
    } else if (k == "key" && !d.formats.empty()) {
      d.formats.back().keys.push_back(v);
    }
  }
  return d;
}

std::vector<std::string> files(std::string_view server, std::string_view lib) {
  std::vector<std::string> out;
  if (!libraryExists(server, lib)) return out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(libDir(server, lib), ec)) {
    std::string n = e.path().filename().string();
    if (validName(n) && fs::exists(e.path() / kFileMarker)) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool createObject(std::string_view server, std::string_view lib, const ObjectEntry& o) {
  std::string suffix = typeSuffix(o.type);
  // A file is a directory with a marker and must come from createFile, so its type is refused
  // here. Other objects are single files: "ABC" with type "*PGM" is stored as "ABC.PGM".
  if (!libraryExists(server, lib) || !validName(o.name) || !validName(suffix) || suffix == "FILE")
    return false;
  return platform::system::replaceFile(below(libDir(server, lib), o.name + "." + suffix),
                                       "attribute=" + oneLine(o.attribute) + "\ntext=" + oneLine(o.text) + "\n");
}

std::optional<ObjectEntry> findObject(std::string_view server, std::string_view lib,
                                      std::string_view name, std::string_view type) {
  std::string suffix = typeSuffix(type);
  if (!libraryExists(server, lib) || !validName(name) || !validName(suffix)) return std::nullopt;
  // Files have no object file of their own, so attribute and text come from the file's
  // description.
  if (suffix == "FILE") {
    auto d = fileDescription(server, lib, name);
    if (!d) return std::nullopt;
    return ObjectEntry{std::string(name), "*FILE", d->attribute, d->text};
  }
  std::string path = below(libDir(server, lib), std::string(name) + "." + suffix);
  // The disk is asked first, so an object stored under a system program's name takes precedence
  // over the built-in entry.
  if (!fs::is_regular_file(path)) {
    // The host's own APIs and the toolset's host programs are objects every server has.
    if (suffix == "PGM" && emulated::isSystemProgram(lib, name))
      return ObjectEntry{std::string(name), "*PGM", std::string(name), {}};
    return std::nullopt;
  }
  auto keys = readKeys(path);
  return ObjectEntry{std::string(name), "*" + suffix, keyValue(keys, "attribute"),
                     keyValue(keys, "text")};
}

bool setObjectDetails(std::string_view server, std::string_view lib, std::string_view name,
                      std::string_view type, const ObjectDetails& details) {
  // The object's file is rewritten whole, so attribute and text are read first to carry them over.
  // For a built-in program that has no file yet, this creates one.
  auto o = findObject(server, lib, name, type);
  std::string suffix = typeSuffix(type);
  if (!o || suffix == "FILE") return false;
  // The status is written as one character on its line. A line end or a zero character becomes a
  // blank, so that the line keeps its form.
  std::string status(1, details.status == '\n' || details.status == '\0' ? ' ' : details.status);
  return platform::system::replaceFile(
      below(libDir(server, lib), std::string(name) + "." + suffix),
      "attribute=" + oneLine(o->attribute) + "\ntext=" + oneLine(o->text) +
          "\nsize=" + std::to_string(details.size) + "\nstatus=" + status + "\n");
}

ObjectDetails objectDetails(std::string_view server, std::string_view lib, std::string_view name,
                            std::string_view type) {
  // Whatever is missing or malformed leaves the struct's initial value in place, so callers can't
  // tell an unknown object from one without details.
  ObjectDetails d;
  std::string suffix = typeSuffix(type);
  if (suffix == "FILE") {
    // A file's size is the "size" line of its description.
    auto text = fileDescriptionText(server, lib, name);
    std::istringstream in(text.value_or(""));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("size ", 0) == 0 && line.size() < 24 && isDigits(line.substr(5)) && line.size() > 5)
        d.size = std::atoll(line.c_str() + 5);
    return d;
  }
  if (!libraryExists(server, lib) || !validName(name) || !validName(suffix) || suffix == "LIB")
    return d;
  auto keys = readKeys(below(libDir(server, lib), std::string(name) + "." + suffix));
  std::string size = keyValue(keys, "size");
  if (!size.empty() && size.size() < 19 && isDigits(size)) d.size = std::atoll(size.c_str());
  std::string status = keyValue(keys, "status");
  if (!status.empty()) d.status = status[0];
  return d;
}

std::vector<ObjectEntry> objects(std::string_view server, std::string_view lib) {
  std::vector<ObjectEntry> out;
  if (!libraryExists(server, lib)) return out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(libDir(server, lib), ec)) {
    std::string n = e.path().filename().string();
    // The dot tells the kinds apart: none means a possible file directory, one inside the name an
    // object, one at the front a marker to skip. findObject then checks each candidate, so stray
    // entries drop out.
    auto dot = n.find('.');
    if (dot == std::string::npos) {
      if (auto o = findObject(server, lib, n, "*FILE")) out.push_back(*o);
    } else if (dot > 0) {
      if (auto o = findObject(server, lib, n.substr(0, dot), "*" + n.substr(dot + 1)))
        out.push_back(*o);
    }
  }
  std::sort(out.begin(), out.end(), [](const ObjectEntry& a, const ObjectEntry& b) {
    // Objects of different types may share a name; comparing the type as well gives them a fixed
    // order.
    return a.name != b.name ? a.name < b.name : a.type < b.type;
  });
  return out;
}

std::optional<std::vector<SourceRecord>> decodeRecords(std::string_view bytes, int recordLength) {
  // The bytes must divide into whole records; there are no line ends between them. No bytes at all
  // is a valid member with no records.
  if (recordLength < 13 || bytes.size() % static_cast<std::size_t>(recordLength) != 0)
    return std::nullopt;
  std::vector<SourceRecord> out;
  auto zoned = [](std::string_view z, std::string& digits) {
    digits.clear();
    for (char c : z) {
      // EBCDIC digits are the bytes F0 to F9, so F5 becomes '5'. The cast matters because a plain
      // char may be signed, and F5 would then compare as negative.
      auto u = static_cast<unsigned char>(c);
      if (u < 0xF0 || u > 0xF9) return false;
      digits += static_cast<char>('0' + (u - 0xF0));
    }
    return true;
  };
  for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(recordLength)) {
    SourceRecord r;
    // One bad digit in either prefix field fails the whole member, so callers never get part of
    // it.
    if (!zoned(bytes.substr(at, 6), r.sequence) || !zoned(bytes.substr(at + 6, 6), r.date))
      return std::nullopt;
    // The data stays as raw bytes with its padding, untranslated. With a record length of 92 it is
    // always 80 bytes.
    r.data = std::string(bytes.substr(at + 12, static_cast<std::size_t>(recordLength) - 12));
    out.push_back(std::move(r));
  }
  return out;
}

std::string encodeRecords(const std::vector<SourceRecord>& records, int recordLength) {
  std::string out;
  // At 12 or below there is no room for data, and the subtraction further down would give zero or
  // wrap around to a huge size.
  if (recordLength < 13) return out;
  auto zoned = [&](const std::string& digits) {
    // The field must take exactly 6 bytes or everything behind it would shift, so a value of
    // another form is written as zeros.
    std::string d = digits.size() == 6 && isDigits(digits) ? digits : "000000";
    for (char c : d) out += static_cast<char>(0xF0 + (c - '0'));
  };
  for (const auto& r : records) {
    zoned(r.sequence);
    zoned(r.date);
    std::string data = r.data.substr(0, static_cast<std::size_t>(recordLength) - 12);
    // 0x40 is the EBCDIC blank. With a record length of 92, 5 bytes of data get 75 blanks, while
    // data of 90 bytes is cut to 80; every record comes out the same length.
    data.resize(static_cast<std::size_t>(recordLength) - 12, '\x40');
    out += data;
  }
  return out;
}

// The .MBR file decides. A member with only a .DATA file, as writeDataMember leaves it, does not
// exist in this sense.
bool memberExists(std::string_view server, std::string_view lib, std::string_view file,
                  std::string_view member) {
  return fileExists(server, lib, file) && validName(member) &&
         fs::is_regular_file(memberPath(server, lib, file, member, ".MBR"));
}

std::vector<std::string> members(std::string_view server, std::string_view lib,
                                 std::string_view file) {
  std::vector<std::string> out;
  if (!fileExists(server, lib, file)) return out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fileDir(server, lib, file), ec)) {
    std::string n = e.path().filename().string();
    if (n.size() > 4 && n.ends_with(".MBR") && validName(n.substr(0, n.size() - 4)))
      out.push_back(n.substr(0, n.size() - 4));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::vector<SourceRecord>> readMember(std::string_view server, std::string_view lib,
                                                    std::string_view file,
                                                    std::string_view member) {
  if (!memberExists(server, lib, file, member)) return std::nullopt;
  auto d = fileDescription(server, lib, file);
  auto bytes = readWholeFile(memberPath(server, lib, file, member, ".MBR"));
  if (!d || !bytes) return std::nullopt;
  // The record length comes from the file's description, not from the member, so a member whose
  // size doesn't fit that length gives nullopt.
  return decodeRecords(*bytes, d->recordLength);
}

bool writeDataMember(std::string_view server, std::string_view lib, std::string_view file,
                     std::string_view member, std::string_view bytes, bool append,
                     std::size_t keep) {
  if (!fileExists(server, lib, file) || !validName(member)) return false;
  std::string path = memberPath(server, lib, file, member, ".DATA");
  // Appending keeps what is there, otherwise the old content goes at once. O_NOFOLLOW makes the
  // open fail if the path itself is a symbolic link.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC), 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // A limit of 0 means none. Otherwise the file is cut to its first bytes: 100 bytes plus 50
  // appended with a limit of 120 leave 120, so the last 30 new bytes are dropped.
  if (ok && keep) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) > keep)
      ok = ::ftruncate(fd, static_cast<off_t>(keep)) == 0;
  }
  ::close(fd);
  return ok;
}

std::optional<std::string> readDataMember(std::string_view server, std::string_view lib,
                                          std::string_view file, std::string_view member) {
  if (!fileExists(server, lib, file) || !validName(member)) return std::nullopt;
  return readWholeFile(memberPath(server, lib, file, member, ".DATA"));
}

bool writeMember(std::string_view server, std::string_view lib, std::string_view file,
                 std::string_view member, const std::vector<SourceRecord>& records) {
  auto d = fileDescription(server, lib, file);
  if (!d || !validName(member)) return false;
  // The records go first because memberInfo below finds nothing until the .MBR file exists.
  if (!platform::system::replaceFile(memberPath(server, lib, file, member, ".MBR"),
                                     encodeRecords(records, d->recordLength)))
    return false;
  // Reading the information back keeps source type and text, so that a write only moves the change
  // stamp.
  MemberInfo info = memberInfo(server, lib, file, member).value_or(MemberInfo{});
  info.changed = newStamp();
  return setMemberInfo(server, lib, file, member, info);
}

bool appendMember(std::string_view server, std::string_view lib, std::string_view file,
                  std::string_view member, const std::vector<SourceRecord>& records) {
  auto d = fileDescription(server, lib, file);
  if (!d || !validName(member)) return false;
  std::string path = memberPath(server, lib, file, member, ".MBR");
  std::string bytes = encodeRecords(records, d->recordLength);
  // Records have a fixed length, so new ones can go straight on the end without reading the old
  // ones. A member that doesn't exist is created.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  if (!ok) return false;
  MemberInfo info = memberInfo(server, lib, file, member).value_or(MemberInfo{});
  info.changed = newStamp();
  return setMemberInfo(server, lib, file, member, info);
}

std::optional<MemberInfo> memberInfo(std::string_view server, std::string_view lib,
                                     std::string_view file, std::string_view member) {
  if (!memberExists(server, lib, file, member)) return std::nullopt;
  // A member without an .INFO file still gives a result, with all three values empty; nullopt
  // means that there is no such member.
  auto keys = readKeys(memberPath(server, lib, file, member, ".INFO"));
  return MemberInfo{keyValue(keys, "srctype"), keyValue(keys, "text"), keyValue(keys, "changed")};
}

bool setMemberInfo(std::string_view server, std::string_view lib, std::string_view file,
                   std::string_view member, const MemberInfo& info) {
  // The member's .MBR file is not required here, only a valid name in an existing file.
  if (!fileExists(server, lib, file) || !validName(member)) return false;
  return platform::system::replaceFile(
      memberPath(server, lib, file, member, ".INFO"),
      "srctype=" + oneLine(info.sourceType.substr(0, 10)) + "\ntext=" +
          oneLine(info.text.substr(0, 50)) + "\nchanged=" + oneLine(info.changed) + "\n");
}

bool deleteMember(std::string_view server, std::string_view lib, std::string_view file,
                  std::string_view member) {
  if (!memberExists(server, lib, file, member)) return false;
  std::error_code ec;
  for (const char* ext : {".MBR", ".INFO", ".LOCK"})
    fs::remove(memberPath(server, lib, file, member, ext), ec);
  return true;
}

std::string todayDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[32];
  // Local date as YYMMDD, so 5 March 2024 gives "240305". The remainders hold each part to two
  // digits, for the six that a source record's date takes.
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_year % 100, (tm.tm_mon + 1) % 100,
                tm.tm_mday % 100);
  return buf;
}

std::string newStamp() {
  static std::atomic<unsigned> counter{0};
  static std::mutex mutex;
  static std::string last;
  // The counter and the last stamp have to change together, so the lock covers the whole
  // calculation.
  std::lock_guard lock(mutex);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string base = buf;
  // The first 14 characters are the UTC time to the second. In a new second the counter starts
  // again at 00, so the third stamp within one second ends in "02".
  if (last.substr(0, 14) != base) counter = 0;
  char full[40];
  std::snprintf(full, sizeof full, "%s%02u", base.c_str(), counter++ % 100);
  last = full;
  return last;
}

LockResult lockMember(std::string_view server, std::string_view lib, std::string_view file,
                      std::string_view member, std::string& stamp) {
  if (!fileExists(server, lib, file) || !validName(member)) return LockResult::Failed;
  // The guard spans both the check and the write. Without it two processes could each see the
  // member as free and both take it.
  ServerGuard guard(server);
  std::string path = memberPath(server, lib, file, member, ".LOCK");
  // A lock whose process has ended doesn't count and is overwritten below, so a crash leaves no
  // member locked for good.
  if (auto h = readLock(path); h && processAlive(h->pid)) {
    if (h->pid != ::getpid()) return LockResult::HeldByOther;
    // Locking again from the same process hands back the existing stamp. Nothing is counted, so a
    // single unlock ends the lock for all its users in that process.
    stamp = h->stamp;
    return LockResult::Locked;
  }
  stamp = newStamp();
  std::string text = std::to_string(::getpid()) + " " + std::to_string(::getuid()) + " " + stamp + "\n";
  return platform::system::replaceFile(path, text) ? LockResult::Locked : LockResult::Failed;
}

LockResult unlockMember(std::string_view server, std::string_view lib, std::string_view file,
                        std::string_view member, std::string_view stamp) {
  if (!fileExists(server, lib, file) || !validName(member)) return LockResult::Failed;
  ServerGuard guard(server);
  std::string path = memberPath(server, lib, file, member, ".LOCK");
  auto h = readLock(path);
  // With no live holder the result is Released whatever stamp was passed, and any leftover file is
  // cleared away.
  if (!h || !processAlive(h->pid)) {
    std::error_code ec;
    fs::remove(path, ec);
    return LockResult::Released;
  }
  if (h->pid != ::getpid()) return LockResult::HeldByOther;
  // The stamp ties the release to one particular lock: a caller still holding the stamp of an
  // earlier lock can't end a newer one.
  if (h->stamp != stamp) return LockResult::StampMismatch;
  std::error_code ec;
  fs::remove(path, ec);
  return LockResult::Released;
}

std::optional<LockHolder> lockHolder(std::string_view server, std::string_view lib,
                                     std::string_view file, std::string_view member) {
  if (!fileExists(server, lib, file) || !validName(member)) return std::nullopt;
  auto h = readLock(memberPath(server, lib, file, member, ".LOCK"));
  // This takes no guard, so the answer may be out of date by the time it is used; only lockMember
  // can settle who gets the member. A dead holder is reported as none, but its file stays.
  if (h && processAlive(h->pid)) return h;
  return std::nullopt;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened gives nullopt, which covers the empty path from below, while an
  // empty file gives an empty string. Callers rely on the difference.
  if (!in) return std::nullopt;
  std::ostringstream o;
  o << in.rdbuf();
  return o.str();
}

}  // namespace platform::host
