// The window commands on a view in a real frame: SET and QUERY WINDOW and WINDOWPOS, the display
// sizes, the cursor and the mouse pointer, and the status and format lines the refresh feeds.
#include "command_fixture.h"

#include "commands/handlers.h"
#include "commands/rings.h"
#include "commands/setquery/setquery.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "window/status_lines.h"
#include "window/text_device.h"
#include "window/view_window.h"
#include "window/font_commands.h"
#include "window/parent_window.h"
#include "window/window_commands.h"

#include <corvel/application.h>
#include <corvel/frame.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using commandtest::CommandTest;
using editortest::pumpUntil;

namespace {

class WindowCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    corvel::testkit::ensureApplication();
    installringwindows();
    v = make({"first", "second"});
    ASSERT_EQ(ringwindow(v, nullptr), 0);
    ASSERT_NE(v->window, nullptr);
    frame = v->window->editFrame();
    // The tool bar's strip of buttons would hold the frame to its own width.
    ASSERT_EQ(qlqli(v, "set toolshow off"), 0);
    frame->show();
    corvel::testkit::processEvents(20);
  }
  void TearDown() override {
    while (ViewWindow* w = ViewWindow::first()) delete w;
    while (EditFrame* f = EditFrame::first()) delete f;
    removeringwindows();
    CommandTest::TearDown();
  }
  std::string query(const char* name) { return setquery::query(v, name); }
  DocView* v = nullptr;
  EditFrame* frame = nullptr;
};

TEST_F(WindowCommandsTest, WindowPosMovesTheFrameAndRefusesOneOffTheDesktop) {
  EXPECT_EQ(qlqli(v, "set windowpos 10 20 300 200"), 0);
  EXPECT_EQ(query("WINDOWPOS"), "WINDOWPOS 10 20 300 200");
  const corvel::ISize desk = corvel::IWindow::desktopWindow()->size();
  struct Case {
    int x, y, width, height, rc;
  } cases[] = {
      {desk.width - 5, 20, 300, 200, -1}, {desk.width - 6, 20, 300, 200, 0},
      {10, desk.height - 5, 300, 200, -1}, {0, 0, 4, 200, -1}, {0, 0, 5, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.width));
    qulsetwindowpos(v, 10, 20, 300, 200);
    EXPECT_EQ(qulsetwindowpos(v, c.x, c.y, c.width, c.height), c.rc);
    char pos[QUL_WINDOWPOS_SIZE];
    qulwindowpos(v, pos);
    const std::string expected = c.rc ? "10 20 300 200"
                                      : std::to_string(c.x) + " " + std::to_string(c.y) + " " +
                                            std::to_string(c.width) + " " + std::to_string(c.height);
    EXPECT_EQ(std::string(pos), expected);
  }
  // Refused through SET, the message names a window position.
  logLines();
  EXPECT_LT(qlqli(v, ("set windowpos " + std::to_string(desk.width) + " 20 300 200").c_str()), 0);
  EXPECT_EQ(query("WINDOWPOS"), "WINDOWPOS 0 0 5 200");
}

TEST_F(WindowCommandsTest, WindowPosWithTheToolBarShownClipsTheBar) {
  // Every built-in button is wider together than the frame asked for: the bar shows what fits.
  ASSERT_EQ(qlqli(v, "set toolshow on"), 0);
  ASSERT_EQ(qlqli(v, "set toolview text"), 0);
  char none[1] = "";
  qlsshow(v, none);
  corvel::testkit::processEvents(20);
  ASSERT_NE(frame->toolBar, nullptr);
  ASSERT_TRUE(frame->toolBar->isVisible());
  int natural = 0;
  for (corvel::IWindow* b : frame->toolBar->buttons()) natural += b->size().width;
  ASSERT_GT(natural, 300);
  for (const char* pos : {"10 20 300 200", "40 30 260 180"}) {
    SCOPED_TRACE(pos);
    EXPECT_EQ(qlqli(v, (std::string("set windowpos ") + pos).c_str()), 0);
    corvel::testkit::processEvents(20);
    EXPECT_EQ(query("WINDOWPOS"), std::string("WINDOWPOS ") + pos);
  }
  // Wide again, the buttons are all there.
  EXPECT_EQ(qlqli(v, "set windowpos 10 20 900 300"), 0);
  corvel::testkit::processEvents(20);
  EXPECT_EQ(query("WINDOWPOS"), "WINDOWPOS 10 20 900 300");
  EXPECT_TRUE(frame->toolBar->isVisible());
}

