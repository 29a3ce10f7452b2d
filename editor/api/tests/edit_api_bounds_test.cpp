// The Edit API at its bounds: results for a handle without a view, blocks given by an
// extension, workspace blocks and element user links.
#include "editor_fixture.h"

#include "commands/interpreter.h"
#include "model/internal.h"
#include "quiledit/undo.h"

#include <gtest/gtest.h>

#include <cstdint>

using editortest::EditorTest;

namespace {

// Calls the Edit API directly on small documents with arguments at or past a limit, and after a
// refusal checks that the document, the view or the workspace is still as it was or still usable.
// Handles are filled in by hand, so that a test can leave out a single part, such as the view.
class EditApiBoundsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    root->flags &= ~ROOT_MSGON;
  }
};

TEST_F(EditApiBoundsTest, SetStyleWithoutAViewIsRefusedAndLeavesTheFontsAlone) {
  DocView* v = make({"abc"});
  Element* e = editortest::elementAt(v->document, 1);
  EditHandle noView{rp, nullptr, v->document, v->document->workspace, 0, 0, 0};
  EXPECT_EQ(EditSetStyle(&noView, e, 3, "BBB"), -9);
  EXPECT_EQ(e->fonts.length, 0u);
  EditHandle h{rp, v, v->document, v->document->workspace, 0, 0, 0};
  // Four style characters are passed with a length of 3, for a text of three characters; the
  // fourth is dropped, and the query gives back "BBB".
  EXPECT_EQ(EditSetStyle(&h, e, 3, "BBBB"), 0);
  uint16_t n = 0;
  char buf[16];
  ASSERT_EQ(EditQueryStyle(&h, e, &n, buf), 0);
  EXPECT_EQ(std::string(buf, n), "BBB");
}

TEST_F(EditApiBoundsTest, SelectionGivenBottomUpCoversOnlyTheElementsBetweenItsEnds) {
  DocView* v = make({"one", "two", "three", "four", "five"});
  EditHandle h{rp, v, v->document, v->document->workspace, 0, 0, 0};
  Element* two = editortest::elementAt(v->document, 2);
  Element* four = editortest::elementAt(v->document, 4);
  ASSERT_EQ(EditSetTextSelection(&h, 2, four, 3, two, 2), 0);
  // Element 5 is the telling one: a walk downwards from "four" in search of "two" would miss it
  // and mark everything to the end.
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ((editortest::elementAt(v->document, i)->flags & ELEM_INBLOCK) != 0, i >= 2 && i <= 4)
        << "element " << i;
  Element* first = nullptr;
  Element* last = nullptr;
  uint16_t fc = 0, lc = 0;
  ASSERT_EQ(EditQueryTextSelection(&h, &first, &fc, &last, &lc), 0);
  // The ends come back in document order, and each column stays with its own element: 2 with
  // "two", 3 with "four".
  EXPECT_EQ(first, two);
  EXPECT_EQ(fc, 2);
  EXPECT_EQ(last, four);
  EXPECT_EQ(lc, 3);
}

TEST_F(EditApiBoundsTest, WorkspaceRefusesASizeThatCannotCarryItsHiddenWords) {
  MemWorkSpace* ws = MemCreateWorkSpace(102400, 102400);
  ASSERT_NE(ws, nullptr);
  // Adding room for the hidden words to such a size wraps round: with 16 bytes more, SIZE_MAX - 15
  // becomes 0 and SIZE_MAX - 8 becomes 7, which would look like a tiny request.
  for (size_t size : {SIZE_MAX, SIZE_MAX - 8, SIZE_MAX - 15})
    EXPECT_EQ(MemAllocate(ws, size), nullptr) << size;
  void* block = MemAllocate(ws, 8);
  ASSERT_NE(block, nullptr);
  MemFree(ws, block);
  MemDeleteWorkSpace(ws);
}

TEST_F(EditApiBoundsTest, FindUserLinkWiderThanAnElementLinkMatchesNoElement) {
  DocView* v = make({"one", "two", "three"});
  Element* one = editortest::elementAt(v->document, 1);
  Element* three = editortest::elementAt(v->document, 3);
  v->currentElement = one;
  three->lsUser = 5;
  // The low 32 bits are 5, so a link cut to 32 bits before the comparison would wrongly match the
  // third element.
  const uintptr_t wide = (uintptr_t{1} << 32) | 5;
  EXPECT_EQ(QuilFindUserLink(3, wide), 1);
  EXPECT_EQ(v->currentElement, one);
  EXPECT_EQ(QuilFindUserLink(3, 5), 0);
  EXPECT_EQ(v->currentElement, three);
}

}  // namespace
