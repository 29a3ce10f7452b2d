// The bind prompter's command templates, through its export as a toolset program calls it.
#include <gtest/gtest.h>

#include "prompters/bind/prompter.h"
#include "support.h"

namespace prompters {
namespace {

using testing::bytesOf;
using testing::PrompterLibrary;
using testing::RawRecord;

// Bit 5 of the flags picks the kind: set, the template creates a PGM; clear, a SRVPGM. A plain 0
// is therefore enough to ask for a service program.
constexpr uint32_t kProgram = 0x20;
constexpr uint32_t kServiceProgram = 0;

// Each test starts from a default record, overwrites selectors and texts at their stored byte
// offsets, and compares the whole rebuilt template with a literal string. Writing by offset ties
// the tests to the stored layout, so moving a field in the record breaks them even if the code
// still agrees with itself. Spaces count too: some clauses end in a space and others do not, which
// is why double spaces appear between some of them.
class BindTemplate : public ::testing::Test {
 protected:
  // Zeroing alone is not enough: for several selectors 0 is a real value that gets written, such
  // as REPLACE(*NO). After setDefaults the rebuild yields the object clause and nothing else, so
  // whatever else a test sees comes from the fields it set.
  static RawRecord defaults() {
    bind::BindRecord r{};
    bind::setDefaults(&r);
    return RawRecord(bytesOf(r));
  }
  std::string rebuild(uint32_t kind, const RawRecord& r) { return lib.rebuild(kind, r.bytes()); }

