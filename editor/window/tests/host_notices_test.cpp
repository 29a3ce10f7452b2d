// What a host program's view object hears from the window of its view: the focus reaching the
// view's text and the refresh bringing the view's window up.
#include "ring_fixture.h"

#include "commands/host_views.h"
#include "screen/screen.h"
#include "window/view_window.h"

#include <corvel/application.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using editortest::pumpUntil;

namespace {

std::vector<std::pair<DocView*, std::string>> heard;

class HostNotices : public windowtest::RingWindowTest {
 protected:
  void SetUp() override {
    RingWindowTest::SetUp();
    saved = hostviewevents();
    heard.clear();
    hostviewevents().notify = [](DocView* v, const char* what) { heard.emplace_back(v, what); };
    hostviewevents().activate = [](DocView* v) { heard.emplace_back(v, "activate"); };
  }
  void TearDown() override {
    for (DocView* v : objects) v->hostView = nullptr;
    hostviewevents() = saved;
    RingWindowTest::TearDown();
  }
  // The events only reach views that have a host object; the object itself is not touched.
  void giveObject(DocView* v) {
    v->hostView = reinterpret_cast<IQuilView*>(&heard);
    objects.push_back(v);
  }
  HostViewEvents saved;
  std::vector<DocView*> objects;
};

TEST_F(HostNotices, TheFocusAndTheActivationReachOnlyTheViewsWithAnObject) {
  DocView* a = make({"a"});
  DocView* b = make({"b"});
  auto [wa, wb] = splitRing(a, b);
  ASSERT_TRUE(wa && wb);
  wa->editFrame()->activate();
  giveObject(b);

  corvel::testkit::mouseClick(*wb->text(), 1, {5, 5});
  ASSERT_TRUE(pumpUntil([&] { return ViewWindow::current() == wb; }, 3000));
  corvel::testkit::mouseClick(*wa->text(), 1, {5, 5});
  ASSERT_TRUE(pumpUntil([&] { return ViewWindow::current() == wa; }, 3000));
  ASSERT_FALSE(heard.empty());
  for (auto& [v, what] : heard) {
    EXPECT_EQ(v, b);
    EXPECT_EQ(what, "focus");
  }

  heard.clear();
  wa->setActivatePending();
  wb->setActivatePending();
  refresh(a);
  EXPECT_FALSE(wb->isActivatePending());
  EXPECT_EQ(heard, (std::vector<std::pair<DocView*, std::string>>{{b, "activate"}}));
}

}  // namespace
