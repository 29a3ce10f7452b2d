// A debuggable module against the simulated host: registering its views, mapping positions
// between them through the kept table, its entries' statement ranges, and its registered views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "backend_fixture.h"
#include "model/dbg_exception.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/moxentry.h"
#include "objects/program.h"
#include "views/stmtview.h"
#include "views/view.h"
#include "views/viewfile.h"
#include "views/viewindebug.h"
#include "views/viewlineinfo.h"

namespace {

using bktest::Call;

// Statement 5 stands on text line 12 and listing line 22; two procedures.
const char* const kPayroll = R"(module PAYMOD main compiler 00020000
proc main 7 1 4
proc tax 9 5 6
source l1
source l2
source l3
source l4
source l5
source l6
source l7
source l8
source l9
source l10
source l11
source l12
source l13
source l14
listing L1
listing L2
listing L3
listing L4
listing L5
listing L6
listing L7
listing L8
listing L9
listing L10
listing L11
listing L12
listing L13
listing L14
listing L15
listing L16
listing L17
listing L18
listing L19
listing L20
listing L21
listing L22
listing L23
listing L24
stmt 2 11
stmt 4 13
stmt 6 15
stmt 8 17
stmt 12 22
stmt 14 24
)";

class ModuleViews : public bktest::Host {
protected:
    void SetUp() override {
        std::string lib = vant::testing::homeDir() + "/host/MYLIB";
        std::filesystem::create_directories(lib);
        std::ofstream(lib + "/PAYROLL.dbgpgm") << kPayroll;
        Host::SetUp();
        machine = connected();
        jobs = machine->listProcesses();
        machine->debugProcess((*jobs)[0].get());
        job = machine->currentJob();
        unsigned char existed = 0;
        job->addProgram(nullptr, "payroll", Process::mainProgram, existed);
        program = job->findProgram(SimpleName("PAYROLL"));
        module = program->findModule(SimpleName("PAYMOD"));
    }
    void TearDown() override {
        ::unsetenv("sourceMappingDump");
        machine->removeObserver(&events);
        machine.reset();
        Host::TearDown();
    }
    View* view(const char* type) { return module->locateView(SimpleName(type)); }
    size_t count(const char* procedure) { return callsOf(procedure).size(); }

    std::unique_ptr<KarnBackend> machine;
    std::unique_ptr<ProcessList> jobs;
    JobInDebug* job = nullptr;
    Program* program = nullptr;
    Module* module = nullptr;
};

TEST_F(ModuleViews, RegisteringAViewSendsTheProgramModuleAndViewAndTakesItsPlace) {
    View* text = view("*TEXT");
    EXPECT_FALSE(text->inDebug());
    EXPECT_EQ(text->identifier(), 1u);
    EXPECT_STREQ(view("*LISTING")->name(), "LISTING");
    try {
        text->id();
        ADD_FAILURE();
    } catch (NotInDebugEcp& e) {
        EXPECT_STREQ(e.errorMessage(), "The view *TEXT      is not in debug.");
    }
    View* registered = module->registerView(text);
    ASSERT_TRUE(registered->inDebug());
    EXPECT_EQ(view("*TEXT"), registered);
    EXPECT_EQ(registered->numberOfLines(), 14);
    EXPECT_EQ(callsOf("QteRegisterDebugView").back(),
              (Call{"str:PAYROLL   ", "str:MYLIB     ", "str:*PGM      ", "str:PAYMOD    ", "int:1",
                    "str:*TEXT     "}));
    // A registered view is not registered again.
    EXPECT_EQ(module->registerView(registered), registered);
    EXPECT_EQ(count("QteRegisterDebugView"), 1u);
    module->registerView(view("*STATEMENT"));
    EXPECT_EQ(callsOf("QteRegisterDebugView").back().back(), "str:*STATEMENT");

    // Its tables are fetched once each.
    ViewLineInfo* lines = registered->getViewLineInfo();
    EXPECT_EQ(registered->getViewLineInfo(), lines);
    EXPECT_EQ(callsOf("QteRetrieveViewLineInformation"),
              (std::vector<Call>{{"int:" + std::to_string(registered->id()), "int:1", "int:-1", "str:RTVL0100"}}));
    EXPECT_TRUE(lines->LineExecutable(12));
    EXPECT_FALSE(lines->LineExecutable(13));
    ASSERT_NE(registered->getViewFile(), nullptr);
    registered->getViewFile();
    EXPECT_EQ(callsOf("QteRetrieveViewFile"),
              (std::vector<Call>{{"str:RVFN0100", "int:" + std::to_string(registered->id())}}));
    auto p = registered->getPosition(1ul, 12, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->line(0), 12);
    EXPECT_EQ(p->sourceLine(0), 12);
    EXPECT_EQ(registered->getPosition(1ul, 15, 1), nullptr);
}

