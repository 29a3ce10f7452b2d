// Code page facts from the system layer's code-page tables.
#include "nls_codepage.h"

#include <cstring>

#if __has_include("platform/system/codepage.h")
#include "platform/system/codepage.h"
#define LEX_HAVE_CODEPAGE 1
#endif

uint32_t lexworkstationcodepage() {
#ifdef LEX_HAVE_CODEPAGE
  return platform::system::workstationCodePage();
#else
  return 1252;
#endif
}

int lexleadbyteranges(uint32_t codePage, uint8_t ranges[10]) {
  std::memset(ranges, 0, 10);
#ifdef LEX_HAVE_CODEPAGE
  int n = 0;
  for (const auto& r : platform::system::leadByteRanges(codePage)) {
    if (n == 5) break;
    ranges[2 * n] = r.first;
    ranges[2 * n + 1] = r.last;
    ++n;
  }
  return n;
#else
  (void)codePage;
  return 0;  // without the system layer's tables every page is read as single-byte
#endif
}
