// A debuggable module against the simulated host: registering its views, mapping positions
// between them through the kept table, its entries' statement ranges, and its registered views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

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
#include "views/viewtext.h"
#include "views/textbuffer.h"

namespace {

using bktest::Call;

// Statement 5 stands on text line 12 and listing line 22; two procedures.
const char* const kPayroll = R"(module PAYMOD main compiler 00070001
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

// Each test starts connected to the simulated host with its first process in debug and, unless
// prepareAtOnce is cleared, PAYROLL prepared and its PAYMOD module looked up. job, program and
// module are plain pointers obtained through machine, so they must not be used once TearDown has
// reset it.
class ModuleViews : public bktest::Host {
protected:
    // PAYROLL is written before the host side starts, so it is already in the library when prepare
    // asks for it. The process list stays a member because debugProcess is handed a bare pointer
    // to an element the list owns.
    void SetUp() override {
        write("PAYROLL", kPayroll);
        Host::SetUp();
        machine = connected();
        jobs = machine->listProcesses();
        machine->debugProcess((*jobs)[0].get());
        job = machine->currentJob();
        if (prepareAtOnce) prepare("PAYROLL");
    }
    // The file is replaced if it exists. The temporary stream closes at the end of its statement,
    // so the whole text is on disk when write returns and a prepare may follow at once.
    static void write(const char* name, const std::string& text) {
        std::string lib = vant::testing::homeDir() + "/host/MYLIB";
        std::filesystem::create_directories(lib);
        std::ofstream(lib + "/" + name + ".dbgpgm") << text;
    }
    // Puts the program in debug by name, without naming a library, then looks up the objects by
    // name. Both lookups are used unchecked, so the program's text must declare moduleName. A
    // second call redirects program and module, and a test that still needs the former module must
    // keep its own pointer.
    void prepare(const char* name, const char* moduleName = "PAYMOD") {
        // The call needs somewhere to put this answer; the tests do not look at it.
        unsigned char existed = 0;
        job->debugProgram(nullptr, name, Process::mainProgram, existed);
        program = job->findProgram(SimpleName(name));
        module = program->findModule(SimpleName(moduleName));
    }
    // The variable is cleared here too, because a failed ASSERT leaves a test before its own
    // unsetenv. The observer goes while the backend still exists, and the backend goes before the
    // host it talks to.
    void TearDown() override {
        ::unsetenv("sourceMappingDump");
        machine->removeObserver(&events);
        machine.reset();
        Host::TearDown();
    }
    // Finds a view by type whether or not it is registered with the host: *LISTING is returned
    // although its id() still throws.
    View* view(const char* type) { return module->locateView(SimpleName(type)); }
    // Calls made during SetUp are counted as well, so a test compares with a total that includes
    // them or saves the count first.
    size_t count(const char* procedure) { return callsOf(procedure).size(); }

