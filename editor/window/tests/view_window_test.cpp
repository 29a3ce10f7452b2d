// Ring windows in editor frames: the rows and lines they show, their layout, scroll bars,
// titles, the tool bar, shared bars following the focus, and closing a ring.
#include "ring_fixture.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/rings.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "window/standins.h"
#include "window/status_lines.h"
#include "window/system.h"
#include "window/view_window.h"

#include <corvel/application.h>
#include <corvel/graphics.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using commandtest::CommandTest;
using editortest::pumpUntil;

namespace {

// Opens ring windows on small documents, changes settings by command or by writing fields
// directly, and reads the result back from the windows. Where a change needs a repaint or a new
// layout, refresh comes before the checks, since they read the finished layout. The window flags
// in rp are shared by the windows, so a test sets them before it opens its ring. Documents built
// here go into made, and a test whose documents end early has to take them out again.
class ViewWindowTest : public windowtest::RingWindowTest {
 protected:
  // A ring window on a document of n lines, WRAP off.
  ViewWindow* bigRing(size_t n, DocView*& v) {
    // v is an output: it is set before the ring opens, so the caller has the view even if the
    // returned window is null.
    v = editortest::newDocument(std::vector<std::string>(n, "x"));
    made.push_back(v->document);
    EXPECT_EQ(qlqli(v, "set wrap off"), 0);
    return ring(v);
  }
  // Clears the four line settings before setting them, so a test does not depend on the flags it
  // started with. The message mode is a number placed from bit 4 up: mode 1 becomes 0x10. Call it
  // before opening the ring.
  void defaults(bool status, bool format, int message, bool command) {
    rp->windowFlags &= ~(WIN_STATUSLINE | WIN_FORMATLINE | WIN_MSGLINEMODE | WIN_COMMANDLINE);
    rp->windowFlags |= (status ? WIN_STATUSLINE : 0) | (format ? WIN_FORMATLINE : 0) |
                       (static_cast<uint32_t>(message) << 4) | (command ? WIN_COMMANDLINE : 0);
  }
  // Goes down from the top because a row may hold no element; the first row that has one gives the
  // ordinal. The result is 0 when no row has an element.
  static int topRowOrdinal(DocView* v) {
    for (int r = 0; r < lexwindowrows(v); ++r)
      if (Element* e = lexrowelement(v, r)) return e->visibleNumber;
    return 0;
  }
};

// The factor is the smallest whole number that brings the count down to 32767 or less. For 100000,
// a third is still 33333, so the factor is 4 and the high end 25000. An empty view still gets a
// high end of 1.
TEST(ScrollScale, FollowsThePlatformLimit) {
  struct Case {
    long n, factor, high;
  } cases[] = {{0, 1, 1}, {1, 1, 1}, {32767, 1, 32767}, {32768, 2, 16384}, {100000, 4, 25000}};
  for (const Case& c : cases) {
    ScrollScale s = verticalscale(c.n);
    EXPECT_EQ(s.factor, c.factor) << c.n;
    EXPECT_EQ(s.high, c.high) << c.n;
  }
  struct Drag {
    // A drag target is the position scaled back up by n over high: 5000 of 25000 in a view of
    // 100000 gives element 20000, and the high end reaches the last element. With 300 of 300 the
    // position is the element itself.
    long n, high, position, target;
  } drags[] = {{100000, 25000, 5000, 20000}, {100000, 25000, 25000, 100000}, {100000, 25000, 1, 4},
               {300, 300, 37, 37}};
  for (const Drag& d : drags) EXPECT_EQ(verticaldragtarget(d.n, d.high, d.position), d.target) << d.position;
}

// What lies between the first and the last separator of the path becomes three dots; the text
// before the path stays. A path with one separator has no middle to drop, and a title without a
// separator is returned as it is.
TEST(TitleShortening, KeepsTheFirstAndLastParts) {
  EXPECT_EQ(shortentitle("Editor - C:\\A\\B\\C\\file.txt"), "Editor - C:\\...\\file.txt");
  EXPECT_EQ(shortentitle("Editor - /x/y/z/file.txt"), "Editor - /.../file.txt");
  EXPECT_EQ(shortentitle("Editor - C:\\file.txt"), "Editor - C:\\file.txt");
  EXPECT_EQ(shortentitle("Editor - Untitled Document 3"), "Editor - Untitled Document 3");
}

// A separator byte inside a double-byte character is no separator.
class DoubleByteTitleTest : public editortest::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // With double-byte text on, 0x95 is a first byte and takes the byte after it along, even when
    // that byte is a backslash.
    useDbcs();
  }
};

