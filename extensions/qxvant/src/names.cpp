// Helpers of the host member extension: the editor calls it makes, its messages, name forms,
// working copy names and the check of local names.
#include "vant.h"

#include "toolset/cmdline.h"
#include "toolset/hostreq.h"
#include "toolset/msginfo.h"
#include "toolset/util32.h"
#include "toolset/vantprofile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qxvant {

// Loaded from the settings on first use and written by subcommand M; openMember turns host paths
// into member names only while it is 0.
int detached = 0;
// Carries one transfer from openMember or insertMember to fetch, which the editor reaches through
// VANT V and which is handed no record. Non-null also means that a fetch is under way, so a second
// one is refused.
MemberRecord* transfer = nullptr;

bool MemberRecord::zeroStamp() const {
  for (char c : timeStamp)
    if (c) return false;
  return true;
}

int command(EditHandle* h, const std::string& word, const std::string& parms) {
  // The handle follows the command to the document it leaves current; the caller's stays put.
  EditHandle call = *h;
  return EditInvokeCommand(&call, word.c_str(), parms.c_str());
}

std::string query(EditHandle* h, const std::string& name) {
  char buffer[QUIL_QUERY_ANSWER] = "";
  const char* v = EditQueryParameter(h, nullptr, name.c_str(), buffer);
  return v ? std::string(v) : std::string();
}

MemberRecord* recordOf(EditHandle* h) {
  void* data = nullptr;
  if (EditQueryFileDataPtr(h, &data) != 0) return nullptr;
  return static_cast<MemberRecord*>(data);
}

void* owner(EditHandle* h) { return EditQueryCurrentView(h); }

std::string text(int number, const std::string& i1, const std::string& i2) {
  MsgInfo m(MsgInfo::FromResourceLibrary, "ZRNUTLRC", "ZRN", static_cast<unsigned long>(number), 0,
            "qxvant", 0, 0, i1, i2);
  return m.text();
}

void message(EditHandle* h, int number, const std::string& insert) {
  command(h, "MSG", text(number, insert));
}