TEST_F(WindowCommandsTest, WindowPosKeepsTheSizeOrThePlaceAndMinimises) {
  qulsetwindowpos(v, 10, 20, 300, 200);
  char pos[QUL_WINDOWPOS_SIZE];
  EXPECT_EQ(qulsetwindowpos(v, 50, 60, 0, 0), 0);
  qulwindowpos(v, pos);
  EXPECT_EQ(std::string(pos), "50 60 300 200");
  EXPECT_EQ(qulsetwindowpos(v, -1, -1, 400, 250), 0);
  qulwindowpos(v, pos);
  EXPECT_EQ(std::string(pos), "50 60 400 250");
  EXPECT_EQ(qulsetwindowpos(v, 9999, 9999, -1, -1), 0);
  EXPECT_TRUE(pumpUntil([&] { return frame->isMinimized(); }, 2000));
  // The same through SET, which takes -1 for the place and for the size.
  frame->restore();
  EXPECT_TRUE(pumpUntil([&] { return !frame->isMinimized(); }, 2000));
  EXPECT_EQ(qlqli(v, "SET WINDOWPOS -1 -1 320 240"), 0);
  qulwindowpos(v, pos);
  EXPECT_EQ(std::string(pos), "50 60 320 240");
  EXPECT_EQ(qlqli(v, "SET WINDOWPOS 10 20 -1 -1"), 0);
  EXPECT_TRUE(pumpUntil([&] { return frame->isMinimized(); }, 2000));
  EXPECT_LT(qlqli(v, "SET WINDOWPOS 10 20 -2 200"), 0);
}

TEST_F(WindowCommandsTest, WindowStatesAsQueryAnswersThem) {
  EXPECT_EQ(qlqli(v, "set window visible"), 0);
  EXPECT_TRUE(pumpUntil([&] { return query("WINDOW") == "WINDOW VISIBLE" || query("WINDOW") == "WINDOW ACTIVATED"; }));
  EXPECT_EQ(qlqli(v, "set window maximized"), 0);
  EXPECT_TRUE(pumpUntil([&] { return query("WINDOW") == "WINDOW MAXIMISED"; })) << query("WINDOW");
  // Minimised wins over the focus and over the maximised state it came from.
  EXPECT_EQ(qlqli(v, "set window activated"), 0);
  v->window->text()->setFocus();
  EXPECT_EQ(qlqli(v, "set window minimized"), 0);
  EXPECT_TRUE(pumpUntil([&] { return query("WINDOW") == "WINDOW MINIMISED"; })) << query("WINDOW");
  EXPECT_EQ(qlqli(v, "set window hidden"), 0);
  EXPECT_TRUE(pumpUntil([&] { return query("WINDOW") == "WINDOW HIDDEN"; })) << query("WINDOW");
  EXPECT_EQ(qlqli(v, "set window visible"), 0);
  EXPECT_TRUE(pumpUntil([&] { return frame->isVisible() && !frame->isMinimized(); }));
  // The view's window going takes its answer with it.
  delete v->window;
  EXPECT_EQ(std::string(qulquerywindow(v)), "");
}


