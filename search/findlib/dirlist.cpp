#include "dirlist.h"

#include "platform/system/paths.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace findlib {

bool listDirectory(const std::string& directory, std::string_view pattern, bool directories,
                   DirListing& listing) {
  listing.files.clear();
  listing.directories.clear();
  DIR* d = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!d) return false;
  const int dfd = ::dirfd(d);
  const bool files = !pattern.empty();
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.') continue;  // ".", ".." and hidden entries
    unsigned char type = e->d_type;
    const bool matches = files && (type == DT_REG || type == DT_LNK || type == DT_UNKNOWN) &&
                         platform::system::matchWildcard(pattern, n);
    // The entry types the directory gives are trusted, so that a tree costs no stat per file.
    // A link counts as the file it points to; a link to a directory is never walked into, so
    // that a link cycle cannot recurse forever.
    if (type == DT_UNKNOWN && !matches && !directories) continue;
    if (type == DT_UNKNOWN || (type == DT_LNK && matches)) {
      struct stat st {};
      if (::fstatat(dfd, n, &st, type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (type == DT_UNKNOWN) {
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      } else if (S_ISREG(st.st_mode)) {
        type = DT_REG;
      }
    }
    if (type == DT_REG && matches) {
      listing.files.emplace_back(n);
    } else if (type == DT_DIR && directories) {
      listing.directories.emplace_back(n);
    }
  }
  ::closedir(d);
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.directories.begin(), listing.directories.end());
  return true;
}

}  // namespace findlib