TEST_F(DoubleByteTitleTest, ShorteningStepsOverDoubleByteCharacters) {
  // In the first case the backslash after 0x95 belongs to the character, which leaves one real
  // separator, the one before file.txt, and nothing to shorten. In the second the backslash that
  // follows the pair is real and ends the dropped middle. In the third the pair is itself the last
  // part, so its trailing backslash must survive.
  struct Case {
    const char *title, *shortened;
  } cases[] = {
      {"Editor - \x95\\dir\\file.txt", "Editor - \x95\\dir\\file.txt"},
      {"Editor - C:\\A\\\x95\\\\file.txt", "Editor - C:\\...\\file.txt"},
      {"Editor - C:\\A\\B\\\x95\\", "Editor - C:\\...\\\x95\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortentitle(c.title), c.shortened) << c.title;
}

TEST_F(ViewWindowTest, ShowsRowsStatusAndTitleOfAFile) {
  defaults(true, false, 1, true);
  DocView* v = make({"first line", "second line", "third line"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->id(), WID_RINGVIEW);
  EXPECT_EQ(w->text()->id(), WID_TEXTWINDOW);
  std::vector<std::string> shown;
  // Six rows are collected and searched, so the test does not depend on which row the text starts
  // in.
  for (int r = 0; r < 6; ++r) shown.push_back(w->text()->rowText(r));
  EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                         [](const std::string& s) { return s.find("second line") != std::string::npos; }),
            shown.end());
  ASSERT_NE(w->statusLine, nullptr);
  EXPECT_TRUE(w->statusLine->isShown());
  EXPECT_EQ(w->statusLine->fieldText(StatusLine::LABELA), quilrestext(3353));
  // The new view stands on its first line, hence element 1.
  EXPECT_EQ(w->statusLine->fieldText(StatusLine::ELEMENT), "1");
  EXPECT_EQ(ringnumberof(v), w->ringNumber());
  EXPECT_EQ(firstRing(), w);
  EXPECT_EQ(countviewwindows(), 1);
}

TEST_F(ViewWindowTest, TitlesNameTheDocumentAndItsState) {
  DocView* v = make({"a"});
  // The name is released with free, so any replacement must come from malloc or strdup. A null
  // name makes the title fall back to the untitled text and the document number.
  std::free(v->document->name);
  v->document->name = nullptr;
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  const std::string instance = rp->instanceName;
  const std::string plain = w->bars.titleBar->text();
  // The untitled text is the resource library's own.
  const std::string untitled = quilrestext(3370);
  ASSERT_EQ(untitled, "Untitled");
  EXPECT_EQ(plain, instance + " - " + untitled + " " + std::to_string(v->document->docNum));

  // The count is written directly, with no edit behind it, so the title shows the mark only after
  // the refresh.
  v->document->changeCount = 1;
  refresh(v);
  EXPECT_EQ(w->bars.titleBar->text(), plain + "   *");

  DocView* named = make({"b"});
  std::free(named->document->name);
  named->document->name = strdup("/x/a.txt");
  std::free(named->viewName);
  // A view name follows the document name after a colon, giving "/x/a.txt: v".
  named->viewName = strdup("v");
  ViewWindow* other = ring(named);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->bars.titleBar->text(), instance + " - /x/a.txt: v");
}

