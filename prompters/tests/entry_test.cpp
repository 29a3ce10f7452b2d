// The prompter entry: which record goes in and comes out, the dialog seam, the rebuild-only
// path, the template room, and the libraries as the toolset programs load them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "corvel/resources.h"
#include "corvel/test_responder.h"
#include "prompters/bind/dialogs.h"
#include "prompters/bind/prompter.h"
#include "prompters/rpg/prompter.h"
#include "prompters/template_writer.h"
#include "prompters/update/prompter.h"
#include "support.h"
#include "toolset/msginfo.h"

namespace prompters {
namespace {

using testing::bytesOf;
using testing::PrompterLibrary;
using testing::RawRecord;

// The window side of a call as a test plays it: what the dialog does is a function of the
// context block; everything the entry asks of it is recorded.
template <class Record>
class FakeUi : public PromptUi<Record> {
 public:
  std::string library = "CALLERRES";
  bool refuseLibrary = false;
  typename PromptUi<Record>::Run result = PromptUi<Record>::Run::Finished;
  std::function<void(PromptContext<Record>&)> dialog;
  int32_t frame[4] = {5, 6, 405, 306};

  int runs = 0;
  int librarySets = 0;
  std::string libraryDuringDialog;
  uint32_t titleId = 0, helpPanelId = 0;
  uint8_t contextFlag = 0xFF;
  int32_t placement[2] = {};
  uint32_t stateFlagWord = 0;
  const char* objectInfo = nullptr;

