// InFile over any file content. The first two bytes choose the reading (blanks kept or cut, how
// many lines are read before the rest is taken whole or in pieces) and how often the rest of the
// input is repeated, so that lines also cross the reader's 64 KiB chunks. The lines and the rest
// read must give back exactly the file's bytes.
#include "toolset/infile.h"

#include "vant_testing/fuzz_dir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
std::string dir, file;

void setUp() {
  dir = vant::testing::fuzzDirectory("infile-fuzz");
  file = dir + "/input.txt";
}

std::string cut(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setUp(), true);
  (void)ready;
  if (size < 2) return 0;
  const bool keepBlanks = data[0] & 1;
  const bool inPieces = data[0] & 2;
  const size_t linesFirst = data[0] >> 2;
  const size_t repeats = 1 + (data[1] % 4 == 0 ? data[1] * 20 : data[1] % 4);
  std::string unit(reinterpret_cast<const char*>(data + 2), size - 2), content;
  for (size_t i = 0; i < repeats && content.size() < (160u << 10); ++i) content += unit;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) std::abort();
  }

  InFile in(file);
  if (!in.good() || in.fileSize() != static_cast<long long>(content.size())) std::abort();
  in.setNoStripBlanks(keepBlanks);
  size_t at = 0, lines = 0;
  while (lines < linesFirst && at < content.size()) {
    size_t nl = content.find('\n', at);
    size_t end = nl == std::string::npos ? content.size() : nl;
    std::string expected = content.substr(at, end - at);
    if (!expected.empty() && expected.back() == '\r') expected.pop_back();
    if (!keepBlanks) expected = cut(expected);
    if (!in.lineRead().good() || in.currentLine() != expected) std::abort();
    if (in.getLineNumber() != ++lines) std::abort();
    at = nl == std::string::npos ? content.size() : nl + 1;
  }
  if (lines < linesFirst) {
    // Everything was read: one more read turns the reader bad with no line.
    if (in.lineRead().good() || !in.currentLine().empty()) std::abort();
    return 0;
  }
  std::string rest;
  if (inPieces) {
    std::vector<char> piece(256 + size % 7000);
    for (;;) {
      long n = in.readSome(piece.data(), piece.size());
      if (n < 0) std::abort();
      if (n == 0) break;
      rest.append(piece.data(), static_cast<size_t>(n));
    }
  } else if (!in.readRest(rest)) {
    std::abort();
  }
  if (rest != content.substr(at)) std::abort();
  return 0;
}
