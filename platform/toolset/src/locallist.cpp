#include "locallist.h"

#include "platform/system/paths.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolset::detail {

bool listLocal(const std::string& wildcard, bool directories, std::vector<std::string>& names) {
  names.clear();
  auto slash = wildcard.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : wildcard.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? wildcard : wildcard.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  if (!directories) {
    ::closedir(d);
    names = platform::system::listFiles(wildcard);
    return true;
  }
  int dfd = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.') continue;  // ".", ".." and hidden entries
    if (!platform::system::matchWildcard(pattern, n)) continue;
    bool isDir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      isDir = ::fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    // A link to a directory is not followed, so that a link cycle cannot recurse forever.
    if (isDir) names.emplace_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace toolset::detail