TEST_F(ViewWindowTest, CommandLineLowestMessageLineAboveAndBarsOnlyWhenNeeded) {
  defaults(false, false, 1, true);
  DocView* v = make({"one", "two", "three"});
  ASSERT_EQ(qlqli(v, "set wrap off"), 0);
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  corvel::IWindow* command = w->windowWithId(WID_COMMANDLINE, false);
  corvel::IWindow* message = w->windowWithId(WID_MESSAGELINE, false);
  ASSERT_NE(command, nullptr);
  ASSERT_NE(message, nullptr);
  const int height = w->size().height;
  // The lines stack upwards from the bottom edge. A rectangle's bottom is exclusive, so the lowest
  // line ends exactly at the window height and its top is the bottom of the line above.
  EXPECT_EQ(command->rect().bottom, height);
  EXPECT_EQ(message->rect().bottom, command->rect().top);
  EXPECT_GT(message->rect().height(), 0);
  EXPECT_EQ(w->statusLine, nullptr);
  // The text fits: no own scroll bar, the text window has the whole area above the lines.
  EXPECT_FALSE(w->verticalBarNeeded);
  EXPECT_FALSE(w->horizontalBarNeeded);
  EXPECT_FALSE(w->ownVerticalScrollBar->isVisible());
  EXPECT_FALSE(w->ownHorizontalScrollBar->isVisible());
  EXPECT_EQ(w->text()->rect(), corvel::IRectangle(0, 0, w->size().width, message->rect().top));

  // WRAP brings both bars even though these three short lines fit, and the text window gives up
  // the width of the vertical bar.
  ASSERT_EQ(qlqli(v, "set wrap on"), 0);
  refresh(v);
  EXPECT_TRUE(w->verticalBarNeeded);
  EXPECT_TRUE(w->horizontalBarNeeded);
  EXPECT_TRUE(w->ownVerticalScrollBar->isVisible());
  EXPECT_TRUE(w->ownHorizontalScrollBar->isVisible());
  EXPECT_EQ(w->text()->rect().right, w->size().width - w->verticalBarWidth);

  // A hidden line takes no space; shown again it has its height back.
  const int lineHeight = command->rect().height();
  ASSERT_EQ(qlqli(v, "set commandline off"), 0);
  refresh(v);
  // With the command line gone, the message line moves down to the bottom edge.
  EXPECT_EQ(message->rect().bottom, height);
  ASSERT_EQ(qlqli(v, "set commandline on"), 0);
  refresh(v);
  EXPECT_EQ(command->rect().height(), lineHeight);
  EXPECT_EQ(command->rect().bottom, height);
}

TEST_F(ViewWindowTest, VerticalBarScalesLargeViewsAndDragsToTheElement) {
  DocView* v = nullptr;
  ViewWindow* w = bigRing(100000, v);
  ASSERT_NE(w, nullptr);
  corvel::IScrollBar* bar = w->verticalScrollBar();
  // 100000 elements are shown at a factor of 4, so bar position 5000 below stands for element
  // 20000.
  EXPECT_EQ(bar->scrollBoxRange(), (corvel::IScrollBar::Range{1, 25000}));
  EXPECT_EQ(bar->scrollBoxPosition(), 1);

  // A drag is a track event followed by a position event. Tracking stays on between them and the
  // second one ends it.
  w->scrollAction(corvel::IScrollEvent::scrollBoxTrack, bar, 5000);
  EXPECT_TRUE(w->thumbTracking);
  w->scrollAction(corvel::IScrollEvent::scrollBoxPosition, bar, 5000);
  EXPECT_FALSE(w->thumbTracking);
  refresh(v);
  EXPECT_EQ(topRowOrdinal(v), 20000);
  // A drag to where the view already is asks for nothing.
  Element* current = v->currentElement;
  // Position 5000 maps to element 20000 again, which is already the top row, so the current
  // element must not move.
  w->scrollAction(corvel::IScrollEvent::scrollBoxTrack, bar, 5000);
  w->scrollAction(corvel::IScrollEvent::scrollBoxPosition, bar, 5000);
  EXPECT_EQ(v->currentElement, current);
}

TEST_F(ViewWindowTest, ThirtyTwoThousandSevenHundredSixtyEightElementsHalveTheRange) {
  DocView* v = nullptr;
  // 32768 is the first count above the limit, where the factor goes from 1 to 2.
  ViewWindow* w = bigRing(32768, v);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->verticalScrollBar()->scrollBoxRange().high, 16384);
}

