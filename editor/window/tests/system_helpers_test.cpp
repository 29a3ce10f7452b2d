// The small system services: shared blocks, the lead-byte ranges of IDBCSTABLE, menu texts,
// upper case, path search, file listing and the bitmap cache.
#include "editor_fixture.h"

#include "window/system.h"

#include <corvel/application.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using editortest::EditorTest;

namespace {

using Helpers = EditorTest;

// Creator and receiver are the same process here, so the block is handed over to our own pid. The
// second shareddup is the real check: it can only map the block if sharedfree2 released the
// receiver's side and left the creator's handle valid.
TEST_F(Helpers, AReceiverThatFreesABlockLeavesTheCreatorsHandleAlone) {
  void* mine = sharedanon(32);
  ASSERT_NE(mine, nullptr);
  std::strcpy(static_cast<char*>(mine), "hand-over");
  const uint32_t pid = static_cast<uint32_t>(::getpid());
  void* theirs = shareddup(sharedhandle(mine), pid);
  ASSERT_NE(theirs, nullptr);
  EXPECT_STREQ(static_cast<char*>(theirs), "hand-over");
  // The size is the 32 bytes asked for, not a size rounded up by the system.
  EXPECT_EQ(sharedsize(theirs), 32u);
  sharedfree2(theirs);
  void* again = shareddup(sharedhandle(mine), pid);
  ASSERT_NE(again, nullptr) << "the creator's block is still there to map";
  sharedfree(again);
  EXPECT_EQ(sharedgrant(mine, pid), 0);
  sharedfree(mine);
  // Freeing null must simply return.
  sharedfree(nullptr);
}

TEST_F(Helpers, ANamedBlockIsFoundByItsNameUntilItsCreatorFreesIt) {
  // The pid keeps test runs at the same time apart, so the first open finds no block of that name.
  const std::string name = "/SHAREMEM/QUILTEST/" + std::to_string(::getpid());
  EXPECT_EQ(sharedopen(name.c_str()), nullptr);
  void* made = sharedalloc(name.c_str(), 8);
  ASSERT_NE(made, nullptr);
  // Element 1 covers bytes 4 to 7, the end of the 8 bytes asked for.
  static_cast<uint32_t*>(made)[1] = 4711;
  void* seen = sharedopen(name.c_str());
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(static_cast<uint32_t*>(seen)[1], 4711u);
  // The opened mapping is released before the creator's, so nothing here still holds the block
  // when the name is looked up for the last time.
  sharedfree(seen);
  sharedfree(made);
  EXPECT_EQ(sharedopen(name.c_str()), nullptr);
}

// Each byte of IDBCSTABLE is a lead byte; its runs become (first, last) pairs, at most four,
// ended by a 0 byte.
TEST_F(Helpers, IdbcstableBytesBecomeLeadByteRanges) {
  // In the first case 81 to 83 form one run, and E0 alone becomes the pair E0, E0. The order of
  // the bytes does not matter: E0 before 81 still gives 81 first. Five separate bytes need five
  // pairs, so the last one, 89, is dropped.
  struct Case {
    std::string value;
    std::vector<int> ranges;  // up to the ending 0
  } cases[] = {
      {"\x81\x82\x83\xE0", {0x81, 0x83, 0xE0, 0xE0}},
      {"", {}},
      {"\xFE\xFF", {0xFE, 0xFF}},
      {"\xE0\x81", {0x81, 0x81, 0xE0, 0xE0}},
      {"\x81\x83\x85\x87\x89", {0x81, 0x81, 0x83, 0x83, 0x85, 0x85, 0x87, 0x87}},
  };
  for (const Case& c : cases) {
    ::setenv("IDBCSTABLE", c.value.c_str(), 1);
    ASSERT_EQ(dbcsinit(), 0);
    std::vector<int> got;
    // Four pairs and the ending 0 take nine places, so the bound of ten matters only when the 0 is
    // missing.
    for (int i = 0; i < 10 && root->dbcsRanges[i]; ++i) got.push_back(root->dbcsRanges[i]);
    EXPECT_EQ(got, c.ranges) << "value of " << c.value.size() << " bytes";
  }
  ::unsetenv("IDBCSTABLE");
  // Runs after the variable is removed, so the ranges of the last case cannot come back through
  // the environment.
  lexnlssetup();
}

// A backslash keeps the tilde after it and stays in the text itself; one at the very end has
// nothing to protect and is kept too.
TEST_F(Helpers, MenuTextsTurnTildesIntoAmpersands) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"~File", "&File"},
      {"Save ~as...", "Save &as..."},
      {"a\\~b", "a\\~b"},
      {"~~", "&&"},
      {"trailing\\", "trailing\\"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // menutext takes a writable buffer, so the literal is copied first.
    std::string t = c.in;
    EXPECT_EQ(std::string(menutext(t.data())), c.out) << c.in;
  }
  // Switched on only after the table, whose texts are all plain ASCII; from here 0x81 takes the
  // next byte with it.
  useDbcs();
  std::string dbcs = "\x81~~";  // the tilde after a lead byte is its second byte
  EXPECT_EQ(std::string(menutext(dbcs.data())), "\x81~&");
  // A lead byte is half a character and must come back unchanged.
  EXPECT_EQ(charupper(0x81), 0x81);
  EXPECT_EQ(charupper('a'), 'A');
}

