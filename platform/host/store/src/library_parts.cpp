// The last change of each library part: "<SERVER>/parts.changed", a line each of the part's
// name, the member and the stamp, tab-separated.
#include "host/library_parts.h"

#include "host/store.h"

#include "platform/system/file_write.h"

#include <sstream>
#include <vector>

namespace platform::host {
namespace {

struct Line {
  std::string name;
  LibraryPartChange change;
};

std::string changesFile(std::string_view server) {
  std::string dir = serverDirectory(server);
  return dir.empty() ? dir : dir + "/parts.changed";
}

// No store directory or no readable file gives an empty list, the same as a server with no
// recorded changes.
std::vector<Line> readChanges(std::string_view server) {
  std::vector<Line> out;
  std::string path = changesFile(server);
  auto text = path.empty() ? std::nullopt : readWholeFile(path);
  if (!text) return out;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    auto a = line.find('\t');
    // In "P", tab, "M", tab, "S", a is 1 and b is 3. A line with fewer than two tabs or an empty
    // name is skipped, and further tabs stay in the stamp.
    auto b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos || a == 0) continue;
    out.push_back({line.substr(0, a), {line.substr(a + 1, b - a - 1), line.substr(b + 1)}});
  }
  return out;
}

// Refuses control characters, tab and newline among them, since either would break the line format
// on reading. The unsigned type keeps bytes from 0x80 up from counting as negative.
bool printable(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace

bool setLibraryPartChange(std::string_view server, std::string_view name,
                          const LibraryPartChange& change) {
  if (!findLibraryPart(server, name)) return false;
  if (change.hostName.size() > 33 || !printable(change.hostName) || change.stamp.size() != 16 ||
      !printable(change.stamp))
    return false;
  auto lines = readChanges(server);
  // The old line must go, not just be followed by a new one, because libraryPartChange returns the
  // first match.
  std::erase_if(lines, [&](const Line& l) { return l.name == name; });
  lines.push_back({std::string(name), change});
  std::string text;
  for (const auto& l : lines) text += l.name + "\t" + l.change.hostName + "\t" + l.change.stamp + "\n";
  return platform::system::replaceFile(changesFile(server), text);
}

std::optional<LibraryPartChange> libraryPartChange(std::string_view server, std::string_view name) {
  for (auto& l : readChanges(server))
    if (l.name == name) return l.change;
  return std::nullopt;
}

}  // namespace platform::host
