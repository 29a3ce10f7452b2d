// LOAD, SAVE and SAVEALL as a user sees them: files of known bytes loaded into documents, the
// lines and messages that follow, and the bytes of the files written back.
#include "command_fixture.h"
#include "files/loxfile.h"
#include "files/save.h"
#include "model/internal.h"
#include "commands/setquery.h"

#include "vant_testing/home.h"
#include "vant_testing/unprivileged.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>
#include <tuple>

namespace commandtest {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

class Files : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    dir = vant::testing::homeDir() + "/files-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
    CommandTest::TearDown();
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  static void write(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A document named for the file, with the file loaded into it.
  DocView* load(const std::string& file, int expected = 0) {
    DocView* v = make({}, file.c_str());
    EXPECT_EQ(qlqli(v, ("LOAD " + file).c_str()), expected);
    return v;
  }
  std::string query(DocView* v, const char* name) {
    char answer[2536] = "";
    lexquer(v, name, answer);
    return answer;
  }
  // The message a command showed: the first line it logged (a failure adds its report).
  std::string shown() {
    Lines l = logLines();
    return l.empty() ? "" : l.front();
  }
  std::string dir;
};


TEST_F(Files, LoadKeepsTheFileLineEndsAndSaveWritesThemBack) {
  struct Case {
    std::string bytes;
    Lines lines;
    const char* linebreak;
    std::string saved;  // SAVE of the unchanged document
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}, "LINEBREAK DOS", "a\r\nb\r\n"},
      {"a\nb\n", {"a", "b"}, "LINEBREAK UNIX", "a\nb\n"},
      // The last line without a line end loads; SAVE ends it.
      {"a\r\nb", {"a", "b"}, "LINEBREAK DOS", "a\r\nb\r\n"},
      {"a\nb", {"a", "b"}, "LINEBREAK UNIX", "a\nb\n"},
      // A Ctrl-Z at the start of a line ends the file and is written back; elsewhere it is text.
      // The bytes after it stay with the document and go back after it.
      {"a\r\n\x1A" "rest\r\n", {"a"}, "LINEBREAK DOS", "a\r\n\x1A" "rest\r\n"},
      {"a\r\n\x1A", {"a"}, "LINEBREAK DOS", "a\r\n\x1A"},
      {"a\x1A" "b\n", {"a\x1A" "b"}, "LINEBREAK UNIX", "a\x1A" "b\n"},
      // After the first bare LF, a CR before an LF is text.
      {"a\r\nb\nc\r\n", {"a", "b", "c\r"}, "LINEBREAK DOS", "a\r\nb\r\nc\r\r\n"},
      // A CR not followed by LF is text.
      {"a\rb\n", {"a\rb"}, "LINEBREAK UNIX", "a\rb\n"},
      {"", {""}, "LINEBREAK UNIX", "\n"},
      {"\n\n", {"", ""}, "LINEBREAK UNIX", "\n\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    std::string file = path("f" + std::to_string(n++));
    write(file, c.bytes);
    DocView* v = load(file);
    EXPECT_EQ(editortest::lines(v->document), c.lines);
    EXPECT_EQ(query(v, "LINEBREAK"), c.linebreak);
    EXPECT_EQ(v->document->changeCount, 0);
    EXPECT_EQ(qlqli(v, "SAVE"), 0);
    EXPECT_EQ(read(file), c.saved);
  }
}

// The text of a file ends at a Ctrl-Z that begins a line; what follows it is not lost: LOAD
// says how many bytes follow, and SAVE to the same file writes them back after the mark, edited
// lines and all. Saved to another file, the document's text and mark alone are written.
TEST_F(Files, BytesAfterTheEndOfFileMarkAreKeptAndWrittenBack) {
  const std::string small = path("small");
  const std::string tail = std::string("tail\0\x1A\r\nmore\n", 13) + std::string(9, 'x');
  write(small, "abc\r\nd\x1A" "e\r\n\x1A" + tail);
  logLines();
  DocView* v = load(small);
  EXPECT_EQ(editortest::lines(v->document), (Lines{"abc", "d\x1A" "e"}));
  EXPECT_EQ(shown(), msg(113, {std::to_string(tail.size())}));
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(small), "abc\r\nd\x1A" "e\r\n\x1A" + tail);
  EXPECT_EQ(qlqli(v, "BOTTOM"), 0);
  EXPECT_EQ(qlqli(v, "INSERT new"), 0);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(small), "abc\r\nd\x1A" "e\r\nnew\r\n\x1A" + tail);
  EXPECT_EQ(qlqli(v, ("SAVE " + path("copy")).c_str()), 0);
  EXPECT_EQ(read(path("copy")), "abc\r\nd\x1A" "e\r\nnew\r\n\x1A");
  EXPECT_EQ(qlqli(v, "SET LINEBREAK UNIX"), 0);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(small), "abc\nd\x1A" "e\nnew\n\x1A" + tail);

  // A binary file, read ahead or not, comes back byte for byte.
  for (size_t size : {size_t{65536}, size_t{3} << 20}) {
    SCOPED_TRACE(size);
    std::mt19937 rng(7);
    std::string bytes;
    while (bytes.size() < size / 3) bytes += std::string(rng() % 60, 'a' + rng() % 26) + "\n";
    bytes += '\x1A';
    while (bytes.size() < size) bytes += static_cast<char>(rng());
    const std::string file = path("binary" + std::to_string(size));
    write(file, bytes);
    DocView* b = load(file);
    EXPECT_EQ(qlqli(b, "SAVE"), 0);
    EXPECT_EQ(read(file), bytes);
  }
  // A file whose mark ends it gets no message.
  write(path("plain"), "a\r\n\x1A");
  logLines();
  load(path("plain"));
  for (const std::string& line : logLines()) EXPECT_NE(line, msg(113, {"0"}));
}

