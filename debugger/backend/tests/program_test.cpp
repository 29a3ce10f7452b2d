// Preparing programs of the job in debug against the simulated host (fixtures whose modules
// have no debug data, so that no view is registered yet), and the program information turned
// into modules, entries and views from blocks built here.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "backend_fixture.h"
#include "hostapi/compilerid.h"
#include "model/dbg_exception.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/moxentry.h"
#include "objects/pgminfo.h"
#include "objects/program.h"
#include "views/view.h"

namespace {

using bktest::Call;

// The nodebug word on the module line is what these tests rest on: each program has one module,
// yet none that can become its current module. SetUp writes the same text for PAYROLL, ALPHA and
// BETA, so they differ only in name.
const char* const kNoDebug = R"(module PAYMOD main nodebug
proc main 1 1 2
source line one
source line two
stmt 1
stmt 2
)";

// Debugs the first listed process and gives each test its job with a fresh observer. job is a
// plain pointer obtained from machine; a test that ends the job must set it to null, because
// TearDown uses it otherwise.
class Programs : public bktest::Host {
protected:
    void SetUp() override {
        // The program files are written ahead of Host::SetUp and connected(), so they are in place
        // before any request for them.
        std::string lib = vant::testing::homeDir() + "/host/MYLIB";
        std::filesystem::create_directories(lib);
        for (const char* p : {"PAYROLL", "ALPHA", "BETA"})
            std::ofstream(lib + "/" + p + ".dbgpgm") << kNoDebug;
        Host::SetUp();
        machine = connected();
        jobs = machine->listProcesses();
        machine->debugProcess((*jobs)[0].get());
        job = machine->currentJob();
        // Added after debugProcess, so jobEvents.seen holds nothing that attaching to the job may
        // have announced.
        job->addObserver(&jobEvents);
    }
    void TearDown() override {
        // The observers come off before machine.reset(), since job is reached through machine and
        // is not to be used after it.
        if (job) job->removeObserver(&jobEvents);
        machine->removeObserver(&events);
        machine.reset();
        Host::TearDown();
    }
    // existed is an output: 0 for a program newly added, 1 for one already there, and left as it
    // was when the program information is refused.
    Prog* prepare(const char* library, const char* name, Process::pgmType type, unsigned char& existed) {
        return job->debugProgram(library, name, type, existed);
    }
    std::unique_ptr<KarnBackend> machine;
    std::unique_ptr<ProcessList> jobs;
    JobInDebug* job = nullptr;
    bktest::Events jobEvents;
};

