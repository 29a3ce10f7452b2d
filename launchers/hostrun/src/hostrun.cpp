// hostrun: the command line, the message file and the host call.
#include "hostrun.h"

#include "platform/system/paths.h"
#include "toolset/hostcomm.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>

namespace hostrun {
namespace {
// A whole decimal number (optional sign) within [lo, hi].
bool decimal(const std::string& s, long lo, long hi, long& out) {
  // strtol() stops at the first character it cannot use, so *end must be the closing NUL: "12x"
  // fails. It sets errno on overflow but does not clear it on success, hence the reset before the
  // call. It also skips leading blanks, which the search at the end refuses.
  if (s.empty() || s.size() > 20) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtol(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out >= lo && out <= hi &&
         s.find_first_of(" \t") == std::string::npos;
}

// Keeps empty pieces. The loop runs one step past the last character to push the final piece, so
// "1**3" gives "1", "" and "3", and an empty string gives one empty piece. decimal() refuses such
// pieces; buildMessage() skips them.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Reads lines of at most kLineSize - 1 characters, as a bounded line buffer does: a longer
// line comes in pieces.
bool readLine(std::istream& in, std::string& line) {
  line.clear();
  char c;
  // The size is tested before the read, so a full piece of 2047 characters takes nothing more from
  // the stream and the next call goes on right there.
  while (line.size() < kLineSize - 1 && in.get(c)) {
    line += c;
    if (c == '\n') return true;
  }
  // A last line without a line end still counts. True therefore means at least one character,
  // which lets findMessageText() look at line[0] unchecked.
  return !line.empty();
}

std::string firstWord(const std::string& line) {
  std::size_t a = line.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  std::size_t b = line.find_first_of(" \t\r\n", a);
  return line.substr(a, b == std::string::npos ? std::string::npos : b - a);
}
}  // namespace

std::optional<Request> parseArguments(const std::vector<std::string>& args, std::string& error) {
  if (args.size() != static_cast<std::size_t>(kArguments)) {
    error = "hostrun needs exactly 30 arguments: program, server, parameter count, data length, "
            "25 parameter descriptions and the data";
    return std::nullopt;
  }
  Request r;
  r.program = args[0];
  r.server = args[1];
  long v = 0;
  if (!decimal(args[2], 0, 65535, v)) {
    error = "the parameter count is not a number: " + args[2];
    return std::nullopt;
  }
  r.count = static_cast<std::uint16_t>(v);
  // The data buffer holds L + 1 bytes: L stays below the largest u16 so that L + 1 fits.
  if (!decimal(args[3], 0, 65534, v)) {
    error = "the data length is not a number: " + args[3];
    return std::nullopt;
  }
  r.length = static_cast<std::uint16_t>(v);
  r.descriptor[0] = r.length;
  r.descriptor[1] = r.count;
  for (int i = 0; i < kDescriptions; ++i) {
    auto parts = split(args[4 + i], '*');
    long o, l, t;
    // The piece count comes first because the other tests index parts; o, l and t are read only
    // once all three have parsed.
    if (parts.size() != 3 || !decimal(parts[0], 0, 65535, o) || !decimal(parts[1], 0, 65535, l) ||
        !decimal(parts[2], 0, 65535, t)) {
      error = "parameter description " + std::to_string(i + 1) + " is not offset*length*type: " +
              args[4 + i];
      return std::nullopt;
    }
    // Triple i starts at slot 2 + 3 * i: the first fills slots 2 to 4, the 25th slots 74 to 76,
    // the end of the array.
    r.descriptor[2 + 3 * i] = static_cast<std::uint16_t>(o);
    r.descriptor[3 + 3 * i] = static_cast<std::uint16_t>(l);
    r.descriptor[4 + 3 * i] = static_cast<std::uint16_t>(t);
  }
  auto values = split(args[29], '*');
  if (values.size() > std::size_t(r.length) + 1) {
    error = "more than " + std::to_string(r.length + 1) + " data values";
    return std::nullopt;
  }
  // Zero-filled to the full L + 1 bytes, so values left out on the command line read as 0.
  r.data.assign(std::size_t(r.length) + 1, 0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!decimal(values[i], INT_MIN, INT_MAX, v)) {
      error = "data value " + std::to_string(i + 1) + " is not a number: " + values[i];
      return std::nullopt;
    }
    // Keeps the low byte: -1 becomes 255 and 256 becomes 0.
    r.data[i] = static_cast<unsigned char>(v & 0xFF);
  }
  return r;
}

int findMessageText(std::string& text, const std::vector<std::string>& values, int number,
                    const std::string& path) {
  text.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return 1;
  std::string line, marker;
  // The first line that is not a comment names the marker: its first word, which later ends a
  // message. This line itself is not searched for the number.
  while (readLine(in, line)) {
    if (line[0] == ';') continue;
    marker = firstWord(line);
    break;
  }
  // For number 12 the pattern is "*12?:*", which fits a line such as "WQTR0012E:  Program %1": one
  // character may stand between the number and the colon.
  std::string pattern = "*" + std::to_string(number) + "?:*";
  bool found = false;
  while (readLine(in, line)) {
    if (line[0] == ';') continue;
    std::string bare = line;
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    if (!found) {
      if (!platform::system::matchWildcard(pattern, bare)) continue;
      found = true;
      // The text is cut from line, not bare, to keep the line end that separates it from the next
      // line of the message.
      std::string rest = line.substr(line.find(':') + 1);
      rest.erase(0, rest.find_first_not_of(' '));
      text = rest;
      continue;
    }
    // find() of an empty marker would succeed on every line and end the message after its first
    // one. Without a marker the message runs to the end of the file.
    if (!marker.empty() && line.find(marker) != std::string::npos) break;
    text += line;
  }
  if (!found) {
    text = "Message not found";
    return 2;
  }
  for (std::size_t i = 0; i < values.size() && i < 9; ++i) {
    std::string key = "%" + std::to_string(i + 1);
    // The search goes on behind the inserted value, so a value that holds its own key, such as
    // "%1" for %1, is not replaced again without end.
    for (std::size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + values[i].size()))
      text.replace(at, key.size(), values[i]);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return 0;
}

std::string buildMessage(int number, const std::vector<std::string>& values,
                         const std::string& files) {
  std::vector<std::string> dirs = platform::system::libraryDirectories();
  if (std::string d = platform::system::programDirectory(); !d.empty()) dirs.push_back(d);
  // Only absolute PATH entries count, so these lookups do not depend on the current directory.
  if (const char* p = std::getenv("PATH"))
    for (const auto& d : platform::system::splitPathList(p))
      if (!d.empty() && d[0] == '/') dirs.push_back(d);
  std::string text;
  for (const auto& word : split(files, ' ')) {
    if (word.empty()) continue;
    auto path = platform::system::findOnPath(word, dirs);
    if (path && findMessageText(text, values, number, *path) == 0) return text;
  }
  // No file gave the message. The text is what the last file tried left behind: "Message not
  // found", or nothing when it could not be read or no file was found at all.
  return text;
}

int run(const std::vector<std::string>& args, void (*show)(const std::string& text)) {
  std::string error;
  std::optional<Request> r;
  try {
    r = parseArguments(args, error);
  } catch (const std::bad_alloc&) {
    show(Message(79, "WQTRINQ1.TXM", {}).text());
    return 1;
  }
  // A refused command line ends here, before the host is called; its reason goes to standard error
  // and not through show.
  if (!r) {
    std::fprintf(stderr, "hostrun: %s\n", error.c_str());
    return 2;
  }
  // The first element carries the block's own size: 50 elements of 2 bytes.
  std::uint16_t returnBlock[50] = {100, 0, 0};  // 100 bytes
  std::int32_t rc = HCXC_Run_Server_Pgm(r->program.c_str(), r->server.c_str(), r->descriptor,
                                        r->data.data(), returnBlock);
  // 19 is a warning and counts as success. Any other failure is shown, yet the status stays 0, so
  // a calling script cannot tell it from a good run.
  if (rc != 0 && rc != 19) show(Message(12, "WQTRINQ1.TXM", {r->program}).text());
  return 0;
}

}  // namespace hostrun
