// The host list cache: a directory tree per server under VANTCACHEDIR, files with a 32-byte
// header whose first word is the file's size.
#include "hostapi/hostapi.h"

#include "hostapi_internal.h"

#include "platform/system/file_write.h"
#include "toolset/hostcommw.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace hostapi {
namespace {

// Names longer than the thread's cache file name holds are refused, never cut.
constexpr std::size_t kMaxCachePath = 119;
constexpr std::int32_t kMaxCacheFile = 10000000;
// Beside each level directory: the name that made it, so that another name that shortens to
// the same directory does not read or overwrite its lists.
constexpr const char* kOwnerFile = ".owner";

// The limit of 119 leaves one byte for the terminator in the 120-byte cacheFile field. A null or
// longer name empties the field, so a refused call does not leave the name of an earlier file
// there.
bool remember(const char* file) {
  auto& s = state();
  std::size_t n = file ? std::strlen(file) : 0;
  if (!file || n > kMaxCachePath) {
    s.cacheFile[0] = '\0';
    return false;
  }
  std::memcpy(s.cacheFile, file, n + 1);
  return true;
}

// Failing to read the variable counts as having no root. The paths built by levels and
// BuildCacheDirName then start with the server's directory and are relative to the working
// directory.
std::string cacheRoot() {
  std::string root;
  try {
    HCXR_getEnv(root, "VANTCACHEDIR");
  } catch (...) {
    root.clear();
  }
  return root;
}

// The first `width` characters, cut at the first blank.
std::string level(const char* text, std::int32_t width) {
  std::vector<char> b(static_cast<std::size_t>(width) + 1, '\0');
  std::memcpy(b.data(), text, strnlen(text, static_cast<std::size_t>(width)));
  KarnParmToPCParm(b.data(), width);
  return b.data();
}

// The directories of the levels, each with the name that stands for it.
std::vector<std::pair<std::string, std::string>> levels(const char* server, const char* const* names,
                                                        int count, bool stopAtMissing) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string root = cacheRoot();
  // The slash is added only behind a root. Without that test an unset variable would put the cache
  // directly under "/".
  std::string path = root.empty() ? std::string() : root + "/";
  if (!server) return out;
  std::string s = level(server, 17);
  path += ShortenName(s.c_str());
  // The pair keeps the name as cut but not yet shortened, because this is the text that the owner
  // file stores and that cacheLevelsUsable compares.
  out.emplace_back(path, s);
  for (int i = 0; i < count; ++i) {
    if (!names[i]) {
      if (stopAtMissing) break;
      continue;
    }
    std::string n = level(names[i], 10);
    path += '/';
    path += ShortenName(n.c_str());
    out.emplace_back(path, n);
  }
  return out;
}

