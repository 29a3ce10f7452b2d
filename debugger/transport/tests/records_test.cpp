// Host records: the wire sequences the writers send, what the readers store, and the records a
// reader refuses instead of reading past them.
#include "record_peer.h"

#include <cstdio>
#include <cstring>

using namespace recpeer;
using wire::integer;
using wire::text;

namespace {

std::string captured(const std::function<void()>& dump) {
  testing::internal::CaptureStdout();
  dump();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST_F(Records, FixedFieldsTravelAsTextsOfTheirWidth) {
  Bytes sent = written([](sker* c) { Write_TE_NAME_T(c, "ABCDE     "); }, 17);
  EXPECT_EQ(wire::hex(sent), wire::hex(name("ABCDE")));  // 10 characters and a NUL
  // The step's kind, the last datum of a step request, byte for byte.
  EXPECT_EQ(wire::hex(written([](sker* c) { Write_TE_NAME_T(c, "*INTO     "); }, 17)),
            "01 F5 00 00 00 0B 2A 49 4E 54 4F 20 20 20 20 20 00");
  char* field = nullptr;
  EXPECT_EQ(read(name("ABCDE"), [&](sker* c) { Read_TE_NAME_T(c, &field); }), nullptr);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(std::string(field, 10), "ABCDE     ");
  // A field that comes short is blank-padded, one that comes long is cut at the width.
  EXPECT_EQ(read(text("AB") + text("ABCDEFGHIJKLMN"), [&](sker* c) {
              Read_TE_NAME_T(c, &field);
              EXPECT_EQ(std::string(field, 10), "AB        ");
              Read_TE_NAME_T(c, &field);
            }),
            nullptr);
  EXPECT_EQ(std::string(field, 10), "ABCDEFGHIJ");
  std::free(field);

  const char id[20] = {1, 0, 2, 0, 0, 3};
  Bytes opaque = wire::opaque(Bytes(id, id + 20));
  EXPECT_EQ(wire::hex(written([&](sker* c) { Write_TE_COMPILER_ID_T(c, id); }, opaque.size())),
            wire::hex(opaque));
  char* got = nullptr;
  EXPECT_EQ(read(opaque, [&](sker* c) { Read_TE_COMPILER_ID_T(c, &got); }), nullptr);
  EXPECT_EQ(std::memcmp(got, id, 20), 0);
  std::free(got);
}

TEST_F(Records, JobListCarriesItsCountAndLengthAndIsRefusedWhenTooShort) {
  char block[4 + 72];
  auto* jobs = reinterpret_cast<TE_JOBL_T*>(block);
  jobs->NumberOfJobs = 2;
  std::memcpy(TE_JOBL_entry(jobs, 0), "QPADEV0001USER1     000123*ACTIVE   ", 36);
  std::memcpy(TE_JOBL_entry(jobs, 1), "BATCH     USER2     000124*ACTIVE   ", 36);
  Bytes wire_form = integer(2) + integer(76) + name("QPADEV0001") + name("USER1") +
                    field("000123") + name("*ACTIVE") + name("BATCH") + name("USER2") +
                    field("000124") + name("*ACTIVE");
  EXPECT_EQ(wire::hex(written([&](sker* c) { Write_TE_JOBL_T(c, jobs); }, wire_form.size())),
            wire::hex(wire_form));

  TE_JOBL_T* got = nullptr;
  EXPECT_EQ(read(wire_form, [&](sker* c) { Read_TE_JOBL_T(c, &got); }), nullptr);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->NumberOfJobs, 2);
  EXPECT_EQ(std::memcmp(TE_JOBL_entry(got, 0), block + 4, 72), 0);
  std::string dump = captured([&] { Print_TE_JOBL_T(got); });
  EXPECT_EQ(dump, "Total number of jobs: 2\nQPADEV0001/USER1     /000123/*ACTIVE   \n"
                  "BATCH     /USER2     /000124/*ACTIVE   \n");
  std::free(got);

  // A total length below 4 + 36 x count, or beyond what a record may take: refused.
  for (int32_t total : {75, 0, -1, R7K_MAX_RECORD_BYTES + 1}) {
    SCOPED_TRACE(total);
    TE_JOBL_T* none = nullptr;
    seed* landed = read(integer(2) + integer(total) + name("X"), [&](sker* c) { Read_TE_JOBL_T(c, &none); });
    EXPECT_EQ(landed, r.s);
    EXPECT_EQ(last_number(landed), 2);
    EXPECT_NE(last_text(landed).find("record size"), std::string::npos) << last_text(landed);
    EXPECT_EQ(none, nullptr);
  }
}

TEST_F(Records, ErrorCodesAndTheirBuilders) {
  TE_ERROR_CODE_T code{};
  TE_ERROR_CODE_T* p = &code;
  Build_TE_ERROR_CODE(&p, "R7K0011", "Operation Interrupted");
  EXPECT_EQ(code.BytesProvided, 29);
  EXPECT_EQ(code.BytesAvailable, 0);
  EXPECT_EQ(std::string(code.MessageId, 7), "R7K0011");
  _R7K_EXPANDED_ERROR_CODE block{};
  block.ErrorCode = code;
  _R7K_EXPANDED_ERROR_CODE* b = &block;
  Build_R7K_EXPANDED_ERROR_CODE(&b);
  EXPECT_EQ(block.ErrorCode.BytesAvailable, 7);
  ASSERT_NE(block.MessageText, nullptr);
  EXPECT_STREQ(block.MessageText, "Operation Interrupted");
  std::free(block.MessageText);

  // Written: BytesProvided, then the id and the data because BytesAvailable is 7.
  Bytes wire_form = integer(29) + field("R7K0011") + field("Operation Interrupted");
  EXPECT_EQ(wire::hex(written([&](sker* c) { Write_TE_ERROR_CODE_T(c, &block.ErrorCode); },
                              wire_form.size())),
            wire::hex(wire_form));

  _R7K_EXPANDED_ERROR_CODE* got = nullptr;
  EXPECT_EQ(read(wire_form + text("CPF9801 text") + wire::null_text(),
                 [&](sker* c) { Read_R7K_EXPANDED_ERROR_CODE(c, &got); }),
            nullptr);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->ErrorCode.BytesAvailable, 29);
  EXPECT_STREQ(got->ErrorCode.ReplacementData, "Operation Interrupted");
  EXPECT_STREQ(got->MessageText, "CPF9801 text");
  EXPECT_EQ(got->SecondText, nullptr);
  // Below 7 no id and no data travel; the value is kept as both counts.
  EXPECT_EQ(read(integer(5) + text("m") + text("s"),
                 [&](sker* c) { Read_R7K_EXPANDED_ERROR_CODE(c, &got); }),
            nullptr);
  EXPECT_EQ(got->ErrorCode.BytesProvided, 5);
  EXPECT_EQ(got->ErrorCode.BytesAvailable, 5);
  EXPECT_STREQ(got->MessageText, "m");
  EXPECT_STREQ(got->SecondText, "s");
  // More than the 64 bytes of data can hold: refused.
  EXPECT_EQ(read(integer(72) + field("CPF0000") + field(std::string(100, 'x')),
                 [&](sker* c) { Read_R7K_EXPANDED_ERROR_CODE(c, &got); }),
            r.s);
  Free_R7K_EXPANDED_ERROR_CODE(got);
}

