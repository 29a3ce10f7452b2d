// The view commands (GetViewText 8, ChangeViewFilename 36, VerifyViews 28, FindString 24) and
// the part, entry and context commands (OpenPart 17, SearchForEntry 10, WhereEntry 43,
// ConvertContext 50) against a program of two parts in the in-memory model.
#include <gtest/gtest.h>

#include "command_fixture.h"

using namespace cmdtest;

namespace {

class ViewsAndParts : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        job = &debugJob();
        fake::FileDesc main = fake::file("/src/MODA.rpg", {"first line", "", "find Me here"});
        main.executable = {true, false, true};
        fake::FileDesc copy = fake::file("/inc/COPY.rpg", {"copied one", "copied two"});
        copy.include = true;
        fake::ModDesc a = fake::module(
            "MODA",
            {fake::view(ModView::textView, {main, copy}),
             fake::view(ModView::listingView, {fake::file("/lst/MODA.lst", {"L1", "L2", "L3"})})},
            {fake::entry("alpha", 1, 1, true), fake::entry("Beta", 3, 3)}, true);
        a.entries[1].procedureName = "BETAPROC";
        fake::ModDesc b = fake::module(
            "MODB", {fake::view(ModView::textView, {fake::file("/src/MODB.rpg", {"x"})})},
            {fake::entry("gamma", 1, 1)});
        b.debuggable = false;
        fake::ProgDesc p;
        p.modules = {a, b};
        made->fakeMachine().catalogue("MYLIB", "PGM") = p;
        made->fakeMachine().catalogue("MYLIB", "PGM2") = programOf({"MODC"});
        unsigned char existed = 0;
        job->addProgram("MYLIB", "PGM", Process::program, existed);
        job->addProgram("MYLIB", "PGM2", Process::program, existed);
        modA = &job->fakeProg(0).fakeMod(0);
        modB = &job->fakeProg(0).fakeMod(1);
        modC = &job->fakeProg(1).fakeMod(0);
    }

    std::uint16_t idOf(fake::FakeMod* m) const { return static_cast<std::uint16_t>(m->identifier()); }
    fake::FakeFile& fileA(std::size_t view, std::size_t file) const {
        return modA->fakeView(view).fakeFile(file);
    }

    static Bytes viewText(std::uint16_t part, std::uint16_t view, std::uint32_t file,
                          std::uint32_t start, std::uint32_t n) {
        return Fields().u16(part).u16(view).u32(file).u32(start).u32(n).build(8);
    }
    static Bytes changeName(std::uint16_t part, std::uint16_t view, std::uint32_t file,
                            const std::string& name) {
        return Fields().offsetOf(name).u16(part).u16(view).u32(file).build(36);
    }
    static Bytes verify(std::uint16_t part, std::uint32_t file) {
        return Fields().u16(part).u32(file).build(28);
    }
    static Bytes find(std::uint16_t part, std::uint16_t view, std::uint32_t file,
                      std::uint32_t line, const std::string& what, std::uint32_t count,
                      std::uint32_t column, bool exact) {
        Fields f;
        f.u16(part).u16(view).u32(file).u32(line);
        if (what.empty())
            f.u32(0);
        else
            f.offsetOf(what);
        return f.u32(count).u32(column).u32(exact ? 0x80000000u : 0x7FFFFFFFu).build(24);
    }
    static Bytes openPart(std::uint32_t program, const std::string& name) {
        return Fields().u32(program).offsetOf(name).build(17);
    }
    static Bytes searchEntry(std::uint16_t part, const std::string& name, unsigned char cs) {
        Fields f;
        f.u16(part);
        if (name.empty())
            f.u32(0);
        else
            f.offsetOf(name);
        return f.u32(0).u8(cs).build(10);
    }
    static Bytes whereEntry(std::uint32_t id) { return Fields().u32(id).build(43); }
    static Bytes convert(std::uint16_t part, std::uint16_t view, std::uint32_t file,
                         std::uint32_t line, std::uint16_t to) {
        return Fields().u16(part).u16(view).u32(file).u32(line).u16(to).build(50);
    }

    fake::FakeProcess* job = nullptr;
    fake::FakeMod* modA = nullptr;
    fake::FakeMod* modB = nullptr;
    fake::FakeMod* modC = nullptr;
};

