// A view shown in a ring window has its frame as the owner of its dialogs: the view's frame
// object is that frame while the window shows it, and a REXX macro's PULL asks its line in an
// entry dialog owned by it.
#include "ring_fixture.h"

#include "commands/macros.h"
#include "platform/rexx/rexx.h"
#include "vant_testing/home.h"
#include "window/view_window.h"

#include <corvel/frame.h>
#include <corvel/test_responder.h>

#include <fstream>
#include <string>

namespace {

class DialogOwnerTest : public windowtest::RingWindowTest {};

TEST_F(DialogOwnerTest, TheViewsFrameOwnsItsDialogsWhileItsWindowShowsIt) {
  DocView* v = editortest::newDocument({"a"}, "owned.txt");
  EXPECT_EQ(v->frameObject, nullptr) << "no window, no owner";
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  corvel::IWindow* frame = w->frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(v->frameObject, static_cast<void*>(frame));

  ASSERT_TRUE(platform::rexx::available()) << platform::rexx::unavailableReason();
  if (!(rp->flags & ROOT_REXXBOUND)) rexxinit();
  ASSERT_TRUE(rp->flags & ROOT_REXXBOUND);
  const uint8_t savedFlags = rp->flags;
  rp->flags |= ROOT_USEREXX;
  const std::string macro = vant::testing::homeDir() + "/owner.ql";
  std::ofstream(macro) << "/* */ say 'Who?'; parse pull n; 'INSERT got' n\n";
  corvel::IWindow* owner = nullptr;
  std::string title;
  constexpr unsigned long kEntry = 1802;
  answers->actOnDialog([&](corvel::IFrameWindow& dialog) {
    owner = dialog.owner();
    title = dialog.title();
  });
  answers->answerDialog(1, {{kEntry, "Ann"}});
  EXPECT_EQ(qlqli(v, ("MACRO " + macro).c_str()), 0);
  rp->flags = savedFlags;
  EXPECT_EQ(title, "REXX PULL");
  EXPECT_EQ(owner, frame);
  EXPECT_EQ(std::string(v->currentElement->text.data, v->currentElement->text.length), "got Ann");
  EXPECT_EQ(answers->unanswered(), 0);

  delete w;
  ASSERT_TRUE(lexviewalive(v));
  EXPECT_EQ(v->frameObject, nullptr) << "the window that went took its frame with it";
}

}  // namespace
