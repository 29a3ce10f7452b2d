// The key-set switch of the built-in actions: the key-set line goes between two marker comments
// of the user's PROFILE.QL, and the key settings are applied again.
#include "command_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using commandtest::CommandTest;

namespace {

// ---- the key-set switch -----------------------------------------------------------------------

class KeySets : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    dir = std::filesystem::path(::testing::TempDir()) / ("keysets-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    savedPath = root->libraryPath ? root->libraryPath : "";
    lexstrset(&root->libraryPath, dir.c_str());
  }
  void TearDown() override {
    lexstrset(&root->libraryPath, savedPath.c_str());
    std::filesystem::remove_all(dir);
    CommandTest::TearDown();
  }
  void writeProfile(const std::vector<std::string>& ls) {
    std::ofstream out(dir / "PROFILE.QL");
    for (const std::string& l : ls) out << l << "\n";
  }
  std::vector<std::string> profile() {
    std::ifstream in(dir / "PROFILE.QL");
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  std::filesystem::path dir;
  std::string savedPath;
};

TEST_F(KeySets, ASwitchRunTwiceLeavesOneKeySetLineBetweenTheMarkers) {
  writeProfile({"'SET TABS 4'"});
  DocView* v = make({"a"});
  qlqli(v, "QK_SANVOKEYS");
  qlqli(v, "QK_SANVOKEYS");
  const std::string m1 = "/* Key set chosen from the Options menu */";
  const std::string m2 = "/* End of key set */";
  EXPECT_EQ(profile(), (std::vector<std::string>{m1, "'MACRO SANVO'", m2, "'SET TABS 4'"}));
  qlqli(v, "QK_QUILKEYS");
  EXPECT_EQ(profile(),
            (std::vector<std::string>{m1, "/* QUIL key settings */", m2, "'SET TABS 4'"}));
}

// A line of the user's own after the marker stays: the new key-set line goes above it.
TEST_F(KeySets, AUsersLineAfterTheMarkerIsKept) {
  const std::string m1 = "/* Key set chosen from the Options menu */";
  const std::string m2 = "/* End of key set */";
  writeProfile({m1, "'SET TABS 4'", m2});
  DocView* v = make({"a"});
  qlqli(v, "qk_omrelkeys");
  EXPECT_EQ(profile(), (std::vector<std::string>{m1, "'MACRO OMREL'", "'SET TABS 4'", m2}));
}

// A profile in a directory with a blank in its name is the one changed; no file is made at
// the part of the name before the blank.
TEST_F(KeySets, AProfileInADirectoryWithABlankInItsNameIsTheOneChanged) {
  const std::filesystem::path spaced = dir / "my profiles";
  std::filesystem::create_directories(spaced);
  {
    std::ofstream out(spaced / "PROFILE.QL");
    out << "'SET TABS 4'\n";
  }
  lexstrset(&root->libraryPath, spaced.c_str());
  DocView* v = make({"a"});
  qlqli(v, "QK_BRASCKEYS");
  std::ifstream in(spaced / "PROFILE.QL");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{"/* Key set chosen from the Options menu */",
                                             "'MACRO BRASC'", "/* End of key set */",
                                             "'SET TABS 4'"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "my"));
}

}  // namespace