TEST_F(Programs, APreparedProgramIsResolvedReadAndMadeCurrent) {
    // Starts at 9, a value neither outcome gives, so the check for 0 shows that the call wrote it.
    unsigned char existed = 9;
    Prog* p = prepare(nullptr, "payroll", Process::program, existed);
    EXPECT_EQ(existed, 0);
    // The null library goes out as *LIBL and the lower-case name in upper case, both filled with
    // blanks to ten characters. The object type is unpadded here but padded in the next request.
    EXPECT_EQ(callsOf("ResolveLibrary").back(),
              (Call{"str:QPADEV0001", "str:USER1     ", "str:123456", "str:*LIBL     ", "str:PAYROLL   ",
                    "str:*PGM"}));
    // The caller never named MYLIB: it is the library that resolving *LIBL gave.
    EXPECT_EQ(callsOf("R7KRetrievePgmInfo").back(), (Call{"str:PAYROLL   ", "str:MYLIB     ", "str:*PGM      "}));
    EXPECT_EQ(jobEvents.seen, (std::vector<long>{3, 1, 0}));
    // fullName puts the ten-character type before the resolved library, while qualifiedName keeps
    // the library as it was asked for.
    EXPECT_STREQ(p->fullName(), "*PGM      MYLIB/PAYROLL");
    EXPECT_STREQ(p->qualifiedName(), "*LIBL/PAYROLL");
    EXPECT_EQ(p->currentMod(), nullptr);  // no module has debug data
    EXPECT_EQ(p->modCount(), 1);
    EXPECT_EQ(job->currentProg(), p);

    // Again: the library is resolved, the program found.
    jobEvents.seen.clear();
    // Both counts are taken before the second request, so the checks below measure only what is
    // sent from here on.
    size_t infos = callsOf("R7KRetrievePgmInfo").size(), resolves = callsOf("ResolveLibrary").size();
    EXPECT_EQ(prepare(nullptr, "PAYROLL", Process::program, existed), p);
    EXPECT_EQ(existed, 1);
    EXPECT_EQ(callsOf("ResolveLibrary").size(), resolves + 1);
    EXPECT_EQ(callsOf("R7KRetrievePgmInfo").size(), infos);
    // Of the three events of a new program only the last comes again for one that is already
    // there.
    EXPECT_EQ(jobEvents.seen, (std::vector<long>{0}));

    // A named library is not resolved.
    Prog* alpha = prepare("mylib", "alpha", Process::program, existed);
    // Still one above the saved count: that one belongs to the second PAYROLL request, so naming
    // MYLIB added none.
    EXPECT_EQ(callsOf("ResolveLibrary").size(), resolves + 1);
    EXPECT_STREQ(alpha->qualifiedName(), "MYLIB/ALPHA");
    // A service program.
    Prog* beta = prepare(nullptr, "beta", Process::serviceProgram, existed);
    EXPECT_EQ(callsOf("ResolveLibrary").back().back(), "str:*SRVPGM");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(std::string(beta->fullName()).rfind("*SRVPGM   ", 0), 0u);
    EXPECT_EQ(callsOf("R7KRetrievePgmInfo").back().back(), "str:*SRVPGM   ");

    // The job's programs and lookups.
    auto all = job->listPrograms();
    // Three programs and a closing null pointer, so a loop over the list must stop at the null.
    ASSERT_EQ(all->size(), 4u);
    EXPECT_EQ(all->back(), nullptr);
    // p is found under *LIBL, the library it was asked for with, although it was read from MYLIB.
    // *ALL does not act as a wildcard, so the next lookup raises.
    EXPECT_EQ(job->findProgram(SimpleName("*LIBL"), SimpleName("PAYROLL"), SimpleName("*PGM")), p);
    EXPECT_THROW(job->findProgram(SimpleName("*ALL"), SimpleName("PAYROLL"), SimpleName("*PGM")), NoSuchItemEcp);
    // Numbers follow the order of preparation. ALPHA has 2, so the repeated PAYROLL request used
    // none up.
    EXPECT_EQ(p->identifier(), 1u);
    EXPECT_EQ(alpha->identifier(), 2u);
    EXPECT_EQ(beta->identifier(), 3u);

    // Undebugging the current program with others left makes the first remaining current.
    jobEvents.seen.clear();
    // beta was prepared last and is therefore the current program when it is taken out.
    EXPECT_EQ(job->undebugProgram(beta->identifier()), 0);
    EXPECT_EQ(job->currentProg(), p);
    EXPECT_EQ(jobEvents.seen, (std::vector<long>{4, 2, 0}));
    // beta serves only as an address to compare with; it is not to be dereferenced after the
    // removal.
    EXPECT_NE(job->changedProgram(), beta);
    EXPECT_THROW(job->undebugProgram(9), NoSuchItemEcp);
}

