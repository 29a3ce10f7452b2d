// The dialog base: the standard buttons, the placement on the desktop, OK and Cancel.
#include "editor_fixture.h"

#include "dialogs/dialog_base.h"

#include <corvel/application.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DialogButtons, ASetGivesItsButtonsInTableOrder) {
  auto ids = [](uint64_t set) {
    std::vector<unsigned long> out;
    for (const DialogButton& b : dialogbuttons(set, 50)) out.push_back(b.id);
    return out;
  };
  const unsigned long close = corvel::ISystemCommand::close;
  EXPECT_EQ(ids(0x601), (std::vector<unsigned long>{1, close, 3}));
  EXPECT_EQ(ids(0x607), (std::vector<unsigned long>{1, 17, close, 3}));  // 0x2 wins over 0x4
  EXPECT_EQ(ids(0x605), (std::vector<unsigned long>{1, 16, close, 3}));
  EXPECT_EQ(ids(0x1F8), (std::vector<unsigned long>{15, 14, 13, 12, 11, 10}));
  EXPECT_TRUE(ids(0).empty());
  const auto texts = dialogbuttons(0x601, 50);
  EXPECT_EQ(texts[0].textId, 50u);
  EXPECT_EQ(texts[1].textId, 30u);
  EXPECT_EQ(texts[2].textId, 20u);
}

TEST(DialogPlacement, TheClientCornerIsAQuarterInAndTheFrameStaysOnTheDesktop) {
  const corvel::ISize desktop(1024, 768);
  corvel::IPoint c = dialogclientcorner(&desktop);
  EXPECT_EQ(c.x, 256);
  EXPECT_EQ(c.y, 192);
  c = dialogclientcorner(nullptr);
  EXPECT_EQ(c.x, 25);
  EXPECT_EQ(c.y, 25);
  struct Case {
    corvel::IPoint at;
    corvel::ISize size;
    int x, y;
  } cases[] = {
      {{256, 192}, {310, 230}, 256, 192},   // fits
      {{900, 700}, {300, 200}, 724, 568},   // moved back onto the desktop
      {{256, 192}, {1200, 900}, 0, -132},   // larger than the desktop: x 0, y negative
  };
  for (const Case& k : cases) {
    corvel::IPoint p = dialogkeptondesktop(k.at, k.size, desktop);
    EXPECT_EQ(p.x, k.x) << k.size.width;
    EXPECT_EQ(p.y, k.y) << k.size.height;
  }
}

class Probe : public EditorDialog {
 public:
  explicit Probe(bool succeed, corvel::IWindow* owner = nullptr)
      : EditorDialog(9500, "Probe", owner), succeed_(succeed) {
    row_ = std::make_unique<ButtonRow>(clientCanvas(), DLG_STANDARD, 50);
    clientCanvas()->addToCell(row_.get(), 1, 1);
    loadValues();
  }
  ~Probe() override { row_.reset(); }
  void loadValues() override { finishLoad(row_.get()); }
  bool ok(corvel::ICommandEvent&) override {
    ++oks;
    if (succeed_) dismiss(1);
    return true;
  }
  ButtonRow* row() { return row_.get(); }
  int oks = 0;

 private:
  bool succeed_;
  std::unique_ptr<ButtonRow> row_;
};

class DialogBase : public editortest::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    corvel::testkit::ensureApplication();
  }
};

TEST_F(DialogBase, OkDismissesOnlyWhenItsWorkSucceedsAndCancelGivesTwo) {
  const unsigned long close = corvel::ISystemCommand::close;
  for (unsigned long button : {1ul, close}) {
    Probe d(true);
    answers->answerDialog(button, {});
    EXPECT_EQ(d.showModally(), button == 1 ? 1ul : 2ul) << button;
    EXPECT_EQ(d.oks, button == 1 ? 1 : 0);
  }
  // Without a help window the Help button is there, disabled.
  Probe d(false);
  // Placed with its client area a quarter of the desktop in.
  corvel::ISize screen = corvel::IWindow::desktopWindow()->size();
  corvel::IPoint corner = d.clientCanvas()->mapPoint({0, 0}, nullptr);
  EXPECT_EQ(corner.x, screen.width / 4);
  EXPECT_EQ(corner.y, screen.height / 4);
  ASSERT_NE(d.row()->button(3), nullptr);
  EXPECT_FALSE(d.row()->button(3)->isEnabled());
  ASSERT_NE(d.row()->button(1), nullptr);
  EXPECT_TRUE(d.row()->button(1)->isDefault());
}

// A dialog with no frame to stand over is owned by the editor's event window, which is an object
// window: OK still ends it, and the focus it gives back goes nowhere.
TEST_F(DialogBase, ADialogOwnedByAnObjectWindowEndsWithOk) {
  corvel::IObjectWindow events(0);
  Probe d(true, &events);
  // OK as a user presses it: in the dialog, once the window system has made it the active window
  // (a display does; the offscreen platform makes no window active).
  answers->actOnDialog([](corvel::IFrameWindow& f) {
    corvel::testkit::waitFor([&] { return f.isActive(); }, 500);
    static_cast<Probe&>(f).row()->button(1)->click();
  });
  EXPECT_EQ(d.showModally(), 1ul);
  EXPECT_EQ(d.oks, 1);
  EXPECT_EQ(answers->unanswered(), 0);
}

}  // namespace
