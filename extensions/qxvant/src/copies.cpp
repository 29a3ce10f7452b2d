// Working copies and the processes that own them. A copy "Q0000001.QMW" of the temporary
// directory gets a mark ".Q0000001.QMW.owner" holding the owning process's id; the process
// removes both when it is done with the copy. An editor that ends without closing its documents
// (a signal, a crash) leaves them behind, and the first use of the extension in a later editor
// removes the copies whose owners no longer run, as the host no longer counts their locks.
#include "vant.h"

#include "toolset/hostreq.h"
#include "toolset/util32.h"

#include <cerrno>
#include <cstdint>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qxvant {
namespace {

std::string markOf(const std::string& copy) {
  auto slash = copy.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : copy.substr(0, slash + 1);
  return dir + "." + copy.substr(slash == std::string::npos ? 0 : slash + 1) + ".owner";
}

bool running(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// The owner's process id, 0 when the mark cannot be read as one.
long ownerOf(int dirFd, const std::string& mark) {
  int fd = ::openat(dirFd, mark.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  char buffer[32] = {};
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buffer[n] = '\0';
  char* end = nullptr;
  long pid = std::strtol(buffer, &end, 10);
  return end != buffer && (*end == '\n' || *end == '\0') ? pid : 0;
}

// "Q" + 7 digits + "." + 1-3 characters: only names the copy generator makes are removed.
bool copyName(const std::string& name) {
  if (name.size() < 10 || name.size() > 12 || name[0] != 'Q' || name[8] != '.') return false;
  for (int i = 1; i < 8; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace

void claimCopy(const std::string& copy) {
  int fd = ::open(markOf(copy).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;  // an unmarked copy is only never cleaned up after a crash
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::write(fd, pid.data(), pid.size()) < 0) {
  }
  ::close(fd);
}

void removeCopy(const std::string& copy) {
  if (copy.empty()) return;
  forgetFileSettings(copy);
  // Where the file system keeps no attributes they live in a file beside the copy, which goes
  // with the last of them.
  struct stat st {};
  if (::lstat(copy.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const char* names[] = {".WHEREFROM", ".WHENFROM", ".SEQNUM", ".LRECL", nullptr};
    const char* values[] = {"", "", "", "", nullptr};
    const std::uint16_t lengths[] = {0, 0, 0, 0, 0};
    const std::int16_t types[] = {ADE_EA_TEXT, ADE_EA_TEXT, ADE_EA_TEXT, ADE_EA_TEXT, 0};
    TarvosSetEAs(copy.c_str(), names, values, lengths, types);
  }
  ::unlink(copy.c_str());
  ::unlink(markOf(copy).c_str());
}

void removeOrphanedCopies() {
  char buffer[PATH_MAX] = "";
  if (UtilGetTmpDir(buffer, sizeof buffer) != 0) return;
  const std::string dir = buffer;
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* d = ::fdopendir(dirFd);
  if (!d) {
    ::close(dirFd);
    return;
  }
  std::vector<std::string> orphans;
  const std::string suffix = ".owner";
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() <= 1 + suffix.size() || name[0] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string copy = name.substr(1, name.size() - 1 - suffix.size());
    if (!copyName(copy)) continue;
    long pid = ownerOf(dirFd, name);
    if (pid == ::getpid() || running(pid)) continue;
    orphans.push_back(copy);
  }
  ::closedir(d);
  for (const auto& copy : orphans) {
    // Only a plain file of the user's own is a working copy to remove.
    std::string path = dir + "/" + copy;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != ::getuid())) continue;
    removeCopy(path);
  }
}

}  // namespace qxvant
