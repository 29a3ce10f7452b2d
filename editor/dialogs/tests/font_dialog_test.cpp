// FONTS: the font offered, the SET operands that make the choice the editor's default, and
// Cancel.
#include "editor_fixture.h"

#include "dialogs/font_dialog.h"
#include "quiledit/model.h"

#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs the font dialog with scripted answers and checks which font ends up as the editor's default
// in rp. The fixture copies the default size and face before each test and puts them back
// afterwards, because the cases write to rp directly. A case sets a known default, queues its
// answer and only then calls showFontDialog or chooseScreenFont.
class FontDialog : public editortest::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    corvel::testkit::ensureApplication();
    savedSize_ = rp->fontSize;
    std::memcpy(savedFace_, rp->fontFace, sizeof savedFace_);
  }
  void TearDown() override {
    rp->fontSize = savedSize_;
    std::memcpy(rp->fontFace, savedFace_, sizeof savedFace_);
    EditorTest::TearDown();
  }
  void setDefault(int size, const char* face) {
    rp->fontSize = static_cast<uint32_t>(size);
    // Clearing the whole array and copying at most one byte less than its size leaves a terminator
    // even after a face that is too long, and no tail of a longer earlier name.
    std::memset(rp->fontFace, 0, sizeof rp->fontFace);
    std::strncpy(rp->fontFace, face, sizeof rp->fontFace - 1);
  }
  uint32_t savedSize_ = 0;
  char savedFace_[32] = {};
};

TEST_F(FontDialog, AViewWithItsOwnFontGivesItUpAndTheChoiceBecomesTheDefault) {
  setDefault(12, "Courier");
  DocView* v = make({"x"});
  v->pointSize = 14;
  std::strcpy(v->fontSlots[0].face, "Mono Own");
  answers->answerFontDialog("DejaVu Sans Mono", 10);
  showFontDialog(nullptr, v);
  // A pointSize of 0 marks a view that has no font of its own, so the 14 set above must be gone.
  EXPECT_EQ(v->pointSize, 0);
  EXPECT_EQ(rp->fontSize, 10u);
  // A face with blanks is sent as it stands, after the size and one blank.
  EXPECT_STREQ(rp->fontFace, "DejaVu Sans Mono");
  EXPECT_EQ(answers->unanswered(), 0);
}

TEST_F(FontDialog, CancelChangesNothing) {
  setDefault(12, "Courier");
  for (bool own : {false, true}) {
    DocView* v = make({"x"});
    v->pointSize = own ? 14 : 0;
    answers->cancelFontDialog();
    // The first pass hands over no view, the second a view with its own size of 14; Cancel must
    // leave both that size and the default alone.
    showFontDialog(nullptr, own ? v : nullptr);
    EXPECT_EQ(v->pointSize, own ? 14 : 0);
    EXPECT_EQ(rp->fontSize, 12u);
    EXPECT_STREQ(rp->fontFace, "Courier");
  }
}

TEST_F(FontDialog, WithoutAViewTheDefaultIsOfferedAndSet) {
  setDefault(12, "Courier");
  answers->answerFontDialog("Liberation Mono", 9);
  corvel::IFont font("Courier", 12);
  EXPECT_TRUE(chooseScreenFont(nullptr, nullptr, font));
  EXPECT_EQ(font.name(), "Liberation Mono");
  answers->answerFontDialog("Liberation Mono", 9);
  showFontDialog(nullptr, nullptr);
  EXPECT_EQ(rp->fontSize, 9u);
  EXPECT_STREQ(rp->fontFace, "Liberation Mono");
}

}  // namespace