  std::string userResourceLibrary() override { return library; }
  bool setUserResourceLibrary(const std::string& name) override {
    ++librarySets;
    if (refuseLibrary) return false;
    library = name;
    return true;
  }
  typename PromptUi<Record>::Run runMainDialog(void*, PromptContext<Record>& ctx,
                                               int32_t* rectangle,
                                               const PrompterValues&) override {
    ++runs;
    libraryDuringDialog = library;
    titleId = ctx.titleId;
    helpPanelId = ctx.helpPanelId;
    contextFlag = ctx.flag;
    placement[0] = ctx.state->placement[0];
    placement[1] = ctx.state->placement[1];
    stateFlagWord = ctx.state->flagWord;
    objectInfo = ctx.state->objectInfo;
    if (dialog) dialog(ctx);
    if (result == PromptUi<Record>::Run::Finished && ctx.state->cancelFlag == 0 && rectangle)
      std::copy(frame, frame + 4, rectangle);
    return result;
  }
};

// Catches every message box of the process (the prompter libraries share the toolset's
// message class with the test).
class Boxes {
 public:
  Boxes() {
    MsgInfo::setPresenter([this](const MsgInfo::Box& box) {
      shown.push_back(box);
      return 1;
    });
  }
  ~Boxes() { MsgInfo::setPresenter({}); }
  std::vector<MsgInfo::Box> shown;
};

std::string errorLog() {
  std::ifstream in(MsgInfo::logDirectory() + "/ZRNERROR.LOG");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One bind call through the shared entry with the fake window side.
struct BindCall {
  FakeUi<bind::BindRecord> ui;
  std::string record;
  std::string commandTemplate = "(previous)";
  int32_t rectangle[4] = {30, 40, 0, 0};
  std::string objectInfo = "SYSTEM1";

  void run(uint32_t flagWord) {
    bind::context().flag = 7;
    const Prompter<bind::BindRecord> p{bind::values,   bind::setDefaults, bind::buildCommand,
                                       bind::titleFor, bind::context(),  &ui};
    runPromptEntry(p, nullptr, &objectInfo, &flagWord, rectangle, record, commandTemplate);
  }
};

bind::BindRecord bindDefaults() {
  bind::BindRecord r{};
  bind::setDefaults(&r);
  return r;
}

TEST(PromptEntry, OkReturnsTheWorkingRecordWholeAndTheFrameRectangle) {
  BindCall call;
  call.record = bytesOf(bindDefaults());
  call.ui.dialog = [](bind::BindContext& ctx) { ctx.state->working.detail = 4; };
  call.run(0x20);

  EXPECT_EQ(call.ui.runs, 1);
  EXPECT_EQ(call.ui.libraryDuringDialog, "ZRNRIBNR");
  EXPECT_EQ(call.ui.library, "CALLERRES") << "the caller's resource library comes back";
  EXPECT_EQ(call.ui.titleId, 810u);
  EXPECT_EQ(call.ui.helpPanelId, 1100u);
  EXPECT_EQ(call.ui.contextFlag, 0);
  EXPECT_EQ(call.ui.placement[0], 30);
  EXPECT_EQ(call.ui.placement[1], 40);
  EXPECT_EQ(call.ui.stateFlagWord, 0x20u);
  EXPECT_STREQ(call.ui.objectInfo, "SYSTEM1");

  ASSERT_EQ(call.record.size(), bind::kRecordLength);
  EXPECT_EQ(RawRecord(call.record).getI16(8950), 4);
  EXPECT_EQ(call.commandTemplate, "&C  PGM(&L/&F) DETAIL(*FULL) ");
  EXPECT_EQ(std::vector<int32_t>(call.rectangle, call.rectangle + 4),
            (std::vector<int32_t>{5, 6, 405, 306}));
  EXPECT_EQ(bind::context().state, nullptr) << "no pointer to the freed state is left behind";
}

TEST(PromptEntry, ServiceProgramTitleAndPanel) {
  BindCall call;
  call.run(0);
  EXPECT_EQ(call.ui.titleId, 831u);
  EXPECT_EQ(call.ui.helpPanelId, 1200u);
  EXPECT_EQ(call.commandTemplate, "&C  SRVPGM(&L/&F)");
}

TEST(PromptEntry, ShortRecordComesBackFullLengthWithZerosAfterIt) {
  Boxes boxes;
  BindCall call;
  RawRecord r(100);
  r.i16(0, 1).text(20, "XYZ");
  call.record = r.bytes();
  call.run(0x20);
  ASSERT_EQ(call.record.size(), bind::kRecordLength);
  EXPECT_EQ(call.record.substr(0, 100), r.bytes());
  EXPECT_EQ(call.record.substr(100), std::string(bind::kRecordLength - 100, '\0'));
  EXPECT_EQ(call.ui.placement[0], 30) << "an accepted record keeps the caller's placement";
  EXPECT_TRUE(boxes.shown.empty()) << "a short record is taken without a message";
}

TEST(PromptEntry, RecordNotAcceptedGivesDefaultsAndPlacementOneOne) {
  for (std::size_t length : {std::size_t{0}, bind::kRecordLength + 1}) {
    Boxes boxes;
    BindCall call;
    call.record = std::string(length, '\x01');
    call.run(0x20);
    EXPECT_EQ(call.ui.placement[0], 1);
    EXPECT_EQ(call.ui.placement[1], 1);
    EXPECT_EQ(call.record, bytesOf(bindDefaults())) << length;
    EXPECT_EQ(call.commandTemplate, "&C  PGM(&L/&F)");
    EXPECT_TRUE(boxes.shown.empty()) << "the defaults are taken without a message";
  }
}

TEST(PromptEntry, CancelLeavesRecordAndRectangleAndBuildsFromTheSavedRecord) {
  BindCall call;
  RawRecord in = RawRecord(bytesOf(bindDefaults())).i16(6666, 1);
  call.record = in.bytes();
  call.ui.dialog = [](bind::BindContext& ctx) {
    ctx.state->working.detail = 4;
    ctx.state->cancelFlag = 1;
  };
  call.run(0x20);
  EXPECT_EQ(call.record, in.bytes());
  EXPECT_EQ(call.rectangle[2], 0);
  EXPECT_EQ(call.rectangle[3], 0);
  EXPECT_EQ(call.commandTemplate, "&C  PGM(&L/&F) REPLACE(*YES) ");
}

TEST(PromptEntry, CancelAfterASecondaryOkBuildsWhatThatOkCommitted) {
  BindCall call;
  call.record = bytesOf(bindDefaults());
  const std::string in = call.record;
  call.ui.dialog = [](bind::BindContext& ctx) {
    ctx.state->working.detail = 4;
    ctx.state->saved = ctx.state->working;  // the options dialog's OK
    ctx.state->working.replace = 1;         // a main page change, then Cancel
    ctx.state->cancelFlag = 1;
  };
  call.run(0x20);
  EXPECT_EQ(call.record, in);
  EXPECT_EQ(call.commandTemplate, "&C  PGM(&L/&F) DETAIL(*FULL) ");
}

TEST(PromptEntry, HelpFileCancelEndsTheCallWithoutTemplateOrRecord) {
  BindCall call;
  call.record = bytesOf(bindDefaults());
  const std::string in = call.record;
  call.ui.result = PromptUi<bind::BindRecord>::Run::EndCall;
  call.ui.dialog = [](bind::BindContext& ctx) { ctx.state->working.detail = 4; };
  call.run(0x20);
  EXPECT_EQ(call.record, in);
  EXPECT_EQ(call.commandTemplate, "(previous)");
  EXPECT_EQ(call.ui.library, "CALLERRES");
}

TEST(PromptEntry, ResourceLibraryThatCannotBeSetEndsTheCallAtOnce) {
  Boxes boxes;
  BindCall call;
  call.ui.refuseLibrary = true;
  call.record = "abc";
  call.run(0x20);
  EXPECT_EQ(call.ui.runs, 0);
  EXPECT_EQ(call.record, "abc");
  EXPECT_EQ(call.commandTemplate, "(previous)");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].id, "BND0114E");
  EXPECT_NE(boxes.shown[0].text.find("ZRNRIBNR"), std::string::npos) << boxes.shown[0].text;
  EXPECT_EQ(boxes.shown[0].style, 0x00210021u);
  EXPECT_EQ(boxes.shown[0].helpId, 14055u);
  EXPECT_EQ(boxes.shown[0].helpFile, "bindprompt.HLP");
  EXPECT_EQ(boxes.shown[0].owner, nullptr);
}

// The same for the other two prompters, each with its own library, message and help.
template <class Record>
void expectResourceFailure(const Prompter<Record>& p, const char* id, const char* library,
                           unsigned long help, const char* helpFile) {
  Boxes boxes;
  std::string record = "keep", commandTemplate = "(previous)";
  int32_t rect[4] = {1, 2, 3, 4};
  uint32_t flag = 0x20;
  runPromptEntry(p, nullptr, nullptr, &flag, rect, record, commandTemplate);
  EXPECT_EQ(record, "keep") << id;
  EXPECT_EQ(commandTemplate, "(previous)") << id;
  EXPECT_EQ(rect[2], 3) << id;
  ASSERT_EQ(boxes.shown.size(), 1u) << id;
  EXPECT_EQ(boxes.shown[0].id, id);
  EXPECT_NE(boxes.shown[0].text.find(library), std::string::npos) << boxes.shown[0].text;
  EXPECT_EQ(boxes.shown[0].style, 0x00210021u) << id;
  EXPECT_EQ(boxes.shown[0].helpId, help) << id;
  EXPECT_EQ(boxes.shown[0].helpFile, helpFile) << id;
}

TEST(PromptEntry, EachPrompterReportsItsOwnResourceLibraryFailure) {
  FakeUi<rpg::RpgRecord> rpgUi;
  rpgUi.refuseLibrary = true;
  expectResourceFailure(Prompter<rpg::RpgRecord>{rpg::values, rpg::setDefaults, rpg::buildCommand,
                                                 rpg::titleFor, rpg::context(), &rpgUi},
                        "RPG0149E", "ZRNR4COR", 17600, "rpgprompt.HLP");
  EXPECT_EQ(rpgUi.runs, 0);
  FakeUi<update::UpdateRecord> updateUi;
  updateUi.refuseLibrary = true;
  expectResourceFailure(
      Prompter<update::UpdateRecord>{update::values, update::setDefaults, update::buildCommand,
                                     update::titleFor, update::context(), &updateUi},
      "UPD0114E", "ZRNRIUPR", 14130, "updprompt.HLP");
  EXPECT_EQ(updateUi.runs, 0);
}

TEST(PromptEntry, RebuildOnlyTouchesNoWindowNoLibraryNoRecord) {
  BindCall call;
  call.record = "short";
  call.ui.library = "CALLERRES";
  call.run(0x21);
  EXPECT_EQ(call.ui.runs, 0);
  EXPECT_EQ(call.ui.librarySets, 0) << "not even switched and switched back";
  EXPECT_EQ(call.ui.library, "CALLERRES");
  EXPECT_EQ(call.record, "short");
  EXPECT_EQ(call.rectangle[2], 0);
  EXPECT_NE(call.commandTemplate, "(previous)") << "the template is rebuilt";
}

TEST(PromptEntry, OverflowKeepsThePreviousTemplateAndStillReturnsTheRecord) {
  Boxes boxes;
  FakeUi<bind::BindRecord> ui;
  ui.dialog = [](bind::BindContext& ctx) { ctx.state->working.detail = 1; };
  const Prompter<bind::BindRecord> p{
      bind::values, bind::setDefaults,
      [](bind::BindState*, const std::string&, std::string&, uint32_t) { return int32_t{-1}; },
      bind::titleFor, bind::context(), &ui};
  std::string record, commandTemplate = "(previous)";
  uint32_t flag = 0x20;
  runPromptEntry(p, nullptr, nullptr, &flag, nullptr, record, commandTemplate);
  EXPECT_EQ(commandTemplate, "(previous)");
  EXPECT_EQ(record.size(), bind::kRecordLength);
  EXPECT_EQ(ui.library, "CALLERRES");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].id, "BND0118E");
  EXPECT_EQ(boxes.shown[0].style, 0x00210029u);
  EXPECT_EQ(boxes.shown[0].helpId, 14059u);
}