// ---- GetViewText -----------------------------------------------------------------------------

TEST_F(ViewsAndParts, OneLineComesWithoutATable) {
    fileA(0, 0).verify();
    Exchange e = exchange(viewText(idOf(modA), 1, 1, 3, 1));
    ASSERT_EQ(e.reply.rc(), 0u) << e.reply.message();
    const Bytes& b = e.reply.bytes;
    EXPECT_EQ(u32(b, 24), 1u);
    EXPECT_EQ(b[28], 0x80);
    EXPECT_EQ(str(b, u32(b, 29)), "find Me here");
    EXPECT_EQ(u32(b, 33), 0u);
    EXPECT_EQ(e.reply.length(), b.size());
}

TEST_F(ViewsAndParts, SeveralLinesComeWithATableAndTheirFlags) {
    fileA(0, 0).verify();
    Exchange e = exchange(viewText(idOf(modA), 1, 1, 1, 10));
    const Bytes& b = e.reply.bytes;
    ASSERT_EQ(u32(b, 24), 3u);
    const char* texts[] = {"first line", nullptr, "find Me here"};
    const unsigned char flags[] = {0x80, 0, 0x80};
    for (int i = 0; i < 3; ++i) {
        std::uint32_t rec = u32(b, 28 + 4 * i);
        EXPECT_EQ(rec, 40u + 9 * i);
        EXPECT_EQ(b[rec], flags[i]);
        if (texts[i])
            EXPECT_EQ(str(b, u32(b, rec + 1)), texts[i]);
        else
            EXPECT_EQ(u32(b, rec + 1), 0u);  // an empty line has no text offset
    }
}

// Each line costs its record, its table slot and its counted text: a file too big for one
// reply gives the lines that fit, never a reply cut to an out-of-memory answer.
TEST_F(ViewsAndParts, AFileTooBigForOneReplyGivesTheLinesThatFit) {
    std::vector<std::string> lines;
    for (int i = 0; i < 2500; ++i) lines.push_back(std::to_string(i) + std::string(500, 'x'));
    made->fakeMachine().catalogue("MYLIB", "BIG") = programOf({"BIGMOD"}, lines);
    unsigned char existed = 0;
    job->addProgram("MYLIB", "BIG", Process::program, existed);
    fake::FakeMod& big = job->fakeProg(2).fakeMod(0);
    big.fakeView(0).fakeFile(0).verify();
    Exchange e = exchange(viewText(idOf(&big), 1, 1, 1, 2500));
    ASSERT_EQ(e.reply.rc(), 0u) << e.reply.message();
    const Bytes& b = e.reply.bytes;
    std::uint32_t n = u32(b, 24);
    EXPECT_GT(n, 1900u);
    EXPECT_LT(n, 2500u);
    EXPECT_LE(b.size(), 1048576u);
    EXPECT_EQ(str(b, u32(b, u32(b, 28 + 4 * (n - 1)) + 1)), lines[n - 1]);
}

TEST_F(ViewsAndParts, NoLinesGiveNothing) {
    Exchange unverified = exchange(viewText(idOf(modA), 1, 1, 1, 10));
    EXPECT_EQ(unverified.reply.rc(), 0u);
    EXPECT_EQ(u32(unverified.reply.bytes, 24), 0u);
    EXPECT_EQ(unverified.reply.bytes.size(), 28u);
    fileA(0, 0).verify();
    for (const Bytes& r : {viewText(idOf(modA), 1, 1, 1, 0), viewText(idOf(modA), 1, 1, 4, 5)}) {
        Exchange e = exchange(r);
        EXPECT_EQ(u32(e.reply.bytes, 24), 0u);
        EXPECT_EQ(e.reply.bytes.size(), 28u);
    }
    // The included file's lines belong to the second file: the first stops at its last line.
    fileA(0, 1).verify();
    Exchange inc = exchange(viewText(idOf(modA), 1, 2, 1, 5));
    EXPECT_EQ(u32(inc.reply.bytes, 24), 2u);
}