TEST_F(Records, ResultBufferStringSpaceTravelsWithOnesForItsNuls) {
  alignas(4) char block[12 + 24 + 7] = {};
  auto* rb = reinterpret_cast<TE_RESULT_BUFFER_T*>(block);
  rb->Header = {43, 43, 2};
  rb->results()[0].Kind = _TE_kClearPgmR;
  rb->results()[1].Kind = _TE_kExpressionTypeR;
  rb->results()[1].Value1 = 0;
  reinterpret_cast<char*>(&rb->results()[1].Value1)[0] = 14;
  std::memcpy(block + 36, "abc\0de\0", 7);
  Bytes wire_form = integer(43) + integer(43) + integer(2) + integer(4) + integer(9) + integer(14) +
                    wire::be16(501) + wire::be32(8) + Bytes{'a', 'b', 'c', 1, 'd', 'e', 1, 0};
  EXPECT_EQ(wire::hex(written([&](sker* c) { Write_TE_RESULT_BUFFER_T(c, rb); }, wire_form.size())),
            wire::hex(wire_form));

  TE_RESULT_BUFFER_T* got = nullptr;
  EXPECT_EQ(read(wire_form, [&](sker* c) { Read_TE_RESULT_BUFFER_T(c, &got); }), nullptr);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(got) + 36, "abc\0de\0", 7), 0);
  EXPECT_EQ(got->results()[1].Kind, _TE_kExpressionTypeR);
  EXPECT_EQ(std::string(captured([&] { Print_TE_RESULT_BUFFER_T(got); })),
            "_TE_OUTPUT_BUFFER_HDR_T: BytesReturned = 43, BytesAvailable = 43, EntryCount = 2\n"
            "_TE_RESULTS_T:_TE_kClearPgmR\n_TE_RESULTS_T:_TE_kExpressionTypeR : Array\n"
            "String Space: abc\nString Space: de\n");
  // A string space longer than the block's room is cut at the block's end, which stays NUL.
  EXPECT_EQ(read(integer(16) + integer(16) + integer(0) + text("abcdefgh"),
                 [&](sker* c) { Read_TE_RESULT_BUFFER_T(c, &got); }),
            nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(got) + 12, "abcd");
  // Entries beyond BytesAvailable: refused.
  EXPECT_EQ(read(integer(20) + integer(20) + integer(2), [&](sker* c) { Read_TE_RESULT_BUFFER_T(c, &got); }),
            r.s);
  EXPECT_EQ(got, nullptr);
}

