#pragma once
// Host member names as hostreq reads them.
#include <optional>
#include <string>
#include <string_view>

namespace toolset::detail {

struct HostName {
  std::string library, file, member;
};
// "LIB/FILE(MBR)", at most 33 characters, upper-cased; LIB may be "*LIBL", "*ALLLIBL" or
// "*CURLIB". Nothing when the name is not of that form.
std::optional<HostName> parseHostName(std::string_view name);

}  // namespace toolset::detail
