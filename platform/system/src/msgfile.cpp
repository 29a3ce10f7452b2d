/*
 * Loads numbered message texts from files and fills in their %1 to %9 placeholders. Opening by
 * name goes through the data directories, reads the file found and parses it line by line into a
 * map keyed by number. Shared files go through one cache for the process, guarded by a mutex.
 * Formatting looks the number up and gives no value when it is absent.
 */
#include "platform/system/msgfile.h"

#include "libdirs.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace platform::system {
namespace {
bool isBlankLine(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One line of the form "<number> <letter> <text>"; a line without text ("12 E") is an empty text.
std::optional<Message> parseLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // files written on Windows
  std::size_t i = 0;
  long long number = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    number = number * 10 + (line[i] - '0');
    // Checked after each digit, so a long run of digits cannot overflow, and the value fits the
    // int it is cast to.
    if (number > 999999999) return std::nullopt;
    ++i;
  }
  if (i == 0 || i + 2 > line.size() || line[i] != ' ' || !isLetter(line[i + 1]))
    return std::nullopt;
  Message m;
  m.number = static_cast<int>(number);
  m.severity = line[i + 1];
  i += 2;
  if (i < line.size()) {
    // The severity is a single letter, so "12 Error" is refused here. Only one space is skipped;
    // further ones belong to the text.
    if (line[i] != ' ') return std::nullopt;
    m.text.assign(line.substr(i + 1));
  }
  return m;
}
}  // namespace

// Inserted text is not scanned again. With the one insert "a", "%1 of %2" gives "a of ", since a
// placeholder without an insert vanishes, and "%10" gives "a0", since one digit is read. "%0"
// stays as it is.
std::string formatInserts(std::string_view text, std::span<const std::string_view> inserts) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      if (n < inserts.size()) out.append(inserts[n]);
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

MessageFile MessageFile::parse(std::string_view content) {
  MessageFile f;
  f.status_ = Status::Loaded;
  std::size_t pos = 0;
  while (pos <= content.size()) {
    std::size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#' || isBlankLine(line)) continue;
    // Lines that do not parse are dropped. The first of two entries with the same number wins, as
    // try_emplace leaves an existing one alone.
    if (auto m = parseLine(line)) f.messages_.try_emplace(m->number, std::move(*m));
  }
  return f;
}

MessageFile MessageFile::openPath(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    MessageFile f;
    f.status_ = Status::NotFound;
    return f;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) {
    MessageFile f;
    f.status_ = Status::Unreadable;
    f.path_ = path;
    return f;
  }
  MessageFile f = parse(buf.str());
  f.path_ = path;
  return f;
}

MessageFile MessageFile::open(std::string_view name) {
  std::string n(name);
  if (n.empty() || n.find('/') != std::string::npos) return MessageFile();
  for (const auto& dir : detail::dataDirs()) {
    std::string p = detail::findInDirNoCase(dir, n);
    if (!p.empty()) {
      MessageFile f = openPath(p);
      if (f.status_ != Status::NotFound) return f;
    }
  }
  return MessageFile();
}

const MessageFile& MessageFile::shared(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<MessageFile>, std::less<>> files;
  // Held during the load too, so two threads asking for one name cannot both open it. A failed
  // open is cached as well and not tried again. Entries are not removed, so the returned reference
  // stays good.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = files.find(name);
  if (it == files.end())
    it = files.emplace(std::string(name), std::make_unique<MessageFile>(open(name))).first;
  return *it->second;
}

const Message* MessageFile::find(int number) const {
  auto it = messages_.find(number);
  return it == messages_.end() ? nullptr : &it->second;
}

std::optional<std::string> MessageFile::format(int number,
                                               std::span<const std::string> inserts) const {
  const Message* m = find(number);
  if (!m) return std::nullopt;
  std::string_view views[9];
  // formatInserts knows %1 to %9 only, so inserts past the ninth could not be used.
  std::size_t n = inserts.size() < 9 ? inserts.size() : 9;
  for (std::size_t i = 0; i < n; ++i) views[i] = inserts[i];
  return formatInserts(m->text, std::span<const std::string_view>(views, n));
}

std::optional<std::string> MessageFile::format(
    int number, std::initializer_list<std::string_view> inserts) const {
  const Message* m = find(number);
  if (!m) return std::nullopt;
  std::size_t n = inserts.size() < 9 ? inserts.size() : 9;
  return formatInserts(m->text, std::span<const std::string_view>(inserts.begin(), n));
}
}  // namespace platform::system
