// SET PROJECT on a view in a ring window of a real editor frame: the project library's menu is
// built for that frame (the test library "prjlink1" logs its calls) and goes with the frame.
#include "window/tests/ring_fixture.h"

#include "startup/startup.h"
#include "window/menu_build.h"
#include "window/view_window.h"

#include <corvel/menu.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ProjectFrames : public windowtest::RingWindowTest {
 protected:
  void SetUp() override {
    RingWindowTest::SetUp();
    log = std::string(std::getenv("HOME")) + "/prjframe.log";
    std::remove(log.c_str());
    ::setenv("PRJTEST_LOG", log.c_str(), 1);
    startup::resetProjectBinding();
    startup::setFrameLookup(nullptr);  // the editor's own frames
  }
  void TearDown() override {
    ::unsetenv("PRJTEST_LOG");
    RingWindowTest::TearDown();
    startup::resetProjectBinding();
  }
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    std::remove(log.c_str());
    return out;
  }
  std::string log;
};

TEST_F(ProjectFrames, TheProjectsMenuIsBuiltOnTheRingsFrameAndGoesWithIt) {
  DocView* v = make({"x"}, "/proj/src/a.cbl");
  // Without a ring window there is no frame to build on.
  EXPECT_EQ(qlqli(v, "SET PROJECT p"), 0);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(qlqli(v, "SET PROJECT"), 0);
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(qlqli(v, "SET PROJECT p"), 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{"PrjCreateQUILMenu 4600 [*.cbl] 1 p Editor [*.cbl]",
                                               "PrjShowMenu ~Project 4270"}));
  // The HELP pull-down opens: the project library is asked for its part of it.
  menuopening(w->editFrame(), w->editFrame()->menuBar, 4270);
  EXPECT_EQ(calls(), std::vector<std::string>{"HelpCreateMenu 4900"});
  // The frame goes: its project menu with it.
  delete w;
  while (EditFrame* f = EditFrame::first()) delete f;
  EXPECT_EQ(calls(), std::vector<std::string>{"PrjDestroyMenu"});
}

TEST_F(ProjectFrames, AWindowBuildingItsMenusBuildsTheProjectsAndItsItemsAskTheProjectForHelp) {
  DocView* v = make({"x"}, "/proj/src/a.cbl");
  EXPECT_EQ(qlqli(v, "SET PROJECT p"), 0);
  EXPECT_TRUE(calls().empty());  // no frame yet
  // The ring window takes its frame's menu bar: the project's menu is built there.
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->menuBarTaken);
  EXPECT_EQ(calls(), (std::vector<std::string>{"PrjCreateQUILMenu 4600 [*.cbl] 1 p Editor [*.cbl]",
                                               "PrjShowMenu ~Project 4270"}));
  // F1 on a project item: the project library's context help, taken when it knows some.
  corvel::IMenuBar* bar = w->editFrame()->menuBar;
  bar->addText(4602, "Build", 4270);
  bar->addText(4603, "Run", 4270);
  EXPECT_TRUE(bar->requestItemHelp(4602));
  EXPECT_FALSE(bar->requestItemHelp(4603));
  EXPECT_EQ(calls(), (std::vector<std::string>{"PrjShowContextHelp 4602", "PrjShowContextHelp 4603"}));
}

}  // namespace