// SAVE under the document's own name asks before it replaces a file another program changed
// after LOAD or the last SAVE; answered no (as a box nobody sees answers), nothing is written.
TEST_F(Files, SaveAsksBeforeReplacingAFileChangedByAnotherProgram) {
  const std::string file = path("shared");
  write(file, "one\n");
  DocView* v = load(file);
  EXPECT_EQ(qlqli(v, "INSERT mine"), 0);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);  // the editor's own save is no change of another program
  EXPECT_TRUE(answers->shown().empty());
  write(file, "theirs, longer\n");
  answers->answerMessageBox(QUL_ID_NO);
  EXPECT_EQ(qlqli(v, "SAVE"), -6);
  ASSERT_EQ(answers->shown().size(), 1u);
  EXPECT_EQ(answers->shown()[0].text, msg(591, {file}));
  EXPECT_EQ(read(file), "theirs, longer\n");
  // Replaced by another file under the same name (as editors save), with the same size.
  const std::string other = path("other");
  write(other, "theirs, bigger\n");
  fs::rename(other, file);
  answers->answerMessageBox(QUL_ID_YES);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(answers->shown().size(), 2u);
  EXPECT_EQ(read(file), "one\nmine\n");
  EXPECT_EQ(qlqli(v, "SAVE"), 0);  // noted again: no question
  EXPECT_EQ(answers->shown().size(), 2u);
  // A file removed meanwhile is simply made again.
  fs::remove(file);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(file), "one\nmine\n");
  EXPECT_EQ(answers->shown().size(), 2u);
}

TEST_F(Files, AChosenLineBreakDecidesTheLineEndsAndTheMark) {
  std::string file = path("dos");
  write(file, "a\r\nb\r\n\x1A");
  DocView* v = load(file);
  EXPECT_EQ(qlqli(v, ("SAVE " + path("unix") + " /LB UNIX").c_str()), 0);
  EXPECT_EQ(read(path("unix")), "a\nb\n");
  EXPECT_EQ(qlqli(v, "SET LINEBREAK UNIX"), 0);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(file), "a\nb\n\x1A");  // the document's own mark stays with its own mode

  std::string lf = path("lf");
  write(lf, "x\n");
  DocView* u = load(lf);
  EXPECT_EQ(qlqli(u, ("SAVE " + path("dos2") + " /LINEBREAK dos").c_str()), 0);
  EXPECT_EQ(read(path("dos2")), "x\r\n\x1A");
  EXPECT_EQ(read(lf), "x\n");
}

// LOAD makes its elements without the general steps of an insertion where none of them apply:
// what it makes must be what inserting the same lines makes, element by element.
TEST_F(Files, LoadedElementsAreThoseInsertingTheLinesMakes) {
  const Lines lines = [] {
    Lines l = {"", "plain", "\ttab first", "two\ttabs\there", std::string(2499, 'w'),
               "   ", "x", std::string(300, 'y') + "\t", ""};
    // Lines that the ends of reads cut in two: a tab only before the cut, only after it, none.
    size_t bytes = 0;
    for (const auto& x : l) bytes += x.size() + 1;
    for (int tabAt : {-10, 10, 0}) {
      const size_t cut = (bytes / LOX_FILL + 1) * LOX_FILL;
      while (bytes + 2001 + 100 < cut) {
        l.push_back(std::string(2000, 'f'));
        bytes += 2001;
      }
      std::string crossing(cut - bytes + 40, 'c');
      if (tabAt) crossing[cut - bytes + tabAt] = '\t';
      l.push_back(crossing);
      l.push_back("after");
      bytes += crossing.size() + 1 + 6;
    }
    l.push_back("");
    return l;
  }();
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\n";
  struct Case {
    const char* name;
    const char* setup;  // a SET before the load, or none
  } cases[] = {{"as read", nullptr}, {"a truncating limit", "TEXTLIMIT 40"},
               {"tabs expanded", "EXPANDTABS ON"}};
  for (const Case& c : cases) {
    std::string file = path(std::string("same-") + std::to_string(&c - cases));
    write(file, bytes);
    DocView* v = make({}, file.c_str());
    DocView* w = make({});
    for (DocView* x : {v, w}) {
      x->includeMask = 0x40000000u;  // class 0 hidden: new elements take the view's classes
      if (c.setup) {
        ASSERT_EQ(lexcall(x, "SET", c.setup), 0) << c.name;
        if (std::string(c.setup).rfind("TEXTLIMIT", 0) == 0) {
          ASSERT_EQ(lexcall(x, "SET", "LIMITERROR TRUNCATE"), 0) << c.name;
        }
      }
    }
    ASSERT_EQ(qlqli(v, ("LOAD " + file).c_str()), 0) << c.name;
    Element* after = w->document->top;
    for (const auto& l : lines) {
      ASSERT_GE(lexinsert2(l.c_str(), w, after, 0, nullptr, 1), 0) << c.name;
      after = after->next;
    }
    Document *a = v->document, *b = w->document;
    ASSERT_EQ(a->elementCount, b->elementCount) << c.name;
    EXPECT_EQ(a->longestText, b->longestText) << c.name;
    EXPECT_EQ(v->widestLine, w->widestLine) << c.name;
    EXPECT_EQ(a->docOptions4 & DOC4_INSERTED, b->docOptions4 & DOC4_INSERTED) << c.name;
    Element* x = a->top->next;
    for (Element* y = b->top->next; y; x = x->next, y = y->next) {
      ASSERT_NE(x, nullptr) << c.name;
      EXPECT_EQ(std::string(lexstrc(x->text), x->text.length),
                std::string(lexstrc(y->text), y->text.length)) << c.name;
      EXPECT_EQ(x->fonts.length, y->fonts.length) << c.name;
      EXPECT_EQ(x->classMask, y->classMask) << c.name;
      EXPECT_EQ(x->flags & ~ELEM_UNDO_OPEN, y->flags & ~ELEM_UNDO_OPEN) << c.name;
      EXPECT_EQ(x->flags2, y->flags2) << c.name;
      EXPECT_EQ(x->flags3, y->flags3) << c.name;
      EXPECT_EQ(x->defaultFont, y->defaultFont) << c.name;
      EXPECT_EQ(x->displayWidth, y->displayWidth) << c.name;
      EXPECT_EQ(x->prefixNumber, y->prefixNumber) << c.name;
      EXPECT_EQ(x->prefixText, nullptr) << c.name;
      EXPECT_EQ(lexelementnumber(a, x), lexelementnumber(b, y)) << c.name;
      EXPECT_EQ(lextextnumber(a, x), lextextnumber(b, y)) << c.name;
    }
    EXPECT_EQ(x, nullptr) << c.name;
    EXPECT_EQ(a->bottom->text.length, b->bottom->text.length) << c.name;
  }
}

