// The saved rings of the ring manager in the settings store, and the texts it shows and saves.
#include "dialogs/ring_manager_store.h"

#include "platform/system/profile_store.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Files = std::vector<std::string>;
using namespace std::string_literals;

TEST(SavedRingValues, FilesEndAtTheFirstEmptyName) {
  struct Case {
    std::string value;
    Files files;
  } cases[] = {
      {"A.C\0B.C\0\0"s, {"A.C", "B.C"}},
      {"\0A.C\0\0"s, {}},
      {""s, {}},
      {"A.C\0\0B.C\0\0"s, {"A.C"}},
      // A value cut short still gives the names it holds.
      {"A.C\0B.C"s, {"A.C", "B.C"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ringmanager::filesOf(c.value), c.files);
  EXPECT_EQ(ringmanager::valueOf({"A.C", "B.C"}), "A.C\0B.C\0\0"s);
  EXPECT_EQ(ringmanager::valueOf({}), "\0"s);
}

TEST(SavedRingTexts, FullShortAndProposedTexts) {
  EXPECT_EQ(ringmanager::fullText("/w/a.c *"), "/w/a.c");
  EXPECT_EQ(ringmanager::fullText("/w/a *b.c *"), "/w/a *b.c");
  EXPECT_EQ(ringmanager::fullText("/w/a.c"), "/w/a.c");
  EXPECT_EQ(ringmanager::fullText("/w/a.c   *"), "/w/a.c");
  EXPECT_EQ(ringmanager::shortText("/w/src/a.c", "Untitled"), "a.c");
  EXPECT_EQ(ringmanager::shortText("a.c", "Untitled"), "a.c");
  EXPECT_EQ(ringmanager::shortText("Untitled Document 3", "Untitled"), "Untitled Document 3");
  EXPECT_EQ(ringmanager::proposedName("Ring 2 - /w/a.c"), "Ring 2 ");
  EXPECT_EQ(ringmanager::proposedName("Ring 2"), "");
}

TEST(SavedRingTexts, ASaveStoresEachFileOnceAndLeavesUntitledDocumentsOut) {
  EXPECT_EQ(ringmanager::filesToSave({"/w/a.c", "/w/a.c: 2", "Untitled Document 4", "/w/b.c"},
                                     "Untitled"),
            (Files{"/w/a.c", "/w/b.c"}));
  // A ": " at the very start is part of the name.
  EXPECT_EQ(ringmanager::filesToSave({": x"}, "Untitled"), (Files{": x"}));
  EXPECT_TRUE(ringmanager::filesToSave({"Untitled Document 1"}, "Untitled").empty());
}

class SavedRingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    path = vant::testing::homeDir() + "/rings-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    std::filesystem::remove(path);
    store = platform::system::ProfileStore::openPath(path);
  }
  void TearDown() override { std::filesystem::remove(path); }
  std::string path;
  platform::system::ProfileStore store;
};

TEST_F(SavedRingsStore, RingsAreSavedListedRenamedAndDeleted) {
  ringmanager::SavedRings rings(store, "Editor");
  EXPECT_EQ(rings.application(), "Editor_Editor_Ring_Manager_V2R1");
  ASSERT_TRUE(store.setBinary(rings.application(), "work", "A.C\0B.C\0\0", 9));
  EXPECT_EQ(rings.files("work"), (Files{"A.C", "B.C"}));
  ASSERT_TRUE(rings.save("other", {"/x/c.c"}));
  EXPECT_EQ(rings.names(), (Files{"work", "other"}));

  // Another ring's name is refused; the ring's own name is accepted and changes nothing.
  EXPECT_EQ(rings.rename("work", "OTHER"), 583);
  EXPECT_EQ(rings.files("work"), (Files{"A.C", "B.C"}));
  EXPECT_EQ(rings.rename("work", "work"), 0);
  EXPECT_EQ(rings.rename("work", "renamed"), 0);
  EXPECT_EQ(rings.names(), (Files{"other", "renamed"}));
  EXPECT_EQ(rings.files("renamed"), (Files{"A.C", "B.C"}));

  ASSERT_TRUE(rings.removeFile("renamed", "A.C"));
  EXPECT_EQ(rings.files("renamed"), (Files{"B.C"}));
  ASSERT_TRUE(rings.remove("other"));
  EXPECT_EQ(rings.names(), (Files{"renamed"}));

  // A file of a ring deleted already (both in one selection) brings the ring back by no means.
  ASSERT_TRUE(rings.removeFile("other", "/x/c.c"));
  EXPECT_EQ(rings.names(), (Files{"renamed"}));

  // What is stored reads back through a store opened anew.
  auto again = platform::system::ProfileStore::openPath(path);
  EXPECT_EQ(ringmanager::SavedRings(again, "Editor").files("renamed"), (Files{"B.C"}));
}

}  // namespace
