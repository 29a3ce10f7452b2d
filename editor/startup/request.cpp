/*
 * Turns a start's command line into one block of fixed size, and such a block back into the
 * parameters of editor commands. readArguments sorts the words and fillRequest packs them as
 * zero-terminated texts found through offsets at the front. On the receiving side readRequest
 * unpacks the block, splitFileText separates the names from the options, and qlParameters makes
 * each name absolute in the sender's directory. The layout and the quoting are agreements between
 * the two sides, so a change to one needs the matching change in the other.
 */
#include "startup/request.h"

#include <climits>
#include <cstring>

namespace startup {
namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool hasBlank(const std::string& s) {
  for (char c : s)
    if (isBlank(c)) return true;
  return false;
}

// Changes only a to z, so the result does not depend on the locale.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// " word", in double quotes when it holds a blank.
void appendWord(std::string& to, const std::string& word) {
  to += ' ';
  if (hasBlank(word))
    to += '"' + word + '"';
  else
    to += word;
}

// Lowest byte first, whatever the machine: 300 is stored as 44, 1, 0, 0.
void put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t get32(const unsigned char* p) {
  // The top byte is widened before its shift, since a value of 128 or more would not fit a signed
  // int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The text at `at`, when it ends within the block.
bool textAt(const unsigned char* block, std::size_t size, std::size_t at, std::string& out) {
  // Tested first because `size - at` would wrap round for an offset past the end.
  if (at >= size) return false;
  const void* end = std::memchr(block + at, 0, size - at);
  if (!end) return false;
  out.assign(reinterpret_cast<const char*>(block + at),
             static_cast<const unsigned char*>(end) - (block + at));
  return true;
}

// Removes "." and resolves ".." in an absolute name, by its text alone.
std::string tidy(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      // A ".." at the root is dropped: "/a/../../b" becomes "/b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  // A closing "/" is kept, so "/a/b/" stays as it is, and a name with no parts left becomes "/".
  if (out.empty() || (!path.empty() && path.back() == '/' && out != "/")) out += "/";
  return out;
}
}  // namespace

Arguments readArguments(int argc, const char* const* argv) {
  Arguments a;
  // Keeps the first reason only; reading goes on after it.
  auto refuse = [&](const std::string& why) {
    if (a.refused.empty()) a.refused = why;
  };
  int i = 1;
  // Counts only as the first argument, because it decides which of the later options are
  // recognised.
  if (argc >= 2 && argv[1] && upper(argv[1]) == "-VANT") {
    a.vant = true;
    a.instance = "VANT";
    a.lockName += "/VANT";
    i = 2;
  }
  for (; i < argc && argv[i] && argv[i][0] != '-'; ++i) {
    std::string f = argv[i];
    if (f.empty()) continue;
    // A local name may be as long as the system allows; an option or command word fits in 255.
    if (f.size() >= PATH_MAX) refuse(f.substr(0, 40) + "...");
    a.files.push_back(f);
  }
  while (i < argc) {
    std::string arg = argv[i] ? argv[i] : "";
    ++i;
    if (arg.empty()) continue;
    if (arg.size() > kTextMax) {
      refuse(arg.substr(0, 40) + "...");
      continue;
    }
    std::string test = upper(arg);
    // Ends the reading at once; whatever follows is not looked at.
    if (!a.vant && (test == "-?" || test == "-H" || test == "-HELP")) {
      a.help = true;
      return a;
    }
    if (test == "-C" || test == "-CM" || test == "-COMMAND") {
      for (; i < argc && argv[i]; ++i) {
        std::string w = argv[i];
        if (!w.empty() && w[0] == '-') {
          // A single "-" ends the command, and the word is left for the outer loop. A doubled one
          // stands for a real "-": "-c find --all -nologo" gives the command " find -all" and then
          // the option -nologo.
          if (w.size() < 2 || w[1] != w[0]) break;
          w.erase(0, 1);
        }
        if (w.size() > kTextMax) refuse(w.substr(0, 40) + "...");
        appendWord(a.command, w);
      }
      if (a.command.size() > kTextMax) refuse("-COMMAND");
    } else if (!a.vant && (test == "-IN" || test == "-INSTANCE")) {
      // With "-in a b" the instance is "b", the last name, while lockName grows by "/a/b".
      for (; i < argc && argv[i] && argv[i][0] != '-'; ++i) {
        std::string name = std::string(argv[i]).substr(0, kInstanceMax);
        a.instance = name;
        a.lockName += "/" + name;
      }
      if (a.lockName.size() >= kNameBuffer) refuse("-INSTANCE");
    } else if ((!a.vant && test == "-NI") || test == "-NOINIT") {
      a.noInit = true;
    } else if (test == "-NOLOGO") {
      a.noLogo = true;
    } else if (test == "-NOREXX") {
      a.noRexx = true;
    } else {
      // Unrecognised words are kept for the files' options, and so is a plain word that follows an
      // option.
      appendWord(a.options, arg);
      if (a.options.size() > kTextMax) refuse(arg.substr(0, 40));
    }
  }
  return a;
}

bool fillRequest(const Arguments& args, const std::string& solution,
                 const std::string& directory, unsigned char* block) {
  std::string files;
  // Quoted even without a blank, so that splitFileText does not take a name starting with "-" for
  // an option.
  for (const std::string& f : args.files) files += '"' + f + "\" ";
  bool optionsBlank = true;
  for (char c : args.options)
    if (!isBlank(c)) optionsBlank = false;
  if (!optionsBlank) files += args.options;
  // Only the first 99 characters of the solution text are ever kept.
  const std::string sol = solution.substr(0, 99);
  // Each offset leaves room for the zero before it: files of 6 characters put the command at
  // kFileTextAt + 7.
  const std::size_t commandAt = kFileTextAt + files.size() + 1;
  const std::size_t solutionAt = commandAt + args.command.size() + 1;
  const std::size_t directoryAt = solutionAt + sol.size() + 1;
  // The last 1 is the empty text that ends the directory list; the memset supplies it.
  const std::size_t end = directoryAt + (directory.empty() ? 0 : directory.size() + 1) + 1;
  // Refused before anything is written. The block must hold kRequestSize bytes.
  if (end > kRequestSize) return false;
  std::memset(block, 0, kRequestSize);
  put32(block, static_cast<std::uint32_t>(commandAt));
  put32(block + 4, static_cast<std::uint32_t>(solutionAt));
  put32(block + 8, static_cast<std::uint32_t>(directoryAt));
  put32(block + 12, args.vant ? 1 : 0);
  std::memcpy(block + kFileTextAt, files.c_str(), files.size() + 1);
  std::memcpy(block + commandAt, args.command.c_str(), args.command.size() + 1);
  std::memcpy(block + solutionAt, sol.c_str(), sol.size() + 1);
  if (!directory.empty()) std::memcpy(block + directoryAt, directory.c_str(), directory.size() + 1);
  return true;
}

bool readRequest(const unsigned char* block, std::size_t size, Request& out) {
  if (!block || size < kFileTextAt + 1) return false;
  // `out` may be partly filled when the answer is false, so use it only after true.
  out = Request{};
  out.vant = get32(block + 12) != 0;
  const std::size_t commandAt = get32(block), solutionAt = get32(block + 4),
                    directoryAt = get32(block + 8);
  if (!textAt(block, size, kFileTextAt, out.fileText) || commandAt <= kFileTextAt ||
      !textAt(block, size, commandAt, out.command))
    return false;
  // Offset 0 means that no solution was sent, which differs from an empty text: perform then
  // leaves the current solution alone.
  if (solutionAt && !textAt(block, size, solutionAt, out.solution)) return false;
  out.hasSolution = solutionAt != 0;
  for (std::size_t at = directoryAt; at;) {
    std::string d;
    if (!textAt(block, size, at, d)) return false;
    if (d.empty()) break;
    out.directories.push_back(d);
    // Steps over the text and its zero. The list ends at an empty text, and running off the block
    // refuses the request.
    at += d.size() + 1;
  }
  return true;
}

void splitFileText(const std::string& text, std::vector<std::string>& words,
                   std::string& options) {
  words.clear();
  options.clear();
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  while (i < text.size()) {
    // The first unquoted "-" at the start of a word begins the options, which stay in one piece:
    // `"a b.c" c.d -x 1` gives two words and "-x 1".
    if (text[i] == '-') {
      options = text.substr(i);
      break;
    }
    std::size_t start = i;
    if (text[i] == '"') {
      std::size_t close = text.find('"', i + 1);
      // A quote that is never closed takes the rest of the text. The quotes stay on the word;
      // qlParameters removes them.
      i = close == std::string::npos ? text.size() : close + 1;
      while (i < text.size() && !isBlank(text[i])) ++i;
    } else {
      while (i < text.size() && !isBlank(text[i])) ++i;
    }
    words.push_back(text.substr(start, i - start));
    while (i < text.size() && isBlank(text[i])) ++i;
  }
  while (!options.empty() && isBlank(options.back())) options.pop_back();
}

std::string qlParameters(const std::string& word, const std::string& directory,
                         const std::string& options) {
  std::string name = word;
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  else if (!name.empty() && name.front() == '"')
    name.erase(0, 1);
  // A "\" that a user gives in a local name separates directories.
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty()) return options;
  // "../b.c" in "/w/x" becomes "/w/x/../b.c", which tidy turns into "/w/b.c". An absolute name
  // ignores the directory.
  if (name[0] != '/') name = (directory.empty() ? std::string("/") : directory) + "/" + name;
  name = tidy(name);
  std::string out = hasBlank(name) ? '"' + name + '"' : name;
  if (!options.empty()) out += " " + options;
  return out;
}

}  // namespace startup
