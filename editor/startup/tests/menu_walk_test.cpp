// Every built-in item of the menu bar (template 400) and of the pop-up menu (template 1799) and
// every built-in tool bar button runs in the whole editor, dialogs answered, and none of them
// says that it is not available (message 990).
#include "window/tests/ring_fixture.h"

#include "model/internal.h"
#include "window/actions.h"
#include "window/frame_services.h"
#include "window/menu_build.h"
#include "window/view_window.h"

#include <corvel/menu.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class MenuWalk : public windowtest::RingWindowTest {};

void collect(const corvel::IMenu& menu, unsigned long submenu, std::set<unsigned long>& ids) {
  for (const corvel::IMenuItem& item : menu.items(submenu)) {
    if (item.isSeparator()) continue;
    if (item.isSubmenu()) collect(menu, item.id(), ids);
    ids.insert(item.id());
  }
}

TEST_F(MenuWalk, NoBuiltInItemOrButtonIsNotAvailable) {
  DocView* v = make({"alpha beta", "gamma"}, "/tmp/walk.txt");
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  std::set<unsigned long> ids;
  for (unsigned long t : {400ul, 1799ul}) {
    corvel::IPopUpMenu menu(w);
    ASSERT_TRUE(loadmenutemplate(menu, t)) << t;
    collect(menu, corvel::IMenu::topLevel, ids);
  }
  for (const ToolButton& b : toolButtons) ids.insert(b.command);
  ASSERT_GT(ids.size(), 100u);
  // The ends of the editor, its views and rings are commands the editor has; running them
  // here would end the test's own view.
  const std::set<unsigned long> ending = {4012, 4013, 4014};
  // The text of message 990 after its insert, the command word.
  const std::string full = msg(990, {"QK_WORD"});
  const std::string notAvailable = full.substr(full.find("QK_WORD") + 7);
  ASSERT_GT(notAvailable.size(), 10u);
  corvel::testkit::TestResponder& responder = *corvel::testkit::TestResponder::current();
  responder.clear();
  int ran = 0;
  size_t boxes = 0;
  for (unsigned long id : ids) {
    if (ending.count(id) || id < 4000 || id > 4280) continue;
    DocView* current = lexviewalive(v) ? v : nullptr;
    ASSERT_NE(current, nullptr) << "the view went with action " << id;
    current->messageText[0] = 0;
    if (!runaction(current, static_cast<int>(id))) continue;  // a submenu
    ++ran;
    corvel::testkit::processEvents(5);
    for (; boxes < responder.shown().size(); ++boxes) {
      const std::string text = responder.shown()[boxes].text;
      EXPECT_EQ(text.find(notAvailable), std::string::npos) << "action " << id << ": " << text;
      EXPECT_EQ(text.find("window system reported an error"), std::string::npos)
          << "action " << id << ": " << text;
    }
    if (lexviewalive(v)) {
      const std::string shown = v->messageText;
      EXPECT_EQ(shown.find(notAvailable), std::string::npos) << "action " << id << ": " << shown;
      EXPECT_EQ(shown.find("window system reported an error"), std::string::npos)
          << "action " << id << ": " << shown;
    }
    if (v->document && rp->currentDocument != v->document) qlqli(v, ("GODOC DOCNUM " + std::to_string(v->document->docNum)).c_str());
  }
  EXPECT_GT(ran, 80);
}

}  // namespace