    std::unique_ptr<KarnBackend> machine;
    std::unique_ptr<ProcessList> jobs;
    JobInDebug* job = nullptr;
    Program* program = nullptr;
    Module* module = nullptr;
    // SetUp reads this, so a derived fixture has to clear it before calling ModuleViews::SetUp.
    bool prepareAtOnce = true;
};

// The procedures the engine called, in order, from the first of the name on.
std::vector<std::string> procedures(const std::vector<Call>& calls, const std::string& from) {
    std::vector<std::string> out;
    // c[1] is the procedure's name. out being non-empty doubles as the mark that the first wanted
    // name was seen, after which every named call is taken.
    for (const Call& c : calls)
        if (c.size() >= 2 && (!out.empty() || c[1] == from)) out.push_back(c[1]);
    return out;
}

// The order of the host calls is checked as a whole first, then the arguments of each procedure,
// then what the views hold as a result.
TEST_F(ModuleViews, PreparingTheMainProgramRegistersItsViewsAndVerifiesTheirFiles) {
    // Starting at ResolveLibrary leaves out what connecting and choosing the job sent before.
    EXPECT_EQ(procedures(calls(), "ResolveLibrary"),
              (std::vector<std::string>{"ResolveLibrary", "R7KRetrievePgmInfo", "QteRegisterDebugView",
                                        "QteRegisterDebugView", "QteRetrieveViewLineInformation",
                                        "QteRetrieveViewFile", "QteRetrieveViewLineInformation",
                                        "QteRetrieveViewFile", "QteRetrieveViewText", "BndPgmTermNotify"}));
    // callsOf gives the arguments alone, so index 0 is the first argument. Object names travel
    // blank-padded to ten characters: PAYROLL gets three blanks, while *STATEMENT fills its field.
    auto registrations = callsOf("QteRegisterDebugView");
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0], (Call{"str:PAYROLL   ", "str:MYLIB     ", "str:*PGM      ", "str:PAYMOD    ",
                                      "int:1", "str:*TEXT     "}));
    EXPECT_EQ(registrations[1].back(), "str:*STATEMENT");
    View* text = view("*TEXT");
    View* statements = view("*STATEMENT");
    ASSERT_TRUE(text->inDebug());
    ASSERT_TRUE(statements->inDebug());
    EXPECT_FALSE(view("*LISTING")->inDebug());
    // Both views are registered, but it is the text view that becomes current.
    EXPECT_EQ(module->currentModView(), text);
    const std::string s = "int:" + std::to_string(statements->id()), t = "int:" + std::to_string(text->id());
    // The tables are fetched for the statement view first and the text view second, the reverse of
    // the order of registration.
    EXPECT_EQ(callsOf("QteRetrieveViewLineInformation"),
              (std::vector<Call>{{s, "int:1", "int:-1", "str:RTVL0100"}, {t, "int:1", "int:-1", "str:RTVL0100"}}));
    EXPECT_EQ(callsOf("QteRetrieveViewFile"), (std::vector<Call>{{"str:RVFN0100", s}, {"str:RVFN0100", t}}));
    EXPECT_EQ(callsOf("QteRetrieveViewText"), (std::vector<Call>{{t, "int:1", "int:1", "int:1"}}));
    EXPECT_EQ(callsOf("BndPgmTermNotify").back(), (Call{"int:1", "str:MYLIB     ", "str:PAYROLL   "}));
    EXPECT_EQ(text->numberOfLines(), 14);
    // File 1 of the module is now the text view's host text, verified.
    File* first = module->findFile(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, text->findFile(1));
    EXPECT_EQ(first->status(), File::verified);
    // File numbers start at 1, so 0 gives a null pointer and not an error.
    EXPECT_EQ(module->findFile(0), nullptr);
    EXPECT_TRUE(text->getViewLineInfo()->LineExecutable(12));
    EXPECT_FALSE(text->getViewLineInfo()->LineExecutable(13));
    auto p = text->getPosition(1ul, 12, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->line(0), 12);
    EXPECT_EQ(p->sourceLine(0), 12);
    EXPECT_EQ(text->getPosition(1ul, 15, 1), nullptr);
    // Registered views are not registered again, nor are their tables fetched again.
    EXPECT_EQ(module->registerView(text), text);
    // Asking again must be answered from the table already held, which the unchanged count of two
    // fetches below shows.
    text->getViewFile();
    EXPECT_EQ(callsOf("QteRegisterDebugView").size(), 2u);
    EXPECT_EQ(callsOf("QteRetrieveViewFile").size(), 2u);
}

TEST_F(ModuleViews, AViewNotRegisteredAnswersNothingOfTheHost) {
    View* listing = view("*LISTING");
    EXPECT_STREQ(listing->name(), "LISTING");
    // The identifier is the view's number in its module and exists without registration; id() is
    // the host's number and needs it.
    EXPECT_EQ(listing->identifier(), 2u);
    // A new view's file 1 is its placeholder; 0 and beyond the count are none.
    ASSERT_NE(listing->findFile(1), nullptr);
    EXPECT_STREQ(listing->findFile(1)->className(), "DummyFile");
    EXPECT_EQ(listing->findFile(0), nullptr);
    EXPECT_EQ(listing->findFile(2), nullptr);
    // Written out instead of EXPECT_THROW because the message is checked too. It shows the type
    // padded to ten characters, so *LISTING is followed by its two padding blanks and then the
    // sentence's own.
    try {
        listing->id();
        ADD_FAILURE();
    } catch (NotInDebugEcp& e) {
        EXPECT_STREQ(e.errorMessage(), "The view *LISTING   is not in debug.");
    }
    EXPECT_THROW(listing->getViewLineInfo(), NotInDebugEcp);
}