TEST_F(ModuleViews, AMissFillsEveryTargetViewAndLaterMappingsSendNothing) {
    View* statements = view("*STATEMENT");
    SourcePosition five(statements, 5, 1);
    // A position mapped to its own view comes back as it is, and nothing is sent.
    EXPECT_EQ(module->mapViewToView(statements, statements, five).line(0), 5);
    EXPECT_EQ(count("QteRegisterDebugView") + count("QteMapViewPosition"), 0u);

    ::setenv("sourceMappingDump", "", 1);
    ::testing::internal::CaptureStderr();
    SourcePosition inText = module->mapViewToView(statements, view("*TEXT"), five);
    std::string dump = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(inText.line(0), 12);
    EXPECT_EQ(dump,
              "\nadding mapping to table 1 from: {line 5 column 1} to {line 12 column 1}\n"
              "\nadding mapping to table 2 from: {line 5 column 1} to {line 22 column 1}\n");
    auto maps = callsOf("QteMapViewPosition");
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].size(), 6u);  // view, line, column, count and two target ids
    EXPECT_EQ(maps[0][3], "int:2");
    ::unsetenv("sourceMappingDump");

    EXPECT_EQ(module->mapViewToView(view("*STATEMENT"), view("*LISTING"), five).line(0), 22);
    EXPECT_EQ(count("QteMapViewPosition"), 1u);
    // Through the model's interface the same table answers.
    auto again = module->mapViewPosition(view("*STATEMENT"), view("*TEXT"), &five);
    EXPECT_EQ(again->line(0), 12);
    EXPECT_EQ(count("QteMapViewPosition"), 1u);
}

TEST_F(ModuleViews, EntriesFetchTheirStatementRangesOnce) {
    const auto& entries = module->entries();
    MoxEntry* main = entries[0].get();
    MoxEntry* tax = entries[1].get();
    EXPECT_EQ(main->startLine(), -1);
    View* text = view("*TEXT");
    SourcePosition line12(text, 12, 1);  // statement 5
    EXPECT_FALSE(main->hasPosition(&line12, text));
    EXPECT_EQ(count("QteRetrieveStmtView"), 1u);
    EXPECT_TRUE(tax->hasPosition(&line12, view("*TEXT")));
    EXPECT_EQ(module->mapPositionToEntry(&line12, view("*TEXT")), tax);
    EXPECT_EQ(count("QteRetrieveStmtView"), 1u);
    EXPECT_EQ(main->startLine(), 1);
    EXPECT_EQ(main->endLine(), 4);
    auto start = tax->startingPosition(view("*TEXT"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->line(0), 12);
    EXPECT_EQ(module->GetEntryFromDictId(9), tax);
    EXPECT_THROW(module->GetEntryFromDictId(8), NoSuchItemEcp);
}

TEST_F(ModuleViews, MovesStayInsideTheViewAndNotifyOnce) {
    View* text = module->registerView(view("*TEXT"));
    bktest::Events seen;
    text->addObserver(&seen);
    text->move(SourcePosition(text, 0, 4));
    EXPECT_EQ(text->currentLineNumber(), 1);
    EXPECT_EQ(text->currentColumnNumber(), 1);
    text->move(SourcePosition(text, 99, 4));
    EXPECT_EQ(text->currentLineNumber(), 14);
    EXPECT_EQ(text->currentColumnNumber(), 1);
    text->move(SourcePosition(text, 7, 3));
    EXPECT_EQ(text->currentColumnNumber(), 3);
    EXPECT_EQ(seen.seen, (std::vector<long>{0, 0, 0}));
    text->removeObserver(&seen);
    EXPECT_THROW(text->changePosition(nullptr), UnimplementedEcp);
    // A second view of one type is refused.
    EXPECT_THROW(module->addView(std::make_unique<View>(5, SimpleName("*TEXT"), text->timeStamp(),
                                                        text->compilerId(), module)),
                 AlreadyIsEcp);
}

TEST_F(ModuleViews, AShortMapReplyIsAHostErrorAndNothingIsKept) {
    ASSERT_EQ(sim.command("on QteMapViewPosition times 1 reply SuccessCallback i:19 i:12 i:12 i:0"), "ok");
    View* statements = view("*STATEMENT");
    SourcePosition five(statements, 5, 1);
    EXPECT_THROW(module->mapViewToView(statements, view("*TEXT"), five), BackendErrorEcp);
    EXPECT_EQ(module->mapViewToView(view("*STATEMENT"), view("*TEXT"), five).line(0), 12);
    EXPECT_EQ(count("QteMapViewPosition"), 2u);
}

}  // namespace
