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

}  // namespace
