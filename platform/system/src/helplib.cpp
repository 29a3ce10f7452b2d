#include "platform/system/helplib.h"

#include "libdirs.h"
#include "platform/system/paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace platform::system {
namespace {
constexpr std::size_t kMaxLibrary = 8u << 20;
constexpr long kMaxPanel = 99999999;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A panel number of at most eight digits at the start of `s`; 0 when there is none.
int leadingNumber(std::string_view& s) {
  std::size_t n = 0;
  long value = 0;
  while (n < s.size() && n < 9 && s[n] >= '0' && s[n] <= '9') value = value * 10 + (s[n++] - '0');
  if (n == 0 || n > 8 || (n < s.size() && s[n] != ' ' && s[n] != '\t' && s[n] != '}')) return 0;
  if (value < 1 || value > kMaxPanel) return 0;
  s.remove_prefix(n);
  return static_cast<int>(value);
}

bool isDirectory(const std::string& d) {
  struct stat st{};
  return ::stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::vector<HelpPanel> parseHelpLibrary(std::string_view content) {
  std::vector<HelpPanel> panels;
  std::vector<std::vector<std::string_view>> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t end = content.find('\n', pos);
    std::string_view line =
        content.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? content.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 2) == ".*") continue;
    const bool panel = line.substr(0, 7) == ".panel " || line == ".panel";
    const bool topic = line.substr(0, 7) == ".topic " || line == ".topic";
    if (panel || topic) {
      std::string_view rest = trim(line.substr(6));
      HelpPanel p;
      if (panel) {
        p.number = leadingNumber(rest);
        rest = trim(rest);
      }
      p.title = std::string(rest);
      panels.push_back(std::move(p));
      lines.emplace_back();
      continue;
    }
    if (!panels.empty()) lines.back().push_back(line);
  }
  for (std::size_t i = 0; i < panels.size(); ++i) {
    auto& l = lines[i];
    std::size_t b = 0, e = l.size();
    while (b < e && trim(l[b]).empty()) ++b;
    while (e > b && trim(l[e - 1]).empty()) --e;
    for (std::size_t k = b; k < e; ++k) {
      panels[i].body.append(l[k]);
      panels[i].body += '\n';
    }
  }
  return panels;
}

std::vector<HelpRun> helpRuns(std::string_view body) {
  std::vector<HelpRun> runs;
  auto plain = [&](std::string_view t) {
    if (t.empty()) return;
    if (!runs.empty() && runs.back().link == 0)
      runs.back().text.append(t);
    else
      runs.push_back({std::string(t), 0});
  };
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t open = body.find("{link ", pos);
    if (open == std::string_view::npos) break;
    plain(body.substr(pos, open - pos));
    std::size_t close = body.find('}', open);
    std::size_t eol = body.find('\n', open);
    if (close == std::string_view::npos || (eol != std::string_view::npos && eol < close)) {
      // An unclosed link is plain text up to its line's end.
      std::size_t stop = eol == std::string_view::npos ? body.size() : eol;
      plain(body.substr(open, stop - open));
      pos = stop;
      continue;
    }
    std::string_view inner = body.substr(open + 6, close - open - 6);
    std::string_view rest = inner;
    int number = leadingNumber(rest);
    std::string_view text = trim(rest);
    if (number == 0)
      plain(body.substr(open, close + 1 - open));
    else
      runs.push_back({std::string(text.empty() ? inner : text), number});
    pos = close + 1;
  }
  plain(body.substr(pos < body.size() ? pos : body.size()));
  return runs;
}

std::string helpPlainText(std::string_view body) {
  std::string out;
  for (const HelpRun& r : helpRuns(body)) out += r.text;
  return out;
}

std::vector<std::string> helpDirectories() {
  if (const char* help = std::getenv("HELP")) return splitPathList(help);
  std::vector<std::string> dirs;
  for (const std::string& lib : detail::libraryDirs())
    for (const char* up : {"/../share/vant/help", "/../../share/vant/help"}) {
      std::string d = lib + up;
      if (!isDirectory(d)) continue;
      bool known = false;
      for (const auto& k : dirs) known = known || k == d;
      if (!known) dirs.push_back(d);
    }
  return dirs;
}

std::optional<std::string> findHelpLibrary(std::string_view name, bool currentDirFirst) {
  if (name.empty()) return std::nullopt;
  return findOnPath(name, helpDirectories(), currentDirFirst);
}

std::optional<std::string> readHelpLibrary(const std::string& path) {
  // Only a regular file: a FIFO or a device would block or never end.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::size_t size = static_cast<std::size_t>(st.st_size);
  std::string content(size < kMaxLibrary ? size : kMaxLibrary, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(in.gcount()));
  return content;
}

}  // namespace platform::system
