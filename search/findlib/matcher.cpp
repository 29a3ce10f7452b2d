/*
 * Finds and counts a fixed byte string in a buffer, optionally ignoring ASCII case, and counts
 * line feeds. A search compares the pattern's first and last bytes at many starts at once, and
 * matchAt then checks the starts where both agree. Blocks of 32 starts go first where the
 * processor allows, then blocks of 16, then single starts, each stage resuming where the previous
 * one stopped. Matches are therefore found from left to right.
 */
#include "matcher.h"

#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

namespace findlib {
namespace {
struct UpperTable {
  unsigned char t[256];
  UpperTable() {
    // Only a to z change, so bytes above 127 match only themselves.
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
};
const UpperTable kUpper;

bool isUpperLetter(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// Asked once: most machines compare 32 bytes at once, a few only 16.
const bool kWide = __builtin_cpu_supports("avx2");
}  // namespace

unsigned char upperAscii(unsigned char c) { return kUpper.t[c]; }

Matcher::Matcher(std::string pattern, bool fold) : pat_(std::move(pattern)), fold_(fold) {}

// The caller guarantees that pat_.size() bytes can be read at p. With fold_ set only the text is
// folded, so the pattern must already be in upper case: an 'a' in it would match nothing.
bool Matcher::matchAt(const char* p) const {
  if (!fold_) return std::memcmp(p, pat_.data(), pat_.size()) == 0;
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  const auto* q = reinterpret_cast<const unsigned char*>(pat_.data());
  for (std::size_t k = 0; k < pat_.size(); ++k) {
    if (kUpper.t[s[k]] != q[k]) return false;
  }
  return true;
}

std::size_t Matcher::find(const char* data, std::size_t n, std::size_t from) const {
  const std::size_t m = pat_.size();
  // Testing n < m first keeps the unsigned n - m from wrapping. An empty pattern is never found,
  // which also ends the loop in count.
  if (m == 0 || n < m || from > n - m) return npos;
  const std::size_t last = n - m;  // the last possible start
  const auto first = static_cast<unsigned char>(pat_[0]);
  const auto final = static_cast<unsigned char>(pat_[m - 1]);
  // A letter folds to upper case by clearing bit 5; only 'x' and 'X' do so to 'X'.
  const char maskFirst = static_cast<char>(fold_ && isUpperLetter(first) ? 0xDF : 0xFF);
  // Other bytes keep all their bits, since clearing bit 5 would also turn '{' into '['.
  const char maskFinal = static_cast<char>(fold_ && isUpperLetter(final) ? 0xDF : 0xFF);
  const __m128i vFirst = _mm_set1_epi8(static_cast<char>(first));
  const __m128i vFinal = _mm_set1_epi8(static_cast<char>(final));
  const __m128i vMaskFirst = _mm_set1_epi8(maskFirst);
  const __m128i vMaskFinal = _mm_set1_epi8(maskFinal);
  std::size_t i = from;
  if (kWide && i + 31 <= last) {
    std::size_t at = findWide(data, i, last);
    if (at != npos) return at;
  }
  // The second load ends at data + i + m + 14, which this bound keeps within the n bytes. With n =
  // 40 and m = 5, last is 35: one wide block covers starts 0 to 31, and the byte loop takes 32 to
  // 35.
  while (i + 15 <= last) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + m - 1));
    __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(a, vMaskFirst), vFirst),
                               _mm_cmpeq_epi8(_mm_and_si128(b, vMaskFinal), vFinal));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(eq));
    while (mask) {
      std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (matchAt(data + at)) return at;
      // Clears the lowest set bit, moving on to the next candidate to the right.
      mask &= mask - 1;
    }
    i += 16;
  }
  for (; i <= last; ++i) {
    if (matchAt(data + i)) return i;
  }
  return npos;
}

// Call only when kWide is set and the pattern is not empty. On npos, i is left at the first start
// not yet tested, from which find goes on.
__attribute__((target("avx2"))) std::size_t Matcher::findWide(const char* data, std::size_t& i,
                                                              std::size_t last) const {
  const std::size_t m = pat_.size();
  const auto first = static_cast<unsigned char>(pat_[0]);
  const auto final = static_cast<unsigned char>(pat_[m - 1]);
  const char maskFirst = static_cast<char>(fold_ && isUpperLetter(first) ? 0xDF : 0xFF);
  const char maskFinal = static_cast<char>(fold_ && isUpperLetter(final) ? 0xDF : 0xFF);
  const __m256i vFirst = _mm256_set1_epi8(static_cast<char>(first));
  const __m256i vFinal = _mm256_set1_epi8(static_cast<char>(final));
  const __m256i vMaskFirst = _mm256_set1_epi8(maskFirst);
  const __m256i vMaskFinal = _mm256_set1_epi8(maskFinal);
  for (; i + 31 <= last; i += 32) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + m - 1));
    __m256i eq = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_and_si256(a, vMaskFirst), vFirst),
                                  _mm256_cmpeq_epi8(_mm256_and_si256(b, vMaskFinal), vFinal));
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(eq));
    while (mask) {
      std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (matchAt(data + at)) return at;
      mask &= mask - 1;
    }
  }
  return npos;
}

std::size_t Matcher::count(const char* data, std::size_t n, std::size_t from) const {
  std::size_t c = 0;
  // Matches do not overlap: "AA" in "AAAAA" counts 2, at 0 and 2.
  for (std::size_t p = find(data, n, from); p != npos; p = find(data, n, p + pat_.size())) ++c;
  return c;
}

std::size_t countLineFeeds(const char* data, std::size_t n) {
  // Byte counters of 0xFF-per-match compares, summed every 255 blocks before they overflow.
  std::size_t c = 0, i = 0;
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    __m128i acc = _mm_setzero_si128();
    std::size_t blocks = 0;
    for (; i + 16 <= n && blocks < 255; i += 16, ++blocks) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      // A matching byte compares as -1, so subtracting it adds one to its counter.
      acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(v, lf));
    }
    // Adds up the 16 counters as two sums of eight, one in each 64-bit half.
    __m128i sums = _mm_sad_epu8(acc, zero);
    c += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  for (; i < n; ++i) c += data[i] == '\n';
  return c;
}

}  // namespace findlib