// The program is added before its missing debug data ends the call, so the failure has to undo the
// adding: no list entry, current program, changed program or used number may stay behind.
TEST_F(Programs, AMainProgramWithoutDebugDataIsRemovedAgain) {
    unsigned char existed = 9;
    try {
        prepare(nullptr, "PAYROLL", Process::mainProgram, existed);
        ADD_FAILURE();
    } catch (NoDebugDataEcp& e) {
        EXPECT_EQ(e.exceptionID(), 329);
        EXPECT_STREQ(e.errorMessage(), "Program: MYLIB/PAYROLL  does not have debug data");
    }
    // The first three events are those of an addition, 4 and 2 those of a removal. No 0 follows,
    // because no program is left to become current.
    EXPECT_EQ(jobEvents.seen, (std::vector<long>{3, 1, 0, 4, 2}));
    // Without programs the result is a null pointer, not a list holding only the closing null.
    EXPECT_EQ(job->listPrograms(), nullptr);
    EXPECT_EQ(job->currentProg(), nullptr);
    EXPECT_EQ(job->changedProgram(), nullptr);
    // Passes with no such request at all, or when the last one does not carry 1 as its first
    // argument. The empty test comes first because back() needs an element.
    EXPECT_TRUE(callsOf("BndPgmTermNotify").empty() || callsOf("BndPgmTermNotify").back()[0] != "int:1");
    Prog* next = prepare(nullptr, "PAYROLL", Process::program, existed);
    // The removed program's number is given out again.
    EXPECT_EQ(next->identifier(), 1u);
}

TEST_F(Programs, ARefusedProgramInformationAddsNoProgram) {
    unsigned char existed = 9;
    try {
        prepare("MYLIB", "NOSUCH", Process::program, existed);
        ADD_FAILURE();
    } catch (BackendErrorEcp& e) {
        EXPECT_EQ(e.exceptionID(), 330);
    }
    EXPECT_EQ(jobEvents.seen, (std::vector<long>{3, 5}));
    // The failure is scripted for one call only. PAYROLL does exist, so the refusal comes from the
    // script, and its exception number differs from that of the unknown name above.
    ASSERT_EQ(sim.command("on R7KRetrievePgmInfo times 1 failure CPF9801 Object not found"), "ok");
    jobEvents.seen.clear();
    try {
        prepare("MYLIB", "PAYROLL", Process::program, existed);
        ADD_FAILURE();
    } catch (BackendErrorEcp& e) {
        EXPECT_EQ(e.exceptionID(), 308);
    }
    EXPECT_EQ(jobEvents.seen, (std::vector<long>{3, 5}));
    EXPECT_EQ(job->listPrograms(), nullptr);
    // Neither refused request wrote the output, so the starting value is still there.
    EXPECT_EQ(existed, 9);
}

TEST_F(Programs, EndingTheJobAnnouncesEachProgramAndTellsTheHostNothingOfItsViews) {
    unsigned char existed = 0;
    prepare(nullptr, "PAYROLL", Process::program, existed);
    prepare(nullptr, "ALPHA", Process::program, existed);
    jobEvents.seen.clear();
    machine->undebugProcess(job);
    // The job has ended, so TearDown must not take its observer off through this pointer.
    job = nullptr;
    // One event for each of the two programs, without the 4 and 0 that come when a single program
    // is taken out.
    EXPECT_EQ(jobEvents.seen, (std::vector<long>{2, 2}));
    EXPECT_TRUE(callsOf("QteRemoveDebugView").empty());
}

// ---- program information from blocks built here -------------------------------------------

struct Block {
    // Braced initialisers follow this order: name, flags, then start and count of the procedures,
    // then start and count of the views. build() writes each count before its start, so the record
    // order differs.
    struct Mod {
        std::string name;
        int main = 0, debug = 1;
        int firstProc = 0, procs = 0, firstView = 0, views = 0;
    };
    // offset and length cut the name out of pool, which has no separators between names.
    struct Proc {
        int offset, length, dict;
    };
    struct View {
        int number;
        std::string type;
        std::string compiler;  // 20 bytes
    };
    std::vector<Mod> mods;
    std::vector<Proc> procs;
    std::vector<View> views;
    std::string pool;
    std::vector<char> bytes;

