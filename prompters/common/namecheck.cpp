// Until the toolset's own name check library is on this machine, the prompters carry the
// host's object naming rules here.
#include "prompters/namecheck.h"

#include <cstring>

namespace namecheck {

namespace {
constexpr std::size_t kMaxName = 10;

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isNational(unsigned char c) { return c == '$' || c == '#' || c == '@'; }

// Inside double quotes a name may hold any character but a blank, "*", "?", a quote, a
// double quote and the control characters.
bool isQuotable(unsigned char c) {
  if (c < 0x21 || c == 0x7F || c == 0xFF) return false;
  return c != '*' && c != '?' && c != '\'' && c != '"';
}
}  // namespace

int VfyKOSName(const char* /*objectInfo*/, const char* name, int kind, char* result) {
  if (result) std::memset(result, 0, 14);
  if (!name || kind != 1) return 1;
  std::size_t n = std::strlen(name);
  if (n == 0) return 1;
  if (n > kMaxName) return 2;
  const auto* s = reinterpret_cast<const unsigned char*>(name);
  if (s[0] == '"') {
    if (n < 3 || s[n - 1] != '"') return 1;
    for (std::size_t i = 1; i + 1 < n; ++i)
      if (!isQuotable(s[i])) return 1;
    return 0;
  }
  if (!isLetter(s[0]) && !isNational(s[0])) return 1;
  for (std::size_t i = 1; i < n; ++i) {
    unsigned char c = s[i];
    if (!isLetter(c) && !isNational(c) && !(c >= '0' && c <= '9') && c != '_' && c != '.')
      return 1;
  }
  return 0;
}

}  // namespace namecheck