TEST_F(ViewsAndParts, MissingPartsViewsAndFilesAreFrontEndFailures) {
    struct Case {
        Bytes request;
        std::uint32_t rc;
    } cases[] = {
        {viewText(999, 1, 1, 1, 1), 5},
        {viewText(idOf(modA), 3, 1, 1, 1), 11},
        {viewText(idOf(modA), 1, 9, 1, 1), 320},
        {changeName(999, 1, 1, "/x"), 5},
        {changeName(idOf(modA), 3, 1, "/x"), 11},
        {changeName(idOf(modA), 1, 9, "/x"), 320},
        {verify(999, 1), 5},
        {find(999, 1, 1, 1, "x", 0, 1, false), 300},
        {find(idOf(modA), 3, 1, 1, "x", 0, 1, false), 300},
        {find(idOf(modA), 1, 9, 1, "x", 0, 1, false), 300},
        {find(idOf(modA), 1, 1, 99, "x", 0, 1, false), 300},
    };
    for (const Case& c : cases) {
        Exchange e = exchange(c.request);
        EXPECT_EQ(e.reply.rc(), c.rc) << u32(c.request, 0);
        EXPECT_TRUE(isMessage(e.reply.message(), 303)) << e.reply.message();
        EXPECT_TRUE(e.changes.empty());
    }
}

// ---- ChangeViewFilename and VerifyViews -----------------------------------------------------

TEST_F(ViewsAndParts, ChangingAFileNameQueuesAPartChange) {
    Exchange e = exchange(changeName(idOf(modA), 1, 1, "/local/MODA.rpg"));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(e.reply.messageOffset(), 0u);
    ASSERT_EQ(e.changes.size(), 1u);
    const Bytes& p = e.changes[0];
    EXPECT_EQ(u32(p, 4), 1u);
    EXPECT_EQ(u16(p, 20), idOf(modA));
    EXPECT_EQ(p[22], 0x88 | 0x02);
    EXPECT_EQ(fileA(0, 0).overrides, std::vector<std::string>{"/local/MODA.rpg"});
}

TEST_F(ViewsAndParts, AMissingNewFileKeepsTheOldNameAndStillQueuesAChange) {
    fileA(0, 0).missingNames = {"/nowhere.rpg"};
    Exchange e = exchange(changeName(idOf(modA), 1, 1, "/nowhere.rpg"));
    EXPECT_EQ(e.reply.rc(), 7u);
    EXPECT_EQ(e.reply.message(), text(210, "/nowhere.rpg"));
    EXPECT_EQ(e.changes.size(), 1u);
    EXPECT_EQ(fileA(0, 0).overrides, (std::vector<std::string>{"/nowhere.rpg", "/src/MODA.rpg"}));
    EXPECT_STREQ(fileA(0, 0).fullName(), "/src/MODA.rpg");
}

TEST_F(ViewsAndParts, AFileThatCannotBeOverriddenStays) {
    fake::ModDesc d = fake::module("FIXED", {fake::view(ModView::textView, {fake::file("/f", {"a"})})});
    d.views[0].files[0].overridable = false;
    fake::ProgDesc p;
    p.modules = {d};
    made->fakeMachine().catalogue("MYLIB", "FIX") = p;
    unsigned char existed = 0;
    job->addProgram("MYLIB", "FIX", Process::program, existed);
    fake::FakeMod& m = job->fakeProg(2).fakeMod(0);
    Exchange e = exchange(changeName(idOf(&m), 1, 1, "/other"));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(e.reply.message(), text(213, "TEXT"));
    EXPECT_TRUE(e.changes.empty());
    EXPECT_TRUE(m.fakeView(0).fakeFile(0).overrides.empty());
}

TEST_F(ViewsAndParts, AnOtherVerifyFailureIsAProcessingFailure) {
    fileA(0, 0).failVerify(99);
    Exchange e = exchange(verify(idOf(modA), 1));
    EXPECT_EQ(e.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(e.reply.message(), 301));
    EXPECT_TRUE(e.changes.empty());
}