TEST_F(ModuleViews, AMissFillsEveryTargetViewAndLaterMappingsSendNothing) {
    View* statements = view("*STATEMENT");
    SourcePosition five(statements, 5, 1);
    // SetUp has already registered two views, so the check below is against this count and not
    // against zero.
    size_t registered = count("QteRegisterDebugView");
    // A position mapped to its own view comes back as it is, and nothing is sent.
    EXPECT_EQ(module->mapViewToView(statements, statements, five).line(0), 5);
    EXPECT_EQ(count("QteRegisterDebugView"), registered);
    EXPECT_EQ(count("QteMapViewPosition"), 0u);
    ::setenv("sourceMappingDump", "", 1);
    ::testing::internal::CaptureStderr();
    // Only *TEXT is asked for, yet the single request also names *LISTING, and each target's table
    // gets its entry: 5 to 12 and 5 to 22. The captured dump shows both additions.
    SourcePosition inText = module->mapViewToView(statements, view("*TEXT"), five);
    std::string dump = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(inText.line(0), 12);
    EXPECT_EQ(dump,
              "\nadding mapping to table 1 from: {line 5 column 1} to {line 12 column 1}\n"
              "\nadding mapping to table 2 from: {line 5 column 1} to {line 22 column 1}\n");
    auto maps = callsOf("QteMapViewPosition");
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].size(), 6u);  // view, line, column, count and two target ids
    // Four leading arguments plus one id for each target make six, so the count must agree with
    // the two ids that follow.
    EXPECT_EQ(maps[0][3], "int:2");
    ::unsetenv("sourceMappingDump");

    // This direction was never asked for before. It gives 22 from the entry the first request left
    // behind, and the count of host calls stays at one.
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
    // Until the ranges are fetched an entry reports -1; the first hasPosition is what fetches
    // them.
    EXPECT_EQ(main->startLine(), -1);
    View* text = view("*TEXT");
    SourcePosition line12(text, 12, 1);  // statement 5
    EXPECT_FALSE(main->hasPosition(&line12, text));
    // The question to main alone fills the ranges of both entries, so the questions to tax below
    // send nothing more.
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
    // An unknown dictionary id throws instead of returning null; 8 lies between the two known ids,
    // 7 and 9.
    EXPECT_THROW(module->GetEntryFromDictId(8), NoSuchItemEcp);
}

TEST_F(ModuleViews, EntriesAreNumberedInTheirModuleAndAcrossTheJob) {
    const auto& entries = module->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->modIdentifier(), 1u);
    EXPECT_EQ(entries[1]->modIdentifier(), 2u);
    // The request engine finds an entry by this number among all of the job's.
    EXPECT_NE(entries[0]->processIdentifier(), entries[1]->processIdentifier());
    // The name comes with a length, 5, and the characters behind it are not part of it: "extraXYZ"
    // becomes "extra".
    MoxEntry* more = module->addEntry("extraXYZ", 5, 11, false);
    EXPECT_STREQ(more->name(), "extra");
    EXPECT_EQ(more->modIdentifier(), 3u);
    // Numbers across the job are handed out in sequence, so this holds as long as no other entry
    // is created between tax and this one.
    EXPECT_EQ(more->processIdentifier(), entries[1]->processIdentifier() + 1);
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
    // Three moves give three notifications, one each, even where the position asked for was
    // corrected.
    EXPECT_EQ(seen.seen, (std::vector<long>{0, 0, 0}));
    // The observer lives on this test's stack while the view outlives the test body, so it has to
    // be taken off here.
    text->removeObserver(&seen);
    EXPECT_THROW(text->changePosition(nullptr), UnimplementedEcp);
    // A second view of one type is refused.
    EXPECT_THROW(module->addView(std::make_unique<View>(5, SimpleName("*TEXT"), text->timeStamp(),
                                                        text->compilerId(), module)),
                 AlreadyIsEcp);
}