// After LOAD the window side forgets what it kept with the document; the wait pointer comes
// and goes on request.
TEST_F(Helpers, TheWindowSideStepsAfterLoadAndThePointerDoWhatTheyName) {
  DocView* v = make({"a"});
  // A local variable stands for the kept data, so the hook may only clear the pointer and must not
  // free what it points to.
  int kept = 0;
  v->document->windowData = &kept;
  v->document->windowDataSet = 1;
  docloadedhook(v);
  EXPECT_EQ(v->document->windowData, nullptr);
  EXPECT_EQ(v->document->windowDataSet, 0u);
  // A null view must be accepted.
  docloadedhook(nullptr);

  corvel::testkit::ensureApplication();
  setpointer(1);
  EXPECT_TRUE(corvel::IApplication::isWaitPointerShown());
  setpointer(0);
  EXPECT_FALSE(corvel::IApplication::isWaitPointerShown());
}

// Builds a directory tree with a tool.txt both in the current directory and in onpath, so the path
// found tells which place was searched first. The current directory belongs to the whole process,
// so it is saved here and put back at the end.
class PathHelpers : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/vant-path-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    std::filesystem::create_directories(dir + "/here");
    std::filesystem::create_directories(dir + "/onpath");
    std::ofstream(dir + "/here/tool.txt") << "x";
    std::ofstream(dir + "/onpath/tool.txt") << "y";
    // A directory whose name matches *.txt: only its kind can keep it out of the listing.
    std::filesystem::create_directories(dir + "/onpath/sub.txt");
    std::ofstream(dir + "/onpath/.hidden.txt") << "h";
    std::ofstream(dir + "/onpath/b.txt") << "b";
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir + "/here");
  }
  void TearDown() override {
    // Leaves the tree before deleting it, as the current directory is inside it.
    std::filesystem::current_path(oldCwd);
    std::filesystem::remove_all(dir);
    ::unsetenv("VANT_TEST_PATH");
    EditorTest::TearDown();
  }
  std::string dir;
  std::filesystem::path oldCwd;
};

// The fifth argument asks for the current directory first; the last one says that the first
// argument names an environment variable instead of holding the path itself. The result is 0 for
// found and 1 for not found.
TEST_F(PathHelpers, ThePathSearchTakesTheCurrentDirectoryFirstOnlyWhenAsked) {
  char found[4096];
  const std::string path = dir + "/onpath";
  ASSERT_EQ(findonpath(path.c_str(), "tool.txt", found, sizeof found, 1, 0), 0);
  EXPECT_EQ(std::string(found), dir + "/here/tool.txt");
  ASSERT_EQ(findonpath(path.c_str(), "tool.txt", found, sizeof found, 0, 0), 0);
  EXPECT_EQ(std::string(found), dir + "/onpath/tool.txt");

  EXPECT_EQ(findonpath("VANT_TEST_PATH", "tool.txt", found, sizeof found, 0, 1), 1) << "unset";
  ::setenv("VANT_TEST_PATH", path.c_str(), 1);
  EXPECT_EQ(findonpath("VANT_TEST_PATH", "tool.txt", found, sizeof found, 0, 1), 0);
  EXPECT_EQ(findonpath(path.c_str(), "missing.txt", found, sizeof found, 1, 0), 1);
  // Eight bytes cannot hold the full path, though the file exists.
  char tiny[8];
  EXPECT_EQ(findonpath(path.c_str(), "tool.txt", tiny, sizeof tiny, 0, 0), 1)
      << "a name that does not fit is not found";
}

