// The run-time part's window as createDControl leaves it on the screen: shown or hidden by its
// saved VISIBLE, and given the keyboard focus only when the options ask that it be shown. Run
// offscreen and again on a real X server, where focus belongs to the server.
#include "partapi/part_interface.h"
#include "partapi/parts.h"

#include "corvel/application.h"
#include "corvel/canvas.h"
#include "corvel/test_responder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tk = corvel::testkit;

namespace {

struct Component : ComponentObject {
  int receiveEvent(DEvent&) override { return 0; }
  void partWindowClosed(DControl*) override {}
};

// The knob's saved string with VISIBLE (its ninth word) as given.
std::string saved(int visible) {
  return "Knob1 Panel2 12 3 60 70 8 15 " + std::to_string(visible) + " %&pale blue&% 90";
}

TEST(ShownPart, TheFocusGoesToAWindowShownAtTheOptionsRequest) {
  tk::ensureApplication();
  struct Case {
    int mode, visible;
    bool options;
    std::int32_t show;
    int shown;  // -1: left as the part library made it
    bool focused;
  };
  for (const Case& c : {Case{0, 1, true, 1, 1, true}, Case{0, 0, true, 1, 0, false},
                        Case{0, 1, true, 0, -1, false}, Case{0, 1, false, 0, -1, false},
                        Case{1, 1, true, 1, 1, false}, Case{1, 1, false, 0, 1, false}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " visible " + std::to_string(c.visible) +
                 " options " + (c.options ? std::to_string(c.show) : std::string("none")));
    // A shown parent that holds the focus until the part takes it.
    corvel::ICanvas parent(1, corvel::IWindow::desktopWindow(), nullptr, corvel::IRectangle(0, 0, 300, 400));
    parent.sizeTo(corvel::ISize(300, 400));
    parent.show();
    parent.setFocus();
    ASSERT_TRUE(tk::waitFor([&] { return parent.hasFocus(); }, 5000));

    VendaraPartInterface knob("Knob", PARTAPI_TEST_DATA "/knob.pkw", "knoblib", c.mode);
    PControl* p = nullptr;
    knob.createPControl(&p);
    std::unique_ptr<PControl> persistent(p);
    p->restore(saved(c.visible).c_str());
    Component component;
    CREATEDCONTROLOPTIONS options{0, c.show};
    DControl* d = nullptr;
    knob.createDControl(nullptr, p, "", "", 12, &parent, static_cast<corvel::IWindow*>(nullptr), &component,
                        c.options ? &options : nullptr, &d);
    ASSERT_NE(d, nullptr);
    corvel::IWindow* w = *d;
    ASSERT_NE(w, nullptr);
    if (c.focused) {
      EXPECT_TRUE(tk::waitFor([&] { return w->hasFocus(); }, 5000));
    } else {
      tk::processEvents(50);
      EXPECT_FALSE(w->hasFocus());
      EXPECT_TRUE(parent.hasFocus());
    }
    if (c.shown >= 0) {
      EXPECT_EQ(w->isVisible(), c.shown == 1);
    }
    knob.destroyDControl(d);
  }
}

}  // namespace