// The scripted reply serves one call only. The first mapping meets it and throws; the second gets
// the simulated host's usual answer.
TEST_F(ModuleViews, AShortMapReplyIsAHostErrorAndNothingIsKept) {
    ASSERT_EQ(sim.command("on QteMapViewPosition times 1 reply SuccessCallback i:19 i:12 i:12 i:0"), "ok");
    View* statements = view("*STATEMENT");
    SourcePosition five(statements, 5, 1);
    EXPECT_THROW(module->mapViewToView(statements, view("*TEXT"), five), BackendErrorEcp);
    EXPECT_EQ(module->mapViewToView(view("*STATEMENT"), view("*TEXT"), five).line(0), 12);
    // Two calls show that the failed reply left no entry in the table: had it left one, the second
    // mapping would have been answered without the host.
    EXPECT_EQ(count("QteMapViewPosition"), 2u);
}

TEST_F(ModuleViews, RemovingTheProgramRemovesItsRegisteredViews) {
    // Returning 1 and leaving the views registered go together here: the ids read on the next line
    // are still valid.
    EXPECT_EQ(job->undebugProgram(program->identifier()), 1);  // the main program stays
    // The ids are read before the removal, since the views are not to be touched after
    // removeProgram.
    long s = view("*STATEMENT")->id(), t = view("*TEXT")->id();
    job->removeProgram(program);
    // One removal is sent for each registered view, the text view first. *LISTING was never
    // registered, so nothing is sent for it.
    EXPECT_EQ(callsOf("QteRemoveDebugView"),
              (std::vector<Call>{{"int:" + std::to_string(t)}, {"int:" + std::to_string(s)}}));
}

TEST_F(ModuleViews, QualifyingSendsTheLineAndKeepsTheHostsAnswerInTheCurrentView) {
    View* text = view("*TEXT");
    EXPECT_EQ(module->qualPosition().line(0), 1);
    EXPECT_EQ(module->qualPosition().view(), nullptr);
    // Text line 12 holds statement 5: the kept place is line 5 of the statement view.
    module->qual(text, SourcePosition(text, 12, 4));
    // The command goes out with the line as given, 12 on the text view, although the place kept
    // afterwards is in statement lines.
    auto quals = callsOf("QteSubmitDebugCommand");
    ASSERT_EQ(quals.size(), 1u);
    EXPECT_EQ(quals[0][0], "int:" + std::to_string(text->id()));
    EXPECT_EQ(quals[0][1], "str:QUAL 12");
    EXPECT_EQ(module->qualPosition().line(0), 5);
    // The column passed in, 4, is not kept; the stored place has column 1.
    EXPECT_EQ(module->qualPosition().column(0), 1);
    EXPECT_EQ(module->qualPosition().view(), view("*STATEMENT"));
    // Without a view: the statement view's own line, sent on that view.
    module->qual(SourcePosition(view("*STATEMENT"), 3, 1));
    quals = callsOf("QteSubmitDebugCommand");
    ASSERT_EQ(quals.size(), 2u);
    EXPECT_EQ(quals[1][0], "int:" + std::to_string(view("*STATEMENT")->id()));
    EXPECT_EQ(quals[1][1], "str:QUAL 3");
    // A statement-view position needs no translation: 3 is sent and 3 is kept.
    EXPECT_EQ(module->qualPosition().line(0), 3);

    // A view of another module is refused before anything is sent.
    write("OTHER", "module OTHMOD main\nproc main 1 1 1\nsource x\nstmt 1\n");
    // prepare below points module at OTHMOD, so the PAYMOD module is kept here to receive the
    // foreign view.
    Module* mine = module;
    prepare("OTHER", "OTHMOD");
    EXPECT_THROW(mine->qual(module->locateView(SimpleName("*TEXT")), SourcePosition(nullptr, 1, 1)),
                 InternalErrorException);
    // The count is still two, so the refusal came before the host was asked.
    EXPECT_EQ(callsOf("QteSubmitDebugCommand").size(), 2u);
}

