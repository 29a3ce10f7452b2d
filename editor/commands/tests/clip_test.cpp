// CLIP as a user runs it: the block's text on the system clipboard, and the clipboard's text put
// back as whole elements or typed in at the cursor.
#include "state_fixture.h"

#include <corvel/dialogs.h>
#include <corvel/test_responder.h>

using editortest::lines;
using statetest::StateTest;

namespace {

using Lines = std::vector<std::string>;

class ClipTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    corvel::testkit::ensureApplication();
    corvel::IClipboard::empty();
    rp->blockDefaultType = 4;
  }
  static std::string clipboard() { return corvel::utf8ToCp1252(corvel::IClipboard::text()); }
};

TEST_F(ClipTest, CopyPutsEachBlockTypeOnTheClipboard) {
  struct Case {
    const char* type;
    int e1, c1, e2, c2;
    const char* text;
  } cases[] = {
      {"ELEMENT", 1, 3, 2, 1, "\r\nalpha\r\nbeta"},
      // A rectangle over a short line is padded to its width.
      {"RECTANGLE", 1, 2, 3, 4, "\r\nlph\r\neta\r\n   "},
      {"CHARACTER", 1, 2, 1, 4, "lph"},
      {"CHARACTER", 1, 4, 3, 1, "ha\r\nbeta\r\nx"},
      // A stream block ends before its last column.
      {"STREAM", 1, 2, 2, 3, "lpha\r\nbe"},
      // A first column past the first element's end adds nothing, not even its line end.
      {"CHARACTER", 1, 9, 2, 2, "be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.text);
    doc({"alpha", "beta", "x"});
    mark(c.type, c.e1, c.c1, c.e2, c.c2);
    at(2, 2);
    EXPECT_EQ(run(v, "CLIP COPY"), 0);
    EXPECT_EQ(clipboard(), c.text);
    // The cursor is back where it was, and the copy leaves no mark of its own behind.
    EXPECT_EQ(v->currentElement, el(2));
    EXPECT_EQ(v->cursorPosition, 2);
    EXPECT_EQ(run(v, "MARK FIND CLIP.0"), run(v, "MARK FIND NOSUCH"));
    run(v, "BLOCK CLEAR");
  }
}

TEST_F(ClipTest, ElementsTheViewDoesNotShowAreLeftOut) {
  doc({"alpha", "beta", "gamma"});
  el(2)->classMask = 0x40000000u;
  v->excludeMask = 0x40000000u;
  mark("ELEMENT", 1, 1, 3, 1);
  EXPECT_EQ(run(v, "CLIP COPY"), 0);
  EXPECT_EQ(clipboard(), "\r\nalpha\r\ngamma");
}

TEST_F(ClipTest, CutWithoutABlockShowsTheMessageAndDeletesNothing) {
  doc({"alpha", "beta"});
  corvel::IClipboard::setText("kept");
  answers->answerMessageBox(QUL_ID_OK);
  EXPECT_EQ(run(v, "CLIP CUT"), 2);
  auto shown = answers->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, msg(198, {"CLIP"}));
  EXPECT_EQ(lines(d), (Lines{"alpha", "beta"}));
  EXPECT_EQ(clipboard(), "kept");
}

TEST_F(ClipTest, CutCopiesThenDeletesTheBlock) {
  doc({"alpha", "beta", "gamma"});
  mark("ELEMENT", 2, 1, 2, 1);
  EXPECT_EQ(run(v, "CLIP CUT"), 0);
  EXPECT_EQ(clipboard(), "\r\nbeta");
  EXPECT_EQ(lines(d), (Lines{"alpha", "gamma"}));
}

TEST_F(ClipTest, PasteOfCharactersAndOfElements) {
  struct Case {
    const char* clip;
    int column;
    Lines after;
  } cases[] = {
      {"one\r\ntwo\r\nthree", 4, {"abcone", "two", "threedef", "z"}},
      {"one\ntwo", 1, {"one", "twoabcdef", "z"}},
      {"one\r\n", 7, {"abcdefone", "", "z"}},
      {"xy", 3, {"abxycdef", "z"}},
      // A line text goes in as whole elements after the current one, wherever the cursor is.
      {"\r\nalpha\r\nbeta", 3, {"abcdef", "alpha", "beta", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    doc({"abcdef", "z"});
    corvel::IClipboard::setText(c.clip);
    at(1, c.column);
    EXPECT_EQ(run(v, "CLIP PASTE"), 0);
    EXPECT_EQ(lines(d), c.after);
    // The pasting leaves none of its marks behind.
    EXPECT_EQ(run(v, "MARK FIND CLIP.0"), run(v, "MARK FIND NOSUCH"));
    EXPECT_EQ(run(v, "MARK FIND CLIP.1"), run(v, "MARK FIND NOSUCH"));
  }
}

TEST_F(ClipTest, CopyAndPasteKeepWholeLinesWhole) {
  doc({"alpha", "beta", "z"});
  mark("ELEMENT", 1, 1, 2, 1);
  ASSERT_EQ(run(v, "CLIP COPY"), 0);
  run(v, "BLOCK CLEAR");
  at(3, 1);
  EXPECT_EQ(run(v, "CLIP PASTE"), 0);
  EXPECT_EQ(lines(d), (Lines{"alpha", "beta", "z", "alpha", "beta"}));
}

TEST_F(ClipTest, PasteReplacesAStreamBlockOfTheView) {
  doc({"abcdef"});
  mark("STREAM", 1, 2, 1, 4);
  corvel::IClipboard::setText("XY");
  at(1, 2);
  EXPECT_EQ(run(v, "CLIP PASTE"), 0);
  EXPECT_EQ(lines(d), (Lines{"aXYdef"}));
}

TEST_F(ClipTest, PasteOfAnEmptyClipboardChangesNothing) {
  doc({"abc"});
  answers->answerMessageBox(QUL_ID_OK);
  EXPECT_EQ(run(v, "CLIP PASTE"), 4);
  ASSERT_EQ(answers->shown().size(), 1u);
  EXPECT_EQ(answers->shown()[0].text, msg(9));
  EXPECT_EQ(lines(d), (Lines{"abc"}));
}

TEST_F(ClipTest, QueryEmptyAndUnknownWords) {
  doc({"abc"});
  logLines();
  EXPECT_EQ(run(v, "CLIP QUERY"), 0);
  corvel::IClipboard::setText("t");
  EXPECT_EQ(run(v, "clip  query"), 0);
  EXPECT_EQ(run(v, "CLIP EMPTY"), 0);
  EXPECT_FALSE(corvel::IClipboard::hasText());
  EXPECT_EQ(run(v, "CLIP SOMETHING"), 1);
  EXPECT_EQ(logLines(), (Lines{msg(9), msg(300), msg(194, {"SOMETHING", "CLIP"})}));
}


// Double-byte characters whose lead byte the code page has no character for still come back
// whole from the editor's own copy.
class DoubleByteClipTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    useDbcs();
  }
};

TEST_F(DoubleByteClipTest, TheEditorsOwnCopyPastesBackByteForByte) {
  doc({"a\x81\x40z", "q"});
  mark("ELEMENT", 1, 1, 1, 1);
  ASSERT_EQ(run(v, "CLIP COPY"), 0);
  run(v, "BLOCK CLEAR");
  at(2, 1);
  EXPECT_EQ(run(v, "CLIP PASTE"), 0);
  EXPECT_EQ(lines(d), (Lines{"a\x81\x40z", "q", "a\x81\x40z"}));
}
}  // namespace
