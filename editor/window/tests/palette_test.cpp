// The editor palette: a colour change waits for the screen refresh, which builds the palette from
// the colour table and repaints the text of every view window in the new colours.
#include "ring_fixture.h"

#include "commands/setquery/setquery.h"
#include "window/palette.h"
#include "window/text_device.h"
#include "window/view_text_window.h"

#include <corvel/color.h>

#include <cstring>
#include <string>

namespace {

class PaletteTest : public windowtest::RingWindowTest {
 protected:
  void SetUp() override {
    RingWindowTest::SetUp();
    std::memcpy(saved, paletteColours, sizeof saved);
    deletepalette();
  }
  void TearDown() override {
    std::memcpy(paletteColours, saved, sizeof saved);
    setpalettedirty();
    realizepalettes();
    RingWindowTest::TearDown();
  }
  EditTextDevice* device(ViewWindow* w) { return static_cast<EditTextDevice*>(w->text()->device()); }
  PaletteColour saved[16];
};

TEST_F(PaletteTest, AColourChangeRepaintsEveryTextWindowAtTheRefresh) {
  DocView* a = make({"alpha", "beta"});
  DocView* b = make({"gamma"});
  ViewWindow* wa = ring(a);
  ViewWindow* wb = ring(b);
  ASSERT_TRUE(wa && wb);
  refresh(a);
  for (int slot = 1; slot <= 16; ++slot)
    ASSERT_EQ(qlqli(a, ("set color." + std::to_string(slot) + " r 1 g 2 b 3").c_str()), 0);
  // Nothing is built anew before the refresh: a palette the frames made holds the old colours.
  EXPECT_TRUE(!editorpalette() || editorpalette()->size() == 16u);
  const long before[2] = {device(wa)->textOutputs(), device(wb)->textOutputs()};
  refresh(a);
  ASSERT_NE(editorpalette(), nullptr);
  EXPECT_EQ(editorpalette()->size(), 1u);  // sixteen equal colours take one entry
  ViewWindow* windows[2] = {wa, wb};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(device(windows[i])->textOutputs(), before[i]);
    EXPECT_EQ(device(windows[i])->foreground(), corvel::IColor(1, 2, 3));
    EXPECT_EQ(device(windows[i])->background(), corvel::IColor(1, 2, 3));
  }
  // A refresh with no change builds nothing anew.
  const std::vector<corvel::IColor>* built = editorpalette();
  refresh(a);
  EXPECT_EQ(editorpalette(), built);
}

TEST_F(PaletteTest, AColourEqualToAnEarlierOneTakesNoEntry) {
  paletteColours[5] = paletteColours[2];
  paletteColours[9] = paletteColours[0];
  setpalettedirty();
  realizepalettes();
  ASSERT_NE(editorpalette(), nullptr);
  ASSERT_EQ(editorpalette()->size(), 14u);
  const PaletteColour& sixth = paletteColours[6];
  EXPECT_EQ((*editorpalette())[5], corvel::IColor(sixth.red, sixth.green, sixth.blue));
  deletepalette();
  EXPECT_EQ(editorpalette(), nullptr);
}

TEST_F(PaletteTest, AFrameThatBecomesActiveWithoutAPaletteBuildsIt) {
  DocView* a = make({"alpha"});
  ViewWindow* w = ring(a);
  ASSERT_NE(w, nullptr);
  deletepalette();
  PaletteHandler handler(false);
  corvel::IEvent other(w->editFrame(), corvel::IEvent::paint);
  EXPECT_FALSE(handler.dispatchHandlerEvent(other));
  EXPECT_EQ(editorpalette(), nullptr);
  corvel::IEvent activate(w->editFrame(), corvel::IEvent::frameActivate);
  EXPECT_FALSE(handler.dispatchHandlerEvent(activate));  // the frame's own handlers still run
  ASSERT_NE(editorpalette(), nullptr);
  EXPECT_EQ(editorpalette()->size(), 16u);
}

}  // namespace