TEST_F(WindowCommandsTest, DisplaySizesFitTheFrameToRowsAndColumns) {
  qulsetwindowpos(v, 10, 20, 800, 500);
  corvel::testkit::processEvents(20);
  PlainTextWindow* text = v->window->text();
  ASSERT_GT(v->fitRows, 0);
  EXPECT_EQ(qlqli(v, "set dispdepth 12"), 0);
  EXPECT_TRUE(pumpUntil([&] { return v->fitRows == 12; })) << v->fitRows;
  // One pixel is left below the last whole row.
  EXPECT_EQ(text->size().height - 12 * text->cellHeight(), 1);
  EXPECT_EQ(qlqli(v, "set dispwidth 60"), 0);
  EXPECT_TRUE(pumpUntil([&] { return v->fitColumns == 60; })) << v->fitColumns;
  EXPECT_EQ(text->size().width, 60 * text->cellWidth());
  EXPECT_EQ(qlqli(v, "set dispdepth 20"), 0);
  EXPECT_TRUE(pumpUntil([&] { return v->fitRows == 20; })) << v->fitRows;
  // The frame kept its top edge.
  char pos[QUL_WINDOWPOS_SIZE];
  qulwindowpos(v, pos);
  EXPECT_EQ(std::string(pos).substr(0, 6), "10 20 ");
}

TEST_F(WindowCommandsTest, ADisplayDepthAskedBeforeAnyRowShowedWaitsForTheLayout) {
  qulsetwindowpos(v, 10, 20, 800, 500);
  corvel::testkit::processEvents(20);
  v->fitRows = 0;  // as before the text window's first layout
  qulsetdispdepth(v, 9);
  char pos[QUL_WINDOWPOS_SIZE];
  qulwindowpos(v, pos);
  EXPECT_EQ(std::string(pos), "10 20 800 500");
  qulsetwindowpos(v, 10, 20, 800, 400);
  EXPECT_TRUE(pumpUntil([&] { return v->fitRows == 9; })) << v->fitRows;
}

TEST_F(WindowCommandsTest, TheCursorGoesToThePointerAndThePointerToTheCursor) {
  qulsetwindowpos(v, 10, 20, 800, 500);
  corvel::testkit::processEvents(20);
  qlsshow(v, nullptr);
  PlainTextWindow* text = v->window->text();
  const int cw = text->cellWidth(), ch = text->cellHeight();
  const int prefix = v->prefixDisplayFormat.prefixWidth;
  text->movePointerTo({(prefix + 2) * cw + 1, ch + 2});
  ASSERT_EQ(text->pointerPosition().x, (prefix + 2) * cw + 1);
  EXPECT_EQ(qlqli(v, "primitive setcursor"), 0);
  qlsshow(v, nullptr);
  EXPECT_EQ(v->cursorScreenRow, 2);
  EXPECT_EQ(v->currentElement, lexrowelement(v, 1));
  EXPECT_EQ(v->cursorColumn, 3);
  // The pointer already in the cursor's cell stays; away from it, it goes to the cell's centre.
  EXPECT_EQ(qlqli(v, "primitive setpointer"), 0);
  EXPECT_EQ(text->pointerPosition().x, (prefix + 2) * cw + 1);
  text->movePointerTo({600, 300});
  EXPECT_EQ(qlqli(v, "primitive setpointer"), 0);
  EXPECT_EQ(text->pointerPosition().x, (prefix + 2) * cw + cw / 2);
  EXPECT_EQ(text->pointerPosition().y, ch + ch / 2);
}

