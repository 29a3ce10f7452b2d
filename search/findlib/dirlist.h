#pragma once
// One read of a local directory that gives both what a search reads in it (the regular files
// whose names match the specification's last part, links to regular files too) and what it
// walks into (its real subdirectories), hidden entries left out, each in name order.
#include <string>
#include <string_view>
#include <vector>

namespace findlib {

struct DirListing {
  std::vector<std::string> files, directories;
};

// `pattern` empty: no files are listed. False when the directory cannot be read.
bool listDirectory(const std::string& directory, std::string_view pattern, bool directories,
                   DirListing& listing);

}  // namespace findlib
