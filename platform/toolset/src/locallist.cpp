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
  // One pass over the entries that trusts the entry types the directory gives, so that a large
  // tree costs no stat per file; links and unknown types are looked at.
  int dfd = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.') continue;  // ".", ".." and hidden entries
    if (!platform::system::matchWildcard(pattern, n)) continue;
    bool isDir = e->d_type == DT_DIR;
    bool isFile = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN || (e->d_type == DT_LNK && !directories)) {
      struct stat st {};
      // A link counts as the file it points to; a link to a directory is never followed, so
      // that a link cycle cannot recurse forever.
      if (::fstatat(dfd, n, &st, e->d_type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
        isFile = S_ISREG(st.st_mode);
        isDir = e->d_type == DT_UNKNOWN && S_ISDIR(st.st_mode);
      }
    }
    if (directories ? isDir : isFile) names.emplace_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace toolset::detail
