// The help window over help libraries found along HELP: panels by number, links, the contents,
// the index and the search, and libraries that are missing, truncated or link in a circle.
#include "support.h"

#include "corvel/help.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace corvel;

namespace {

class HelpWindowTest : public CorvelTest {
 protected:
  void SetUp() override {
    CorvelTest::SetUp();
    char d[] = "/tmp/corvhelpXXXXXX";
    ASSERT_TRUE(::mkdtemp(d));
    dir = d;
    const char* old = std::getenv("HELP");
    hadHelp = old != nullptr;
    if (old) savedHelp = old;
    ::setenv("HELP", dir.c_str(), 1);
  }
  void TearDown() override {
    if (hadHelp) ::setenv("HELP", savedHelp.c_str(), 1); else ::unsetenv("HELP");
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir + "/" + name, std::ios::binary) << content;
  }
  std::string dir, savedHelp;
  bool hadHelp = false;
};

TEST_F(HelpWindowTest, PanelsLinksAndWhatIsListed) {
  write("ONE.HLP", ".panel 10 Beta\nSee {link 20 the other}.\n.panel 20 Alpha\nBack {link 10 there}.\n");
  write("TWO.HLP", ".panel 10 Shadowed\nnot shown\n.panel 30 Gamma words\nfind me here\n");
  IHelpWindow help({"Help", "ONE.HLP TWO.HLP"});
  EXPECT_TRUE(help.librariesFound());
  EXPECT_EQ(help.panelTitle(10), "Beta");  // the first library keeps a number
  ASSERT_TRUE(help.show(10));
  EXPECT_TRUE(help.isShown());
  EXPECT_EQ(help.currentTitle(), "Beta");
  EXPECT_NE(help.currentText().find("See the other."), std::string::npos);
  // The two panels link to each other: following goes back and forth, nothing loops.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(help.followLink(20));
    EXPECT_EQ(help.currentPanel(), 20);
    EXPECT_TRUE(help.followLink(10));
  }
  EXPECT_FALSE(help.followLink(30));  // no such link on this panel
  EXPECT_EQ((std::vector<std::string>{"Beta", "Alpha", "Shadowed", "Gamma words"}), help.listed());
  help.showIndex();
  EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "Gamma words", "Shadowed"}), help.listed());
  EXPECT_EQ(help.search("FIND here"), (std::vector<int>{30}));
  EXPECT_EQ(help.listed(), (std::vector<std::string>{"Gamma words"}));
  EXPECT_TRUE(help.search("nowhere at all").empty());
  help.hide();
  EXPECT_FALSE(help.isShown());
}

TEST_F(HelpWindowTest, MissingEmptyAndTruncatedLibraries) {
  write("EMPTY.HLP", "");
  write("CUT.HLP", ".panel 5 Cut short\nsome {link 6 text that never clo");
  IHelpWindow help({"Help", "EMPTY.HLP CUT.HLP MISSING.HLP"});
  EXPECT_FALSE(help.librariesFound());
  EXPECT_EQ(help.setLibraries("EMPTY.HLP CUT.HLP MISSING.HLP"), 2);
  ASSERT_TRUE(help.show(5));
  EXPECT_NE(help.currentText().find("text that never clo"), std::string::npos);
  EXPECT_FALSE(help.show(99));  // no such panel: the contents, and a word that says so
  EXPECT_EQ(help.currentPanel(), 0);
  EXPECT_NE(help.currentText().find("99"), std::string::npos);
  EXPECT_EQ(help.setLibraries(""), 0);
  EXPECT_TRUE(help.librariesFound());  // an empty list counts as found
  EXPECT_TRUE(help.panels().empty());
}

}  // namespace
