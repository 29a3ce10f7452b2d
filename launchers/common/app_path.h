#pragma once
// What the launchers share: the program paths their installs record in the registry store, and
// the command lines they build, split into argument vectors (no shell, no quotes).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launchers {

// Room of a registry value and of a built command line.
constexpr std::size_t kValueRoom = 260;
constexpr std::size_t kCommandRoom = 1024;

// The first value of the App Paths key of `program` ("cmdserver.exe"): the program's full path.
// Nothing when the key or its value is missing, empty or does not fit its room.
std::optional<std::string> appPath(std::string_view program);

// The launcher's own words after its name, joined by single blanks.
std::string rest(int argc, char** argv);

// `line` split at blanks; runs of blanks separate, as the launchers read them.
std::vector<std::string> splitAtBlanks(std::string_view line);

}  // namespace launchers