TEST_F(Files, ALineOf2500CharactersEndsTheLoad) {
  std::string ok = path("ok");
  write(ok, std::string(2499, 'x') + "\r\n" + "next\r\n");
  DocView* v = load(ok);
  EXPECT_EQ(editortest::lines(v->document), (Lines{std::string(2499, 'x'), "next"}));

  std::string longer = path("long");
  write(longer, "first\n" + std::string(2500, 'y') + "\nlast\n");
  DocView* w = load(longer, -7);
  EXPECT_EQ(editortest::lines(w->document), Lines{"first"});
}

TEST_F(Files, LoadRefusesAFullDocumentAndADirectoryAndStartsANewFile) {
  std::string file = path("f");
  write(file, "text\n");
  DocView* full = make({"held"});
  logLines();
  EXPECT_EQ(qlqli(full, ("LOAD " + file).c_str()), -1);
  EXPECT_EQ(shown(), msg(28));
  EXPECT_EQ(editortest::lines(full->document), Lines{"held"});

  DocView* one = make({""});
  EXPECT_EQ(qlqli(one, ("LOAD " + file).c_str()), 0);
  EXPECT_EQ(editortest::lines(one->document), Lines{"text"});

  DocView* d = make();
  logLines();
  EXPECT_EQ(qlqli(d, ("LOAD " + dir).c_str()), -11);
  EXPECT_EQ(shown(), msg(98, {dir}));

  DocView* n = make();
  logLines();
  EXPECT_EQ(qlqli(n, ("LOAD " + path("new.txt")).c_str()), 3);
  EXPECT_EQ(shown(), msg(100, {path("new.txt")}));
  EXPECT_EQ(editortest::lines(n->document), Lines{""});
  EXPECT_EQ(query(n, "LINEBREAK"), "LINEBREAK UNIX");
  EXPECT_FALSE(fs::exists(path("new.txt")));
}

TEST_F(Files, BytesAreKeptAndANulArrivesAsDD) {
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') all += static_cast<char>(b);
  std::string file = path("bytes");
  write(file, all + "\n" + all + "\n");
  DocView* v = load(file);
  EXPECT_EQ(editortest::lines(v->document), (Lines{all, all}));
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(file), all + "\n" + all + "\n");

  std::string nul = path("nul");
  write(nul, std::string("a\0b\n", 4));
  logLines();
  DocView* w = load(nul);
  EXPECT_EQ(editortest::lines(w->document), Lines{"a\xDD" "b"});
  EXPECT_EQ(shown(), msg(112));
}