TEST_F(PathHelpers, AFileListingSkipsDirectoriesAndHiddenFiles) {
  const std::string pattern = dir + "/onpath/*.txt";
  char name[256];
  std::vector<std::string> names;
  void* search = findfirstfile(pattern.c_str(), name, sizeof name);
  ASSERT_NE(search, nullptr);
  // findfirstfile already delivers the first name, so it is stored before the loop asks for more.
  names.push_back(name);
  while (findnextfile(search, name, sizeof name)) names.push_back(name);
  // The names come in alphabetical order, although tool.txt was created before b.txt.
  EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "tool.txt"}));
  EXPECT_EQ(findfirstfile((dir + "/onpath/*.none").c_str(), name, sizeof name), nullptr);
}

// The cache ignores the case of the library name. The images belong to it, so the test deletes
// none and calls freebitmaps instead.
TEST_F(Helpers, ABitmapIsLoadedOnceAndAMissingOneIsNone) {
  corvel::testkit::ensureApplication();
  corvel::IImage* first = getbitmap("QUILRES", 1);
  ASSERT_NE(first, nullptr) << "the picture of the tool bar button NEW";
  EXPECT_EQ(getbitmap("quilres", 1), first) << "the same bitmap, not loaded again";
  EXPECT_EQ(getbitmap("QUILRES", 9999), nullptr);
  freebitmaps();
}

// Every built-in tool bar button finds its picture, its text and its fly-over help.
TEST_F(Helpers, TheResourceLibraryHoldsWhatTheToolBarButtonsName) {
  corvel::testkit::ensureApplication();
  struct Button {
    uint32_t bitmap;
    unsigned long text;
  };
  std::vector<Button> buttons;
  // Bitmaps 1 to 12 go with texts 1500 to 1511, and 13 to 25 with 1512 to 1524. Bitmap 31 stands
  // between them out of sequence, with text 1525.
  for (uint32_t i = 0; i < 12; ++i) buttons.push_back({i + 1, 1500 + i});
  buttons.push_back({31, 1525});
  for (uint32_t i = 12; i < 25; ++i) buttons.push_back({i + 1, 1500 + i});
  for (const Button& b : buttons) {
    EXPECT_NE(getbitmap("QUILRES", b.bitmap), nullptr) << b.bitmap;
    EXPECT_NE(quilrestext(b.text), "") << b.text;
    // The help text lies 40 above the button's text, so 1500 has its help at 1540; the two ranges
    // do not overlap.
    EXPECT_NE(quilrestext(b.text + 40), "") << b.text + 40;
  }
  // An unknown id gives an empty text, which is why the checks above compare with "".
  EXPECT_EQ(quilrestext(1), "");
  std::string menu = "~File";
  EXPECT_EQ(std::string(menutext(menu.data())), "&File");
  freebitmaps();
}

// The menu bar's template holds every built-in item and submenu once, each submenu closed; the
// pop-up menu's template reads as well.
TEST_F(Helpers, TheMenuTemplatesHoldTheBuiltInItems) {
  std::vector<MenuTemplateEntry> bar;
  ASSERT_TRUE(quilresmenu(400, bar));
  std::vector<long> ids;
  // A stack of the submenus not yet closed: a submenu entry pushes its id and an end entry pops
  // one, so it must be empty after the last entry.
  std::vector<long> open;
  for (const MenuTemplateEntry& e : bar) {
    if (e.kind == MenuTemplateEntry::item || e.kind == MenuTemplateEntry::submenu) {
      ids.push_back(e.id);
      EXPECT_NE(e.text, "") << e.id;
      EXPECT_TRUE(e.id >= 4000 && e.id <= 4399) << e.id;
    }
    if (e.kind == MenuTemplateEntry::submenu) open.push_back(e.id);
    if (e.kind == MenuTemplateEntry::end) open.pop_back();
  }
  EXPECT_TRUE(open.empty());
  // Sorting puts equal ids side by side, where adjacent_find can see them.
  std::vector<long> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an id twice";
  EXPECT_EQ(ids.size(), 150u) << "every row of the action table but the system menu";
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar[0].id, 4000);
  std::string file = bar[0].text;
  EXPECT_EQ(std::string(menutext(file.data())), "&File");

  std::vector<MenuTemplateEntry> popup;
  EXPECT_TRUE(quilresmenu(1799, popup));
  EXPECT_FALSE(popup.empty());
  // popup still holds the entries of 1799 here, so the next check shows that a failed read empties
  // the list.
  EXPECT_FALSE(quilresmenu(1, popup));
  EXPECT_TRUE(popup.empty());
}

}  // namespace
