#pragma once
// Finding a string in a buffer, exactly or with ASCII letters compared in upper case, a block
// of 32 or 16 candidate positions at a time: a position is a candidate when its first and last bytes
// match, and only candidates are compared whole.
#include <cstddef>
#include <string>

namespace findlib {

class Matcher {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // `pattern` as compared: already in upper case when `fold` is set.
  Matcher(std::string pattern, bool fold);

  std::size_t size() const { return pat_.size(); }
  // The first match starting at or after `from` that lies wholly in [0, n); npos when none.
  std::size_t find(const char* data, std::size_t n, std::size_t from) const;
  // Matches that start at or after `from`, each after the end of the previous one.
  std::size_t count(const char* data, std::size_t n, std::size_t from) const;

 private:
  bool matchAt(const char* p) const;
  // The blocks of 32 starts from `i` on, while a whole block starts at or before `last`, on a
  // machine that has the 32-byte compares: the first match, or npos with `i` where it stopped.
  std::size_t findWide(const char* data, std::size_t& i, std::size_t last) const;

  std::string pat_;
  bool fold_;
};

// ASCII upper case, the comparison of a search without the as-is option.
unsigned char upperAscii(unsigned char c);
// The number of line feeds in [data, data + n).
std::size_t countLineFeeds(const char* data, std::size_t n);

}  // namespace findlib