int hostMessage(EditHandle* h, const std::string& insert, int number) {
  return AdePutMessage(owner(h), insert.c_str(), 0, number);
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string quotedName(const std::string& name) {
  // The editor ends a quoted name at a quote that a blank or the end follows; one that begins
  // with a quote must be quoted too, or its quote would be taken for the opening one.
  return name.find(' ') != std::string::npos || (!name.empty() && name[0] == '"')
             ? "\"" + name + "\""
             : name;
}

std::string quotedWord(const std::string& word) { return CmdLine::quote(word); }

// A prefix counts only when the name begins with < and has a > later: <srv>LIB/F(M) gives server
// SRV and rest LIB/F(M), while <srv stays whole in rest.
SplitName splitName(const std::string& name) {
  SplitName s;
  auto close = name.find('>');
  if (!name.empty() && name[0] == '<' && close != std::string::npos) {
    s.prefixed = true;
    s.server = upper(name.substr(1, close - 1));
    s.rest = name.substr(close + 1);
  } else {
    s.rest = name;
  }
  return s;
}

// AdeAlias fills the buffer with names one after another, each closed by a null byte. The first
// name is left out and the second is the default server; with fewer than two the list is empty and
// fallback keeps its value.
std::vector<std::string> knownServers(std::string* fallback) {
  char buffer[ADE_ALIAS_BUFFER_SIZE + 1] = {};
  int count = AdeAlias(0, 0, buffer);
  std::vector<std::string> names;
  const char* p = buffer;
  for (int i = 0; i < count && *p; ++i) {
    names.push_back(trim(p));
    p += std::strlen(p) + 1;
  }
  if (names.size() < 2) return {};
  if (fallback) *fallback = names[1];
  return {names.begin() + 1, names.end()};
}

bool serverKnown(EditHandle* h, std::string& server) {
  std::string fallback;
  auto known = knownServers(&fallback);
  // An empty server, as from the prefix <>, becomes the default and goes back to the caller
  // through the reference.
  if (server.empty()) server = fallback;
  for (const auto& k : known)
    if (k == server && !server.empty()) return true;
  hostMessage(h, server, ADE_RC_SERVER_UNUSABLE);
  return false;
}

std::string documentKey(const MemberRecord& r) {
  if (r.host()) return "<" + std::string(r.server) + ">" + r.hostName;
  return r.localFile;
}

// Returns the name of an empty file it has already created, so the name is taken from the start.
// The counter runs from Q0000001 upwards until a name is free; a suffix that is empty or longer
// than three characters becomes TMP. Failure is thrown as std::runtime_error.
std::string tmpFilename(const std::string& directory, const std::string& suffix) {
  std::string dir = directory;
  if (dir.empty()) {
    char buffer[PATH_MAX] = "";
    if (UtilGetTmpDir(buffer, sizeof buffer) != 0) throw std::runtime_error("tmpFilename: invalid path");
    dir = buffer;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error("tmpFilename: invalid path");
  if (dir.back() != '/') dir += '/';
  std::string ext = suffix.empty() || suffix.size() > 3 ? "TMP" : suffix;
  char counter[8] = "0000000";
  for (;;) {
    // Advance the last digit first, with carry.
    int i = 6;
    while (i >= 0 && counter[i] == '9') counter[i--] = '0';
    // From 0000199 the two nines become 0 and the 1 becomes 2, giving 0000200; i falls below 0
    // only when all seven digits were 9.
    if (i < 0) throw std::runtime_error("tmpFilename: no more files");
    ++counter[i];
    if (std::strcmp(counter, "9999999") == 0) throw std::runtime_error("tmpFilename: no more files");
    std::string name = dir + "Q" + counter + "." + ext;
    // The user's own copy: nobody else may read the member's text.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
      if (directory.empty()) claimCopy(name);
      return name;
    }
    if (errno != EEXIST && errno != EACCES && errno != ELOOP)
      throw std::runtime_error("tmpFilename: open failed");
  }
}

// Finds out by trying: 1 for a file that exists and opens in the wanted mode, 0 for a name that
// can be created, -1 for one that cannot be used. The untitled name gives 0 without touching the
// disk.
int localNameCheck(const std::string& name, bool forWriting) {
  if (name == kUntitled) return 0;
  // "*" and "?" make a pattern only in the last part of the name.
  if (name.empty() || name.size() > PATH_MAX ||
      name.find_first_of("*?", name.rfind('/') + 1) != std::string::npos)
    return -1;
  // A pipe, device or directory is no file to edit; opening a pipe for reading would wait for
  // a writer.
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return -1;
  // With O_EXCL the create succeeds only for a name that did not exist, so the unlink below
  // removes the probe and not a user's file.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(name.c_str());
    return 0;
  }
  fd = ::open(name.c_str(), (forWriting ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return -1;
  ::close(fd);
  return 1;
}

bool matches(const std::string& pattern, const std::string& text) {
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void forgetFileSettings(const std::string& file) {
  if (file.empty()) return;
  try {
    VANTProfile p(kFileSettings, kSettingsFile);
    if (p.containsApplication(file)) p.deleteElementWithApplication(file);
  } catch (const std::exception&) {
  }
}

std::string attribute(const std::string& file, const char* name) {
  char buffer[256] = "";
  unsigned long length = sizeof buffer - 1;
  if (TarvosGetEA(file.c_str(), name, 1, buffer, &length) != 0) return {};
  buffer[length < sizeof buffer ? length : sizeof buffer - 1] = '\0';
  return buffer;
}

bool dbcs() { return EditIsDBCSSystem() != 0; }

// Two digits each for year, month and day in local time: 7 March 2024 gives 240307, which fills
// the six X places of the prefix format 999999XXXXXX.
std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d%02d%02d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday);
  return buffer;
}

}  // namespace qxvant