TEST(PromptEntry, RpgKeepsItsFlagWordCopyZeroWhenRebuildingAndHasOneTitle) {
  FakeUi<rpg::RpgRecord> ui;
  uint32_t seenInBuild = 0xFFFF;
  static uint32_t* seen;
  seen = &seenInBuild;
  const Prompter<rpg::RpgRecord> p{
      rpg::values, rpg::setDefaults,
      [](rpg::RpgState* s, const std::string& rec, std::string& t, uint32_t f) {
        *seen = s->flagWord;
        return rpg::buildCommand(s, rec, t, f);
      },
      rpg::titleFor, rpg::context(), &ui};
  std::string record, commandTemplate;
  uint32_t flag = 0x21;
  runPromptEntry(p, nullptr, nullptr, &flag, nullptr, record, commandTemplate);
  EXPECT_EQ(seenInBuild, 0u);

  flag = 0x20;
  runPromptEntry(p, nullptr, nullptr, &flag, nullptr, record, commandTemplate);
  EXPECT_EQ(seenInBuild, 0x20u);
  EXPECT_EQ(ui.titleId, 662u);
  EXPECT_EQ(ui.helpPanelId, 1200u);
  EXPECT_EQ(ui.libraryDuringDialog, "ZRNR4COR");
  EXPECT_EQ(record.size(), rpg::kRecordLength);
}