// A large file is read ahead and its lines taken from the read buffer where they lie, with no
// NUL after them: each way a line goes into the document must get its bytes, and no more.
TEST_F(Files, ALargeFileLoadsItsLinesWhicheverWayTheyAreInserted) {
  Lines lines;
  std::string bytes;
  for (size_t i = 0; bytes.size() < (size_t{3} << 19); ++i) {
    std::string l(i * 7 % 90, static_cast<char>('a' + i % 26));
    if (i % 5 == 0 && !l.empty()) l[l.size() / 2] = '\t';
    lines.push_back(l);
    bytes += l + "\r\n";
  }
  struct Case {
    const char* name;
    const char* setup;  // a SET before the load, or none
  } cases[] = {{"as read", nullptr}, {"a truncating limit", "TEXTLIMIT 40"},
               {"prefixes", "PREFIXFORMAT XXX"}, {"traced", "trace"}};
  for (const Case& c : cases) {
    const bool traced = c.setup && std::string(c.setup) == "trace";
    std::string file = path(std::string("large-") + std::to_string(&c - cases));
    write(file, bytes);
    DocView* v = make({}, file.c_str());
    DocView* w = make({});
    const bool prefixed = std::string(c.setup ? c.setup : "").rfind("PREFIX", 0) == 0;
    for (DocView* x : {v, w}) {
      if (!c.setup || traced || (prefixed && x == w)) continue;  // prefixes are cut off below
      ASSERT_EQ(lexcall(x, "SET", c.setup), 0) << c.name;
      if (std::string(c.setup).rfind("TEXTLIMIT", 0) == 0) {
        ASSERT_EQ(lexcall(x, "SET", "LIMITERROR TRUNCATE"), 0) << c.name;
      }
    }
    if (traced) rp->flags |= ROOT_TRACE;  // each line then takes the insertion's general steps
    const int loaded = qlqli(v, ("LOAD " + file).c_str());
    rp->flags &= ~ROOT_TRACE;
    ASSERT_EQ(loaded, 0) << c.name;
    Element* after = w->document->top;
    for (const auto& l : lines) {
      const std::string text = prefixed ? (l.size() > 3 ? l.substr(3) : "") : l;
      ASSERT_GE(lexinsert2(text.c_str(), w, after, 0, nullptr, 1), 0) << c.name;
      after = after->next;
    }
    ASSERT_EQ(v->document->elementCount, w->document->elementCount) << c.name;
    Element* y = w->document->top->next;
    for (Element* x = v->document->top->next; x && y; x = x->next, y = y->next) {
      ASSERT_EQ(std::string(lexstrc(x->text), x->text.length),
                std::string(lexstrc(y->text), y->text.length)) << c.name;
      ASSERT_EQ(x->displayWidth, y->displayWidth) << c.name;
    }
  }
  // A line too long, far into the file, ends the load with the lines before it.
  std::string longer = path("large-long");
  write(longer, bytes + std::string(2500, 'y') + "\r\nlast\r\n");
  DocView* u = load(longer, -7);
  EXPECT_EQ(editortest::lines(u->document), lines);
}

TEST_F(Files, ACrLfAcrossTheReadBufferStaysOneLineEnd) {
  // A line ends where the first read ends: its CR is that read's last byte, its LF the next's
  // first.
  std::string bytes;
  while (bytes.size() + 1002 < static_cast<size_t>(LOX_FILL)) bytes += std::string(1000, 'a') + "\r\n";
  bytes += std::string(LOX_FILL - 1 - bytes.size(), 'c') + "\r\nnext\r\n";
  ASSERT_EQ(bytes[LOX_FILL - 1], '\r');
  std::string file = path("boundary");
  write(file, bytes);
  DocView* v = load(file);
  Lines got = editortest::lines(v->document);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[got.size() - 2], std::string(got[got.size() - 2].size(), 'c'));
  EXPECT_EQ(got.back(), "next");
  EXPECT_EQ(query(v, "LINEBREAK"), "LINEBREAK DOS");
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(file), bytes);
}

// LOAD takes element nodes and text bytes for many lines at once: what it did not use goes
// back, whether the file was read whole or the load stopped early.
TEST_F(Files, ALoadGivesBackTheNodesAndTextBytesItDidNotUse) {
  ElemNewList& pool = ElemNewList::pool();
  struct Case {
    const char* name;
    std::string bytes;
    int rc;
    size_t lines;
  } cases[] = {{"read whole", "a\nbb\nccc\n", 0, 3},
               {"stopped by a long line", "first\n" + std::string(2500, 'y') + "\nlast\n", -7, 1}};
  for (const Case& c : cases) {
    std::string file = path(c.name);
    write(file, c.bytes);
    DocView* v = make({}, file.c_str());
    Document* d = v->document;
    const int used = pool.usedCount(), elements = d->elementCount;
    ASSERT_EQ(qlqli(v, ("LOAD " + file).c_str()), c.rc) << c.name;
    ASSERT_EQ(editortest::lines(d).size(), c.lines) << c.name;
    EXPECT_EQ(pool.usedCount() - used, d->elementCount - elements) << c.name;
    // The next new text is packed right after the last one read: no stretch was kept back.
    Element* last = d->bottom;
    ASSERT_EQ(lexinsert("next", v, last), 0) << c.name;
    EXPECT_EQ(last->next->text.data, last->text.data + last->text.length + 1) << c.name;
  }
}

TEST_F(Files, SaveAsksBeforeReplacingAnotherFile) {
  std::string file = path("mine");
  write(file, "mine\n");
  std::string other = path("other");
  write(other, "other\n");
  DocView* v = load(file);
  answers->answerMessageBox(QUL_ID_NO);
  EXPECT_EQ(qlqli(v, ("SAVE " + other).c_str()), 1);
  ASSERT_EQ(answers->shown().size(), 1u);
  EXPECT_EQ(answers->shown()[0].text, msg(207, {other}));
  EXPECT_EQ(read(other), "other\n");

  answers->answerMessageBox(QUL_ID_YES);
  EXPECT_EQ(qlqli(v, ("SAVE " + other).c_str()), 0);
  EXPECT_EQ(read(other), "mine\n");
  EXPECT_EQ(query(v, "NAME"), "NAME " + file);  // without /SETNAME the name stays

  write(other, "again\n");
  size_t asked = answers->shown().size();
  EXPECT_EQ(qlqli(v, ("SAVE \"" + other + "\" /O /SN").c_str()), 0);
  EXPECT_EQ(answers->shown().size(), asked);
  EXPECT_EQ(read(other), "mine\n");
  EXPECT_EQ(query(v, "NAME"), "NAME " + other);
}