TEST_F(Records, StopRecordsSendThreeLinesAndRefuseMoreEntries) {
  PROGRAM_STOP_HANDLER_T stop{};
  std::memcpy(stop.ProgramName, "PGM1      LIB1      ", 20);
  std::memcpy(stop.ModuleType, "*MODULE   ", 10);
  std::memcpy(stop.ModuleName, "MOD1      ", 10);
  std::memcpy(stop.StopReason, "0010000000", 10);
  stop.NumberOfEntries = 1;
  stop.LineNumbers[0] = 42;
  Bytes wire_form = name("PGM1") + name("LIB1") + name("*MODULE") + name("MOD1") +
                    field("0010000000") + integer(1) + integer(42) + integer(0) + integer(0);
  EXPECT_EQ(wire::hex(written([&](sker* c) { Write_PROGRAM_STOP_HANDLER_T(c, &stop); },
                              wire_form.size())),
            wire::hex(wire_form));
  PROGRAM_STOP_HANDLER_T* got = nullptr;
  EXPECT_EQ(read(wire_form, [&](sker* c) { Read_PROGRAM_STOP_HANDLER_T(c, &got); }), nullptr);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::memcmp(got, &stop, sizeof stop), 0);
  Bytes four = name("P") + name("L") + name("T") + name("M") + name("1") + integer(4) +
               integer(1) + integer(2) + integer(3);
  EXPECT_EQ(read(four, [&](sker* c) { Read_PROGRAM_STOP_HANDLER_T(c, &got); }), r.s);
  EXPECT_EQ(got->NumberOfEntries, 1);  // the count that cannot be held is not stored
  std::free(got);

  PROGRAM_MESSAGE_DATA_T* msg = nullptr;
  Bytes message = integer(3) + field("CPF1234") + name("QCPFMSG") + name("QSYS") + field(" ") +
                  field("xyz") + field(std::string(1200, 'm'));
  EXPECT_EQ(read(message, [&](sker* c) { Read_PROGRAM_MESSAGE_DATA_T(c, &msg); }), nullptr);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(std::string(msg->MessageId, 7), "CPF1234");
  EXPECT_EQ(std::string(msg->MessageData, 3), "xyz");
  EXPECT_EQ(std::strlen(msg->MessageText), 999u);  // cut within the field, NUL kept
  EXPECT_EQ(read(integer(513) + field("CPF1234"), [&](sker* c) { Read_PROGRAM_MESSAGE_DATA_T(c, &msg); }),
            r.s);
  std::free(msg);
}

