// Local source text: finding the file, indexing its lines once, reading them labelled and with
// their tabs expanded, the five open files, the search path and override.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

#include "model/dbg_exception.h"
#include "vant_testing/home.h"
#include "views/sourcetext.h"

namespace {

// A view whose view lines are the source lines 1 .. n, every line executable.
struct Lines : SourceLines {
    unsigned long n;
    explicit Lines(unsigned long count) : n(count) {}
    // 0 stands for a line without source, so asking outside 1 to n is no error here, while
    // lineExecutable raises for the same line.
    unsigned long sourceLineOf(unsigned long v) const override { return v >= 1 && v <= n ? v : 0; }
    bool lineExecutable(unsigned long v) const override {
        if (v < 1 || v > n) throw RangeErrorEcp(static_cast<long>(v), 1, __FILE__, __LINE__);
        return true;
    }
};

// Binary mode keeps tabs and line ends byte for byte. The stream is a temporary that closes at the
// end of its statement, so the text is written out before the path is returned.
std::string write(const std::string& name, const std::string& text) {
    std::string dir = vant::testing::homeDir() + "/src";
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    return dir + "/" + name;
}

// "(none)" stands for a view line that yields no text, which keeps it apart from a line that is
// merely empty.
std::string lineOf(SourceText& t, long viewLine, long* length = nullptr) {
    SourcePosition p(nullptr, viewLine, 1);
    long n = -1;
    unsigned char executable = 9;
    auto text = t.line(&p, n, executable);
    if (length) *length = n;
    return text ? *text : "(none)";
}

struct SourceFiles : ::testing::Test {
    // The tab width and the last found path are static in SourceText and would carry over from one
    // test to the next. The variables are cleared first because readTabWidth() takes its value
    // from them.
    void SetUp() override {
        unsetenv("VQDRNTAB");
        unsetenv("VQDRNDEBUGPATH");
        SourceText::readTabWidth();
        SourceText::forgetLastFoundPath();
    }
    void TearDown() override {
        unsetenv("VQDRNTAB");
        unsetenv("VQDRNDEBUGPATH");
        SourceText::readTabWidth();
    }
};

TEST_F(SourceFiles, TheTabWidthComesFromTheEnvironment) {
    struct Case {
        const char* value;
        int width;
    };
    // Widths from 1 to 64 are taken. 0 and 65 lie just outside, and they, a word and an unset
    // variable all give 8.
    for (const Case& c : {Case{nullptr, 8}, Case{"0", 8}, Case{"65", 8}, Case{"abc", 8}, Case{"1", 1}, Case{"64", 64}}) {
        if (c.value) setenv("VQDRNTAB", c.value, 1);
        else unsetenv("VQDRNTAB");
        SourceText::readTabWidth();
        EXPECT_EQ(SourceText::spacesPerTab(), c.width) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(SourceFiles, LinesAreLabelledAndTheirTabsExpanded) {
    std::string longLine(50000, 'x');
    Lines view(5);
    SourceText t(write("a.c", "\tab\tc\n" + longLine + "\nnext\nlast"), 1, 5, 1, false, nullptr, &view);
    ASSERT_EQ(t.verify(), SourceText::verified);
    long n = 0;
    // Tabs stop at every eighth column of the text, not counting the label: the first gives 8
    // blanks, "ab" reaches column 10, and the next gives 6 up to 16. With "c" and a blank for the
    // line end that makes 18, after a label of 8 digits' width and a blank.
    EXPECT_EQ(lineOf(t, 1, &n), "       1 " + std::string(8, ' ') + "ab" + std::string(6, ' ') + "c ");
    EXPECT_EQ(n, 9 + 18);
    EXPECT_EQ(t.longestLineLength(), 32768);  // the long line, cut, and one
    std::string two = lineOf(t, 2, &n);
    // The 50000 characters are cut to 32767, and the cut line has no blank for its line end.
    EXPECT_EQ(two, "       2 " + std::string(32767, 'x'));
    EXPECT_EQ(lineOf(t, 3), "       3 next ");
    EXPECT_EQ(lineOf(t, 4), "       4 last");  // no line end, no trailing blank
    EXPECT_EQ(lineOf(t, 5, &n), "       5 ");   // the file has no fifth line
    EXPECT_EQ(n, 9);
    EXPECT_EQ(lineOf(t, 6), "(none)");
}

TEST_F(SourceFiles, TheWidestLineOfAShortFile) {
    Lines view(1);
    SourceText t(write("b.c", "\tab\tc\n"), 1, 1, 1, false, nullptr, &view);
    ASSERT_EQ(t.verify(), SourceText::verified);
    // The expanded line has 18 characters, and the reported length is one more.
    EXPECT_EQ(t.longestLineLength(), 19);
}

TEST_F(SourceFiles, FiveFilesStayOpenAndAClosedOneReopens) {
    Lines view(1);
    // openFiles() holds plain pointers to these objects, so they are kept alive for the whole
    // test.
    std::vector<std::unique_ptr<SourceText>> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(std::make_unique<SourceText>(write("f" + std::to_string(i) + ".c", "line " + std::to_string(i) + "\n"),
                                                     1, 1, 1, false, nullptr, &view));
        ASSERT_EQ(files.back()->verify(), SourceText::verified);
    }
    EXPECT_EQ(SourceText::openFiles().size(), 5u);
    // The sixth verify closed the file opened first.
    EXPECT_EQ(std::count(SourceText::openFiles().begin(), SourceText::openFiles().end(), files[0].get()), 0);
    // Reading opens file 0 again without a new verify and puts it last, which pushes out file 1,
    // by then the oldest.
    EXPECT_EQ(lineOf(*files[0], 1), "       1 line 0 ");
    EXPECT_EQ(SourceText::openFiles().back(), files[0].get());
    EXPECT_EQ(std::count(SourceText::openFiles().begin(), SourceText::openFiles().end(), files[1].get()), 0);
}

TEST_F(SourceFiles, TheSearchPathAndOverride) {
    Lines view(1);
    std::string d1 = vant::testing::homeDir() + "/d1", d2 = vant::testing::homeDir() + "/d2";
    // d1 stays empty, so a find has to pass over it and go on to d2.
    std::filesystem::create_directories(d1);
    std::filesystem::create_directories(d2);
    std::ofstream(d2 + "/PAYMOD.cbl") << "one\n";
    std::ofstream(d2 + "/OTHER.cbl") << "two\n";
    {
        // Unset and no earlier find: the missing file fails and keeps its names.
        SourceText t("/nowhere/PAYMOD.cbl", 1, 1, 1, false, nullptr, &view);
        EXPECT_EQ(t.verify(), SourceText::verifyFailed);
        EXPECT_EQ(t.whyVerifyFailed(), 1);
        EXPECT_STREQ(t.fullName(), "/nowhere/PAYMOD.cbl");
        EXPECT_STREQ(t.path(), "/nowhere/");
    }
    // The entries are parted by semicolons, and only the file name is looked for in them, without
    // "/nowhere/".
    setenv("VQDRNDEBUGPATH", (d1 + ";" + d2).c_str(), 1);
    SourceText found("/nowhere/PAYMOD.cbl", 1, 1, 1, false, nullptr, &view);
    EXPECT_EQ(found.verify(), SourceText::verified);
    EXPECT_EQ(found.fullName(), d2 + "/PAYMOD.cbl");
    EXPECT_EQ(SourceText::lastFoundPath(), d2 + "/");
    // The next missing file is tried in that directory first.
    unsetenv("VQDRNDEBUGPATH");
    SourceText next("/elsewhere/OTHER.cbl", 1, 1, 1, false, nullptr, &view);
    EXPECT_EQ(next.verify(), SourceText::verified);
    EXPECT_EQ(next.fullName(), d2 + "/OTHER.cbl");
    // A name that would lead out of a search directory is not searched for.
    SourceText out("..", 1, 1, 1, false, nullptr, &view);
    EXPECT_EQ(out.verify(), SourceText::verifyFailed);
    // Override of a missing name fails without a search.
    found.override((d1 + "/PAYMOD.cbl").c_str());
    EXPECT_EQ(found.status(), SourceText::verifyFailed);
    EXPECT_EQ(found.whyVerifyFailed(), 1);
    // A good override verifies at once, so lines can be read without calling verify() again.
    found.override((d2 + "/OTHER.cbl").c_str());
    EXPECT_EQ(found.status(), SourceText::verified);
    EXPECT_EQ(lineOf(found, 1), "       1 two ");
}

TEST_F(SourceFiles, ADirectoryOrAFifoIsNoSourceFile) {
    Lines view(1);
    // Opening a pipe for reading normally blocks until a writer comes, so a verify that simply
    // opened it would hang.
    std::string fifo = vant::testing::homeDir() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    SourceText a(fifo, 1, 1, 1, false, nullptr, &view);
    EXPECT_EQ(a.verify(), SourceText::verifyFailed);
    SourceText b(vant::testing::homeDir(), 1, 1, 1, false, nullptr, &view);
    EXPECT_EQ(b.verify(), SourceText::verifyFailed);
    // The file itself is fine; only the missing verify() makes line() raise.
    SourceText c(write("c.c", "x\n"), 1, 1, 1, false, nullptr, &view);
    SourcePosition p(nullptr, 1, 1);
    long n = 0;
    unsigned char e = 0;
    EXPECT_THROW(c.line(&p, n, e), InternalErrorException);  // not verified
}

}  // namespace