TEST_F(Files, SaveRefusesBadOptionsNamesAndEmptyDocuments) {
  std::string file = path("f");
  write(file, "f\n");
  DocView* v = load(file);
  struct Case {
    std::string parameters;
    int rc;
    std::string message;
  } cases[] = {
      {"/ASSHOWN /SETNAME", -3, msg(194, {"/SETNAME", "SAVE"})},
      {"/LB MAC", -3, msg(194, {"MAC", "SAVE"})},
      {"/BIDI SIDEWAYS", -3, msg(194, {"SIDEWAYS", "SAVE"})},
      {"/AS /XYZ", -3, msg(194, {"/XYZ", "SAVE"})},
      {std::string(261, 'n'), -1, msg(254)},
      {dir, -6, msg(98, {dir})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    logLines();
    EXPECT_EQ(qlqli(v, ("SAVE " + c.parameters).c_str()), c.rc);
    EXPECT_EQ(shown(), c.message);
  }
  EXPECT_EQ(read(file), "f\n");

  std::string second = path("second");
  DocView* w = make({"w"}, second.c_str());
  logLines();
  EXPECT_EQ(qlqli(w, ("SAVE " + file).c_str()), -9);
  EXPECT_EQ(shown(), msg(588, {file}));

  DocView* unnamed = make({"u"}, "");
  logLines();
  EXPECT_EQ(qlqli(unnamed, "SAVE"), -2);
  EXPECT_EQ(shown(), msg(587));

  DocView* empty = make({}, path("empty").c_str());
  logLines();
  EXPECT_EQ(qlqli(empty, "SAVE"), -3);
  EXPECT_EQ(shown(), msg(32));
  EXPECT_FALSE(fs::exists(path("empty")));
}

TEST_F(Files, SaveMarksTheDocumentUnchangedAndKeepsTheCursor) {
  std::string file = path("f");
  write(file, "one\ntwo\n");
  DocView* v = load(file);
  ASSERT_EQ(qlqli(v, "NEXT"), 0);
  ASSERT_EQ(qlqli(v, "INSERT three"), 0);
  ASSERT_EQ(qlqli(v, "CHECK"), 0);
  EXPECT_NE(v->document->changeCount, 0);
  Element* current = v->currentElement;
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(file), "one\ntwo\nthree\n");
  EXPECT_EQ(v->document->changeCount, 0);
  EXPECT_EQ(v->currentElement, current);
  EXPECT_EQ(query(v, "RECENTFILECMD"), "RECENTFILECMD QL \"" + file + "\"");
}

// Whatever the lines end with: NOBLANKS takes trailing blanks out while saving, and that change
// must not leave the saved document counted as changed once the command's checkpoint is taken.
TEST_F(Files, SavedDocumentsCountAsUnchangedWhateverTheirLinesEndWith) {
  for (const std::string bytes : {"one\ntwo\n", "one  \ntwo \n", "   \n"}) {
    SCOPED_TRACE(bytes);
    std::string file = path("f");
    write(file, bytes);
    DocView* v = load(file);
    ASSERT_EQ(qlqli(v, "SAVE"), 0);
    ASSERT_EQ(qlqli(v, "CHECK"), 0);
    EXPECT_EQ(v->document->changeCount, 0);
    EXPECT_EQ(query(v, "DIRTY"), "DIRTY OFF");
  }
}

TEST_F(Files, SaveFollowsASymbolicLinkAndKeepsTheModeBits) {
  std::string target = path("target");
  write(target, "old\n");
  ::chmod(target.c_str(), 0640);
  std::string link = path("link");
  fs::create_symlink(target, link);
  DocView* v = load(link);
  ASSERT_EQ(qlqli(v, "INSERT new"), 0);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(target), "old\nnew\n");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Files, AReadOnlyFileLoadsForBrowsingAndIsNotWritten) {
  std::string file = path("ro");
  write(file, "keep\n");
  ::chmod(file.c_str(), 0444);
  vant::testing::runUnprivileged([&] {
    DocView* v = load(file);
    EXPECT_TRUE(v->viewFlags & VIEW_BROWSE);
    EXPECT_TRUE(v->viewFlags & VIEW_READONLY);
    EXPECT_TRUE(v->document->docOptions3 & DOC3_READONLYFILE);
    // Written anyway under another name, which then is not read-only.
    v->viewFlags &= ~(VIEW_READONLY | VIEW_READONLYFILE | VIEW_BROWSE);
    ASSERT_EQ(qlqli(v, "INSERT more"), 0);
    v->document->changeCount = 5;
    int changes = v->document->changeCount;
    logLines();
    EXPECT_EQ(qlqli(v, "SAVE"), -6);
    EXPECT_EQ(shown(), msg(30, {file}));
    EXPECT_EQ(read(file), "keep\n");
    EXPECT_EQ(v->document->changeCount, changes);
  });
}

TEST_F(Files, AWriteThatFailsLeavesTheFileAndTheChangeCount) {
  std::string file = path("big");
  write(file, "small\n");
  vant::testing::runUnprivileged([&] {
    DocView* v = load(file);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(qlqli(v, ("INSERT " + std::string(100, 'z')).c_str()), 0);
    ASSERT_EQ(qlqli(v, "CHECK"), 0);
    int changes = v->document->changeCount;
    ASSERT_NE(changes, 0);
    // The disk is full after 4096 bytes.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    logLines();
    EXPECT_EQ(qlqli(v, "SAVE"), -6);
    EXPECT_EQ(shown(), msg(546, {file}));
    EXPECT_EQ(read(file), "small\n");
    EXPECT_EQ(v->document->changeCount, changes);
  });
}

