// Second look at the Edit API: results for a handle without a view.
#include "editor_fixture.h"

#include "commands/interpreter.h"
#include "model/internal.h"
#include "quiledit/undo.h"

#include <gtest/gtest.h>

using editortest::EditorTest;

namespace {

class EditApiReviewTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    root->flags &= ~ROOT_MSGON;
  }
};

TEST_F(EditApiReviewTest, SetStyleWithoutAViewIsRefusedAndLeavesTheFontsAlone) {
  DocView* v = make({"abc"});
  Element* e = editortest::elementAt(v->document, 1);
  EditHandle noView{rp, nullptr, v->document, v->document->workspace, 0, 0, 0};
  EXPECT_EQ(EditSetStyle(&noView, e, 3, "BBB"), -9);
  EXPECT_EQ(e->fonts.length, 0u);
  EditHandle h{rp, v, v->document, v->document->workspace, 0, 0, 0};
  EXPECT_EQ(EditSetStyle(&h, e, 3, "BBBB"), 0);
  uint16_t n = 0;
  char buf[16];
  ASSERT_EQ(EditQueryStyle(&h, e, &n, buf), 0);
  EXPECT_EQ(std::string(buf, n), "BBB");
}

}  // namespace
