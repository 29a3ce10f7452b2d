// The RPG compile prompter's command templates, through its export.
#include <gtest/gtest.h>

#include "prompters/rpg/prompter.h"
#include "support.h"

namespace prompters {
namespace {

using testing::bytesOf;
using testing::PrompterLibrary;
using testing::RawRecord;

constexpr const char* kDefaultTemplate =
    "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG )  CVTOPT(*NONE) ";

class RpgTemplate : public ::testing::Test {
 protected:
  static RawRecord defaults() {
    rpg::RpgRecord r{};
    rpg::setDefaults(&r);
    return RawRecord(bytesOf(r));
  }
  std::string rebuild(const RawRecord& r) { return lib.rebuild(0, r.bytes()); }

  PrompterLibrary lib{"rpgprompt"};
};

TEST_F(RpgTemplate, EmptyRecordGivesTheDefaultsTemplate) {
  ASSERT_TRUE(lib.loaded());
  std::string record;
  std::string commandTemplate;
  lib.call(1, record, commandTemplate);
  EXPECT_EQ(commandTemplate, kDefaultTemplate);
  EXPECT_TRUE(record.empty());
  EXPECT_EQ(rebuild(defaults()), kDefaultTemplate);
  // No kind bit: 0x20 or 0x80 change nothing.
  EXPECT_EQ(lib.rebuild(0xA0, {}), kDefaultTemplate);
}

TEST_F(RpgTemplate, WorkedExampleByteForByte) {
  RawRecord r = defaults();
  r.i16(0, -1).text(2, "PAYROLL").i16(14, 1);
  r.i16(28, -1).text(30, "Pay run");
  r.i16(84, 1).i32(88, 20);
  r.i16(154, 1).i16(156, 2).i16(158, 2).i16(160, 2).i16(162, 1);
  r.i16(94, 0).i16(98, 1);  // debug choice 3
  r.i16(112, -1).text(114, "| ");
  r.i16(102, 1).i16(104, 2).i16(106, 2).i16(108, 2).i16(110, 0);
  r.i16(228, 1).i16(230, 1).i16(232, 0).i16(234, 1);
  r.i16(126, 1).i16(140, 0);
  EXPECT_EQ(rebuild(r),
            "&C  PGM(*CURLIB/PAYROLL)  SRCFILE(&L/&F) SRCMBR(&M) GENLVL(20)  TEXT('Pay run')  "
            "OPTION(*SOURCE *SECLVL *LSTDBG )  INDENT('| ') GENOPT(*OPTIMIZE *NOPATCH ) "
            "CVTOPT(*DATETIME   *VARCHAR)  PRTFILE(&L/QSYSPRT) ");
}

TEST_F(RpgTemplate, ClausesOfOneField) {
  struct Case {
    const char* what;
    void (*set)(RawRecord&);
    const char* expected;
  } cases[] = {
      {"PGM left out", [](RawRecord& r) { r.i16(0, 0); },
       "&C  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG )  CVTOPT(*NONE) "},
      {"PGM *CTLSPEC unqualified", [](RawRecord& r) { r.i16(0, 1).i16(14, -1); },
       "&C  PGM(*CTLSPEC)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG )  CVTOPT(*NONE) "},
      {"debug choice 2", [](RawRecord& r) { r.i16(94, 0).i16(96, 1); },
       "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG )  CVTOPT(*NONE) "},
      {"debug choice 4", [](RawRecord& r) { r.i16(94, 0).i16(100, 1); },
       "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*NOSRCDBG *NOLSTDBG )  CVTOPT(*NONE) "},
      {"no debug choice", [](RawRecord& r) { r.i16(94, 0); },
       "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*NOSRCDBG *NOLSTDBG )  CVTOPT(*NONE) "},
      {"CVTOPT flags all 0", [](RawRecord& r) { r.i16(228, 1); },
       "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG )  CVTOPT(*NONE) "},
      {"CVTOPT graphic", [](RawRecord& r) { r.i16(228, 1).i16(232, 1); },
       "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG )  CVTOPT(  *GRAPHIC  ) "},
      {"CVTOPT left out", [](RawRecord& r) { r.i16(228, 2); },
       "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG ) "},
      {"TEXT *SRCMBRTXT", [](RawRecord& r) { r.i16(28, 1).i16(228, 2); },
       "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) TEXT(*SRCMBRTXT)  OPTION(*SRCDBG ) "},
      {"GENLVL negative", [](RawRecord& r) { r.i16(84, 1).i32(88, -5).i16(228, 2); },
       "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) GENLVL(-5)  OPTION(*SRCDBG ) "},
  };
  for (const Case& c : cases) {
    RawRecord r = defaults();
    c.set(r);
    EXPECT_EQ(rebuild(r), c.expected) << c.what;
  }
}

TEST_F(RpgTemplate, ClausesAfterTheOptions) {
  // The defaults with CVTOPT left out, so each case shows only its own clause at the end.
  const std::string head = "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG ) ";
  struct Case {
    const char* what;
    void (*set)(RawRecord&);
    const char* tail;
  } cases[] = {
      {"PRTFILE unqualified", [](RawRecord& r) { r.i16(126, 1).i16(140, -1); },
       " PRTFILE(QSYSPRT) "},
      {"PRTFILE *NONE library", [](RawRecord& r) { r.i16(126, 1).i16(140, 0); },
       " PRTFILE(&L/QSYSPRT) "},
      {"PRTFILE *LIBL typed file",
       [](RawRecord& r) { r.i16(126, -1).text(128, "MYPRT").i16(140, 1); },
       " PRTFILE(*LIBL/MYPRT) "},
      {"SRTSEQ unqualified", [](RawRecord& r) { r.i16(192, 1); }, " SRTSEQ(*HEX) "},
      {"SRTSEQ outside its table", [](RawRecord& r) { r.i16(192, -2); }, " SRTSEQ() "},
      {"PRTFILE outside its table", [](RawRecord& r) { r.i16(126, -2).i16(140, 1); },
       " PRTFILE(*LIBL/) "},
      {"SRTSEQ *SRCLIB", [](RawRecord& r) { r.i16(192, -1).text(194, "SEQ").i16(206, 0); },
       " SRTSEQ(&L/SEQ) "},
      {"LANGID ENU", [](RawRecord& r) { r.i16(220, 52); }, " LANGID(ENU) "},
      {"LANGID AFR", [](RawRecord& r) { r.i16(220, 3); }, " LANGID(AFR) "},
      {"REPLACE", [](RawRecord& r) { r.i16(92, 0); }, " REPLACE(*NO) "},
      {"AUT *ALL", [](RawRecord& r) { r.i16(178, 2); }, " AUT(*ALL)"},
      {"AUT typed", [](RawRecord& r) { r.i16(178, -1).text(180, "AUTL"); }, " AUT(AUTL)"},
      {"TGTRLS -4", [](RawRecord& r) { r.i16(164, -4).text(166, "V3R1M0"); }, " TGTRLS(V3R1M0)"},
      {"TGTRLS -1", [](RawRecord& r) { r.i16(164, -1).text(166, "V4R2M0"); }, " TGTRLS(V4R2M0)"},
      {"TGTRLS *PRV", [](RawRecord& r) { r.i16(164, 2); }, " TGTRLS(*PRV)"},
      {"SAAFLAG", [](RawRecord& r) { r.i16(222, 1); }, " SAAFLAG(*FLAG)"},
      {"IGNDECERR", [](RawRecord& r) { r.i16(224, 0); }, " IGNDECERR(*NO)"},
      {"ALWNULL", [](RawRecord& r) { r.i16(226, 1); }, " ALWNULL(*YES)"},
      {"USRPRF", [](RawRecord& r) { r.i16(236, 2); }, " USRPRF(*OWNER)"},
      {"INDENT *NONE", [](RawRecord& r) { r.i16(112, 1); }, " INDENT(*NONE)"},
      {"INDENT quoted", [](RawRecord& r) { r.i16(112, -1).text(114, "'.'"); }, " INDENT('.')"},
      {"INDENT unquoted", [](RawRecord& r) { r.i16(112, -1).text(114, "'"); }, " INDENT('''')"},
      {"INDENT in quotes with a lone quote inside",
       [](RawRecord& r) { r.i16(112, -1).text(114, "'|') X('"); }, " INDENT('''|'') X(''')"},
      {"GENOPT", [](RawRecord& r) { r.i16(104, 1).i16(106, 0).i16(108, 1); },
       " GENOPT(*LIST *NOATR *DUMP )"},
  };
  for (const Case& c : cases) {
    RawRecord r = defaults();
    r.i16(228, 2);
    c.set(r);
    EXPECT_EQ(rebuild(r), head + c.tail) << c.what;
  }
}

TEST_F(RpgTemplate, ShortRecordLeavesTheDebugChoicesZero) {
  // 94 bytes: the defaults up to the debug choices; everything after reads zero.
  RawRecord r(defaults().bytes().substr(0, 94));
  EXPECT_EQ(rebuild(r),
            "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*NOSOURCE *NOXREF *NOGEN "
            "*NODUMP *NOSECLVL *NOSRCDBG *NOLSTDBG )  GENOPT(*NOOPTIMIZE *NOLIST *NOATR *NODUMP "
            "*NOPATCH ) CVTOPT(*NONE)  SAAFLAG(*NOFLAG) "
            "IGNDECERR(*NO) ALWNULL(*NO)");
}

TEST_F(RpgTemplate, RecordOf240IsAcceptedAndOf241GivesTheDefaults) {
  RawRecord r = defaults();
  r.i16(236, 1);
  EXPECT_EQ(rebuild(r), std::string(kDefaultTemplate) + " USRPRF(*USER)");
  EXPECT_EQ(lib.rebuild(0, r.bytes() + 'x'), kDefaultTemplate);
}

}  // namespace
}  // namespace prompters