TEST_F(WindowCommandsTest, TheRefreshFeedsTheLinesOfTheView) {
  ViewWindow* w = v->window;
  ASSERT_EQ(qlqli(v, "set statusline on"), 0);
  ASSERT_EQ(qlqli(v, "set ruler on"), 0);
  ASSERT_EQ(qlqli(v, "next"), 0);
  ASSERT_EQ(qlqli(v, "set cursorcol 4"), 0);
  qlsshow(v, nullptr);
  ASSERT_NE(w->statusLine, nullptr);
  ASSERT_NE(w->formatLine, nullptr);
  EXPECT_EQ(v->statusLine, w->statusLine);
  EXPECT_EQ(v->formatLine, w->formatLine);
  EXPECT_EQ(w->statusLine->fieldText(StatusLine::ELEMENT), "2");
  EXPECT_EQ(w->statusLine->fieldText(StatusLine::COLUMN), "4");
  EXPECT_EQ(w->formatLine->marker().left, v->prefixDisplayFormat.prefixWidth * w->formatLine->charWidth() + 1 +
                                              3 * w->formatLine->charWidth());
  // SET RULERTEXT reaches the view's format line.
  ASSERT_EQ(qlqli(v, "set rulertext <....>"), 0);
  EXPECT_EQ(w->formatLine->rulerText(), "<....>");
  const int drawn = w->statusLine->drawCount();
  for (int i = 0; i < 10; ++i) {
    lexraise(v, REFRESH_VIEW);
    v->viewFlags0 |= VIEW0_STATUS;
    qlsshow(v, nullptr);
  }
  EXPECT_EQ(w->statusLine->drawCount(), drawn);
}

// The parent: a window of the editor's own holds every frame, those made later too; a handle of
// no such window, or one inside an editor frame, is refused and changes nothing.
TEST_F(WindowCommandsTest, ParentHoldsEveryFrameAndRefusesWhatItCannotStandOn) {
  auto* host = new corvel::IFrameWindow("host");
  const std::string hostHandle = std::to_string(host->handle());
  EXPECT_EQ(qlqli(v, ("set parent " + hostHandle).c_str()), 0);
  EXPECT_EQ(frame->owner(), host);
  EXPECT_EQ(query("PARENT"), "PARENT " + hostHandle);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(qulqueryparent()), host->handle());
  DocView* other = make({"other"});
  ASSERT_EQ(ringwindow(other, nullptr), 0);
  ASSERT_NE(other->window->editFrame(), frame);
  EXPECT_EQ(other->window->editFrame()->owner(), host);

  // Handles count from 1 in a process, and 1 stands for the desktop: the frame made after the
  // host has a handle above it.
  EditFrame* later = other->window->editFrame();
  ASSERT_GT(later->handle(), 1u);
  const std::string refused[] = {"4000000000", std::to_string(later->handle()),
                                 std::to_string(later->clientCanvas->handle())};
  for (const std::string& h : refused) {
    SCOPED_TRACE(h);
    EXPECT_EQ(qlqli(v, ("set parent " + h).c_str()), -2);
    EXPECT_EQ(frame->owner(), host);
    EXPECT_EQ(query("PARENT"), "PARENT " + hostHandle);
  }
  // 0 and 1 both stand for the desktop, whose handle is 0.
  for (const char* desktop : {"1", "0"}) {
    EXPECT_EQ(qlqli(v, (std::string("set parent ") + desktop).c_str()), 0);
    EXPECT_EQ(frame->owner(), nullptr);
    EXPECT_EQ(other->window->editFrame()->owner(), nullptr);
    EXPECT_EQ(query("PARENT"), "PARENT 0");
    EXPECT_EQ(qulqueryparent(), nullptr);
  }
  EXPECT_TRUE(frame->isValid());
  delete host;
  EXPECT_TRUE(frame->isValid());
}