TEST_F(ModuleViews, AModulePrintsAsLibraryProgramAndModule) {
    std::ostringstream out;
    out << *module;
    // The host's padding does not show: library, program and module appear without trailing
    // blanks, closed by a colon.
    EXPECT_EQ(out.str(), "MYLIB/PAYROLL PAYMOD:");
    // A name that begins with a blank gives nothing.
    Module blank(SimpleName(" X"), false, false, 0, 0, program);
    std::ostringstream shown;
    shown << blank;
    // Only the module's part is empty; the library, the program, the blank and the colon are still
    // written.
    EXPECT_EQ(shown.str(), "MYLIB/PAYROLL :");
}

TEST_F(ModuleViews, AModuleWithoutDebugDataFindsNoView) {
    EXPECT_EQ(module->findView(1), view("*TEXT"));
    // Views are numbered from 1, so 0 finds none even in a module that has views.
    EXPECT_EQ(module->findView(0), nullptr);
    Module plain(SimpleName("PLAIN"), false, false, 1, 0, program);
    View* text = view("*TEXT");
    // The module does hold a view numbered 1, so the null below comes from the state of the module
    // and not from a view that is absent.
    plain.addView(std::make_unique<View>(1, SimpleName("*TEXT"), text->timeStamp(), text->compilerId(), &plain));
    EXPECT_EQ(plain.findView(1), nullptr);
}

TEST_F(ModuleViews, TheCoherenceCheckReportsAModuleItsJobNoLongerKnows) {
    ::testing::internal::CaptureStderr();
    { Module known(SimpleName("KNOWN"), false, true, 0, 0, program); }
    // The braces end the module's life while stderr is captured, so the silence covers its
    // destructor as well as its constructor.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Its destructor checks it once more, with the job no longer finding it under its id.
    ::testing::internal::CaptureStderr();
    {
        Module stray(SimpleName("STRAY"), false, true, 0, 0, program);
        // Taking the id away while the module is alive makes the check in its destructor fail at
        // the closing brace.
        job->revokeModID(stray.identifier());
    }
    std::string report = ::testing::internal::GetCapturedStderr();
    // A failed check is written to stderr with the method and the condition, and the program
    // carries on. The report is searched for both, not compared whole.
    EXPECT_NE(report.find("Module::coherenceCheck()"), std::string::npos) << report;
    EXPECT_NE(report.find("this == xprogram.process()->findMod(xmodId)"), std::string::npos) << report;
}

// A scripted statement-view text reply: one 20-character line per {dictionary id, statement}.
std::string statementReply(const std::vector<std::pair<int, int>>& lines) {
    std::string text;
    // Right-aligns a number in ten characters. Blanks are written as %20 to keep the text one word
    // of the command: 7 becomes nine of them and the digit.
    auto field = [](int v) {
        std::string n = std::to_string(v), out;
        for (size_t i = n.size(); i < 10; ++i) out += "%20";
        return out + n;
    };
    for (auto [id, statement] : lines) text += field(id) + field(statement);
    // The size counts characters as the engine receives them, so an escaped blank is one. Four
    // lines give 16 + 80 = 96 bytes.
    int bytes = 16 + 20 * static_cast<int>(lines.size());
    return "on QteRetrieveViewText times 1 reply SuccessCallback i:18 i:" + std::to_string(bytes) + " i:" +
           std::to_string(bytes) + " i:" + std::to_string(lines.size()) + " i:20 s:" + text;
}