// A document of several megabytes goes to the file a piece at a time: a piece that fails after
// others were written fails the SAVE just the same.
TEST_F(Files, AWriteThatFailsPastTheFirstPiecesLeavesTheFile) {
  std::string file = path("huge");
  std::string text;
  for (int i = 0; text.size() < (size_t{3} << 20); ++i)
    text += std::string(99, static_cast<char>('a' + i % 26)) + "\n";
  write(file, text);
  vant::testing::runUnprivileged([&] {
    DocView* v = load(file);
    ASSERT_EQ(qlqli(v, "INSERT z"), 0);
    ASSERT_EQ(qlqli(v, "CHECK"), 0);
    int changes = v->document->changeCount;
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {size_t{3} << 19, size_t{3} << 19};  // half the file
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    logLines();
    EXPECT_EQ(qlqli(v, "SAVE"), -6);
    EXPECT_EQ(shown(), msg(546, {file}));
    EXPECT_EQ(read(file), text);
    EXPECT_EQ(v->document->changeCount, changes);
  });
}

// SORT and SAVE share large work out among threads; where no thread can be had they do it all
// on their own and write the very same file.
TEST_F(Files, WithoutThreadsALargeSortAndSaveWriteWhatTheyWriteWithThem) {
  std::string file = path("no-threads");
  std::string text;
  unsigned x = 3;
  for (int i = 0; i < 40000; ++i) {  // enough lines to be sorted on threads, in several pieces
    x = x * 1103515245u + 12345u;
    std::string l(40 + (x >> 16) % 60, ' ');
    for (char& c : l) {
      x = x * 1103515245u + 12345u;
      c = "ab c"[(x >> 16) % 4];
    }
    text += l + "x\n";
  }
  write(file, text);
  vant::testing::runUnprivileged([&] {
    DocView* v = load(file);
    ASSERT_EQ(qlqli(v, "SORT *"), 0);
    ASSERT_EQ(qlqli(v, "SAVE"), 0);
    const std::string threaded = read(file);
    ASSERT_NE(threaded, text);
    ASSERT_EQ(qlqli(v, "UNDO"), 0);
    ASSERT_EQ(qlqli(v, "SAVE"), 0);
    ASSERT_TRUE(read(file) == text);
    struct rlimit none = {0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_NPROC, &none), 0);
    bool started = true;
    try {
      std::thread([] {}).join();
    } catch (const std::system_error&) {
      started = false;
    }
    ASSERT_FALSE(started);
    ASSERT_EQ(qlqli(v, "SORT *"), 0);
    ASSERT_EQ(qlqli(v, "SAVE"), 0);
    EXPECT_TRUE(read(file) == threaded);
  });
}

TEST_F(Files, ASaveKilledAnywhereLeavesTheOldOrTheNewFileWhole) {
  std::string file = path("killed");
  std::string oldText, newText;
  for (int i = 0; i < 20000; ++i) oldText += "old line " + std::to_string(i) + "\n";
  for (int i = 0; i < 20000; ++i) newText += "new line " + std::to_string(i) + "\n";
  write(file, oldText);
  DocView* v = make({}, file.c_str());
  ASSERT_EQ(qlqli(v, ("LOAD " + file).c_str()), 0);
  Element* e = v->document->top->next;
  for (int i = 0; e; e = e->next, ++i) {
    std::string t = "new line " + std::to_string(i);
    lexputtextn(t.data(), t.size(), v, e, 1, 1);
  }
  std::mt19937 random(26);
  std::uniform_int_distribution<int> delay(0, 20000);
  int sawNew = 0, sawOld = 0;
  for (int round = 0; round < 200; ++round) {
    write(file, oldText);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      qlqli(v, "SAVE");
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(child, SIGKILL);
    int status;
    ::waitpid(child, &status, 0);
    std::string now = read(file);
    ASSERT_TRUE(now == oldText || now == newText) << "round " << round << ": " << now.size();
    (now == newText ? sawNew : sawOld)++;
  }
  EXPECT_GT(sawOld + sawNew, 0);
}

TEST_F(Files, SaveAllSavesTheChangedNamedDocumentsThenRunsTheCommand) {
  std::string a = path("a"), b = path("b");
  write(a, "a\n");
  write(b, "b\n");
  DocView* va = load(a);
  DocView* vb = load(b);
  ASSERT_EQ(qlqli(va, "INSERT a2"), 0);
  EXPECT_EQ(qlqli(vb, "SAVEALL"), 0);
  EXPECT_EQ(read(a), "a\na2\n");
  EXPECT_EQ(read(b), "b\n");
  EXPECT_EQ(va->document->changeCount, 0);
  EXPECT_EQ(qlqli(vb, "SAVEALL INSERT b2"), 0);
  EXPECT_EQ(editortest::lines(vb->document), (Lines{"b", "b2"}));
  EXPECT_EQ(read(b), "b\n");
}

TEST_F(Files, SaveUnderItsOwnNameWritesWithoutAskingAndReachesEveryHardLink) {
  std::string file = path("own");
  write(file, "one\n");
  std::string other = path("other-name");
  ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
  DocView* v = load(file);
  ASSERT_EQ(qlqli(v, "INSERT two"), 0);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_TRUE(answers->shown().empty());
  EXPECT_EQ(read(file), "one\ntwo\n");
  EXPECT_EQ(read(other), "one\ntwo\n");
}

TEST_F(Files, LoadOfABlankNameLeavesAnUntitledDocument) {
  DocView* v = make({}, "");
  EXPECT_EQ(qlqli(v, "LOAD   "), 0);
  EXPECT_EQ(editortest::lines(v->document), Lines{""});
  EXPECT_EQ(query(v, "LINEBREAK"), "LINEBREAK UNIX");
}

