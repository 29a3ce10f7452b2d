#pragma once
// Help books of the toolset: plain text files in the help libraries' format
// (platform/system/helplib.h). A line ".topic TITLE" (or ".panel NUMBER TITLE") begins a topic,
// whose text runs to the next such line, links shown by their texts; lines beginning with ".*"
// are comments. Text before the first topic is not shown.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistel {

struct Topic {
  std::string title;
  std::string text;  // its lines, each with its line end, without blank lines at either end
};

std::vector<Topic> parseBook(std::string_view content);

// The topic whose title equals `wanted` without regard to ASCII case or to the number of
// blanks between words; nothing when the book has none.
const Topic* findTopic(const std::vector<Topic>& topics, std::string_view wanted);

// Where the book `name` lies: in the directories of BOOKSHELF (':'-separated), then in the
// toolset's library directories, where the build puts the modules' data files; exact name first,
// then without regard to case, and a name without an extension also with ".INF". A name with a
// '/' is taken as it stands.
std::optional<std::string> findBook(const std::string& name);

}  // namespace vistel