TEST(PromptEntry, UpdateTitlesFollowBit7) {
  FakeUi<update::UpdateRecord> ui;
  const Prompter<update::UpdateRecord> p{update::values,   update::setDefaults,
                                         update::buildCommand, update::titleFor,
                                         update::context(), &ui};
  std::string record, commandTemplate;
  for (auto [flag, title, panel] : {std::tuple{0x80u, 810u, 1100u}, {0x00u, 831u, 1200u}}) {
    uint32_t f = flag;
    record.clear();
    runPromptEntry(p, nullptr, nullptr, &f, nullptr, record, commandTemplate);
    EXPECT_EQ(ui.titleId, title);
    EXPECT_EQ(ui.helpPanelId, panel);
    EXPECT_EQ(ui.libraryDuringDialog, "ZRNRIUPR");
    EXPECT_EQ(record.size(), update::kRecordLength);
  }
}

TEST(TemplateRoom, UpTo12286CharactersFitAndOneMoreDoesNot) {
  static char buffer[kTemplateBufferSize];
  for (auto [total, fits] : {std::pair{12286u, true}, {12287u, false}}) {
    TemplateWriter w(buffer);
    std::string piece(100, 'x');
    std::size_t left = total - 3;
    while (left > 0) {
      std::size_t n = left < piece.size() ? left : piece.size();
      w.put(std::string_view(piece).substr(0, n));
      left -= n;
    }
    std::string commandTemplate = "(previous)";
    EXPECT_EQ(w.finish(commandTemplate), fits ? 1 : -1) << total;
    EXPECT_EQ(commandTemplate.size(), fits ? total : 10u);
  }
  // One piece larger than the whole buffer is refused too.
  TemplateWriter w(buffer);
  w.put(std::string(20000, 'y'));
  w.put("z");
  std::string commandTemplate = "(previous)";
  EXPECT_EQ(w.finish(commandTemplate), -1);
  EXPECT_EQ(commandTemplate, "(previous)");
}