TEST_F(ViewsAndParts, VerifyViewsVerifiesTheFileInEveryView) {
    Exchange e = exchange(verify(idOf(modA), 1));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(fileA(0, 0).status(), File::verified);
    EXPECT_EQ(fileA(1, 0).status(), File::verified);
    ASSERT_EQ(e.changes.size(), 1u);
    // The part item now tells of verified files: 0x40 in its flags, and the text view's first
    // file entry with its line range.
    const Bytes& p = e.changes[0];
    EXPECT_EQ(p[22], 0x88 | 0x02 | 0x40);
    std::size_t view1 = 20 + 24;
    EXPECT_EQ(u16(p, view1), 2u);  // two files
    EXPECT_EQ(p[view1 + 2], 6u);   // the line label length
    EXPECT_EQ(p[view1 + 4], 0x80);
    std::size_t file1 = view1 + 6;
    EXPECT_EQ(u32(p, file1), 12u + 6);  // the longest line and the labels
    EXPECT_EQ(u32(p, file1 + 4), 1u);
    EXPECT_EQ(u32(p, file1 + 8), 3u);
    EXPECT_EQ(str(p, u32(p, file1 + 12)), "/src/MODA.rpg");
    EXPECT_EQ(str(p, u32(p, file1 + 16)), "MODA.rpg");
    EXPECT_EQ(p[file1 + 20], 0xC0 | 0x20);
    std::size_t file2 = file1 + 22;
    EXPECT_EQ(u32(p, file2), 0u);  // not verified
    EXPECT_EQ(p[file2 + 20], 0x20);
    // No statement view: a block of zeros and one empty file entry, and the item ends there.
    std::size_t view2 = file2 + 22;
    std::size_t view3 = view2 + 6 + 22;
    for (std::size_t i = view3; i < view3 + 6 + 22; ++i) EXPECT_EQ(p[i], 0) << i;
    EXPECT_EQ(str(p, view3 + 28), "MODA");  // the string area follows the item

    Exchange b = exchange(verify(idOf(modB), 1));
    EXPECT_EQ(b.reply.message(), text(106));
    EXPECT_TRUE(b.changes.empty());
    Exchange none = exchange(verify(idOf(modA), 7));
    EXPECT_EQ(none.changes.size(), 1u);
}

// ---- FindString ------------------------------------------------------------------------------

