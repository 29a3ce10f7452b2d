#pragma once
// Extended attributes of local files: the file system's "user." attributes, or a sidecar file
// ".<name>.vantea" beside the file where the file system refuses them.
#include <string>
#include <utility>
#include <vector>

namespace toolset::detail {
// ADE_RC_OK and the value, or ADE_RC_NOT_FOUND / another result.
int getAttribute(const std::string& file, const std::string& name, std::string& value);
// Sets every attribute (an empty value removes it); ADE_RC_OK or a failure result.
int setAttributes(const std::string& file,
                  const std::vector<std::pair<std::string, std::string>>& attrs);
// The sidecar file of `file`.
std::string sidecarPath(const std::string& file);
// Makes every attribute go to the sidecar, as on a file system without user attributes.
void forceSidecar(bool on);
}  // namespace toolset::detail
