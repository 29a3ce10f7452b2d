// The window classes of toolutil: the progress window and the status line of menu help.
#include "toolset/infoarea.h"
#include "toolset/progress.h"

#include "corvel/frame.h"
#include "corvel/menu.h"
#include "corvel/test_responder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using corvel::testkit::TestResponder;

// A progress window over a run: records its button events and ticks, with a clock of its own.
class WatchedRun : public ProgressIndicator {
 public:
  explicit WatchedRun(const ProgressDescription& d) : ProgressIndicator(d) {}
  std::vector<int> events;
  int ticks = 0;
  std::int32_t now = 0;

 protected:
  bool buttonEvent(int number) override {
    events.push_back(number);
    if (number == stopButton) dismiss(7);
    return number == stopButton;
  }
  void timerTick() override {
    ++ticks;
    updateTimer();
  }
  std::int32_t currentTimeOfDay() const override { return now; }
};

ProgressDescription description() {
  ProgressDescription d;
  d.texts[0] = "Searching";
  d.texts[1] = "Searching for PAY";
  return d;
}

TEST(ProgressIndicator, StopCallsTheSubclassWhichEndsTheModalRun) {
  corvel::testkit::ensureApplication();
  TestResponder answers;
  WatchedRun run(description());
  answers.actOnDialog([&](corvel::IFrameWindow&) { run.pressStop(); });
  EXPECT_EQ(run.showModally(), 7u);
  EXPECT_EQ(run.events, std::vector<int>{ProgressIndicator::stopButton});
  EXPECT_EQ(run.frame().title(), "Searching");
}

TEST(ProgressIndicator, ADisabledStopDoesNothingUntilEnabledAgain) {
  corvel::testkit::ensureApplication();
  WatchedRun run(description());
  run.updateStopbutton(0);
  EXPECT_FALSE(run.isStopEnabled());
  run.pressStop();
  EXPECT_TRUE(run.events.empty());
  run.updateStopbutton(1);
  EXPECT_TRUE(run.isStopEnabled());
  run.pressStop();
  EXPECT_EQ(run.events, std::vector<int>{ProgressIndicator::stopButton});
}

TEST(ProgressIndicator, TheTimeShownAdvancesAcrossMidnight) {
  corvel::testkit::ensureApplication();
  ProgressDescription d = description();
  d.startTime = ProgressDescription::timeOfDay(23, 59, 59);
  WatchedRun run(d);
  run.now = ProgressDescription::timeOfDay(0, 1, 4);
  run.updateTimer();
  EXPECT_EQ(run.elapsedText(), "00:01:05");
  run.now += 3600;
  run.updateTimer();
  EXPECT_EQ(run.elapsedText(), "01:01:05");
}

TEST(ProgressIndicator, TicksWhileItExists) {
  corvel::testkit::ensureApplication();
  WatchedRun run(description());
  run.setTimerInterval(5);
  for (int i = 0; i < 500 && run.ticks < 2; ++i) corvel::testkit::processEvents(10);
  EXPECT_GE(run.ticks, 2);
}

TEST(ProgressDescription, StartTimesOfTheDay) {
  struct Case {
    int h, m, s;
    std::int32_t expected;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{23, 59, 59, 86399}, Case{24, 0, 0, 0},
                        Case{12, 30, 15, 45015}}) {
    EXPECT_EQ(ProgressDescription::timeOfDay(c.h, c.m, c.s), c.expected) << c.h << ":" << c.m << ":" << c.s;
  }
  ProgressDescription d;
  EXPECT_GE(d.startTime, 0);
  EXPECT_LT(d.startTime, 86400);
  for (const auto& t : d.texts) EXPECT_TRUE(t.empty());
}

TEST(myInfoArea, ShowsTheHighlightedMenuItemsHelpAndItsIdleText) {
  corvel::testkit::ensureApplication();
  corvel::IFrameWindow frame("List");
  corvel::IMenuBar menu(&frame);
  menu.addText(1000, "~File");
  menu.addSubmenu(1000);
  menu.addText(1001, "~Open", 1000);
  menu.addText(1002, "E~xit", 1000);
  myInfoArea info(&frame, "ZRNTSTRC", 0);

  info.setInactiveText("Ready");
  EXPECT_EQ(info.shownText(), "Ready");
  menu.highlightItem(1001);
  EXPECT_EQ(info.shownText(), "Opens a member of the host.");
  menu.highlightItem(1002);
  EXPECT_EQ(info.shownText(), "Ends the program.");

  info.setText("");
  info.setInactiveText("");
  EXPECT_EQ(info.inactiveText(), "");
  EXPECT_EQ(info.shownText(), "");
}

}  // namespace
