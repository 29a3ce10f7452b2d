#include "platform/system/codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

namespace ps = platform::system;

TEST(CodePage, WorkstationAndHostTablesAreInverse) {
  const auto* out = ps::codePageTable(1252, 37);
  const auto* in = ps::codePageTable(37, 1252);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(out, ps::codePageTable(1252, 37));  // built once
  // Known characters: A, a, 0, blank, $, e acute, the euro sign, and a byte 1252 leaves undefined.
  struct { unsigned char ws, host; } cases[] = {{'A', 0xC1}, {'a', 0x81}, {'0', 0xF0},
                                                {' ', 0x40}, {'$', 0x5B}, {0xE9, 0x51},
                                                {'@', 0x7C}, {0x00, 0x00}};
  for (const auto& c : cases) {
    EXPECT_EQ((*out)[c.ws], c.host) << int(c.ws);
    EXPECT_EQ((*in)[c.host], c.ws) << int(c.host);
  }
  std::set<int> seen;
  for (int b = 0; b < 256; ++b) {
    seen.insert((*out)[static_cast<std::uint8_t>(b)]);
    EXPECT_EQ((*in)[(*out)[static_cast<std::uint8_t>(b)]], b) << b;  // there and back
  }
  EXPECT_EQ(seen.size(), 256u);
  EXPECT_EQ(out->convert("HELLO"), "\xC8\xC5\xD3\xD3\xD6");
}

TEST(CodePage, UnknownAndDoubleBytePagesHaveNoTable) {
  EXPECT_EQ(ps::codePageTable(1252, 99999), nullptr);
  EXPECT_EQ(ps::codePageTable(932, 1252), nullptr);
  EXPECT_NE(ps::codePageTable(1252, 500), nullptr);
  EXPECT_EQ(ps::convertText("x", 1252, 99999), std::nullopt);
}

TEST(CodePage, TextConversionIncludingShiftedHostPages) {
  EXPECT_EQ(ps::convertText("caf\xE9", 1252, 37), "\x83\x81\x86\x51");
  // Shift-JIS "nihon" into the host's mixed page 930 and back: SO ... SI around the DBCS part.
  const std::string sjis = "A\x93\xfa\x96\x7b";
  auto host = ps::convertText(sjis, 932, 930);
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(host->front(), '\xC1');
  EXPECT_EQ((*host)[1], '\x0E');
  EXPECT_EQ(host->back(), '\x0F');
  EXPECT_EQ(ps::convertText(*host, 930, 932), sjis);
  // A character missing from the target becomes the substitute, and the rest goes on.
  EXPECT_EQ(ps::convertText("a\xE2\x82\xAC" "b", 1208, 850), "a\x1A" "b");
  EXPECT_EQ(ps::convertText("a\xff", 1208, 1252), "a\x1A");  // cut short or invalid input
}

TEST(CodePage, LeadBytesOfDoubleBytePages) {
  struct { int cp; unsigned char byte; bool lead; } cases[] = {
      {932, 0x80, false}, {932, 0x81, true}, {932, 0x9F, true}, {932, 0xA0, false},
      {932, 0xDF, false}, {932, 0xE0, true}, {932, 0xFC, true}, {932, 0xFD, false},
      {936, 0x80, false}, {936, 0x81, true}, {936, 0xFE, true}, {936, 0xFF, false},
      {949, 0x81, true},  {950, 0xFE, true}, {1252, 0x81, false}};
  for (const auto& c : cases) EXPECT_EQ(ps::isLeadByte(c.cp, c.byte), c.lead) << c.cp << " " << int(c.byte);
  EXPECT_TRUE(ps::isDoubleByteCodePage(950));
  EXPECT_FALSE(ps::isDoubleByteCodePage(37));
}

TEST(CodePage, WorkstationPageIsConfigurable) {
  EXPECT_EQ(ps::workstationCodePage(), 1252);
  ::setenv("VANT_CODEPAGE", "932", 1);
  EXPECT_EQ(ps::workstationCodePage(), 932);
  ps::setWorkstationCodePage(850);
  EXPECT_EQ(ps::workstationCodePage(), 850);
  ps::setWorkstationCodePage(0);
  ::setenv("VANT_CODEPAGE", "junk", 1);
  EXPECT_EQ(ps::workstationCodePage(), 1252);
  ::unsetenv("VANT_CODEPAGE");
  std::string text = "\x82";  // e acute in 850
  ps::oemToAnsi(text);
  EXPECT_EQ(text, "\xE9");
  ps::ansiToOem(text);
  EXPECT_EQ(text, "\x82");
}

TEST(CodePage, TablesBuiltFromManyThreadsAreOne) {
  const ps::CodePageTable* seen[8] = {};
  std::thread threads[8];
  for (int i = 0; i < 8; ++i) threads[i] = std::thread([&, i] { seen[i] = ps::codePageTable(37, 850); });
  for (auto& t : threads) t.join();
  for (auto* t : seen) EXPECT_EQ(t, seen[0]);
  ASSERT_NE(seen[0], nullptr);
}