TEST_F(Files, PrefixColumnsBecomePrefixesAndAreWrittenBack) {
  std::string first = path("first");
  write(first, "ABCDEFhello\nGHIJKL\nxy\n");
  DocView* v = make({}, first.c_str());
  ASSERT_EQ(qlqli(v, "SET PREFIXFORMAT XXXXXX"), 0);
  ASSERT_EQ(qlqli(v, ("LOAD " + first).c_str()), 0);
  EXPECT_EQ(editortest::lines(v->document), (Lines{"hello", "", ""}));
  EXPECT_EQ(query(v, "PREFIX"), "PREFIX ABCDEF");
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  // NOBLANKS (on by default) leaves out a prefix's trailing blanks where it ends the line.
  ASSERT_EQ(query(v, "NOBLANKS"), "NOBLANKS ON");
  EXPECT_EQ(read(first), "ABCDEFhello\nGHIJKL\nxy\n");
  ASSERT_EQ(qlqli(v, "SET NOBLANKS OFF"), 0);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(first), "ABCDEFhello\nGHIJKL\nxy    \n");

  std::string late = path("late");
  std::string text72 = std::string(70, 't') + "ab";
  write(late, text72 + "PREFIX01\n" + "short" + std::string(67, ' ') + "ABCDEFGH\ntiny\n");
  DocView* w = make({}, late.c_str());
  ASSERT_EQ(qlqli(w, "SET PREFIXFORMAT XXXXXXXX 73"), 0);
  ASSERT_EQ(qlqli(w, ("LOAD " + late).c_str()), 0);
  EXPECT_EQ(editortest::lines(w->document), (Lines{text72, "short", "tiny"}));
  EXPECT_EQ(query(w, "PREFIX"), "PREFIX PREFIX01");
  EXPECT_EQ(qlqli(w, "SAVE"), 0);
  EXPECT_EQ(read(late),
            text72 + "PREFIX01\n" + "short" + std::string(67, ' ') + "ABCDEFGH\n" + "tiny\n");
  ASSERT_EQ(qlqli(w, "SET NOBLANKS OFF"), 0);
  EXPECT_EQ(qlqli(w, "SAVE"), 0);
  EXPECT_EQ(read(late), text72 + "PREFIX01\n" + "short" + std::string(67, ' ') + "ABCDEFGH\n" +
                            "tiny" + std::string(68 + 8, ' ') + "\n");
}

TEST_F(Files, AFileInADirectoryThatTakesNoNewFileIsSavedInPlace) {
  // Only the file is writable: SAVE writes it over where it lies, keeps its mode and leaves no
  // other file; a new file there cannot be made and answers as before.
  const std::string locked = path("locked");
  ASSERT_EQ(::mkdir(locked.c_str(), 0700), 0);
  const std::string file = locked + "/doc.txt";
  write(file, "old line\nsecond\n");
  ::chmod(file.c_str(), 0640);
  ::chmod(locked.c_str(), 0500);
  vant::testing::runUnprivileged([&] {
    DocView* v = load(file);
    ASSERT_EQ(qlqli(v, "INSERT new"), 0);
    v->document->changeCount = 5;
    EXPECT_EQ(qlqli(v, "SAVE"), 0);
    EXPECT_EQ(read(file), "old line\nnew\nsecond\n");
    EXPECT_EQ(v->document->changeCount, 0);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(qlqli(v, ("SAVE " + locked + "/other.txt").c_str()), -6);
  });
  ::chmod(locked.c_str(), 0700);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(locked)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"doc.txt"});
}

TEST_F(Files, AFileThatCannotBeReadAnswersItsError) {
  std::string file = path("secret");
  write(file, "hidden\n");
  ::chmod(file.c_str(), 0);
  vant::testing::runUnprivileged([&] {
    DocView* v = make({}, file.c_str());
    logLines();
    EXPECT_EQ(qlqli(v, ("LOAD " + file).c_str()), -6);
    EXPECT_EQ(shown(), msg(31, {file, std::to_string(EACCES)}));
  });
}

TEST_F(Files, ShowLinesAreNotWrittenAndAsShownLeavesTheChangeCount) {
  std::string file = path("shows");
  DocView* v = make({"one", "note", "two"}, file.c_str());
  editortest::elementAt(v->document, 2)->flags2 |= ELEM2_SHOWMSG;
  ASSERT_EQ(qlqli(v, "CHECK"), 0);
  int changes = v->document->changeCount;
  EXPECT_EQ(qlqli(v, ("SAVE " + path("shown") + " /ASSHOWN").c_str()), 0);
  EXPECT_EQ(v->document->changeCount, changes);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(file), "one\ntwo\n");
  EXPECT_EQ(v->document->changeCount, 0);
}

