// Ring windows made when first needed (a headless batch run): a view shown while the deferral is
// on has no window until something asks for one, and then every answer about its window, its
// rows, its cursor and its frame is the one it would have been with the window made at once.
#include "ring_fixture.h"

#include "commands/setquery/setquery.h"
#include "files/commands.h"
#include "files/views.h"
#include "model/hooks.h"
#include "window/event_window.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "window/standins.h"
#include "window/view_window.h"

#include <corvel/test_responder.h>

#include <string>
#include <vector>

namespace {

class DeferredWindowTest : public windowtest::RingWindowTest {
 protected:
  void SetUp() override {
    RingWindowTest::SetUp();
    lexfillfilehooks(modelhooks);  // a view waiting for its window counts as one with it
  }
  void TearDown() override {
    endRun();
    rings::setRingWatcher({});
    if (lexeventhandle()) closeeventwindow(1);
    RingWindowTest::TearDown();
  }
  // A document shown as a load shows it (the load refreshes the view it shows), then refreshed
  // as the start's request does.
  DocView* shown(const char* file, std::vector<std::string> lines = {"alpha", "beta", "gamma"}) {
    DocView* v = editortest::newDocument(lines, file);
    files::activateview(v);
    char none[1] = "";
    qlsshow(v, none);
    showScreen();
    return v;
  }
  // The refresh after each command, as the start's request does it: no turn of the event loop
  // comes between a start's files and its command.
  void showScreen() {
    char none[1] = "";
    qlsshow(nullptr, none);
  }
  // Ends what a run made: its views (those still waiting for their windows go without them),
  // their windows and frames.
  void endRun() {
    while (rp && rp->currentDocument) {
      DocView* v = rp->currentDocument->views;
      if (!v || qlqli(v, "qquit") != 0) break;
    }
    files::deferringwindows(false);
    corvel::testkit::processEvents(20);
    while (ViewWindow* w = ViewWindow::first()) delete w;
    while (EditFrame* f = EditFrame::first()) delete f;
  }
  // Runs the lines in a view shown with or without the deferral: "?NAME" answers QUERY NAME,
  // any other line is run and answers its return code; then the view's own window fields.
  std::vector<std::string> run(bool defer, const std::vector<std::string>& lines, bool ring = true) {
    if (ring)
      rp->flags2 |= ROOT2_RING;
    else
      rp->flags2 &= ~ROOT2_RING;
    files::deferringwindows(defer);
    // The lines run in the view shown last, the current one, as a start-up command does.
    DocView* other = shown("other.txt");
    DocView* v = shown("deferred.txt", {"alpha", "beta", "gamma", "delta", "epsilon"});
    std::vector<std::string> answers;
    if (defer) {
      // Nothing asked for them yet.
      EXPECT_EQ(v->window, nullptr);
      EXPECT_EQ(other->window, nullptr);
      EXPECT_EQ(EditFrame::first(), nullptr);
      EXPECT_TRUE(isactivatable(v));
    }
    logLines();
    for (const std::string& line : lines) {
      // A QUERY answers on the message line, which the macro log keeps.
      const std::string command = line[0] == '?' ? "QUERY " + line.substr(1) : line;
      std::string answer = command + " -> " + std::to_string(qlqli(v, command.c_str()));
      for (const std::string& l : logLines()) answer += " | " + l;
      answers.push_back(answer);
      showScreen();
    }
    // Ring numbers count on through the runs: they are told from the first ring of the run.
    int first = 0;
    for (ViewWindow* w : ViewWindow::all())
      if (w->ringNumber() && (!first || w->ringNumber() < first)) first = w->ringNumber();
    for (std::string& a : answers)
      if (std::size_t at = a.find("| RINGNUM "); at != std::string::npos)
        a = a.substr(0, at) + "| RINGNUM +" + std::to_string(std::stoi(a.substr(at + 10)) - first);
    // The view shown before it in its ring had its own refreshes while it was shown.
    for (DocView* w : {v, other})
      answers.push_back("rows " + std::to_string(w->windowRows) + " columns " +
                        std::to_string(w->windowColumns) + " cursor " +
                        std::to_string(w->cursorScreenRow) + "," +
                        std::to_string(w->cursorWindowColumn));
    answers.push_back("windows " + std::to_string(countviewwindows()) + " ring count " +
                      std::to_string(countringframes(v, 0)));
    answers.push_back(std::string("frames differ ") +
                      (v->window && other->window &&
                               v->window->editFrame() != other->window->editFrame()
                           ? "yes"
                           : "no"));
    endRun();
    rp->flags2 |= ROOT2_RING;
    return answers;
  }
};

TEST_F(DeferredWindowTest, EveryAnswerAboutAWindowIsTheSameWhenItIsMadeOnDemand) {
  const std::vector<std::vector<std::string>> cases = {
      {"?WINDOW", "?WINDOWPOS", "?SCREEN"},
      {"?DISPDEPTH", "?DISPWIDTH", "?CURSORROW", "?CURSORCOL"},
      {"set windowpos 10 20 500 300", "?WINDOWPOS", "?DISPDEPTH", "?DISPWIDTH"},
      {"?TOOLSHOW", "set toolshow off", "?TOOLSHOW", "?HOVERHELP", "?TOOLVIEW"},
      {"?SPLIT", "?RINGSELECTOR", "?STATUSLINE", "set statusline on", "?STATUSLINE"},
      {"?FONTSIZE", "set fontsize 14", "?FONTSIZE", "?SCREEN"},
      {"set window minimize", "?WINDOW", "set window restore", "?WINDOW"},
      {"set dispdepth 10", "?DISPDEPTH", "set dispwidth 40", "?DISPWIDTH", "?WINDOWPOS"},
      // A cursor moved before the window is made would be placed by its first refresh, not by
      // the refreshes it missed: a start-up command that moves it and then asks is no command
      // that defers the windows (startup::windowlessCommand).
      {"?CURSORROW", "bottom", "?CURSORROW", "top", "next 2", "?CURSORROW", "?ELEMENT"},
      {"?RING", "goring next", "?RINGNUM", "?WINDOW"},
      {"?MESSAGELINE", "?COMMANDLINE", "?RULER"},
  };
  for (const auto& lines : cases) {
    std::string trace;
    for (const std::string& l : lines) trace += l + "; ";
    SCOPED_TRACE(trace);
    const std::vector<std::string> atOnce = run(false, lines);
    const std::vector<std::string> onDemand = run(true, lines);
    EXPECT_EQ(onDemand, atOnce);
  }
  // With SET RING off each file has a ring and a frame of its own.
  const std::vector<std::vector<std::string>> ownRings = {
      {"?WINDOW", "goring next", "?RINGNUM", "?WINDOWPOS", "goring prev", "?RINGNUM"},
      {"set windowpos 30 40 400 300", "goring next", "?WINDOWPOS", "?DISPDEPTH"},
  };
  for (const auto& lines : ownRings) {
    std::string trace = "SET RING OFF: ";
    for (const std::string& l : lines) trace += l + "; ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(run(true, lines, false), run(false, lines, false));
  }
}

// A batch run of EXIT shows its views and ends them and the editor without a ring window or a
// frame ever being made.
TEST_F(DeferredWindowTest, ExitOfViewsWaitingForTheirWindowsMakesNoFrame) {
  for (int files : {1, 2}) {
    SCOPED_TRACE(std::to_string(files) + " files");
    ASSERT_EQ(lexcreateeventwindow(), 0);
    int rings = 0;
    rings::RingWatcher watcher;
    watcher.ringAdded = [&](ViewWindow*) { ++rings; };
    rings::setRingWatcher(watcher);
    rp->flags2 &= ~ROOT2_RING;  // with SET RING on the second file would share the first's ring
    files::deferringwindows(true);
    DocView* v = shown("exit.txt");
    if (files == 2) shown("second.txt");
    EXPECT_EQ(qlqli(v, "exit"), 0);
    EXPECT_TRUE(editortest::pumpUntil([] { return lexeventhandle() == nullptr; }));
    EXPECT_EQ(rp->currentDocument, nullptr);
    EXPECT_EQ(rings, 0);
    EXPECT_EQ(ViewWindow::first(), nullptr);
    EXPECT_EQ(EditFrame::first(), nullptr);
    rp->flags2 |= ROOT2_RING;
    rings::setRingWatcher({});
  }
}

// The views made later than one waiting for its window take their ring numbers after it, as
// though its window had been made when it was shown; SET RING joins the ring it would have.
TEST_F(DeferredWindowTest, RingsMadeOnDemandKeepTheOrderTheViewsWereShown) {
  for (bool ring : {false, true}) {
    SCOPED_TRACE(ring ? "SET RING ON" : "SET RING OFF");
    std::vector<int> numbers[2];
    for (bool defer : {false, true}) {
      if (ring) rp->flags2 |= ROOT2_RING;
      else rp->flags2 &= ~ROOT2_RING;
      files::deferringwindows(defer);
      DocView* a = shown("ring-a.txt");
      DocView* b = shown("ring-b.txt");
      DocView* c = shown("ring-c.txt");
      const int base = ringnumberof(a);
      for (DocView* v : {a, b, c}) numbers[defer].push_back(ringnumberof(v) - base);
      numbers[defer].push_back(countviewwindows());
      rp->flags2 &= ~ROOT2_RING;
      endRun();
    }
    EXPECT_EQ(numbers[1], numbers[0]);
  }
}

}  // namespace
