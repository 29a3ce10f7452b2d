#pragma once
#include <string>
#include <vector>

namespace toolset::detail {
// The entries of a local directory that match the last part of `wildcard` ("*" and "?"):
// regular files (symbolic links to them too) or real subdirectories, hidden ones left out, in
// name order. False when the directory cannot be listed.
bool listLocal(const std::string& wildcard, bool directories, std::vector<std::string>& names);
}  // namespace toolset::detail