// Under WRAP the horizontal bar spans the cursor's row, without it the longest line.
TEST_F(ViewWindowTest, HorizontalBarFollowsTheCursorRowUnderWrapAndTheLongestLineWithout) {
  DocView* v = make({std::string(300, 'x'), "short"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* wrap;
    int line;
    long high;
    bool fills;
  } cases[] = {{"set wrap on", 1, 299, false},
               {"set wrap on", 2, 4, true},
               {"set wrap off", 2, 300, false},
               {"set wrap on", 2, 4, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(qlqli(v, c.wrap), 0);
    Element* e = v->document->top->next;
    for (int i = 1; i < c.line; ++i) e = e->next;
    v->currentElement = e;
    v->cursorPosition = 1;
    // The current element was set directly and not by a command, so the refresh level is raised by
    // hand to have the rows and the bar worked out again.
    lexraise(v, REFRESH_ROWS);
    refresh(v);
    corvel::IScrollBar* bar = w->horizontalScrollBar();
    const corvel::IScrollBar::Range r = bar->scrollBoxRange();
    EXPECT_EQ(r.low, 0) << c.wrap << ", " << c.line;
    EXPECT_EQ(r.high, c.high) << c.wrap << ", " << c.line;
    // Compares two truth values, so a bar that fills when it should not fails just as one that
    // does not fill when it should.
    EXPECT_EQ(bar->visibleCount() == static_cast<unsigned long>(r.high + 1), c.fills) << c.wrap << ", " << c.line;
  }
  // Both own bars show under WRAP: the box between them is filled.
  ASSERT_GT(w->verticalBarWidth, 0);
  ASSERT_GT(w->horizontalBarHeight, 0);
  const corvel::IRectangle bar = w->ownHorizontalScrollBar->rect();
  corvel::IImage shot = w->grabImage();
  ASSERT_FALSE(shot.isNull());
  // The corner lies right of the horizontal bar and below the vertical one, as wide as the
  // vertical bar.
  const corvel::IRectangle corner(bar.right, bar.top, bar.right + w->verticalBarWidth, bar.bottom);
  EXPECT_EQ(shot.countPixelsNot(corvel::IColor(corvel::IColor::white), corner), 0);
  // The bar itself must contain other colours, which shows that the white corner is not just an
  // empty grab.
  EXPECT_GT(shot.countPixelsNot(corvel::IColor(corvel::IColor::white), bar), 0);
}

TEST_F(ViewWindowTest, ToolBarComesWithToolShowOn) {
  // The flag is cleared first so that the frame starts without a tool bar and the command below
  // has something to create.
  rp->windowFlags &= ~WIN_TOOLSHOW;
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  EditFrame* f = w->editFrame();
  EXPECT_EQ(f->toolBar, nullptr);
  EXPECT_EQ(f->windowWithId(WID_TOOLBAR), nullptr);

  ASSERT_EQ(qlqli(v, "set toolshow on"), 0);
  refresh(v);
  ASSERT_NE(f->toolBar, nullptr);
  EXPECT_EQ(f->toolBar->id(), WID_TOOLBAR);
  ASSERT_NE(f->flyText, nullptr);
  EXPECT_EQ(f->flyText->id(), WID_FLYTEXT);
  EXPECT_EQ(w->bars.toolBar, f->toolBar);
  std::vector<unsigned long> ids;
  for (corvel::IWindow* b : f->toolBar->buttons()) ids.push_back(b->id());
  // A wrong count stops the test here, before the fixed indexes and the walk through toolButtons
  // could run past an end.
  ASSERT_EQ(ids.size(), 26u);
  EXPECT_EQ(ids[0], 4001u);
  EXPECT_EQ(ids[12], 4162u);
  EXPECT_EQ(ids[25], 4273u);
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], toolButtons[i].command);

  // Hover help switches at once; no refresh is needed between the command and the check.
  ASSERT_EQ(qlqli(v, "set hoverhelp off"), 0);
  EXPECT_FALSE(f->flyOverHelp->isEnabled());
  ASSERT_EQ(qlqli(v, "set hoverhelp on"), 0);
  EXPECT_TRUE(f->flyOverHelp->isEnabled());
}