    // Sets bytes 1 and 3 and leaves the other 18 zero: compiler(0x17, 1) begins 00 17 00 01.
    static std::string compiler(int b1, int b3) {
        std::string c(20, '\0');
        c[1] = static_cast<char>(b1);
        c[3] = static_cast<char>(b3);
        return c;
    }
    // Lays out a 32-byte header, then the module, procedure and view records, then the pool. One
    // of each with the pool "main" takes 32 + 48 + 16 + 48 + 4 = 148 bytes. The result points into
    // bytes, so it lasts only until the next build() or the end of the Block.
    ShortMatBPgm_T* build(int sizeAdjust = 0) {
        size_t size = 32 + 48 * mods.size() + 16 * procs.size() + 48 * views.size() + pool.size();
        bytes.assign(size, '\0');
        auto put = [&](size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
        auto text = [&](size_t at, const std::string& s, size_t n) {
            std::string f = s;
            f.resize(n, ' ');
            std::memcpy(bytes.data() + at, f.data(), n);
        };
        // Only the stated size is shifted; the buffer keeps its real length.
        put(0, static_cast<int32_t>(size) + sizeAdjust);
        put(4, static_cast<int32_t>(mods.size()));
        put(8, static_cast<int32_t>(procs.size()));
        put(12, static_cast<int32_t>(views.size()));
        put(16, static_cast<int32_t>(pool.size()));
        size_t at = 32;
        for (const Mod& m : mods) {
            put(at, m.procs);
            put(at + 4, m.firstProc);
            put(at + 8, m.views);
            put(at + 12, m.firstView);
            put(at + 16, m.main);
            put(at + 20, m.debug);
            text(at + 24, m.name, 10);
            at += 48;
        }
        for (const Proc& p : procs) {
            put(at, p.offset);
            put(at + 4, p.length);
            put(at + 8, p.dict);
            at += 16;
        }
        for (const View& v : views) {
            put(at, v.number);
            text(at + 4, v.type, 10);
            // Copies exactly 20 bytes, so compiler must hold at least that many. They fill 14 to
            // 33, and the time stamp follows at 34.
            std::memcpy(bytes.data() + at + 14, v.compiler.data(), 20);
            text(at + 34, "1261226120000", 13);
            at += 48;
        }
        std::memcpy(bytes.data() + at, pool.data(), pool.size());
        return reinterpret_cast<ShortMatBPgm_T*>(bytes.data());
    }
};

// The program outlives the modules it is given.
Program thePayroll(SimpleName("MYLIB"), SimpleName("MYLIB"), SimpleName("PAYROLL"), nullptr);

// opm is written only after the modules were built, so it keeps its old value when building
// throws. The PgmInfo ends here, while the modules pass to the caller.
std::unique_ptr<OwnedList<Module>> modulesOf(Block& b, bool& opm, int sizeAdjust = 0) {
    PgmInfo info(b.build(sizeAdjust), &thePayroll);
    auto mods = info.modules();
    opm = info.isOPM();
    return mods;
}

TEST(ProgramInformation, CompilersDecideOPMLanguageAndMain) {
    struct Case {
        int first, second;  // compiler types as (byte 1, byte 3)
        bool opm;
    };
    // type 7 = 00 17 00 01, type 2 = 00 07 00 01, type 8 = 00 07 00 00
    for (const Case& c : {Case{0x1701, 0x0701, false}, Case{0x1701, 0x0700, true}}) {
        Block b;
        b.mods = {{"A", 0, 1, 0, 0, 0, 1}, {"B", 0, 1, 0, 0, 1, 1}};
        b.views = {{1, "*TEXT", Block::compiler(c.first >> 8, c.first & 0xFF)},
                   {1, "*TEXT", Block::compiler(c.second >> 8, c.second & 0xFF)}};
        bool opm = false;
        modulesOf(b, opm);
        EXPECT_EQ(opm, c.opm) << c.first << " " << c.second;
    }
    // Type 4 (00 05 00 00): "main" in the main module only, "mainx" never.
    Block b;
    // The names lie at offsets 0, 4, 9 and 13 with lengths 4, 5, 4 and 5. Module M takes records 0
    // and 1, N takes 2 and 3, so both have a "main" and a "mainx".
    b.pool = "mainmainxmainmainx";
    b.procs = {{0, 4, 1}, {4, 5, 2}, {9, 4, 3}, {13, 5, 4}};
    b.mods = {{"M", 1, 1, 0, 2, 0, 1}, {"N", 0, 1, 2, 2, 1, 1}};
    b.views = {{1, "*TEXT", Block::compiler(5, 0)}, {1, "*TEXT", Block::compiler(5, 0)}};
    bool opm = true;
    auto mods = modulesOf(b, opm);
    EXPECT_FALSE(opm);
    const auto& m = (*mods)[0]->entries();
    const auto& n = (*mods)[1]->entries();
    EXPECT_TRUE(m[0]->isMain());
    EXPECT_FALSE(m[1]->isMain());
    EXPECT_STREQ(m[1]->name(), "mainx");  // taken by its length from the pool
    EXPECT_FALSE(n[0]->isMain());
    EXPECT_EQ((*mods)[0]->language(), 1);
}

TEST(ProgramInformation, MangledNamesViewsAndLanguages) {
    Block b;
    // "_Z4calci" is the first 8 characters, the mangled form of calc(int); "plain" is the 5 after
    // it and is no mangled name, so all three names of that entry are alike.
    b.pool = "_Z4calciplain";
    b.procs = {{0, 8, 1}, {8, 5, 2}};
    b.mods = {{"CPPMOD", 1, 1, 0, 2, 0, 3}};
    // The later records carry another compiler on purpose, to show that it is not used.
    b.views = {{1, "*TEXT", Block::compiler(5, 1)},
               {2, "*TEXT", Block::compiler(0x17, 2)},
               {3, "*STATEMENT", Block::compiler(0x17, 2)}};
    bool opm = true;
    auto mods = modulesOf(b, opm);
    Module& m = *(*mods)[0];
    ASSERT_EQ(m.entries().size(), 2u);
    EXPECT_STREQ(m.entries()[0]->name(), "calc(int)");
    EXPECT_STREQ(m.entries()[0]->procedureName(), "calc");
    EXPECT_STREQ(m.entries()[0]->mangledName(), "_Z4calci");
    EXPECT_STREQ(m.entries()[1]->name(), "plain");
    EXPECT_STREQ(m.entries()[1]->procedureName(), "plain");
    EXPECT_STREQ(m.entries()[1]->mangledName(), "plain");
    // The second *TEXT record is skipped; every view has the module's first compiler id.
    ASSERT_EQ(m.views().size(), 2u);
    EXPECT_EQ(m.views()[0]->number(), 1);
    EXPECT_STREQ(m.views()[1]->name(), "STATEMENT");
    EXPECT_EQ(m.views()[1]->compilerId().type(), CompilerID::type5);
    EXPECT_EQ(m.currentModView(), m.views()[0].get());
    EXPECT_EQ(m.language(), 2);
}

TEST(ProgramInformation, ABadBlockBuildsNoModule) {
    struct Case {
        const char* what;
        std::function<void(Block&)> spoil;
        int sizeAdjust;
    };
    // Each case spoils one thing in a block with one module, one procedure, one view and a pool of
    // 4 bytes. The first states 147 bytes instead of 148; firstView = 1 asks for a second view
    // record where only one exists.
    const Case cases[] = {
        {"short block", [](Block&) {}, -1},
        {"procedures past the records", [](Block& b) { b.mods[0].procs = 3; }, 0},
        {"views past the records", [](Block& b) { b.mods[0].firstView = 1; }, 0},
        {"name past the pool", [](Block& b) { b.procs[0].length = 9; }, 0},
        {"negative offset", [](Block& b) { b.procs[0].offset = -1; }, 0},
    };
    for (const Case& c : cases) {
        Block b;
        b.pool = "main";
        b.procs = {{0, 4, 1}};
        b.mods = {{"M", 1, 1, 0, 1, 0, 1}};
        b.views = {{1, "*TEXT", Block::compiler(5, 0)}};
        // Must run before modulesOf(), which builds the bytes from these fields.
        c.spoil(b);
        bool opm = true;
        EXPECT_THROW(modulesOf(b, opm, c.sizeAdjust), DbgException) << c.what;
    }
}

}  // namespace