TEST_F(Records, SizedBlocksRefuseCountsTheirSizeCannotHold) {
  struct Case {
    const char* what;
    Bytes values;
    std::function<void(sker*)> reader;
  };
  ShortMatBPgm_T* pgm = nullptr;
  TE_VEWL0100_T* views = nullptr;
  TE_FILE_NAME_T* files = nullptr;
  TE_TEXT_BUFFER_T* textBuffer = nullptr;
  TE_MAPP0100_T* map = nullptr;
  TE_TEXT_DESCRIPTOR_T* desc = nullptr;
  TE_PGML_T* pgml = nullptr;
  const Case cases[] = {
      {"program information: one module in 32 bytes",
       integer(32) + integer(1) + integer(0) + integer(0) + integer(0),
       [&](sker* c) { ReadShortMatBPgm_T(c, &pgm); }},
      {"module views: two elements in one's room",
       integer(136) + integer(136) + integer(2), [&](sker* c) { Read_TE_VEWL0100_T(c, &views); }},
      {"file names: entries past BytesReturned",
       integer(40) + integer(200) + integer(1), [&](sker* c) { Read_TE_FILE_NAME_T(c, &files); }},
      {"file names: BytesAvailable below BytesReturned",
       integer(100) + integer(50) + integer(1), [&](sker* c) { Read_TE_FILE_NAME_T(c, &files); }},
      {"view text: lines beyond BytesAvailable",
       integer(20) + integer(20) + integer(2) + integer(10),
       [&](sker* c) { Read_TE_TEXT_BUFFER_T(c, &textBuffer); }},
      {"view text: a text longer than announced",
       integer(20) + integer(20) + integer(1) + integer(4) + text("abcdefgh"),
       [&](sker* c) { Read_TE_TEXT_BUFFER_T(c, &textBuffer); }},
      {"mapped positions: three in BytesReturned 20",
       integer(20) + integer(20) + integer(3), [&](sker* c) { Read_TE_MAPP0100_T(c, &map); }},
      {"text descriptors: grown to a BytesAvailable too small",
       integer(48) + integer(30) + integer(3), [&](sker* c) { Read_TE_TEXT_DESCRIPTOR_T(c, &desc); }},
      {"program list: a total below 4 + 20 x count",
       integer(3) + integer(63), [&](sker* c) { Read_TE_PGML_T(c, &pgml); }},
      {"line information: more than a record may take",
       text("1"), [&](sker* c) {
         TE_RTVL0100_ARRAY_ELEMENT_T* lines = nullptr;
         Read_TE_RTVL0100_ARRAY_ELEMENT_T(c, &lines, R7K_MAX_RECORD_BYTES + 1);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    seed* landed = read(k.values, k.reader);
    EXPECT_EQ(landed, r.s);
    EXPECT_EQ(last_number(landed), 2);
  }
  std::free(pgm);
  std::free(views);
  std::free(files);
  std::free(textBuffer);
  std::free(map);
  std::free(desc);
  std::free(pgml);
}

TEST_F(Records, RecordsReadBackWhatTheirWritersSend) {
  // Program information with one module, two procedures and one view, and its name area.
  alignas(4) char pgmBlock[32 + 48 + 32 + 48 + 8] = {};
  auto* pgm = reinterpret_cast<ShortMatBPgm_T*>(pgmBlock);
  pgm->Header = {sizeof pgmBlock, 1, 2, 1, 8, {}};
  ShortMatBPgm_Module_T& m = pgm->modules()[0];
  m = {2, 0, 1, 0, 1, 1, {}, {}};
  std::memcpy(m.ModuleName, "MOD1      ", 10);
  pgm->procedures()[0] = {0, 4, 1, {}};
  pgm->procedures()[1] = {4, 4, 2, {}};
  ShortMatBPgm_View_T& v = pgm->views()[0];
  v.ViewNumber = 3;
  std::memcpy(v.ViewName, "*TEXT     ", 10);
  std::memcpy(v.CompilerId, "\1\0\2\0ILE-C compiler\0\0", 20);
  std::memcpy(v.TimeStamp, "1261226123456", 13);
  std::memcpy(pgm->nameArea(), "mainsub1", 8);
  Bytes sent = written([&](sker* c) { WriteShortMatBPgm_T(c, pgm); }, 0);
  ShortMatBPgm_T* back = nullptr;
  EXPECT_EQ(read(sent, [&](sker* c) { ReadShortMatBPgm_T(c, &back); }), nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::memcmp(back, pgm, sizeof pgmBlock), 0);
  std::free(back);

  // A call-stack entry keeps its procedure name and its one-byte program kind.
  StackEntry_T e{};
  e.Numbers[0] = 7;
  std::memcpy(e.ProgramName, "PGM1      LIB1      MOD1      ", 30);
  e.ProgramKind = 2;
  e.Number56 = 56;
  e.ProcedureName = const_cast<char*>("_Z4mainv");
  sent = written([&](sker* c) { WriteStackEntry_T(c, &e); }, 0);
  StackEntry_T got{};
  EXPECT_EQ(read(sent, [&](sker* c) { ReadStackEntry_T(c, &got); }), nullptr);
  EXPECT_EQ(got.ProgramKind, 2);
  EXPECT_EQ(got.Number56, 56);
  EXPECT_EQ(std::string(got.ModuleName, 10), "MOD1      ");
  EXPECT_STREQ(got.ProcedureName, "_Z4mainv");
  std::free(got.ProcedureName);

  // File names: entries, then the name buffer right behind them.
  alignas(4) char fnBlock[12 + 32 + 6] = {};
  auto* fn = reinterpret_cast<TE_FILE_NAME_T*>(fnBlock);
  fn->Header = {50, 50, 1};
  fn->entries()[0] = {0, 6, {}, 1, 37, {}, {}, {}};
  std::memcpy(fn->entries()[0].FileFormat, "RVFN0100", 8);
  std::memcpy(fn->entries()[0].CountryID, "US", 2);
  std::memcpy(fn->entries()[0].LanguageID, "ENU", 3);
  std::memcpy(fn->buffer(), "A/B(C)", 6);
  sent = written([&](sker* c) { Write_TE_FILE_NAME_T(c, fn); }, 0);
  TE_FILE_NAME_T* fnBack = nullptr;
  EXPECT_EQ(read(sent, [&](sker* c) { Read_TE_FILE_NAME_T(c, &fnBack); }), nullptr);
  ASSERT_NE(fnBack, nullptr);
  EXPECT_EQ(std::memcmp(fnBack, fn, sizeof fnBlock), 0);
  std::free(fnBack);

  // Counts of 0 read and write nothing: an expression tree of no nodes, no line elements.
  EXPECT_TRUE(written([](sker* c) {
                Write_Host_Expression_Tree(c, nullptr, 0);
                Write_TE_RTVL0100_ARRAY_ELEMENT_T(c, nullptr, 0);
              }, 0).empty());
}

// ---- records no request uses ----------------------------------------------------------------
TEST_F(Records, ProgramListCarriesItsLengthAndNames) {
  alignas(4) char block[4 + 60];
  auto* l = reinterpret_cast<TE_PGML_T*>(block);
  l->NumberOfPrograms = 3;
  std::memcpy(l->entries(), "PGM1      LIB1      PGM2      LIB1      PGM3      LIB2      ", 60);
  Bytes wire_form = integer(3) + integer(64) + name("PGM1") + name("LIB1") + name("PGM2") +
                    name("LIB1") + name("PGM3") + name("LIB2");
  EXPECT_EQ(wire::hex(written([&](sker* c) { Write_TE_PGML_T(c, l); }, wire_form.size())),
            wire::hex(wire_form));
  TE_PGML_T* got = nullptr;
  EXPECT_EQ(read(wire_form, [&](sker* c) { Read_TE_PGML_T(c, &got); }), nullptr);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(captured([&] { Print_TE_PGML_T(got); }),
            "Total number of programs: 3\nLIB1      /PGM1      \nLIB1      /PGM2      \n"
            "LIB2      /PGM3      \n");
  std::free(got);
}

TEST_F(Records, VariableTypeChoosesTheValueRecord) {
  RTV_PGM_VAR_T var{};
  var.VariableType = 0;
  std::memcpy(var.PointerToVariable, "SPP:0000", 8);
  Bytes head;
  for (int i = 0; i < 4; ++i) head = head + integer(0);
  head = head + text("SPP:0000");
  for (int i = 0; i < 7; ++i) head = head + integer(0);
  head = head + text("");
  for (int i = 0; i < 15; ++i) head = head + integer(0);
  // Type 0: the header group and the fifteen array values, no value record.
  EXPECT_EQ(wire::hex(written([&](sker* c) { Write_RTV_PGM_VAR_T(c, &var); }, head.size())),
            wire::hex(head));

  // Type 11 sends a Shared2_Type, 12 a System_Pointer; a text longer than its field is cut.
  PGM_VAR_VALUE_T value{};
  var.Value = &value;
  var.VariableType = 11;
  std::memcpy(value.shared2.MessageId, "MCH3601", 7);
  value.shared2.Character = 'Y';
  std::memcpy(value.shared2.HexOffset, "00000010", 8);
  std::memcpy(value.shared2.Library, "QTEMP     ", 10);
  Bytes typed = written([&](sker* c) { Write_RTV_PGM_VAR_T(c, &var); }, 0);
  Bytes shared2 = field("MCH3601") + field("Y") + field("00000010") + field("") + field("") +
                  field("") + name("QTEMP");
  ASSERT_GT(typed.size(), shared2.size());
  EXPECT_EQ(wire::hex(Bytes(typed.end() - shared2.size(), typed.end())), wire::hex(shared2));

  RTV_PGM_VAR_T* got = nullptr;
  Bytes longHex = field("MCH3601") + field("Y") + field("0123456789ABCDEF") + field("") +
                  field("OBJ") + field("*PGM") + name("QTEMP");
  Bytes twelve(typed.begin(), typed.end() - shared2.size());
  EXPECT_EQ(read(twelve + longHex, [&](sker* c) { Read_RTV_PGM_VAR_T(c, &got); }), nullptr);
  ASSERT_NE(got, nullptr);
  ASSERT_NE(got->Value, nullptr);
  EXPECT_EQ(std::string(got->Value->shared2.HexOffset, 8), "01234567");
  EXPECT_EQ(got->Value->shared2.Field16[0], '\0');  // the cut text did not run into it
  EXPECT_STREQ(got->Value->shared2.ObjAddressedByPtr, "OBJ");
  Free_RTV_PGM_VAR_T(got);

  // The same record read again as a variable of another type: the old value record's bytes
  // are never taken for a text it owns.
  got = nullptr;
  EXPECT_EQ(read(twelve + longHex, [&](sker* c) { Read_RTV_PGM_VAR_T(c, &got); }), nullptr);
  Bytes asShared1 = twelve;
  asShared1[2 * 6 + 5] = 1;  // the third value: VariableType 1
  EXPECT_EQ(read(asShared1 + field("MCH0000") + field("N") + field("42"),
                 [&](sker* c) { Read_RTV_PGM_VAR_T(c, &got); }),
            nullptr);
  ASSERT_NE(got->Value, nullptr);
  EXPECT_STREQ(got->Value->shared1.VariableValue, "42");
  Free_RTV_PGM_VAR_T(got);

  var.VariableType = 12;
  std::memset(&value, 0, sizeof value);
  std::memcpy(value.systemPointer.Authorization, "*ALL", 4);
  Bytes sys = written([&](sker* c) { Write_RTV_PGM_VAR_T(c, &var); }, 0);
  // Texts end at their first NUL: the empty character and library travel as empty texts.
  Bytes systemPointer = field("") + field("") + field("*ALL") + field("") + field("") + field("");
  ASSERT_GT(sys.size(), systemPointer.size());
  EXPECT_EQ(wire::hex(Bytes(sys.end() - systemPointer.size(), sys.end())), wire::hex(systemPointer));
}

TEST_F(Records, ExceptionDescriptionWithoutMessageIdsEndsAfterTheLibrary) {
  Exception_Description ex{};
  std::memcpy(ex.MessageId, "MCH1211", 7);
  std::memcpy(ex.ProgramName, "PGM1      ", 10);
  std::memcpy(ex.Library, "LIB1      ", 10);
  Bytes sent = written([&](sker* c) { Write_Exception_Description(c, &ex); }, 0);
  Exception_Description back{};
  EXPECT_EQ(read(sent, [&](sker* c) { Read_Exception_Description(c, &back); }), nullptr);
  EXPECT_EQ(std::memcmp(&back, &ex, sizeof ex), 0);
  EXPECT_EQ(wire::hex(Bytes(sent.end() - 34, sent.end())), wire::hex(name("PGM1") + name("LIB1")));
  // More message ids than the record holds: refused.
  Bytes many = field("MCH1211") + field("a") + field("b") + field("c") + field("") + field("") +
               integer(0) + field("") + field("j") + field("") + integer(EXCEPTION_MAX_MESSAGE_IDS + 1);
  EXPECT_EQ(read(many, [&](sker* c) { Read_Exception_Description(c, &back); }), r.s);
}

TEST_F(Records, DumpsPrintWithinTheFieldsWidths) {
  const char name10[] = "ABCDEFGHIJKLMN";  // longer than a name: only ten are printed
  EXPECT_EQ(captured([&] { Print_TE_NAME_T(name10); }), "_TE_NAME_T: str = ABCDEFGHIJ\n");
  TE_ERROR_CODE_T e{};
  TE_ERROR_CODE_T* p = &e;
  Build_TE_ERROR_CODE(&p, "CPF9999", "x");
  e.BytesAvailable = 7;
  EXPECT_EQ(captured([&] { Print_TE_ERROR_CODE_T(&e); }),
            "TE_ERROR_CODE_T: BytesProvided = 9, BytesAvailable = 7\nTE_ERROR_CODE_T: id = CPF9999\n");
  StmtViewProcInfo s{1, 2, 3};
  EXPECT_EQ(captured([&] { Print_StmtViewProcInfo(&s); }),
            "StmtViewProcInfo: ProcID = 1, StartStmtViewLine = 2, EndStmtViewLine = 3\n");
  _R7K_EXPANDED_ERROR_CODE x{};
  x.ErrorCode = e;
  x.MessageText = const_cast<char*>("text");
  EXPECT_EQ(captured([&] { Print_R7K_EXPANDED_ERROR_CODE(&x); }),
            "R7K_EXPANDED_ERROR_CODE:\nTE_ERROR_CODE_T: BytesProvided = 9, BytesAvailable = 7\n"
            "TE_ERROR_CODE_T: id = CPF9999\n text\n \n");
  // A stop record's count beyond its three entries prints no entry past them.
  PROGRAM_STOP_HANDLER_T stop{};
  std::memset(&stop, ' ', 50);
  stop.NumberOfEntries = 7;
  stop.LineNumbers[2] = 12;
  std::string dump = captured([&] { Print_PROGRAM_STOP_HANDLER_T(&stop); });
  EXPECT_NE(dump.find("Number of entries = 7\nLine number(s) = \nentrys[0] = 0\n"), std::string::npos);
  EXPECT_NE(dump.find("entrys[2] = 12\n"), std::string::npos);
  EXPECT_EQ(dump.find("entrys[3]"), std::string::npos);
  RTV_PGM_VAR_T var{};
  var.VariableType = 6;
  PGM_VAR_VALUE_T value{};
  std::memcpy(value.varying.MessageId, "MCH0000", 7);
  value.varying.VaryingCharLength = 2;
  value.varying.VariableValue = const_cast<char*>("ab");
  var.Value = &value;
  dump = captured([&] { Print_RTV_PGM_VAR_T(&var); });
  EXPECT_EQ(dump.rfind("BytesReturned = 0\n", 0), 0u);
  EXPECT_NE(dump.find("VariableType = 6\n"), std::string::npos);
  EXPECT_NE(dump.find("MessageId = MCH0000\nVaryingCharLength=2\nVariableValue = ab\n"),
            std::string::npos);
}

TEST(RecordUtilities, StringsAndComparison) {
  char* s = make_string("abcdef", 3);
  EXPECT_STREQ(s, "abc");
  std::free(s);
  EXPECT_EQ(make_string(nullptr, 3), nullptr);
  s = new_string("MYLIB     ", 10);
  EXPECT_STREQ(s, "MYLIB");
  std::free(s);
  s = new_string("          ", 10);
  EXPECT_STREQ(s, "");
  std::free(s);
  EXPECT_EQ(IC_strcmp("Host", "hOST"), 0);
  EXPECT_LT(IC_strcmp("a", "B"), 0);
}

}  // namespace