TEST_F(ViewWindowTest, SharedBarsFollowTheFocus) {
  DocView* a = make({"a"});
  DocView* b = make({"b"});
  auto [wa, wb] = splitRing(a, b);
  ASSERT_TRUE(wa && wb);
  EditFrame* f = wa->editFrame();
  f->activate();
  // A real window system activates the frame a moment later.
  ASSERT_TRUE(pumpUntil([&] { return f->isActive(); }, 3000));
  // The two helpers are not opposites: a window holding some of the four bars satisfies neither.
  // Checking one on each window proves that the bars move together.
  auto holds = [](ViewWindow* w) { return w->menuBarTaken && w->titleTaken && w->frameTaken && w->toolBarTaken; };
  auto holdsNone = [](ViewWindow* w) {
    return !w->menuBarTaken && !w->titleTaken && !w->frameTaken && !w->toolBarTaken;
  };

  // The click gives wb's text window the focus. The bars may follow later, so the test pumps
  // events until they have.
  corvel::testkit::mouseClick(*wb->text(), 1, {5, 5});
  ASSERT_TRUE(pumpUntil([&] { return holds(wb); }, 3000));
  EXPECT_TRUE(holdsNone(wa));
  EXPECT_EQ(ViewWindow::current(), wb);

  corvel::testkit::mouseClick(*wa->text(), 1, {5, 5});
  ASSERT_TRUE(pumpUntil([&] { return holds(wa); }, 3000));
  EXPECT_TRUE(holdsNone(wb));

  // A bar change in the window without the focus leaves the bar where the focus is.
  ASSERT_TRUE(wa->text()->hasFocus());
  // Taking the menu bar from wb and giving it back must not pull it away from wa, which has the
  // focus.
  wb->setMenuBar(nullptr);
  wb->setMenuBar(f->menuBar);
  EXPECT_TRUE(wa->menuBarTaken);
  EXPECT_FALSE(wb->menuBarTaken);

  // Both windows of the split frame name their documents in a title line.
  refresh(a);
  ASSERT_NE(wa->titleLine, nullptr);
  EXPECT_TRUE(wa->titleLine->isShown());
}

TEST_F(ViewWindowTest, QuitRingQuitsUnchangedViewsFirstAndStopsAtARefusal) {
  DocView* first = make({"one"});
  DocView* second = make({"two"});
  DocView* changed = make({"three"});
  ViewWindow* w = ring(first);
  ASSERT_NE(w, nullptr);
  // The three views share the ring window: first shown, then second, then the changed one.
  for (DocView* v : {second, changed}) v->hostWindow = w;
  // The views of a window form a closed circle, so the last one has to point back to the first.
  first->hostWindowNext = second;
  second->hostWindowNext = changed;
  changed->hostWindowNext = first;
  changed->document->changeCount = 1;
  qlsshow(changed, nullptr);
  Document* changedDoc = changed->document;
  // The changed flag must be set by now, or the quit would have no reason to ask about saving.
  ASSERT_TRUE(changedDoc->docOptions3 & DOC3_CHANGED);

  // The quit of the changed document is refused (its save prompt is cancelled).
  answers->answerMessageBox(QUL_ID_CANCEL);
  // The document pointers are saved now, since the views that lead to them are gone after the
  // quit.
  std::vector<Document*> quitting{first->document, second->document};
  // Zero reports the refusal. The unchanged views have ended by then, although the changed one was
  // on show.
  EXPECT_EQ(quitRing(w), 0);
  // Those documents ended with their quit.
  for (Document* d : quitting) made.erase(std::remove(made.begin(), made.end(), d), made.end());
  EXPECT_FALSE(lexviewalive(first));
  EXPECT_FALSE(lexviewalive(second));
  ASSERT_TRUE(lexviewalive(changed));
  EXPECT_EQ(w->shownView(), changed);
  EXPECT_EQ(firstRing(), w);
}