// The three replies match the three searches below in order, one read each; changing the order of
// the searches would give them the wrong rows.
TEST_F(ModuleViews, AStatementIsFoundInTheProcedureAskedFor) {
    // main (7) has lines 1-4 and tax (9) lines 5-6; statement 5 stands in both.
    ASSERT_EQ(sim.command(statementReply({{7, 1}, {7, 2}, {7, 3}, {7, 5}})), "ok");
    ASSERT_EQ(sim.command(statementReply({{9, 5}, {9, 6}})), "ok");
    ASSERT_EQ(sim.command(statementReply({{9, 5}, {9, 6}})), "ok");
    auto* file = dynamic_cast<ViewText*>(view("*STATEMENT")->findFile(1));
    ASSERT_NE(file, nullptr);
    ViewTextStatement* statements = file->getViewTextStatement();
    ASSERT_NE(statements, nullptr);
    const auto& entries = module->entries();
    EXPECT_EQ(statements->searchForStmtNumber(*entries[0], 7, 5)->line(0), 4);
    EXPECT_EQ(statements->searchForStmtNumber(*entries[1], 9, 5)->line(0), 5);
    EXPECT_EQ(statements->searchForStmtNumber(*entries[1], 9, 9)->line(0), 5);  // absent: the first line
    // Only the statement view's text offers the search by statement; for the text view the answer
    // is null.
    EXPECT_EQ(dynamic_cast<ViewText*>(view("*TEXT")->findFile(1))->getViewTextStatement(), nullptr);

    // A raw line naming a procedure the module lacks is no entry of it.
    ASSERT_EQ(sim.command(statementReply({{8, 1}})), "ok");
    SourcePosition one(view("*STATEMENT"), 1, 1);
    long n = 0;
    unsigned char executable = 0;
    // The scripted row carries dictionary id 8. Turning it into a readable line needs the
    // procedure's name, and the module has no entry with that id.
    EXPECT_THROW(file->line(&one, n, executable), NoSuchItemEcp);
}

// A program of many lines: text lines "t1".."t250" (line 3 blank, line 4 holding the host's
// byte 0x82), listing lines "L1".."L250" (line 5 blank), statements on every tenth line.
std::string bigProgram(const char* compiler) {
    std::string p = std::string("module PAYMOD main compiler ") + compiler + "\nproc main 7 1 12\nproc tax 9 13 25\n";
    for (int i = 1; i <= 250; ++i) {
        if (i == 3) p += "source \n";
        else if (i == 4) p += "source caf\x82\n";
        else p += "source t" + std::to_string(i) + "\n";
    }
    for (int i = 1; i <= 250; ++i) p += i == 5 ? "listing \n" : "listing L" + std::to_string(i) + "\n";
    for (int i = 10; i <= 250; i += 10) p += "stmt " + std::to_string(i) + " " + std::to_string(i) + "\n";
    return p;
}

// Leaves the preparing to each test, which first writes its own program and, where needed, scripts
// the failing read that prepare is to meet.
class ViewTexts : public ModuleViews {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which would otherwise prepare PAYROLL and add its own
        // reads to the calls.
        prepareAtOnce = false;
        ModuleViews::SetUp();
    }
    // The text of the file's view line, with its length.
    static std::string lineOf(File* file, long viewLine, long* length = nullptr) {
        long n = 0;
        unsigned char executable = 0;
        // The position names no view: the file is already chosen, and only the line number
        // matters.
        SourcePosition at(nullptr, viewLine, 1);
        std::optional<std::string> text = file->line(&at, n, executable);
        if (length) *length = n;
        // A line that does not exist gives "(none)", which keeps it apart from a line that exists
        // and is blank.
        return text ? *text : "(none)";
    }
    // The windows fetched with the lines per fetch, as "view,start,count".
    std::vector<std::string> windows() {
        std::vector<std::string> out;
        // Reads of a single line are the verifying ones and are passed over. Cutting four
        // characters drops the "int:" before each number.
        for (const Call& c : callsOf("QteRetrieveViewText"))
            if (c.size() == 4 && c[2] != "int:1") out.push_back(c[0].substr(4) + "," + c[1].substr(4) + "," + c[2].substr(4));
        return out;
    }
};

