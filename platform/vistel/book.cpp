#include "book.h"

#include "platform/system/helplib.h"
#include "platform/system/paths.h"

#include <cstdlib>

namespace vistel {
namespace {
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Upper case, runs of blanks as one blank, no blanks at the ends.
std::string key(std::string_view s) {
  std::string k;
  bool blank = false;
  for (char c : trim(s)) {
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank) k += ' ';
    blank = false;
    k += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  return k;
}

}  // namespace

std::vector<Topic> parseBook(std::string_view content) {
  // The help window's libraries and the books are one format: a topic is a panel.
  std::vector<Topic> topics;
  for (const auto& panel : platform::system::parseHelpLibrary(content))
    topics.push_back(Topic{panel.title, platform::system::helpPlainText(panel.body)});
  return topics;
}

const Topic* findTopic(const std::vector<Topic>& topics, std::string_view wanted) {
  std::string k = key(wanted);
  for (const auto& t : topics) {
    if (key(t.title) == k) return &t;
  }
  return nullptr;
}

std::optional<std::string> findBook(const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::vector<std::string> names = {name};
  std::size_t slash = name.rfind('/');
  if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) names.push_back(name + ".INF");
  std::vector<std::string> dirs;
  if (const char* shelf = std::getenv("BOOKSHELF")) {
    for (auto& d : platform::system::splitPathList(shelf)) dirs.push_back(d);
  }
  for (const auto& d : platform::system::libraryDirectories()) dirs.push_back(d);
  for (const auto& n : names) {
    if (auto found = platform::system::findOnPath(n, dirs)) return found;
  }
  return std::nullopt;
}

}  // namespace vistel
