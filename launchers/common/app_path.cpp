/*
 * Looks up a program's recorded path in the registry store, and turns a launcher's arguments into
 * one string and back into words. What rest() joins, splitAtBlanks() later cuts at every blank, so
 * an argument that itself holds a blank comes back as several words.
 */
#include "app_path.h"

#include "platform/system/profile_store.h"

namespace launchers {

std::optional<std::string> appPath(std::string_view program) {
  const std::string key =
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + std::string(program);
  auto registry = platform::system::ProfileStore::openRegistry();
  auto values = registry.entries(key);
  if (values.empty()) return std::nullopt;
  const std::string& path = values.front().second;
  // A path of 259 characters still passes; one of 260 counts as no path.
  if (path.empty() || path.size() >= kValueRoom) return std::nullopt;
  return path;
}

std::string rest(int argc, char** argv) {
  std::string r;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) r += ' ';
    r += argv[i];
  }
  return r;
}

std::vector<std::string> splitAtBlanks(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    // Blanks at the end of the line leave start at its end, so they add no empty word.
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace launchers