// A window starts at the line asked for and runs for 100 lines; a line outside what is held causes
// a new fetch from that line.
TEST_F(ViewTexts, EachBufferFetchesTheWindowOfTheLineWhenItNoLongerHoldsIt) {
    write("BIG", bigProgram("00070001"));
    prepare("BIG");
    View* text = view("*TEXT");
    View* listing = module->registerView(view("*LISTING"));
    File* a = text->findFile(1);
    File* b = listing->findFile(1);
    std::string A = std::to_string(text->id()), B = std::to_string(listing->id());
    lineOf(a, 1);
    lineOf(b, 1);
    lineOf(a, 2);
    EXPECT_EQ(windows(), (std::vector<std::string>{A + ",1,100", B + ",1,100", A + ",2,100"}));
    for (const Call& c : callsOf("QteRetrieveViewText"))
        if (c[2] == "int:100") {
            // Each window read asks for at most 140 characters of a line.
            EXPECT_EQ(c[3], "int:140");
        }
    lineOf(a, 50);   // inside the window
    lineOf(a, 101);  // the window's last line
    lineOf(a, 102);
    // The window is now 102 to 201. Going back one line falls outside it, so a new one starts at
    // 101; earlier windows are not kept.
    lineOf(a, 101);
    EXPECT_EQ(windows(), (std::vector<std::string>{A + ",1,100", B + ",1,100", A + ",2,100", A + ",102,100",
                                                   A + ",101,100"}));
}

TEST_F(ViewTexts, LinesAreLabelledWithTheirViewLineAndTrimmed) {
    write("BIG", bigProgram("00070001"));
    prepare("BIG");
    File* source = view("*TEXT")->findFile(1);
    File* listing = module->registerView(view("*LISTING"))->findFile(1);
    File* statements = view("*STATEMENT")->findFile(1);
    long n = 0;
    // The label is the view line right-aligned in eight characters and a blank, nine in all; "L7"
    // brings the length to 11.
    EXPECT_EQ(lineOf(listing, 7, &n), "       7 L7");
    EXPECT_EQ(n, 11);
    EXPECT_EQ(lineOf(listing, 5, &n), "       5 ");  // a blank listing line has no text
    EXPECT_EQ(n, 9);
    EXPECT_EQ(lineOf(source, 12, &n), "      12 t12");
    EXPECT_EQ(lineOf(source, 3, &n), "       3  ");  // a blank source line keeps one character
    EXPECT_EQ(n, 10);
    EXPECT_EQ(lineOf(source, 4), "       4 caf\xe9");  // the host's code page turned into ours
    EXPECT_EQ(lineOf(source, 251), "(none)");
    EXPECT_EQ(lineOf(statements, 2, &n), "       2 *STMT:         2 main");
    // Nine for the label, 17 for "*STMT:" with its number field and following blank, and 4 for
    // "main".
    EXPECT_EQ(n, 9 + 17 + 4);
    // Statement 14 is in the range 13 to 25, so the row shows tax, while 2 and 3 belong to main.
    EXPECT_EQ(lineOf(statements, 14), "      14 *STMT:        14 tax");
    EXPECT_EQ(lineOf(statements, 3), "       3 *STMT:         3 main");
    // One more than the 140 characters a window read asks for, not the longest text actually
    // present.
    EXPECT_EQ(source->longestLineLength(), 141);
    // The prefix, the number field, the longest procedure name, "main", and one more give 22; the
    // line label is not counted.
    EXPECT_EQ(statements->longestLineLength(), 6 + 11 + 4 + 1);
}

TEST_F(ViewTexts, ASearchFetchesLargerWindowsWhileItRuns) {
    write("BIG", bigProgram("00070001"));
    prepare("BIG");
    auto* source = dynamic_cast<ViewText*>(view("*TEXT")->findFile(1));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->textBuffer()->linesToRetrieve(), 100u);
    SourcePosition from(view("*TEXT"), 1, 1);
    // With the last argument false, case is ignored, so "T150" matches the text "t150".
    auto found = source->searchForward(&from, 0, "T150", false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->line(0), 150);
    EXPECT_EQ(source->textBuffer()->linesToRetrieve(), 100u);
    std::string A = std::to_string(view("*TEXT")->id());
    // The search read 500 lines at once, enough for all 250, so one fetch served it; afterwards
    // the size is back at 100.
    EXPECT_EQ(windows(), (std::vector<std::string>{A + ",1,500"}));
    auto none = source->searchForward(&from, 0, "T150", true);
    EXPECT_EQ(none->line(0), 0);
    auto* statements = dynamic_cast<ViewText*>(view("*STATEMENT")->findFile(1));
    ASSERT_NE(statements, nullptr);
    EXPECT_EQ(statements->textBuffer()->linesToRetrieve(), 750u);
    SourcePosition first(view("*STATEMENT"), 1, 1);
    statements->searchForward(&first, 0, "tax", true);
    // A buffer that already fetches 750 lines keeps that size through a search.
    EXPECT_EQ(statements->textBuffer()->linesToRetrieve(), 750u);
    EXPECT_EQ(windows().back(), std::to_string(view("*STATEMENT")->id()) + ",1,750");
}