TEST_F(ViewWindowTest, FrameGrabMatchesTheGoldenImage) {
  defaults(true, false, 1, false);
  rp->windowFlags &= ~WIN_TOOLSHOW;
  DocView* v = make({"alpha", "beta", "gamma"});
  std::free(v->document->name);
  // A fixed name keeps the title in the picture the same from run to run.
  v->document->name = strdup("/golden/three.txt");
  ASSERT_EQ(qlqli(v, "set wrap off"), 0);
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->bars.titleBar->text(), std::string(rp->instanceName) + " - /golden/three.txt");
  refresh(v);
  corvel::IImage shot = w->editFrame()->grabImage();
  ASSERT_FALSE(shot.isNull());
  const std::string golden = std::string(VANT_SOURCE_DIR) + "/editor/window/tests/data/three_lines.png";
  // With the variable set, the new picture replaces the stored one and is then loaded again, so
  // such a run compares the picture with itself.
  if (std::getenv("VANT_UPDATE_GOLDEN")) { ASSERT_TRUE(shot.savePng(golden)); }
  corvel::IImage expected = corvel::IImage::load(golden);
  ASSERT_FALSE(expected.isNull()) << golden;
  // The sizes must match before the loop, which uses the grabbed picture's coordinates to read
  // both.
  ASSERT_EQ(shot.size().width, expected.size().width);
  ASSERT_EQ(shot.size().height, expected.size().height);
  long differing = 0;
  for (int y = 0; y < shot.size().height; ++y)
    for (int x = 0; x < shot.size().width; ++x) {
      corvel::IColor a = shot.pixel(x, y), b = expected.pixel(x, y);
      // The differences of the three colour parts are added up: 16 in each makes 48 and still
      // passes, while 49 counts as a differing pixel.
      if (std::abs(a.redMix() - b.redMix()) + std::abs(a.greenMix() - b.greenMix()) +
              std::abs(a.blueMix() - b.blueMix()) > 48)
        ++differing;
    }
  // Font rendering may differ by a few pixels between machines.
  EXPECT_LT(differing, shot.size().width * shot.size().height / 100);
  // The rows are painted: the text area is not blank.
  EXPECT_GT(w->text()->grabImage().countPixelsNot(corvel::IColor(255, 255, 255),
                                                 corvel::IRectangle(corvel::IPoint(0, 0), w->text()->size())),
            50);
  // Measured against the line's own background colour, so that a plain filled bar does not count
  // as painted text.
  EXPECT_GT(w->statusLine->grabImage().countPixelsNot(w->statusLine->backgroundColor(),
                                                      corvel::IRectangle(corvel::IPoint(0, 0), w->statusLine->size())),
            10);
  std::string rows;
  for (int r = 0; r < 6; ++r) rows += w->text()->rowText(r) + "|";
  EXPECT_NE(rows.find("alpha"), std::string::npos) << rows;
  EXPECT_NE(rows.find("gamma"), std::string::npos) << rows;
}

}  // namespace

namespace {

TEST_F(ViewWindowTest, CommandLineRunsNothingForBlanksAndKeepsEachCommandOnce) {
  defaults(false, false, 1, true);
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->commandLine, nullptr);
  struct Case {
    const char* typed;
    // The counts add up over the cases. Blanks add nothing, "  top " is stored without its blanks,
    // and "top" then matches that entry, so the count stays at 1 until "bottom".
    long entries;
  } cases[] = {{"   ", 0}, {"  top ", 1}, {"top", 1}, {"bottom", 2}};
  for (const Case& c : cases) {
    w->commandLine->setText(c.typed);
    w->commandLine->execute();
    // The field is emptied even when nothing was run.
    EXPECT_EQ(w->commandLine->text(), "") << c.typed;
    EXPECT_EQ(w->commandLine->count(), c.entries) << c.typed;
  }
  // The entry run first keeps index 0 after "bottom" is added.
  EXPECT_EQ(w->commandLine->itemText(0), "top");
}

TEST_F(ViewWindowTest, RingSelectorListsTheRingFromTheShownView) {
  DocView* first = make({"one"});
  DocView* second = make({"two"});
  DocView* third = make({"three"});
  ViewWindow* w = ring(first);
  ASSERT_NE(w, nullptr);
  for (DocView* v : {second, third}) v->hostWindow = w;
  // Closes the circle of three views; the selector follows these links from the shown view and
  // stops before it comes round again.
  first->hostWindowNext = second;
  second->hostWindowNext = third;
  third->hostWindowNext = first;
  // Turning the selector on is followed by invalidate and refresh before the test looks at its
  // window and list.
  w->setRingSelectorShown(true);
  w->invalidate();
  refresh(first);
  ASSERT_NE(w->ringSelector, nullptr);
  EXPECT_TRUE(w->ringSelector->isShown());
  EXPECT_EQ(w->ringSelector->views, (std::vector<DocView*>{first, second, third}));
  EXPECT_EQ(w->ringSelector->selection(), 0);
  EXPECT_EQ(w->ringSelector->rect().top, 0);

  // Choosing an entry shows its view in the window.
  w->selectRingEntry(2);
  // Index 2 of the list is the third view, counting from the one that was shown when the list was
  // built.
  EXPECT_EQ(w->shownView(), third);
  // With a single ring window, the next ring is the window itself.
  EXPECT_EQ(nextRing(w), w);
  EXPECT_EQ(findRing(w->ringNumber()), w);
  // A number that belongs to no ring gives null.
  EXPECT_EQ(findRing(w->ringNumber() + 1), nullptr);
}

}  // namespace
