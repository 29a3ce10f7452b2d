#pragma once
// The words of the file commands' parameters.
#include "quiledit/textutil.h"

#include <cstdlib>
#include <string>

namespace files {

inline std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(lexuppertab[static_cast<unsigned char>(c)]);
  return s;
}

// The next blank-delimited word, as written; `p` moves past it.
inline std::string nextWord(const char*& p) {
  p = SkipLeadingBlanks(p);
  const char* end = SkipToNextBlank(p);
  std::string w(p, end);
  p = end;
  return w;
}
// The same upper-cased, as keywords are compared.
inline std::string nextKeyword(const char*& p) { return upper(nextWord(p)); }

// The text without its leading and trailing blanks.
inline std::string trimmed(const char* p) {
  std::string s = SkipLeadingBlanks(p);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A document or view number: 1 to 9999 written in digits, else 0.
inline long numberIn(const std::string& word) {
  if (word.empty() || word.size() > 4) return 0;
  for (char c : word)
    if (c < '0' || c > '9') return 0;
  return std::strtol(word.c_str(), nullptr, 10);
}

}  // namespace files