// DEFAULT.FONTSIZE reaches the views that follow the default and leaves a view's own size alone;
// SET FONTSIZE DEFAULT takes a view back to the default.
TEST_F(WindowCommandsTest, DefaultFontSizeReachesTheViewsThatFollowIt) {
  const uint32_t savedSize = root->fontSize;
  const std::string savedFace = root->fontFace;
  DocView* own = make({"own"});
  ASSERT_EQ(ringwindow(own, nullptr), 0);
  ASSERT_EQ(qlqli(own, "set fontsize 14 DejaVu Sans Mono"), 0);
  ASSERT_EQ(qlqli(v, "set default.fontsize 20 DejaVu Sans Mono"), 0);
  EXPECT_EQ(v->window->text()->font().pointSize(), 20);
  EXPECT_EQ(own->window->text()->font().pointSize(), 14);
  EXPECT_EQ(own->pointSize, 14);
  ASSERT_EQ(qlqli(own, "set fontsize default"), 0);
  EXPECT_EQ(own->window->text()->font().pointSize(), 20);
  ASSERT_EQ(qlqli(v, "set default.fontsize 12"), 0);
  EXPECT_EQ(own->window->text()->font().pointSize(), 12);
  EXPECT_EQ(v->window->text()->cellHeight(), own->window->text()->cellHeight());
  qulsetfontsize(nullptr, savedFace.c_str(), static_cast<int>(savedSize));
}

// The text window draws one character a cell: a proportional face, or one the system lacks
// (another is put in its place), is refused for it with message 20 and the fixed-cell default
// stays, for a view and for the editor's default alike.
TEST_F(WindowCommandsTest, AProportionalFaceIsRefusedForTheTextWindow) {
  const uint32_t savedSize = root->fontSize;
  const std::string savedFace = root->fontFace;
  ASSERT_EQ(ringwindow(v, nullptr), 0);
  ASSERT_EQ(qlqli(v, "set fontsize 12 DejaVu Sans Mono"), 0);
  logLines();
  for (const char* face : {"DejaVu Sans", "DejaVu Serif", "NoSuchFaceAnywhere"}) {
    SCOPED_TRACE(face);
    ASSERT_EQ(qlqli(v, (std::string("set fontsize 14 ") + face).c_str()), 0);
    EXPECT_EQ(logLines(), std::vector<std::string>{msg(20, {face})});
    EXPECT_STREQ(v->fontSlots[0].face, "");
    const corvel::IFont& font = static_cast<EditTextDevice*>(v->window->text()->device())->font();
    EXPECT_TRUE(font.isFixed()) << font.actualName();
    EXPECT_EQ(font.pointSize(), 14);
    ASSERT_EQ(qlqli(v, (std::string("set default.fontsize 11 ") + face).c_str()), 0);
    EXPECT_EQ(logLines(), std::vector<std::string>{msg(20, {face})});
    EXPECT_STREQ(root->fontFace, "");
  }
  qulsetfontsize(nullptr, savedFace.c_str(), static_cast<int>(savedSize));
}

// A face slot: a face the system lacks is refused with message 20; an installed one is in use
// for the classes mapped to it when it has a size of the view's cells; no face gives it up.
TEST_F(WindowCommandsTest, FaceSlotsLoadInstalledFacesOfTheViewsCells) {
  ASSERT_EQ(qlqli(v, "set fontsize 10 DejaVu Sans Mono"), 0);
  const std::string faces = query("FACELIST");
  logLines();
  EXPECT_EQ(qlqli(v, "set face.NoSuchFaceAnywhere Some_Type A_face"), 2);
  EXPECT_EQ(logLines(), std::vector<std::string>{msg(20, {"NoSuchFaceAnywhere"})});
  EXPECT_EQ(query("FACELIST"), faces);
  const int pos = 'q';
  v->fontFaces[pos] = 1;
  v->classAttributes[pos] = 0x1012;
  EXPECT_EQ(qulloadfont(v, 1, "dejavu sans mono", "", ""), 0);
  EXPECT_STREQ(v->fontSlots[1].face, "dejavu sans mono");
  EXPECT_EQ(v->classAttributes[pos], 0x1112);
  EXPECT_EQ(qulloadfont(v, 1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(v->classAttributes[pos], 0x1012);
  EXPECT_EQ(qulloadfont(v, 4, "DejaVu Sans Mono", "", ""), 0);
}

}  // namespace
