// Searching without regard to case next to double-byte characters, and tab expansion into the
// editor's text work buffers.
#include "editor_fixture.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace editortest;

namespace {
class TextUtilDbcsTest : public EditorTest {};
}  // namespace

TEST_F(TextUtilDbcsTest, ACaselessSearchComparesDoubleByteCharactersExactly) {
  useDbcs();
  struct Case {
    const char* text;
    const char* pattern;
    int found;
    int position;
  } cases[] = {
      {"x\x82\x61", "\x82\x41", 1, 0},      // 0x82 0x61 and 0x82 0x41 are different characters
      {"x\x82\x41", "\x82\x61", 1, 0},
      {"x\x82\x61y", "\x82\x61Y", 0, 2},    // the single byte after it is still caseless
      {"ab\x82\x41" "cD", "Cd", 0, 5},
  };
  for (const auto& c : cases) {
    int position = 0;
    EXPECT_EQ(strlocfa(c.text, c.pattern, static_cast<int>(std::strlen(c.pattern)), 0, &position),
              c.found ? 1 : 0)
        << c.text;
    if (!c.found) { EXPECT_EQ(position, c.position) << c.text; }
  }
}

TEST_F(TextUtilDbcsTest, TabExpansionStaysWithinTheTextWorkBuffer) {
  DocView* v = make({std::string(LEX_TEXTMAX, '\t')});
  Document* d = v->document;
  Element* e = elementAt(d, 1);
  tabwidth(d, e);
  // A buffer of the editor's text size, with a guard after it that must stay untouched.
  std::vector<char> text(LEX_TEXTMAX + 1 + 64, 'G'), fonts(LEX_TEXTMAX + 1 + 64, 'G');
  int n = tabexpand(d, e, text.data(), fonts.data());
  EXPECT_EQ(n, LEX_TEXTMAX);
  EXPECT_EQ(text[static_cast<size_t>(n)], 0);
  EXPECT_EQ(std::string(text.data() + LEX_TEXTMAX + 1, 64), std::string(64, 'G'));
  EXPECT_EQ(std::string(fonts.data() + LEX_TEXTMAX + 1, 64), std::string(64, 'G'));
  EXPECT_EQ(std::string(text.data(), 16), std::string(16, ' '));
  // A short text expands as before.
  DocView* w = make({"a\tb"});
  Element* f = elementAt(w->document, 1);
  char out[32], letters[32];
  EXPECT_EQ(tabexpand(w->document, f, out, letters), 9);
  EXPECT_STREQ(out, "a       b");
}

TEST_F(TextUtilDbcsTest, TabExpansionKeepsADoubleByteCharacterWholeAtTheBufferEnd) {
  useDbcs();
  // 312 tabs fill 2496 columns; the second byte 0x81 is itself in the lead range.
  const std::string tabs(312, '\t');
  struct Case {
    std::string text;
    int length;
    std::string end;
  } cases[] = {
      {tabs + "a\x82\x81", LEX_TEXTMAX, "a\x82\x81"},  // fits exactly
      {tabs + "ab\x82\x81", LEX_TEXTMAX - 1, " ab"},      // left out, not cut in half
  };
  for (const auto& c : cases) {
    DocView* v = make({c.text});
    Element* e = elementAt(v->document, 1);
    std::vector<char> text(LEX_TEXTMAX + 1), fonts(LEX_TEXTMAX + 1);
    int n = tabexpand(v->document, e, text.data(), fonts.data());
    EXPECT_EQ(n, c.length);
    EXPECT_EQ(std::string(text.data() + n - c.end.size(), c.end.size()), c.end);
  }
}
