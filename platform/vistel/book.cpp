#include "book.h"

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
  std::vector<Topic> topics;
  std::vector<std::vector<std::string_view>> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find('\n', pos);
    std::string_view line = content.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? content.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 2) == ".*") continue;
    if (line.substr(0, 7) == ".topic " || line == ".topic") {
      topics.push_back(Topic{std::string(trim(line.substr(6))), {}});
      lines.emplace_back();
      continue;
    }
    if (!topics.empty()) lines.back().push_back(line);
  }
  for (std::size_t i = 0; i < topics.size(); ++i) {
    auto& l = lines[i];
    std::size_t b = 0, e = l.size();
    while (b < e && trim(l[b]).empty()) ++b;
    while (e > b && trim(l[e - 1]).empty()) --e;
    for (std::size_t k = b; k < e; ++k) {
      topics[i].text.append(l[k]);
      topics[i].text += '\n';
    }
  }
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
