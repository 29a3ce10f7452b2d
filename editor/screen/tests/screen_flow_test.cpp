// Flowing texts into rows: where a row may end when elements are joined into one paragraph,
// at double-byte blanks, and with rows too narrow for a double-byte character.
#include "editor_fixture.h"

#include "screen/screen.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {
using editortest::EditorTest;

std::vector<std::string> g_lines;

class FlowTest : public EditorTest {
 protected:
  void TearDown() override {
    screenhooks.formatOutput = nullptr;
    EditorTest::TearDown();
  }
  // The document written formatted at `width`; every element joins the one before it when
  // `join` is set.
  std::vector<std::string> flow(std::initializer_list<std::string> lines, int width, bool join) {
    DocView* v = make(lines);
    v->formWidth = width;
    v->indent = 0;
    v->overhang = 0;
    v->flowColumn = join ? -1 : 100;
    g_lines.clear();
    screenhooks.formatOutput = [](const char* line, int length) {
      g_lines.emplace_back(line, static_cast<size_t>(length));
      return 0;
    };
    EXPECT_EQ(lexbuild(v, -1, 0, nullptr), 0);
    return g_lines;
  }
};
}  // namespace

TEST_F(FlowTest, AJoinedElementThatDoesNotFitStartsTheNextRowInsteadOfBeingCut) {
  EXPECT_EQ(flow({"aaa", "bbbbbb"}, 6, true), (std::vector<std::string>{"aaa", "bbbbbb"}));
  EXPECT_EQ(flow({"aaa", "bb cccc"}, 6, true), (std::vector<std::string>{"aaa bb", "cccc"}));
  // Only a word longer than a whole row spills.
  EXPECT_EQ(flow({"aaa", "bbbbbbbb"}, 6, true), (std::vector<std::string>{"aaa", "bbbbbb", "bb"}));
}

TEST_F(FlowTest, AJoinedDoubleByteCharacterIsNotCutAtTheRowEnd) {
  useDbcs();
  EXPECT_EQ(flow({"aaaa", "\x82\xA0\x82\xA1"}, 6, true),
            (std::vector<std::string>{"aaaa", "\x82\xA0\x82\xA1"}));
}

TEST_F(FlowTest, ARowMayEndAtADoubleByteBlank) {
  useDbcs();
  EXPECT_EQ(flow({"aa\x81\x40" "bbbbb"}, 6, false), (std::vector<std::string>{"aa", "bbbbb"}));
  EXPECT_EQ(flow({"aa \x81\x40 bbbbb"}, 6, false), (std::vector<std::string>{"aa", "bbbbb"}));
}

TEST_F(FlowTest, ARowNarrowerThanADoubleByteCharacterStillKeepsItWhole) {
  useDbcs();
  EXPECT_EQ(flow({"\x82\xA0\x82\xA1"}, 1, false), (std::vector<std::string>{"\x82\xA0", "\x82\xA1"}));
  EXPECT_EQ(flow({"a\x82\xA0"}, 1, false), (std::vector<std::string>{"a", "\x82\xA0"}));
}
