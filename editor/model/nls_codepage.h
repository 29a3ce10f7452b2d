#pragma once
// The code page facts the NLS set-up needs from the system layer.
#include <cstdint>

// The workstation code page in use (1252 unless configured).
uint32_t lexworkstationcodepage();
// The lead-byte ranges of a code page into `ranges` (pairs of first and last lead byte, ended
// by a 0 byte, at most five pairs); returns the number of pairs, 0 for a single-byte page.
int lexleadbyteranges(uint32_t codePage, uint8_t ranges[10]);
