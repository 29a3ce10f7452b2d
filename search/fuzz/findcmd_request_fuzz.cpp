// Fuzzes the reading of findcmd's command line: any argument vector gives help or a search
// whose string and specifications are words given (or the values after "=" in them), never a
// crash or a column out of range.
// The input's words are separated by NUL bytes, as no argument can hold one.
#include "request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// A parameter is a whole word or the value after "=" in one (an option given again adds its
// parameters to the first's): a word's tail.
bool tailOfAWord(const std::string& s, const std::vector<std::string>& words) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() >= s.size() && w.compare(w.size() - s.size(), s.size(), s) == 0) return true;
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = {"findcmd"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (size > 0) words.push_back(word);
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  const FindRequest r = readCommandLine(static_cast<int>(words.size()), argv.data());
  if (r.help) {
    if (!r.searchString.empty() || !r.specifications.empty() || r.listFile || r.searchHere) std::abort();
    return 0;
  }
  if (!tailOfAWord(r.searchString, words)) std::abort();
  if (r.searchHere && (!r.specifications.empty() || r.listFile)) std::abort();
  if (r.specifications.size() >= words.size()) std::abort();
  for (const auto& spec : r.specifications) {
    if (!tailOfAWord(spec, words)) std::abort();
  }
  if (r.listFile && !tailOfAWord(*r.listFile, words)) std::abort();
  if (!r.eventF && !r.eventFile.empty()) std::abort();
  if (r.eventF && !r.eventFile.empty() && !tailOfAWord(r.eventFile, words)) std::abort();
  if (r.columnStart < 0 || r.columnEnd < -1) std::abort();
  if (!r.column && (r.columnStart != 1 || r.columnEnd != -1)) std::abort();
  return 0;
}
