// The program update prompter's command templates, through its export.
#include <gtest/gtest.h>

#include "prompters/update/prompter.h"
#include "support.h"

namespace prompters {
namespace {

using testing::bytesOf;
using testing::PrompterLibrary;
using testing::RawRecord;

constexpr uint32_t kProgram = 0x80;
constexpr uint32_t kServiceProgram = 0;

class UpdateTemplate : public ::testing::Test {
 protected:
  static RawRecord defaults() {
    update::UpdateRecord r{};
    update::setDefaults(&r);
    return RawRecord(bytesOf(r));
  }
  std::string rebuild(uint32_t kind, const RawRecord& r) { return lib.rebuild(kind, r.bytes()); }

  PrompterLibrary lib{"updprompt"};
};

TEST_F(UpdateTemplate, EmptyRecordGivesObjectAndMemberModule) {
  ASSERT_TRUE(lib.loaded());
  std::string record;
  std::string commandTemplate;
  lib.call(0x81, record, commandTemplate);
  EXPECT_EQ(commandTemplate, "&C  PGM(&L/&F) MODULE(&M) ");
  EXPECT_TRUE(record.empty());
  lib.call(0x01, record, commandTemplate);
  EXPECT_EQ(commandTemplate, "&C  SRVPGM(&L/&F) MODULE(&M) ");
  // Bit 5 is the bind prompter's kind bit; here only bit 7 counts.
  EXPECT_EQ(lib.rebuild(0x20, {}), "&C  SRVPGM(&L/&F) MODULE(&M) ");
  // The kind is bit 7 of the low byte; higher bits do not change it.
  EXPECT_EQ(lib.rebuild(0x180, {}), "&C  PGM(&L/&F) MODULE(&M) ");
  EXPECT_EQ(lib.rebuild(0x100, {}), "&C  SRVPGM(&L/&F) MODULE(&M) ");
  EXPECT_EQ(rebuild(kProgram, defaults()), "&C  PGM(&L/&F) MODULE(&M) ");
}

TEST_F(UpdateTemplate, ClausesOfOneField) {
  struct Case {
    const char* what;
    uint32_t kind;
    void (*set)(RawRecord&);
    const char* clauses;  // after the object clause
  } cases[] = {
      {"MODULE list", kProgram,
       [](RawRecord& r) { r.i16(0, 2).list(4, {"*SRCLIB/MOD1", "LIBX/MOD2"}); },
       " MODULE(&L/MOD1 LIBX/MOD2 )"},
      {"MODULE empty list", kProgram, [](RawRecord& r) { r.i16(0, 2); }, " MODULE()"},
      {"MODULE *NONE", kProgram, [](RawRecord& r) { r.i16(0, 1); }, " MODULE(*NONE) "},
      {"MODULE list kept but member chosen", kProgram,
       [](RawRecord& r) { r.i16(0, 0).list(4, {"A/B"}); }, " MODULE(&M) "},
      {"BNDDIR empty list", kProgram, [](RawRecord& r) { r.i16(7736, 2); },
       " MODULE(&M)  BNDDIR(*NONE) "},
      {"BNDDIR list", kProgram, [](RawRecord& r) { r.i16(7736, 2).list(6628, {"*LIBL/D"}); },
       " MODULE(&M)  BNDDIR(*LIBL/D )"},
      {"BNDSRVPGM list", kServiceProgram,
       [](RawRecord& r) { r.i16(8848, 2).list(7740, {"*SRCLIB/S", "Q/T"}); },
       " MODULE(&M)  BNDSRVPGM(&L/S Q/T )"},
      {"BNDSRVPGM *NONE", kServiceProgram, [](RawRecord& r) { r.i16(8848, 1); },
       " MODULE(&M)  BNDSRVPGM(*NONE) "},
      {"service program fields on a program", kProgram,
       [](RawRecord& r) {
         r.i16(6626, 3).i16(8864, 1).i16(8878, 0).i16(8892, 1).i16(6612, 2);
       },
       " MODULE(&M)  RPLLIB(*FIRST) "},
      {"service program fields", kServiceProgram,
       [](RawRecord& r) {
         r.i16(6626, 3).i16(8864, 1).i16(8878, 0).i16(8892, 1).i16(6612, 2);
       },
       " MODULE(&M)  EXPORT(*ALL)  RPLLIB(*FIRST)  SRCFILE(&L/QSRVSRC)  SRCMBR(*SRVPGM) "},
      {"SRCFILE unqualified", kServiceProgram, [](RawRecord& r) { r.i16(8864, 1); },
       " MODULE(&M)  SRCFILE(QSRVSRC) "},
      {"SRCFILE typed", kServiceProgram,
       [](RawRecord& r) { r.i16(8864, -1).text(8866, "EXPSRC").i16(8878, -1).text(8880, "L"); },
       " MODULE(&M)  SRCFILE(L/EXPSRC) "},
      {"SRCMBR typed", kServiceProgram, [](RawRecord& r) { r.i16(8892, -1).text(8894, "M1"); },
       " MODULE(&M)  SRCMBR(M1) "},
      {"RPLLIB emptied", kProgram, [](RawRecord& r) { r.i16(6612, -1); },
       " MODULE(&M)  RPLLIB() "},
      {"RPLLIB typed", kProgram, [](RawRecord& r) { r.i16(6612, -1).text(6614, "NEWLIB"); },
       " MODULE(&M)  RPLLIB(NEWLIB) "},
      {"OPTION creation and diagnostics", kProgram,
       [](RawRecord& r) { r.i16(8850, 0).i16(8856, 1); }, " MODULE(&M)  OPTION(*NOGEN *WARN )"},
      {"OPTION trim", kProgram, [](RawRecord& r) { r.i16(8860, 1); },
       " MODULE(&M)  OPTION(*TRIM )"},
      {"DETAIL", kProgram, [](RawRecord& r) { r.i16(8862, 3); }, " MODULE(&M)  DETAIL(*EXTENDED) "},
  };
  for (const Case& c : cases) {
    RawRecord r = defaults();
    c.set(r);
    std::string object = c.kind == kProgram ? "&C  PGM(&L/&F)" : "&C  SRVPGM(&L/&F)";
    EXPECT_EQ(rebuild(c.kind, r), object + c.clauses) << c.what;
  }
}

TEST_F(UpdateTemplate, EveryClauseInItsOrder) {
  RawRecord r = defaults();
  r.i16(0, 1).i16(6626, 1).i16(6612, 3).i16(8864, 1).i16(8892, 1).i16(8848, 1).i16(7736, 1);
  r.i16(8854, 1).i16(8862, 1);
  EXPECT_EQ(rebuild(kServiceProgram, r),
            "&C  SRVPGM(&L/&F) MODULE(*NONE)  EXPORT(*CURRENT)  RPLLIB(*MODULE)  "
            "SRCFILE(QSRVSRC)  SRCMBR(*SRVPGM)  BNDSRVPGM(*NONE)  BNDDIR(*NONE)  "
            "OPTION(*DUPVAR ) DETAIL(*NONE) ");
}

TEST_F(UpdateTemplate, RecordOf8912IsAcceptedAndOf8913GivesTheDefaults) {
  RawRecord r = defaults();
  r.i16(8862, 4);
  EXPECT_EQ(rebuild(kProgram, r), "&C  PGM(&L/&F) MODULE(&M)  DETAIL(*FULL) ");
  EXPECT_EQ(lib.rebuild(kProgram, r.bytes() + 'x'), "&C  PGM(&L/&F) MODULE(&M) ");
  // The tag is carried, never tested: a record without it builds the same.
  r.text(8906, std::string(4, '\0'));
  EXPECT_EQ(rebuild(kProgram, r), "&C  PGM(&L/&F) MODULE(&M)  DETAIL(*FULL) ");
}

}  // namespace
}  // namespace prompters
