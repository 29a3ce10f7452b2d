/*
 * Takes help text from raw source to displayed links: parseHelpLibrary splits it into panels,
 * helpPlainText and helpRuns resolve the links in a body, and findHelpLibrary and readHelpLibrary
 * fetch the source from disk. The parsing and link tests work on literals alone, while the file
 * test points HELP at a scratch directory and restores it after its checks.
 */
#include "platform/system/helplib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <sys/stat.h>

namespace ps = platform::system;

TEST(HelpLibrary, PanelsTitlesAndBodies) {
  auto panels = ps::parseHelpLibrary(
      "before the first panel\n"
      ".* a comment\n"
      ".panel 16150 General help\r\n"
      "\n"
      "One {link 16151 the keys}.\n"
      "\n"
      ".topic Only a title\n"
      "text\n"
      ".panel 123456789 Too long a number\n"
      ".panel\n");
  // Three .panel lines and one .topic line give four; the leading text and the .* line open none.
  ASSERT_EQ(panels.size(), 4u);
  EXPECT_EQ(panels[0].number, 16150);
  EXPECT_EQ(panels[0].title, "General help");
  // The blank lines around the body are dropped, and the link markup stays in for helpRuns to
  // split.
  EXPECT_EQ(panels[0].body, "One {link 16151 the keys}.\n");
  EXPECT_EQ(panels[1].number, 0);
  EXPECT_EQ(panels[1].title, "Only a title");
  EXPECT_EQ(panels[2].number, 0);  // nine digits are no panel number
  EXPECT_EQ(panels[3].title, "");
}

TEST(HelpLibrary, LinksAndWhatIsNoLink) {
  struct Case {
    const char* body;
    std::string plain;
    int firstLink;
  } cases[] = {
      {"see {link 16151 the keys} now", "see the keys now", 16151},
      {"{link 42}", "42", 42},                           // no text: the number shows
      {"{link x12 odd}", "{link x12 odd}", 0},            // not a number: plain text
      {"{link 0 zero}", "{link 0 zero}", 0},              // out of range
      {"open {link 5 never closed\nnext", "open {link 5 never closed\nnext", 0},
      {"{link 7 a}{link 8 b}", "ab", 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ps::helpPlainText(c.body), c.plain) << c.body;
    int first = 0;
    // Runs with link 0 are plain text; for "{link 7 a}{link 8 b}" first becomes 7 and the 8 is
    // passed over.
    for (const auto& r : ps::helpRuns(c.body))
      if (r.link && !first) first = r.link;
    EXPECT_EQ(first, c.firstLink) << c.body;
  }
}

TEST(HelpLibrary, FoundAlongHelpAndReadOnlyFromFiles) {
  char dir[] = "/tmp/helplibXXXXXX";
  ASSERT_TRUE(::mkdtemp(dir));
  const std::string d = dir;
  { std::ofstream(d + "/ZRNWLH21.HLP") << ".panel 1 One\nbody\n"; }
  ::mkfifo((d + "/pipe.hlp").c_str(), 0600);
  const char* old = std::getenv("HELP");
  // Copied because setenv may invalidate what getenv returned; afterwards old only tells whether
  // HELP was set at all.
  std::string saved = old ? old : "";
  ::setenv("HELP", ("/nonexistent:" + d).c_str(), 1);
  // The lower-case name must match the upper-case file, past a HELP entry that does not exist.
  auto found = ps::findHelpLibrary("zrnwlh21.hlp");
  ASSERT_TRUE(found);
  auto content = ps::readHelpLibrary(*found);
  ASSERT_TRUE(content);
  EXPECT_EQ(ps::parseHelpLibrary(*content).at(0).title, "One");
  EXPECT_FALSE(ps::findHelpLibrary("MISSING.HLP"));
  EXPECT_FALSE(ps::readHelpLibrary(d + "/pipe.hlp"));  // never blocks on a FIFO
  if (old) ::setenv("HELP", saved.c_str(), 1); else ::unsetenv("HELP");
  // rmdir removes only an empty directory, so both entries go first.
  std::remove((d + "/ZRNWLH21.HLP").c_str());
  std::remove((d + "/pipe.hlp").c_str());
  ::rmdir(dir);
}