TEST_F(ViewTexts, ATextViewWithoutHostTextFallsBackToTheModulesLocalSource) {
    std::string dir = vant::testing::homeDir() + "/src";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/PAYMOD.cbl") << "local one\nlocal two\n";
    ::setenv("VQDRNDEBUGPATH", dir.c_str(), 1);
    write("BIG", bigProgram("00070001"));
    // Must be set before prepare, whose verifying read is the one to fail. It applies once, so the
    // later return to the host text can succeed.
    ASSERT_EQ(sim.command("on QteRetrieveViewText times 1 failure"), "ok");
    prepare("BIG");
    auto* source = dynamic_cast<ViewText*>(view("*TEXT")->findFile(1));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->overridden());
    EXPECT_EQ(source->status(), File::verified);
    EXPECT_EQ(std::string(source->fullName()), dir + "/PAYMOD.cbl");
    // The local file's lines get the same label as host lines, and the text comes with a blank at
    // its end.
    EXPECT_EQ(lineOf(source, 2), "       2 local two ");
    // "*" gives the host text back, verified again.
    source->override("*");
    EXPECT_FALSE(source->overridden());
    EXPECT_EQ(source->status(), File::verified);
    EXPECT_EQ(lineOf(source, 1), "       1 t1");
    // A statement view's text is never replaced.
    auto* statements = dynamic_cast<ViewText*>(view("*STATEMENT")->findFile(1));
    // The call is accepted but has no effect; callers can ask isOverridable beforehand.
    statements->override("PAYMOD.cbl");
    EXPECT_FALSE(statements->overridden());
    EXPECT_FALSE(statements->isOverridable());
    ::unsetenv("VQDRNDEBUGPATH");
}

// With no replacement for the host text, the failed read does not come out of prepare as an
// exception. It stays on the file as its status, with 1 as the reason.
TEST_F(ViewTexts, ACompilerWithoutALocalExtensionFailsWithoutAReplacement) {
    write("OPM", bigProgram("00170001"));
    ASSERT_EQ(sim.command("on QteRetrieveViewText times 1 failure"), "ok");
    prepare("OPM");
    auto* source = dynamic_cast<ViewText*>(view("*TEXT")->findFile(1));
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->overridden());
    EXPECT_EQ(source->status(), File::verifyFailed);
    EXPECT_EQ(source->whyVerifyFailed(), 1);
}

TEST_F(ViewTexts, AModuleNameNeverLeadsOutOfTheSearchedDirectories) {
    std::string home = vant::testing::homeDir(), dir = home + "/src";
    std::filesystem::create_directories(dir);
    // The file stands exactly where "../SECRET.cbl" leads from the searched directory, so a plain
    // join of directory and name would find it.
    std::ofstream(home + "/SECRET.cbl") << "not a source\n";
    std::string program = bigProgram("00070001");
    // Changes the first occurrence only, which is the name on the program's module line.
    program.replace(program.find("PAYMOD"), 6, "../SECRET");
    write("ESCAPE", program);
    ASSERT_EQ(sim.command("on QteRetrieveViewText times 1 failure"), "ok");
    auto kept = std::filesystem::current_path();
    // The working directory is the searched one as well, so a name tried relative to it would also
    // lead to the file.
    std::filesystem::current_path(dir);
    ::setenv("VQDRNDEBUGPATH", dir.c_str(), 1);
    prepare("ESCAPE", "../SECRET");
    // Put back before the first ASSERT, which could otherwise leave the test with the directory
    // changed for the tests after it.
    std::filesystem::current_path(kept);
    ::unsetenv("VQDRNDEBUGPATH");
    auto* source = dynamic_cast<ViewText*>(view("*TEXT")->findFile(1));
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->overridden());
    EXPECT_EQ(source->status(), File::verifyFailed);
}

}  // namespace