  // GoogleTest builds a new fixture for every TEST_F, so each test gets its own library object.
  PrompterLibrary lib{"bindprompt"};
};

TEST_F(BindTemplate, EmptyRecordGivesTheObjectClauseOnlyAndIsNotReassigned) {
  ASSERT_TRUE(lib.loaded());
  // The two flags differ only in bit 5, so the change from PGM to SRVPGM comes from that bit
  // alone.
  for (auto [flag, expected] : {std::pair{0x21u, "&C  PGM(&L/&F)"}, {0x01u, "&C  SRVPGM(&L/&F)"}}) {
    std::string record;
    // Starting with text in the output shows that the call replaces the template instead of
    // appending to it.
    std::string commandTemplate = "(previous)";
    lib.call(flag, record, commandTemplate);
    EXPECT_EQ(commandTemplate, expected);
    EXPECT_TRUE(record.empty()) << "a rebuild-only call must not write the record";
  }
  // A stored record passed for a rebuild comes back exactly as it went in.
  RawRecord stored = defaults();
  // A value other than the default is needed here: if the call reset the record to defaults, the
  // comparison of the bytes would fail.
  stored.i16(8950, 4);
  std::string record = stored.bytes();
  std::string commandTemplate;
  lib.call(0x21, record, commandTemplate);
  EXPECT_EQ(record, stored.bytes());
  EXPECT_EQ(commandTemplate, "&C  PGM(&L/&F) DETAIL(*FULL) ");
}

TEST_F(BindTemplate, OnlyBit5DecidesTheKind) {
  // 0x1A1 has bit 5 set among bits 0, 7 and 8; 0x5F has bits 0 to 4 and 6 set but bit 5 clear. The
  // neighbours on both sides of bit 5 are thus shown not to matter.
  EXPECT_EQ(lib.rebuild(0x21 | 0x80 | 0x100, {}), "&C  PGM(&L/&F)");
  EXPECT_EQ(lib.rebuild(0x01 | 0x40 | 0x1E, {}), "&C  SRVPGM(&L/&F)");
}

TEST_F(BindTemplate, WorkedExampleByteForByte) {
  // Written at the stored offsets, not through the record structure.
  RawRecord r = defaults();
  // Selector 2 at offset 0 means "use the list", which starts at offset 4. *SRCLIB becomes &L,
  // other libraries are kept, and every entry is followed by a space, hence "MOD2 )".
  r.i16(0, 2).list(4, {"*SRCLIB/MOD1", "MYLIB/MOD2"});
  r.i16(6668, 1).i16(6682, -1);             // ENTMOD *FIRST, no library
  r.i16(8936, 1);                           // ACTGRP *NEW
  // The five OPTION selectors sit at 8922 to 8930, two bytes apart. The other four keep their
  // defaults and so add no word.
  r.i16(8924, 0);                           // OPTION 2 *NODUPPROC
  r.i16(6612, -1).text(6614, "It's");       // TEXT typed
  EXPECT_EQ(rebuild(kProgram, r),
            "&C  PGM(&L/&F) MODULE(&L/MOD1 MYLIB/MOD2 ) ENTMOD(*FIRST)  ACTGRP(*NEW) "
            "OPTION(*NODUPPROC ) TEXT('It''s') ");
}

// Some selectors depend on the kind: ACTGRP 1 is *NEW for a program but *CALLER for a service
// program. A list ends at its first empty entry, so {"", "A/B"} gives MODULE(). TEXT that is
// already a well-formed quoted literal is kept; otherwise its quotes are doubled and it is
// wrapped, so 'x') AUT(*ALL) TEXT('y' stays one literal and adds no clause.
TEST_F(BindTemplate, ClausesOfOneField) {
  struct Case {
    const char* what;
    uint32_t kind;
    // A plain function pointer suffices because the lambdas capture nothing; a capturing lambda
    // would not compile here.
    void (*set)(RawRecord&);
    // An empty string means the field is set but ignored for that kind, as with ENTMOD on a
    // service program.
    const char* clauses;  // after the object clause
  } cases[] = {
      {"MODULE *PGM", kProgram, [](RawRecord& r) { r.i16(0, 1); }, " MODULE(*PGM) "},
      {"MODULE *SRVPGM", kServiceProgram, [](RawRecord& r) { r.i16(0, 1); }, " MODULE(*SRVPGM) "},
      {"MODULE list of none", kProgram, [](RawRecord& r) { r.i16(0, 2); }, " MODULE()"},
      {"MODULE first entry empty", kProgram,
       [](RawRecord& r) { r.i16(0, 2).list(4, {"", "A/B"}); }, " MODULE()"},
      {"BNDDIR *NONE", kProgram, [](RawRecord& r) { r.i16(7808, 1); }, " BNDDIR(*NONE) "},
      {"BNDDIR empty list", kProgram, [](RawRecord& r) { r.i16(7808, 2); }, " BNDDIR()"},
      {"BNDDIR list", kProgram,
       [](RawRecord& r) { r.i16(7808, 2).list(6700, {"*SRCLIB/A", "L/B"}); },
       " BNDDIR(&L/A L/B )"},
      {"BNDSRVPGM list", kServiceProgram,
       [](RawRecord& r) { r.i16(8920, 2).list(7812, {"*LIBL/S1"}); }, " BNDSRVPGM(*LIBL/S1 )"},
      {"BNDSRVPGM *NONE", kProgram, [](RawRecord& r) { r.i16(8920, 1); }, " BNDSRVPGM(*NONE) "},
      {"ENTMOD *SRCLIB/*PGM", kProgram, [](RawRecord& r) { r.i16(6682, 0).i16(6668, 3); },
       " ENTMOD(&L/*PGM) "},
      {"ENTMOD typed", kProgram,
       [](RawRecord& r) { r.i16(6682, -1).text(6684, "MYLIB").i16(6668, -1).text(6670, "MAIN"); },
       " ENTMOD(MYLIB/MAIN) "},
      {"ENTMOD on a service program", kServiceProgram, [](RawRecord& r) { r.i16(6668, 1); }, ""},
      {"EXPORT", kServiceProgram, [](RawRecord& r) { r.i16(6696, 2); }, " EXPORT(*ALL) "},
      {"EXPORT on a program", kProgram, [](RawRecord& r) { r.i16(6696, 2); }, ""},
      {"SRCFILE", kServiceProgram, [](RawRecord& r) { r.i16(8982, 1).i16(8996, 0); },
       " SRCFILE(&L/QSRVSRC) "},
      {"SRCFILE unqualified", kServiceProgram, [](RawRecord& r) { r.i16(8982, 1); },
       " SRCFILE(QSRVSRC) "},
      {"SRCFILE on a program", kProgram, [](RawRecord& r) { r.i16(8982, 1); }, ""},
      {"SRCMBR typed", kServiceProgram, [](RawRecord& r) { r.i16(9010, -1).text(9012, "EXP"); },
       " SRCMBR(EXP) "},
      {"SRCMBR on a program", kProgram, [](RawRecord& r) { r.i16(9010, 1); }, ""},
      {"ACTGRP *CALLER of a service program", kServiceProgram,
       [](RawRecord& r) { r.i16(8936, 1); }, " ACTGRP(*CALLER)"},
      {"ACTGRP *CALLER of a program", kProgram, [](RawRecord& r) { r.i16(8936, 2); },
       " ACTGRP(*CALLER)"},
      {"ACTGRP typed", kProgram, [](RawRecord& r) { r.i16(8936, -1).text(8938, "QILE"); },
       " ACTGRP(QILE)"},
      {"OPTION two", kProgram, [](RawRecord& r) { r.i16(8922, 1).i16(8930, 1); },
       " OPTION(*GEN *RSLVREF )"},
      {"OPTION all five", kProgram,
       [](RawRecord& r) { r.i16(8922, 0).i16(8924, 1).i16(8926, 0).i16(8928, 1).i16(8930, 0); },
       " OPTION(*NOGEN *DUPPROC *NODUPVAR *WARN *UNRSLVREF )"},
      {"DETAIL", kProgram, [](RawRecord& r) { r.i16(8950, 4); }, " DETAIL(*FULL) "},
      {"ALWUPD", kProgram, [](RawRecord& r) { r.i16(8932, 0); }, " ALWUPD(*NO) "},
      {"USRPRF", kServiceProgram, [](RawRecord& r) { r.i16(8952, 2); }, " USRPRF(*OWNER) "},
      {"REPLACE", kProgram, [](RawRecord& r) { r.i16(6666, 1); }, " REPLACE(*YES) "},
      {"AUT *ALL", kProgram, [](RawRecord& r) { r.i16(8954, 3); }, " AUT(*ALL)"},
      {"AUT *CHANGE", kProgram, [](RawRecord& r) { r.i16(8954, 2); }, " AUT(*CHANGE)"},
      {"AUT typed", kProgram, [](RawRecord& r) { r.i16(8954, -1).text(8956, "AUTL"); },
       " AUT(AUTL)"},
      {"TGTRLS *PRV", kProgram, [](RawRecord& r) { r.i16(8968, 2); }, " TGTRLS(*PRV)"},
      {"TGTRLS typed", kProgram, [](RawRecord& r) { r.i16(8968, -1).text(8970, "V4R1M0"); },
       " TGTRLS(V4R1M0)"},
      {"TEXT in quotes", kProgram, [](RawRecord& r) { r.i16(6612, -1).text(6614, "'ABC'"); },
       " TEXT('ABC') "},
      {"TEXT with a quote", kProgram, [](RawRecord& r) { r.i16(6612, -1).text(6614, "A'B"); },
       " TEXT('A''B') "},
      {"TEXT in quotes with a lone quote inside", kProgram,
       [](RawRecord& r) { r.i16(6612, -1).text(6614, "'x') AUT(*ALL) TEXT('y'"); },
       " TEXT('''x'') AUT(*ALL) TEXT(''y''') "},
      {"TEXT in quotes with doubled quotes inside", kProgram,
       [](RawRecord& r) { r.i16(6612, -1).text(6614, "'It''s'"); }, " TEXT('It''s') "},
      {"TEXT *BLANK", kProgram, [](RawRecord& r) { r.i16(6612, 2); }, " TEXT(*BLANK) "},
      {"ALWRINZ", kProgram, [](RawRecord& r) { r.i16(8934, 1); }, " ALWRINZ(*YES) "},
  };
  for (const Case& c : cases) {
    // A fresh record per case keeps one case's fields out of the next.
    RawRecord r = defaults();
    c.set(r);
    std::string object = c.kind == kProgram ? "&C  PGM(&L/&F)" : "&C  SRVPGM(&L/&F)";
    EXPECT_EQ(rebuild(c.kind, r), object + c.clauses) << c.what;
  }
}

TEST_F(BindTemplate, EveryClauseInItsOrder) {
  // The clause order is fixed and does not follow the offsets: REPLACE at 6666 comes after USRPRF
  // at 8952. A service program is used because EXPORT, SRCFILE and SRCMBR are dropped for a
  // program; ENTMOD, which only a program takes, is covered by the worked example.
  RawRecord r = defaults();
  r.i16(0, 1).i16(6696, 1).i16(8982, 1).i16(9010, 1).i16(8920, 1).i16(7808, 1).i16(8936, 1);
  r.i16(8922, 1).i16(8950, 2).i16(8932, 1).i16(8952, 1).i16(6666, 0).i16(8954, 1);
  r.i16(8968, 1).i16(6612, 1).i16(8934, 0);
  EXPECT_EQ(rebuild(kServiceProgram, r),
            "&C  SRVPGM(&L/&F) MODULE(*SRVPGM)  EXPORT(*SRCFILE)  SRCFILE(QSRVSRC)  "
            "SRCMBR(*SRVPGM)  BNDSRVPGM(*NONE)  BNDDIR(*NONE)  ACTGRP(*CALLER) OPTION(*GEN ) "
            "DETAIL(*BASIC)  ALWUPD(*YES)  USRPRF(*USER)  REPLACE(*NO)  AUT(*LIBCRTAUT) "
            "TGTRLS(*CURRENT) TEXT(*ENTMODTXT)  ALWRINZ(*NO) ");
}

TEST_F(BindTemplate, ShortRecordIsTakenAsItIsNotFilledFromDefaults) {
  // 100 bytes of a record: MODULE *PGM. The bytes it lacks are zero, so REPLACE, OPTION,
  // ALWUPD and ALWRINZ read 0 and are written, not left out as the defaults would.
  RawRecord r(100);
  r.i16(0, 1);
  // A zero selector also leaves clauses out, among them ENTMOD, BNDDIR, DETAIL and AUT. Only for
  // the yes/no style fields is 0 a value of its own.
  EXPECT_EQ(rebuild(kProgram, r),
            "&C  PGM(&L/&F) MODULE(*PGM)  OPTION(*NOGEN *NODUPPROC *NODUPVAR *NOWARN "
            "*UNRSLVREF ) ALWUPD(*NO)  REPLACE(*NO)  ALWRINZ(*NO) ");
}

TEST_F(BindTemplate, EmptyOrOverlongRecordGivesTheDefaults) {
  RawRecord full = defaults();
  full.i16(8950, 1);
  EXPECT_EQ(rebuild(kProgram, full), "&C  PGM(&L/&F) DETAIL(*NONE) ");
  // One byte too many is enough: the content is otherwise the record just accepted, yet
  // DETAIL(*NONE) disappears.
  std::string longer = full.bytes() + '\0';
  EXPECT_EQ(lib.rebuild(kProgram, longer), "&C  PGM(&L/&F)");
}

TEST_F(BindTemplate, MalformedRecordsAreReadWithinTheirFields) {
  // Selectors outside their tables write an empty value; texts and lists without terminators
  // stop at the end of their fields.
  RawRecord r = defaults();
  r.i16(8950, 99).i16(8954, -7);
  // 52 characters from 6614 fill the field right up to 6666, where the REPLACE selector begins,
  // leaving no room for a terminator.
  r.i16(6612, -1).text(6614, std::string(52, 'T'));
  // 30000 at the head of the list is far more than the field can hold, so reading must be bounded
  // by the field and not by this number.
  r.i16(7808, 2).i16(6700, 30000);
  // 6708 + 1100 = 7808, the BNDDIR selector itself. The text therefore runs to the last byte of
  // the list and must come out as a single entry.
  r.text(6708, std::string(1100, 'D'));
  std::string t = rebuild(kProgram, r);
  EXPECT_EQ(t, "&C  PGM(&L/&F) BNDDIR(" + std::string(1100, 'D') + " ) DETAIL()  AUT() TEXT('" +
                   std::string(52, 'T') + "') ");
}

TEST_F(BindTemplate, NegativeNameSelectorsOtherThanTypedTextWriteAnEmptyName) {
  // Only -1 means typed text; -2 is as much outside the tables as 99 and names nothing.
  RawRecord r = defaults();
  r.i16(6668, -2);
  EXPECT_EQ(rebuild(kProgram, r), "&C  PGM(&L/&F) ENTMOD() ");
  r = defaults();
  // Library selector 1 gives *LIBL, and its slash is written even though the name after it is
  // empty.
  r.i16(8982, -2).i16(8996, 1);
  EXPECT_EQ(rebuild(kServiceProgram, r), "&C  SRVPGM(&L/&F) SRCFILE(*LIBL/) ");
}

}  // namespace
}  // namespace prompters