TEST(PromptEntry, AResourceLibraryNotFoundFailsTheCallCleanlyWithItsMessage) {
  // The window side finds a resource library by its string table; one that is not there
  // fails the call before any window is made.
  corvel::testkit::ensureApplication();
  Boxes boxes;
  PrompterValues missing = bind::values;
  missing.resourceLibrary = "NOSUCHRES";
  const Prompter<bind::BindRecord> p{missing,        bind::setDefaults, bind::buildCommand,
                                     bind::titleFor, bind::context(),  &bind::dialogUi()};
  std::string record = "keep", commandTemplate = "(previous)";
  int32_t rect[4] = {1, 2, 3, 4};
  uint32_t flag = 0x20;
  runPromptEntry(p, nullptr, nullptr, &flag, rect, record, commandTemplate);
  EXPECT_EQ(record, "keep");
  EXPECT_EQ(commandTemplate, "(previous)");
  EXPECT_EQ(rect[2], 3);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].id, "BND0114E");
  EXPECT_EQ(boxes.shown[0].helpId, 14055u);
  EXPECT_NE(boxes.shown[0].text.find("NOSUCHRES"), std::string::npos) << boxes.shown[0].text;
  EXPECT_EQ(corvel::IResourceLibrary::userResourceLibrary(), "");
  // The message is in the error log too, with the place that reported it.
  std::string log = errorLog();
  std::size_t at = log.find("BND0114E");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("entry.h(", at), std::string::npos) << log;
}

TEST(PrompterLibraries, LoadedTogetherEachKeepsItsOwnStateAndExportsOnlyItsEntry) {
  // RTLD_GLOBAL is what lets one library's symbols stand in for another's; hidden symbols
  // keep the prompters apart even then.
  PrompterLibrary bindLib("bindprompt", RTLD_NOW | RTLD_GLOBAL);
  PrompterLibrary updLib("updprompt", RTLD_NOW | RTLD_GLOBAL);
  PrompterLibrary rpgLib("rpgprompt", RTLD_NOW | RTLD_GLOBAL);
  ASSERT_TRUE(bindLib.loaded() && updLib.loaded() && rpgLib.loaded());
  EXPECT_EQ(updLib.rebuild(0x80, {}), "&C  PGM(&L/&F) MODULE(&M) ");
  EXPECT_EQ(bindLib.rebuild(0x20, {}), "&C  PGM(&L/&F)");
  EXPECT_EQ(rpgLib.rebuild(0, {}),
            "&C  PGM(&L/&M)  SRCFILE(&L/&F) SRCMBR(&M) OPTION(*SRCDBG )  CVTOPT(*NONE) ");
  // Names the static parts carry (the bind builder, the name check): not visible outside.
  for (const PrompterLibrary* lib : {&bindLib, &updLib, &rpgLib}) {
    EXPECT_NE(lib->symbol("VANTntryPoint"), nullptr);
    EXPECT_EQ(lib->symbol("_ZN9namecheck10VfyKOSNameEPKcS1_iPc"), nullptr);
  }
  EXPECT_EQ(bindLib.symbol("_ZN9prompters4bind12buildCommandEPNS_11PromptStateINS0_10BindRecord"
                           "EEERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERSA_j"),
            nullptr);
}

}  // namespace
}  // namespace prompters