TEST_F(Files, SavedAsShownAFormattingViewWritesItsFormattedRows) {
  struct Case {
    bool formatter;
    const char* options;
    std::string bytes;
  } cases[] = {
      {true, " /ASSHOWN", "aaa bb\ncccc\n"},
      {false, " /ASSHOWN", "aaa bb cccc\n"},
      // Saved whole, the text is written as stored.
      {true, "", "aaa bb cccc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::string file = path("formatted");
    DocView* v = make({"aaa bb cccc"}, file.c_str());
    v->formWidth = 6;
    v->indent = 0;
    v->overhang = 0;
    v->flowColumn = 100;
    if (c.formatter) v->viewFlags |= VIEW_FORMATTER;
    EXPECT_EQ(qlqli(v, ("SAVE" + std::string(c.options)).c_str()), 0);
    EXPECT_EQ(read(file), c.bytes);
    EXPECT_EQ((v->viewFlags & VIEW_FORMATTER) != 0, c.formatter);
  }
}

// Out of storage at any of SAVE's own allocations, whatever it writes and how: the file stays
// as it was with no temporary left beside it, the view keeps its settings and is writable again,
// and one message says why; the same SAVE succeeds once storage is there.
TEST_F(Files, SaveOutOfStorageLeavesTheFileAndTheViewAsTheyWere) {
  std::string big;  // more than one piece is handed to the writer
  for (int i = 0; i < 30000; ++i) big += "line " + std::to_string(i) + " of a big document\n";
  struct Case {
    const char* name;
    std::string bytes;        // the document's file
    const char* format;       // a SET before the load, or none
    const char* setup;        // a SET after it, or none
    std::string command;      // "{other}" stands for the other file
    const char* otherBytes;   // what the other file holds, or none when it is not there
  } cases[] = {
      {"plain", "one\ntwo\n", nullptr, nullptr, "SAVE", nullptr},
      {"several pieces", big, nullptr, nullptr, "SAVE", nullptr},
      {"to a new file", "one\n", nullptr, nullptr, "SAVE {other}", nullptr},
      {"over another file", "one\n", nullptr, nullptr, "SAVE {other} /O", "other\n"},
      {"prefixes", "hello   PREFIX01\nxy      ABCDEFGH\n", "PREFIXFORMAT XXXXXXXX 9", nullptr,
       "SAVE", nullptr},
      {"trailing blanks", "one  \ntwo \n", nullptr, "NOBLANKS ON", "SAVE", nullptr},
      {"tabs expanded", "a\tb\n", nullptr, "EXPANDTABS ON", "SAVE /AS", nullptr},
      {"bytes after the mark", "a\r\n\x1Arest", nullptr, nullptr, "SAVE", nullptr},
      {"FILE", "one\n", nullptr, nullptr, "FILE", nullptr},
  };
  auto settings = [](DocView* v) {
    return std::make_tuple(v->viewFlags, v->includeMask, v->excludeMask, v->showMask,
                           v->formWidth, v->indent, v->horizontalOffset, v->preservedState,
                           v->currentElement, v->cursorPosition, v->cursorColumn);
  };
  auto entries = [this] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("doc"), other = path("other");
    fs::remove(other);
    write(file, c.bytes);
    if (c.otherBytes) write(other, c.otherBytes);
    std::string command = c.command;
    if (size_t at = command.find("{other}"); at != std::string::npos)
      command.replace(at, 7, other);
    const bool toOther = command != c.command;
    const std::vector<std::string> files =
        toOther && c.otherBytes ? std::vector<std::string>{"doc", "other"}
                                : std::vector<std::string>{"doc"};
    DocView* v = make({}, file.c_str());
    if (c.format) {
      ASSERT_EQ(lexcall(v, "SET", c.format), 0);
    }
    ASSERT_EQ(qlqli(v, ("LOAD " + file).c_str()), 0);
    if (c.setup) {
      ASSERT_EQ(lexcall(v, "SET", c.setup), 0);
    }
    ASSERT_EQ(qlqli(v, "INSERT new"), 0);
    const auto before = settings(v);
    Document* const document = v->document;
    int failures = 0;
    for (int n = 1;; ++n) {
      ASSERT_LT(n, 40);
      SCOPED_TRACE(n);
      logLines();
      const size_t boxes = answers->shown().size();
      files::failsaveallocation(n);
      const int rc = qlqli(v, command.c_str());
      files::failsaveallocation(0);
      if (rc == 0) break;
      ++failures;
      EXPECT_EQ(rc, -8);
      const Lines log = logLines();
      EXPECT_EQ(std::count(log.begin(), log.end(), msg(321, {"QLSAVE"})), 1);
      // FILE's own failure is reported after it by the command line, as for any of SAVE's.
      const auto& shown = answers->shown();
      EXPECT_EQ(shown.size(), boxes + (command == "FILE" ? 2 : 1));
      EXPECT_EQ(std::count_if(shown.begin() + static_cast<std::ptrdiff_t>(boxes), shown.end(),
                              [&](const auto& box) { return box.text == msg(321, {"QLSAVE"}); }),
                1);
      ASSERT_TRUE(lexviewalive(v));
      EXPECT_TRUE(settings(v) == before);
      EXPECT_EQ(currentOutput, nullptr);
      EXPECT_NE(v->document->changeCount, 0);
      EXPECT_TRUE(read(file) == c.bytes);
      if (c.otherBytes) {
        EXPECT_EQ(read(other), c.otherBytes);
      }
      EXPECT_EQ(entries(), files);
    }
    EXPECT_GE(failures, 2);
    if (command == "FILE") {  // saved this time, and ended
      ASSERT_FALSE(lexviewalive(v));
      made.erase(std::remove(made.begin(), made.end(), document), made.end());
    }
    const std::string written = read(toOther ? other : file);
    EXPECT_NE(written.find("new"), std::string::npos);
    const std::vector<std::string> after =
        toOther ? std::vector<std::string>{"doc", "other"} : files;
    EXPECT_EQ(entries(), after);
  }
}

TEST_F(Files, LineBreakNamesAndCodes) {
  struct Case {
    const char* name;
    int code;
  } cases[] = {{"DOS", 1}, {"", 1}, {"  ", 1}, {"crlf", 2}, {"UNIX", 3}, {"Lf", 4}, {"MAC", -1}};
  for (const Case& c : cases) EXPECT_EQ(lexlinebreakcode(c.name), c.code) << c.name;
}

}  // namespace
}  // namespace commandtest
