// The settings records as bytes: the defaults each prompter writes, which bytes setDefaults
// leaves alone, and the packed lists.
#include <gtest/gtest.h>

#include <cstring>

#include "prompters/bind/record.h"
#include "prompters/rpg/record.h"
#include "prompters/update/record.h"
#include "support.h"

namespace prompters {
namespace {

using testing::bytesOf;
using testing::RawRecord;

// setDefaults runs over a record filled with this byte, so every byte it does not write
// shows up unchanged.
constexpr char kUntouched = '\xAA';

template <class Record, class SetDefaults>
std::string defaultsOver(char fill, SetDefaults setDefaults) {
  Record r;
  std::memset(&r, fill, sizeof r);
  setDefaults(&r);
  return bytesOf(r);
}

TEST(BindRecord, DefaultsAreZeroButTheListedFields) {
  RawRecord expected(bind::kRecordLength);
  expected.i16(6666, 2);  // REPLACE *CMDDFT
  for (std::size_t off = 8922; off <= 8934; off += 2)
    expected.i16(off, 2);                // OPTION, ALWUPD, ALWRINZ
  expected.i16(6682, -1).i16(8996, -1);  // no library qualifiers
  expected.text(9024, std::string("VAR\0", 4));
  EXPECT_EQ(defaultsOver<bind::BindRecord>(0, bind::setDefaults), expected.bytes());
  EXPECT_EQ(static_cast<uint8_t>(expected.bytes()[6682]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(expected.bytes()[6683]), 0xFF);

  // Over a filled record only those bytes change.
  RawRecord over(std::string(bind::kRecordLength, kUntouched));
  over.i16(6666, 2);
  for (std::size_t off = 8922; off <= 8934; off += 2) over.i16(off, 2);
  over.i16(6682, -1).i16(8996, -1).text(9024, std::string("VAR\0", 4));
  EXPECT_EQ(defaultsOver<bind::BindRecord>(kUntouched, bind::setDefaults), over.bytes());
}

TEST(RpgRecord, DefaultsWriteTheirFieldsAndLeaveDebugChoicesAndConversionAlone) {
  auto apply = [](RawRecord& r) {
    r.i16(0, 2);  // PGM *SRCMBR
    for (std::size_t text : {2, 16, 30, 114, 128, 142, 166, 180, 194, 208}) r.bytes()[text] = 0;
    r.i16(14, 0).i16(28, 0).i16(82, 2).i16(84, 0).i32(88, 0).i16(92, 2).i16(94, 1);
    for (std::size_t off = 102; off <= 110; off += 2) r.i16(off, 2);  // GENOPT
    r.i16(112, 0).i16(126, 0).i16(140, 0);
    for (std::size_t off = 154; off <= 162; off += 2) r.i16(off, 2);  // OPTION
    r.i16(164, 0).i16(178, 0).i16(192, 0).i16(206, -1).i16(220, 0);
    r.i16(222, 2).i16(224, 2).i16(226, 2).i16(236, 0);
  };
  RawRecord zero(rpg::kRecordLength);
  apply(zero);
  EXPECT_EQ(defaultsOver<rpg::RpgRecord>(0, rpg::setDefaults), zero.bytes());

  RawRecord over(std::string(rpg::kRecordLength, kUntouched));
  apply(over);
  std::string got = defaultsOver<rpg::RpgRecord>(kUntouched, rpg::setDefaults);
  EXPECT_EQ(got, over.bytes());
  // Debug choices 2 to 4 (96 to 101) and CVTOPT (228 to 235) are not written.
  for (std::size_t off : {96, 97, 100, 101, 228, 229, 234, 235})
    EXPECT_EQ(got[off], kUntouched) << "offset " << off;
}

TEST(UpdateRecord, DefaultsAreZeroButOptionsLibraryAndTag) {
  auto apply = [](RawRecord& r) {
    for (std::size_t off = 8850; off <= 8860; off += 2) r.i16(off, 2);
    r.i16(8878, -1).text(8906, std::string("VAR\0", 4));
  };
  RawRecord zero(update::kRecordLength);
  apply(zero);
  EXPECT_EQ(defaultsOver<update::UpdateRecord>(0, update::setDefaults), zero.bytes());
  RawRecord over(std::string(update::kRecordLength, kUntouched));
  apply(over);
  EXPECT_EQ(defaultsOver<update::UpdateRecord>(kUntouched, update::setDefaults), over.bytes());
}

TEST(PackedList, CountLengthAndEntriesAtTheirOffsets) {
  bind::BindRecord r{};
  const std::string items[] = {"*SRCLIB/A", "L/B"};
  EXPECT_EQ(packList(r.bnddir, items), 2u);
  RawRecord raw(bytesOf(r));
  EXPECT_EQ(raw.getI16(6700), 2);
  EXPECT_EQ(raw.getU32(6704), 14u);  // 10 + 4, terminators included
  EXPECT_EQ(raw.bytes().substr(6708, 15), std::string("*SRCLIB/A\0L/B\0\0", 15));
  EXPECT_EQ(unpackList(r.bnddir), (std::vector<std::string>{"*SRCLIB/A", "L/B"}));

  // Packing again zeroes what the longer list left behind.
  const std::string one[] = {"X"};
  packList(r.bnddir, one);
  EXPECT_EQ(RawRecord(bytesOf(r)).bytes().substr(6708, 15),
            std::string("X\0", 2) + std::string(13, '\0'));

  // An empty list: count 0, length 0, a zero area.
  packList(r.bnddir, std::span<const std::string>{});
  EXPECT_EQ(r.bnddir.count, 0);
  EXPECT_EQ(r.bnddir.length, 0u);
  EXPECT_EQ(std::string(r.bnddir.entries, bind::kListArea), std::string(bind::kListArea, '\0'));
}

TEST(PackedList, StopsAtTheAreaAndReadsOnlyWithinIt) {
  // 50 entries of 21 characters fill the 1,100 bytes exactly; a 51st does not fit.
  std::vector<std::string> items(51, std::string(21, 'A'));
  bind::BindRecord r{};
  EXPECT_EQ(packList(r.bndsrvpgm, items), 50u);
  EXPECT_EQ(r.bndsrvpgm.count, 50);
  EXPECT_EQ(r.bndsrvpgm.length, 1100u);
  EXPECT_EQ(r.bndsrvpgmSelector, 0) << "the list must not spill into the selector after it";

  // A count larger than the area holds yields only what is there.
  r.bndsrvpgm.count = 60000;
  EXPECT_EQ(unpackList(r.bndsrvpgm).size(), 50u);
}

}  // namespace
}  // namespace prompters