// No value means that no regular owner file could be read. An empty file gives an empty string
// instead, which counts as another owner for any name that is not empty. The 64 bytes are enough
// for the longest name stored, 17 characters.
std::optional<std::string> owner(const std::string& dir) {
  int fd = ::open((dir + "/" + kOwnerFile).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  char buf[64];
  ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, buf, sizeof buf) : -1;
  ::close(fd);
  if (n < 0) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

// Opens a regular file for reading (never a FIFO or device).
int openRegular(const char* file) {
  // O_NONBLOCK matters before the type is known: opening a FIFO without a writer would otherwise
  // wait here and not reach the fstat check.
  int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One read may deliver less than was asked for, so the loop goes on until the buffer is full, the
// file ends or an error occurs. The last two look alike to the caller: the count is short.
std::size_t readAll(int fd, char* buffer, std::size_t length) {
  std::size_t got = 0;
  while (got < length) {
    ssize_t n = ::read(fd, buffer + got, length - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}
}  // namespace

bool cacheLevelsUsable(const char* server, const char* name1, const char* name2,
                       const char* name3) {
  const char* names[] = {name1, name2, name3};
  for (const auto& [dir, name] : levels(server, names, 3, true)) {
    auto o = owner(dir);
    // A level without an owner file passes, since a directory that does not exist yet has none.
    // Only a recorded name that differs makes the levels unusable.
    if (o && *o != name) return false;
  }
  return true;
}

std::int32_t readCache(const std::string& path, std::string& data) {
  data.clear();
  std::int32_t size = 0;
  if (GetCacheFileSize(path.c_str(), &size) != 0 || size == 0) return 45;
  if (size >= kMaxCacheFile) return 44;
  struct stat st{};
  // The size word must match the real length, so a file that was cut short or has grown counts as
  // no usable file. A negative word also ends here, before it could be used as a length.
  if (size < 32 || ::stat(path.c_str(), &st) != 0 || st.st_size != size) return 45;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::int32_t read = 0;
  if (ReadCacheFile(path.c_str(), bytes.data(), size, &read) != 0) return 45;
  // The caller gets the data without the header: a 1056-byte file gives 1024 bytes.
  data = bytes.substr(32);
  return 0;
}

std::int32_t writeCache(const char* server, const char* name1, const std::string& path,
                        const std::string& data, const char* name2, const char* name3) {
  // This first check comes before anything is created, so no directories are added below a level
  // that belongs to another name.
  if (!cacheLevelsUsable(server, name1, name2, name3)) return 46;
  CreateCacheDir(server, name1, name2, name3, nullptr);
  // The owners are checked again once the directories exist, because another process may have
  // created one of them for a different name since the first check.
  if (!cacheLevelsUsable(server, name1, name2, name3)) return 46;
  std::string file(32, '\0');
  std::int32_t total = static_cast<std::int32_t>(data.size() + 32);
  std::memcpy(file.data(), &total, 4);
  file += data;
  return WriteCacheFile(path.c_str(), file.data(), total, 0);
}

}  // namespace hostapi

using namespace hostapi;

// The sum weights each byte by its position, so the same letters in another order give another
// name. "AB" gives 65 + 2 * 66 = 197, hex C5, and becomes "ABC5", while "BA" gives 196 and becomes
// "BAC4". The start of the text fills what the digits leave of eight characters.
std::string ShortenName(const char* text) {
  std::string s = text ? text : "";
  bool quoted = s.find('"') != std::string::npos;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    sum += static_cast<unsigned char>(s[i]) * static_cast<std::uint64_t>(i + 1);
  char hex[24];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(sum));
  std::size_t h = std::strlen(hex);
  std::size_t keep = h >= 8 ? 0 : 8 - h;
  if (keep > s.size()) keep = s.size();
  std::string prefix = quoted ? std::string("QUOTE").substr(0, keep) : s.substr(0, keep);
  prefix.resize(keep, ' ');
  std::string result = prefix + hex;
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Asterisks are stripped from the ends so that special names give plain directory names: "*ALL"
  // sums to 704, hex 2C0, and "*ALL2C0" becomes "ALL2C0".
  std::size_t a = result.find_first_not_of('*'), b = result.find_last_not_of('*');
  return a == std::string::npos ? std::string() : result.substr(a, b - a + 1);
}

std::int32_t BuildCacheDirName(std::string& result, const char* server, const char* name1,
                               const char* name2, const char* name3, const char* name4,
                               const char* file) {
  std::string root = cacheRoot();
  result = root.empty() ? std::string() : root + "/";
  if (server) result += ShortenName(level(server, 17).c_str());
  // Null names are skipped, which is how a file directly under the server's directory is
  // addressed. The file name itself is cut to 12 characters but not shortened.
  for (const char* n : {name1, name2, name3, name4})
    if (n) {
      result += '/';
      result += ShortenName(level(n, 10).c_str());
    }
  if (file) {
    result += '/';
    result += level(file, 12);
  }
  return 0;
}

extern "C" std::int32_t CreateCacheDir(const char* server, const char* name1, const char* name2,
                                       const char* name3, const char* name4) {
  if (!server) return 0;
  std::string root = cacheRoot();
  if (!root.empty()) ::mkdir(root.c_str(), 0700);
  const char* names[] = {name1, name2, name3, name4};
  // The levels come outermost first, as mkdir creates one directory at a time. Its result is not
  // looked at: an existing directory is the usual case, and a real failure shows when the file is
  // written.
  for (const auto& [dir, name] : levels(server, names, 4, true)) {
    ::mkdir(dir.c_str(), 0700);
    // An owner that can be read is left alone, so the first name to claim a directory keeps it.
    if (!owner(dir)) platform::system::replaceFile(dir + "/" + kOwnerFile, name);
  }
  HapiBeep(12, 0);
  return 0;
}

extern "C" std::int32_t ReadCacheFile(const char* file, void* buffer, std::int32_t length,
                                      std::int32_t* read) {
  if (read) *read = 0;
  if (!remember(file) || length < 0 || (length > 0 && !buffer)) return 45;
  int fd = openRegular(file);
  if (fd < 0) return 45;
  std::size_t got = readAll(fd, static_cast<char*>(buffer), static_cast<std::size_t>(length));
  ::close(fd);
  if (read) *read = static_cast<std::int32_t>(got);
  // A file shorter than the requested length is a failure, although the bytes found are in the
  // buffer and counted in read.
  if (got < static_cast<std::size_t>(length)) return 45;
  HapiBeep(13, 0);
  return 0;
}

extern "C" std::int32_t WriteCacheFile(const char* file, const void* buffer, std::int32_t length,
                                       std::int32_t append) {
  if (!remember(file) || length < 0 || (length > 0 && !buffer)) return 46;
  std::string_view data(static_cast<const char*>(buffer), static_cast<std::size_t>(length));
  if (!append) {
    if (!platform::system::replaceFile(file, data)) return 46;
  } else {
    // Without O_CREAT an append needs a file that already exists; a missing one gives 46.
    int fd = ::open(file, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 46;
    bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    ::close(fd);
    if (!ok) return 46;
  }
  HapiBeep(12, 0);
  return 0;
}

// The size reported is the one the header claims, not a measured one. readCache compares it with
// the real length.
extern "C" std::int32_t GetCacheFileSize(const char* file, std::int32_t* size) {
  if (size) *size = 0;
  if (!remember(file) || !size) return 45;
  int fd = openRegular(file);
  if (fd < 0) return 45;
  char header[32];
  std::size_t got = readAll(fd, header, sizeof header);
  ::close(fd);
  if (got < sizeof header) return 45;
  std::memcpy(size, header, 4);
  return 0;
}
