#pragma once
// Help libraries: the toolset's help files, plain text read by the help window and by vistel.
//
//   .* a comment line
//   .panel 16150 General help       begins panel 16150 with its title
//   .topic Some title               begins a panel without a number (found by title only)
//   Body lines. {link 16151 The keys} shows "The keys" as a link to panel 16151.
//
// A panel's body runs to the next .panel or .topic line; blank lines at either end are dropped
// and text before the first panel is not shown. A link whose number is not a number in range is
// shown as plain text. Any bytes are read: a missing, empty or truncated library gives the
// panels it holds, and links are only followed when the reader chooses, so a library whose
// panels link in a circle cannot make anything loop.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {

struct HelpPanel {
  int number = 0;      // 0: a panel found by title only
  std::string title;
  std::string body;    // its lines, each with its line end, links as written
};

// One piece of a body: plain text, or the text of a link to panel `link`.
struct HelpRun {
  std::string text;
  int link = 0;
};

std::vector<HelpPanel> parseHelpLibrary(std::string_view content);
std::vector<HelpRun> helpRuns(std::string_view body);
// The body as it reads, the links shown by their texts.
std::string helpPlainText(std::string_view body);

// The directories help libraries are found in: those of the HELP variable (':'-separated), or,
// when HELP is unset, the toolset's help directory share/vant/help (beside the libraries of a
// build or an install).
std::vector<std::string> helpDirectories();
// The help library `name` along helpDirectories(), exact name first then without regard to
// case, after the current directory when `currentDirFirst` is set; nothing when it is not there.
std::optional<std::string> findHelpLibrary(std::string_view name, bool currentDirFirst = false);
// The content of a help library file, at most 8 MB of it (a longer file is read that far).
std::optional<std::string> readHelpLibrary(const std::string& path);

}  // namespace platform::system
