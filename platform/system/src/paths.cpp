/*
 * Finds the program's directories and looks up files in them, falling back to a match that ignores
 * case. The findOn functions and findFileForOpen each build a list of directories and end in
 * findOnPath, which takes the first directory with a match and returns a name made absolute.
 * Wildcard listing is separate: it reads one directory and tests each name with matchWildcard.
 */
#include "platform/system/paths.h"

#include "libdirs.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace platform::system {
namespace {
// ASCII letters only, whatever the locale; bytes of UTF-8 sequences pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string madeDir(std::string dir) {
  detail::makeDirs(dir);
  return dir;
}

// Joins only, without resolving links or "..": in /home, "./a" and "a" both become "/home/a". If
// the current directory cannot be read, the name comes back relative.
std::string absolute(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return p;
  std::string s = cwd;
  std::string rest = p.rfind("./", 0) == 0 ? p.substr(2) : p;
  return s + (s.back() == '/' ? "" : "/") + rest;
}

// Anything that exists and is not a directory counts, devices and pipes included; stat follows
// links.
bool isFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Exact name, then the case-insensitive match, and only when it is a file. The name found is
// the exact one whenever that is there, so an exact name that is no file is no match either; a
// directory read before answers a name that is not there without a look at it.
std::optional<std::string> fileInDir(const std::string& dir, std::string_view name) {
  std::string found =
      detail::findInDirNoCase(dir.empty() ? std::string(".") : dir, std::string(name));
  if (!found.empty() && isFile(found)) return found;
  return std::nullopt;
}
}  // namespace

const std::vector<std::string>& libraryDirectories() { return detail::dataDirs(); }

std::string programDirectory() {
  char exe[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the length it returns sets the end of the string.
  std::string s(exe, static_cast<std::size_t>(n));
  auto slash = s.find_last_of('/');
  // For a program directly under the root the slash is at 0, and one character is kept: "/x" gives
  // "/", not an empty name.
  return slash == std::string::npos ? std::string() : s.substr(0, slash ? slash : 1);
}

std::string settingsDirectory() { return madeDir(detail::xdgDir("XDG_CONFIG_HOME", ".config")); }
std::string stateDirectory() { return madeDir(detail::xdgDir("XDG_STATE_HOME", ".local/state")); }
std::string dataDirectory() { return madeDir(detail::xdgDir("XDG_DATA_HOME", ".local/share")); }

std::string localPath(std::string_view name) {
  std::string s(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::vector<std::string> splitPathList(std::string_view list, char separator) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t end = list.find(separator, pos);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = list.substr(pos, end - pos);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    // Empty and all-blank items are dropped: " /a ; ;/b" split at ';' gives "/a" and "/b". An
    // empty PATH item therefore does not mean the current directory here.
    if (!item.empty()) out.emplace_back(item);
    pos = end + 1;
  }
  return out;
}

std::optional<std::string> findFileNoCase(const std::string& dir, std::string_view name) {
  std::string found = detail::findInDirNoCase(dir, std::string(name));
  if (found.empty()) return std::nullopt;
  return found;
}

// Only the last component is searched for; the part before it is passed on as written. "/a/B"
// looks for "B" in "/a", and "/B" looks in "/".
std::optional<std::string> resolveFileNoCase(std::string_view path) {
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.find_last_of('/');
  if (slash == std::string::npos) return findFileNoCase("", p);
  return findFileNoCase(slash == 0 ? "/" : p.substr(0, slash), std::string_view(p).substr(slash + 1));
}

std::optional<std::string> findOnPath(std::string_view name, const std::vector<std::string>& dirs,
                                      bool currentDirFirst) {
  if (name.empty()) return std::nullopt;
  // A name with a slash is taken as a path, and neither the directories nor currentDirFirst play a
  // part. The exact name is tried before the one that ignores case.
  if (name.find('/') != std::string_view::npos) {
    std::string n(name);
    if (isFile(n)) return absolute(n);
    if (auto r = resolveFileNoCase(n); r && isFile(*r)) return absolute(*r);
    return std::nullopt;
  }
  if (currentDirFirst)
    if (auto r = fileInDir(".", name)) return absolute(*r);
  for (const auto& d : dirs) {
    // fileInDir would read an empty name as ".", which would search the current directory even
    // when currentDirFirst is false.
    if (d.empty()) continue;
    if (auto r = fileInDir(d, name)) return absolute(*r);
  }
  return std::nullopt;
}

std::optional<std::string> findOnPathList(std::string_view name, std::string_view list,
                                          char separator, bool currentDirFirst) {
  return findOnPath(name, splitPathList(list, separator), currentDirFirst);
}

std::optional<std::string> findOnEnvPath(std::string_view name, const char* variable,
                                         bool currentDirFirst) {
  const char* v = variable ? std::getenv(variable) : nullptr;
  // An unset variable ends the search before the current directory is tried; one that is set but
  // empty does not.
  if (!v) return std::nullopt;
  return findOnPathList(name, v, ':', currentDirFirst);
}

std::optional<std::string> findFileForOpen(std::string_view name) {
  std::vector<std::string> dirs;
  if (std::string prog = programDirectory(); !prog.empty()) dirs.push_back(prog);
  for (const auto& d : libraryDirectories()) dirs.push_back(d);
  if (const char* path = std::getenv("PATH"))
    for (auto& d : splitPathList(path, ':')) dirs.push_back(std::move(d));
  return findOnPath(name, dirs, true);
}

bool matchWildcard(std::string_view pattern, std::string_view name, bool ignoreCase) {
  // Makes "*.*" match names without a dot too. Only this exact pattern is changed: "a*.*" still
  // needs a dot.
  if (pattern == "*.*") pattern = "*";
  // Iterative match with one back-track point: linear in practice, no recursion on hostile input.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  auto same = [&](char a, char b) { return ignoreCase ? lower(a) == lower(b) : a == b; };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // A later star replaces the earlier one as the point to return to. That is enough, because
      // letting the earlier star take more characters could not help the rest match.
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // Gives the last star one more character and tries again. For "*ab" on "aab", 'b' fails at
      // the second 'a'; the star then takes the first 'a', and "ab" matches the rest.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> listFiles(std::string_view pattern, bool ignoreCase) {
  std::string pat(pattern);
  auto slash = pat.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : pat.substr(0, slash));
  std::string mask = slash == std::string::npos ? pat : pat.substr(slash + 1);
  std::vector<std::string> out;
  // A pattern ending in a slash names no files.
  if (mask.empty()) return out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    // A hidden name is matched only by a pattern that itself begins with a dot.
    if (n.empty() || (n[0] == '.' && mask[0] != '.') || !matchWildcard(mask, n, ignoreCase)) continue;
    struct stat st;
    std::string full = dir + (dir.back() == '/' ? "" : "/") + std::string(n);
    // Follows links, so a link to a regular file is listed and a broken one is not. This also
    // drops "." and "..", which a pattern like ".*" matches.
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.emplace_back(n);
  }
  ::closedir(d);
  // readdir gives no fixed order; sorting by bytes makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace platform::system