TEST_F(ViewsAndParts, FindStringSearchesForwardWithOrWithoutCase) {
    struct Case {
        std::string what;
        std::uint32_t line, column, count;
        bool exact;
        std::uint32_t foundLine, foundColumn;
    } cases[] = {
        {"me", 1, 1, 0, false, 3, 6},
        {"me", 1, 1, 0, true, 0, 0},
        {"Me", 1, 1, 0, true, 3, 6},
        {"first", 2, 1, 0, false, 1, 1},  // wraps past the last line
        {"first", 2, 1, 1, false, 0, 0},  // one line only
        {"line", 1, 3, 0, false, 1, 7},
        {"absent", 1, 1, 0, false, 0, 0},
        {"", 1, 1, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        Exchange e = exchange(find(idOf(modA), 1, 1, c.line, c.what, c.count, c.column, c.exact));
        EXPECT_EQ(u32(e.reply.bytes, 24), c.foundLine) << c.what;
        EXPECT_EQ(u32(e.reply.bytes, 28), c.foundColumn) << c.what;
        if (c.foundLine) {
            EXPECT_EQ(e.reply.rc(), 0u) << c.what;
            EXPECT_EQ(e.reply.messageOffset(), 0u);
        } else {
            EXPECT_EQ(e.reply.rc(), 300u) << c.what;
            EXPECT_EQ(e.reply.message(), text(111, c.what.c_str())) << c.what;
        }
    }
}

// ---- OpenPart --------------------------------------------------------------------------------

TEST_F(ViewsAndParts, OpenPartFindsPartsByTheirNameOrTheirFiles) {
    std::uint32_t pgm = static_cast<std::uint32_t>(job->fakeProg(0).identifier());
    std::uint32_t pgm2 = static_cast<std::uint32_t>(job->fakeProg(1).identifier());
    struct Case {
        std::uint32_t program;
        std::string name;
        std::vector<std::uint16_t> parts;
    } cases[] = {
        {0, "MODA", {idOf(modA)}},
        {0, "/inc/COPY.rpg", {idOf(modA)}},
        {0, "COPY.rpg", {idOf(modA)}},
        {0, "moda", {}},
        {pgm, "MODC", {}},
        {pgm2, "MODC", {idOf(modC)}},
        {0, "MODC", {idOf(modC)}},
        {0, "NOTHING", {}},
    };
    for (const Case& c : cases) {
        Exchange e = exchange(openPart(c.program, c.name));
        const Bytes& b = e.reply.bytes;
        EXPECT_EQ(e.reply.rc(), 0u);
        ASSERT_EQ(u16(b, 24), c.parts.size()) << c.name;
        for (std::size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(u16(b, 26 + 2 * i), c.parts[i]);
        if (c.parts.empty()) {
            EXPECT_EQ(b.size(), 28u);
            EXPECT_EQ(u16(b, 26), 0u);
        }
    }
}

// ---- SearchForEntry --------------------------------------------------------------------------

TEST_F(ViewsAndParts, SearchForEntryMatchesProcedureNames) {
    Exchange exact = exchange(searchEntry(idOf(modA), "betaproc", 0));
    EXPECT_EQ(u32(exact.reply.bytes, 24), 0u);
    EXPECT_EQ(exact.reply.message(), text(221, "betaproc", "MODA"));
    for (std::size_t i = 28; i < 46; ++i) EXPECT_EQ(exact.reply.bytes[i], 0);

    Exchange caseless = exchange(searchEntry(idOf(modA), "betaproc", 1));
    const Bytes& b = caseless.reply.bytes;
    EXPECT_EQ(caseless.reply.rc(), 0u);
    ASSERT_EQ(u32(b, 24), 1u);
    const fake::FakeEntry& beta = *modA->entries()[1];
    EXPECT_EQ(u32(b, 28), static_cast<std::uint32_t>(beta.processIdentifier()));
    EXPECT_EQ(str(b, u32(b, 32)), "BETAPROC");
    EXPECT_EQ(str(b, u32(b, 36)), "Beta");
    EXPECT_EQ(u32(b, 40), 0u);
    EXPECT_EQ(u16(b, 44), idOf(modA));

    Exchange refused = exchange(searchEntry(idOf(modA), "betaproc", 2));
    EXPECT_EQ(refused.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(refused.reply.message(), 303));

    Exchange notDebuggable = exchange(searchEntry(idOf(modB), "gamma", 0));
    EXPECT_EQ(u32(notDebuggable.reply.bytes, 24), 0u);
    EXPECT_EQ(notDebuggable.reply.message(), text(221, "gamma", "MODB"));
}

TEST_F(ViewsAndParts, SearchForEntryOverAllPartsAndWholeParts) {
    Exchange all = exchange(searchEntry(0, "MODC_main", 0));
    ASSERT_EQ(u32(all.reply.bytes, 24), 1u);
    EXPECT_EQ(u16(all.reply.bytes, 44), idOf(modC));

    Exchange whole = exchange(searchEntry(idOf(modA), "", 0));
    const Bytes& b = whole.reply.bytes;
    ASSERT_EQ(u32(b, 24), 2u);
    EXPECT_EQ(u32(b, 28), 36u);
    EXPECT_EQ(u32(b, 32), 54u);
    EXPECT_EQ(str(b, u32(b, 36 + 4)), "alpha");
    EXPECT_EQ(str(b, u32(b, 54 + 4)), "BETAPROC");

    Exchange none = exchange(searchEntry(0, "nothing", 1));
    EXPECT_EQ(none.reply.message(), text(220, "nothing"));
    Exchange noName = exchange(searchEntry(0, "", 0));
    EXPECT_EQ(noName.reply.rc(), 1u);
    Exchange noPart = exchange(searchEntry(999, "x", 0));
    EXPECT_EQ(noPart.reply.rc(), 5u);
}

// ---- WhereEntry and ConvertContext -----------------------------------------------------------

TEST_F(ViewsAndParts, WhereEntryGivesTheStartInEachView) {
    const fake::FakeEntry& beta = *modA->entries()[1];
    Exchange e = exchange(whereEntry(static_cast<std::uint32_t>(beta.processIdentifier())));
    const Bytes& b = e.reply.bytes;
    ASSERT_EQ(e.reply.rc(), 0u) << e.reply.message();
    EXPECT_EQ(u32(b, 24), 3u);
    struct Block {
        std::uint16_t view;
        std::uint32_t file, line;
    } want[] = {{1, 1, 3}, {2, 1, 3}, {3, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        std::size_t at = 28 + 12 * i;
        EXPECT_EQ(u16(b, at), idOf(modA));
        EXPECT_EQ(u16(b, at + 2), want[i].view);
        EXPECT_EQ(u32(b, at + 4), want[i].file) << i;
        EXPECT_EQ(u32(b, at + 8), want[i].line) << i;
    }
    Exchange unknown = exchange(whereEntry(9999));
    EXPECT_EQ(unknown.reply.rc(), 321u);
    EXPECT_TRUE(isMessage(unknown.reply.message(), 303));
}

TEST_F(ViewsAndParts, ConvertContextMapsBetweenViews) {
    Exchange e = exchange(convert(idOf(modA), 1, 1, 2, 2));
    const Bytes& b = e.reply.bytes;
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    EXPECT_EQ(u16(b, 24), idOf(modA));
    EXPECT_EQ(u16(b, 26), 2u);
    EXPECT_EQ(u32(b, 28), 1u);
    EXPECT_EQ(u32(b, 32), 2u);
    EXPECT_EQ(fileA(1, 0).status(), File::verified);  // the target's first file was verified

    Exchange noTarget = exchange(convert(idOf(modA), 1, 1, 2, 3));
    EXPECT_EQ(noTarget.reply.rc(), 0u);
    EXPECT_EQ(u16(noTarget.reply.bytes, 24), idOf(modA));
    EXPECT_EQ(u16(noTarget.reply.bytes, 26), 3u);
    EXPECT_EQ(u32(noTarget.reply.bytes, 28), 0u);
    EXPECT_EQ(u32(noTarget.reply.bytes, 32), 0u);

    // The included file's lines have no place in the listing: nothing maps.
    Exchange unmapped = exchange(convert(idOf(modA), 1, 2, 1, 2));
    EXPECT_EQ(unmapped.reply.rc(), 0u);
    for (std::size_t i = 24; i < 36; ++i) EXPECT_EQ(unmapped.reply.bytes[i], 0);

    for (const Bytes& r : {convert(999, 1, 1, 1, 2), convert(idOf(modA), 3, 1, 1, 2),
                           convert(idOf(modA), 1, 1, 50, 2)}) {
        Exchange f = exchange(r);
        EXPECT_EQ(f.reply.rc(), 1u);
        EXPECT_TRUE(isMessage(f.reply.message(), 303));
    }
}

TEST_F(ViewsAndParts, WithoutAJobTheCommandsAreNotActive) {
    made->fakeMachine().undebugProcess(nullptr);
    for (const Bytes& r : {viewText(1, 1, 1, 1, 1), changeName(1, 1, 1, "/x"), verify(1, 1),
                           find(1, 1, 1, 1, "x", 0, 1, false), openPart(0, "x"),
                           searchEntry(1, "x", 0), whereEntry(1), convert(1, 1, 1, 1, 2)}) {
        Exchange e = exchange(r);
        EXPECT_EQ(e.reply.rc(), 1u) << u32(r, 0);
        EXPECT_TRUE(isMessage(e.reply.message(), 301)) << e.reply.message();
    }
}

}  // namespace
