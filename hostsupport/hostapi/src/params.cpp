// Host fields and C strings, and the slashes of qualified names.
#include "hostapi/hostapi.h"

#include <cstring>
#include <string>

namespace {
std::size_t widthOf(std::int32_t width) { return width <= 0 ? 10 : static_cast<std::size_t>(width); }

// Position (1-based) of the first slash from `from` (0-based): a slash between the first quote
// and the next one is skipped, and the search goes on after the closing quote.
std::int32_t slashFrom(const std::string& s, std::size_t from) {
  if (from >= s.size()) return 0;
  std::size_t q = s.find('"', from), p = s.find('/', from);
  if (q != std::string::npos && (p == std::string::npos || p > q)) {
    std::size_t q2 = s.find('"', q + 1);
    if (q2 != std::string::npos && p != std::string::npos && p < q2) p = s.find('/', q2 + 1);
  }
  return p == std::string::npos ? 0 : static_cast<std::int32_t>(p + 1);
}
}  // namespace

extern "C" void KarnParmToPCParm(char* buffer, std::int32_t width) {
  if (!buffer) return;
  std::size_t w = widthOf(width);
  std::size_t n = 0;
  while (n < w && buffer[n] != '\0' && buffer[n] != ' ') ++n;
  buffer[n] = '\0';
}

extern "C" void PCParmToQMWParm(char* buffer, const char* defaultText, std::int32_t width) {
  if (!buffer) return;
  std::size_t w = widthOf(width);
  std::string field(w, ' ');
  std::size_t n = strnlen(buffer, w);
  field.replace(0, n, buffer, n);
  if (field.find_first_not_of(' ') == std::string::npos && defaultText) {
    std::size_t d = strnlen(defaultText, w);
    field.replace(0, d, defaultText, d);
  }
  std::memcpy(buffer, field.data(), w);
  buffer[w] = '\0';
}

std::int32_t FirstSlashPosition(const std::string& name) { return slashFrom(name, 0); }

std::int32_t SecondSlashPosition(const std::string& name) {
  std::int32_t first = slashFrom(name, 0);
  if (first == 0) return 0;
  return slashFrom(name, static_cast<std::size_t>(first));
}
