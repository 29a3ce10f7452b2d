#pragma once
// String tokens of persistent strings: "%&&%" is the empty text, a word beginning with "%&"
// opens a quoted text that ends with the first word ending with "&%" (blanks inside kept), any
// other word is the value itself. An unclosed quote runs to the last word.
#include "words.h"

#include <string>
#include <vector>

namespace partapi::detail {

inline std::string readToken(const std::string& text, const std::vector<Word>& words, unsigned long& index) {
  if (index < 1 || index > words.size()) return std::string();
  const std::string& w = words[index - 1].text;
  if (w == "%&&%") return std::string();
  if (w.compare(0, 2, "%&") != 0) return w;
  std::size_t j = index;
  auto closes = [&](std::size_t k) {
    const std::string& t = words[k - 1].text;
    // The opening "%&" of the first word is not also its closing "&%".
    std::size_t min = k == index ? 4 : 2;
    return t.size() >= min && t.compare(t.size() - 2, 2, "&%") == 0;
  };
  while (!closes(j) && j < words.size()) ++j;
  std::size_t begin = words[index - 1].begin + 2;
  std::size_t end = words[j - 1].begin + words[j - 1].text.size();
  if (closes(j)) end -= 2;
  index = static_cast<unsigned long>(j);
  return end > begin ? text.substr(begin, end - begin) : std::string();
}

}  // namespace partapi::detail
