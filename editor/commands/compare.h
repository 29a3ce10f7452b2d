#pragma once
// COMPARE: two documents side by side, the lines without a counterpart in the other marked with
// the class "MISMATCH". The matching itself (line hashes and Heckel's unique-line method) is
// here apart from the views, for the command and its benchmark.
#include "quiledit/records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfc {

struct Options {
  bool leading = true;   // ignore leading blanks
  bool trailing = true;  // ignore trailing blanks
  bool all = true;       // ignore all blanks
  bool ignoreCase = false;
};

// The hash of one line under the options; an empty line hashes to 0.
uint32_t lineHash(const char* text, size_t length, const Options& options);

// The line states.
enum : uint8_t { kFirst = 5, kSecond = 6, kMatched = 7 };
inline constexpr int32_t kNoBlock = 4;  // a block number not yet given

// The matching of a lines of the first document and b of the second, hashes 1..N (N = a + b;
// index 0 unused): link[i] is the matching line of the other document or 0, block[i] the
// difference block's number (1-3, or kNoBlock), state[i] kFirst, kSecond or kMatched.
struct Matching {
  int a = 0, b = 0;
  std::vector<int32_t> link, block;
  std::vector<uint8_t> state;
};
// Throws std::bad_alloc when the arrays cannot be had.
void match(const std::vector<uint32_t>& hashes, int a, Matching& out);

// The shared comparison settings, 40 bytes as the settings store keeps them.
struct Settings {
  uint8_t colours[8];
  int32_t ignoreLeading, ignoreTrailing, ignoreAll, ignoreCase;
  int32_t chart[4];  // left, bottom, right, top
};
static_assert(sizeof(Settings) == 40);

// The editor colour value of FONT. for a colour code.
int colourValue(int code);

// The chart window between the two views belongs to the editor window, which fills these; a
// program without it has no chart. `create` runs once the first view is in its ring and puts
// the chart beside it in its frame (null when that view has no window); `views` stays the
// comparison's pair of views. The chart takes the rectangle's default (the desktop's) when it
// has none and clears *slot when the window goes; `rectangle` is
// the chart's rectangle from the settings, and `destroy` answers the one it had.
struct ChartHooks {
  void* (*create)(DocView* const* views, const Matching* matching, const uint8_t* colours,
                  int32_t* rectangle, void** slot) = nullptr;
  void (*repaint)(void* chart) = nullptr;
  void (*destroy)(void* chart, int32_t* rectangle) = nullptr;
};
ChartHooks& charthooks();

}  // namespace gfc

extern "C" {
// The comparison that the view is one of the views of ends with it (its other view is put
// back as it was); called for every view that ends.
void gfcviewends(DocView* view);
}
