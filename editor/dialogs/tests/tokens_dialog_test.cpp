// The tokens dialog and the font lines of the type profile.
#include "editor_fixture.h"

#include "dialog_files.h"

#include "commands/setquery/setquery.h"
#include "dialogs/tokens_dialog.h"
#include "dialogs/type_profile.h"
#include "quiledit/model.h"

#include <corvel/frame.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
namespace fs = std::filesystem;

TEST(FontLines, TheLineOfAClass) {
  struct Case {
    int c;
    uint16_t value;
    std::string line;
  } cases[] = {
      {'K', FONT_BOLD | 0x00F2, "'SET FONT.K BOLD 3/16'"},
      {'C', FONT_REVERSE | FONT_UNDERLINE | FONT_ITALIC | FONT_BOLD, "'SET FONT.C REVERSE UNDERLINE ITALIC BOLD 1/1'"},
      {12, 0x0010, "'SET FONT.SPACE 1/2'"},
      {'k', FONT_BOLD, ""},  // lower-case letters get none
      {13, 0x0001, ""},      // nor the named classes other than SPACE
      {'X', 0x81, ""},       // nor a class without a font
  };
  for (const Case& k : cases) EXPECT_EQ(fontline(k.c, k.value), k.line) << k.c;
  EXPECT_TRUE(isfontline("   'set font.K BOLD 3/16'"));
  EXPECT_FALSE(isfontline("'SET FONTS'"));
}

TEST(FontLines, RewritingKeepsOtherLinesAndWritesWhatDiffersFromTheDocument) {
  uint16_t own[256], edited[256];
  for (int i = 0; i < 256; ++i) own[i] = edited[i] = 0x0001;
  edited['C'] = 0x0002;  // in the profile before, not touched: the same line again
  edited['K'] = edited['k'] = FONT_BOLD | 0x00F2;
  bool changed[256] = {};
  std::string old = "'SET TABS 4'\n  'SET FONT.C 3/1'\n'SET FONT.Q 5/1'\r\n'SET X'";
  std::string now = withfontlines(old, false, edited, own, changed);
  EXPECT_EQ(now, "'SET TABS 4'\n'SET X'\n'SET FONT.C 3/1'\n'SET FONT.K BOLD 3/16'\n");
  EXPECT_TRUE(changed['Q']);  // its line went: it is back to the document's own font
  EXPECT_TRUE(changed['k']);
  EXPECT_EQ(withoutfontlines(old), "'SET TABS 4'\n'SET X'");
  bool fresh[256] = {};
  EXPECT_EQ(withfontlines("", true, own, own, fresh), std::string(kTypeProfileHeader) + "\n");
}

class TokensDialogTest : public WithDialogFiles<editortest::EditorTest> {
 protected:
  DocView* typed(const char* type) {
    DocView* v = make({"some text"});
    lexstrset(&v->document->docType, type);
    std::memcpy(v->document->fontSnapshot, v->classAttributes, sizeof v->document->fontSnapshot);
    return v;
  }
};

TEST_F(TokensDialogTest, BoldKInColoursThreeAndSixteenGoesToTheTypeProfileAndTheViews) {
  std::ofstream(dir_ / "tok.QLU") << "'SET TABS 4'\n";
  DocView* v = typed("tok");
  DocView* same = typed("tok");
  DocView* other = typed("other");
  uint16_t otherBefore = other->classAttributes['K'];
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    corvel::testkit::enterField(d, 1930, "K");
    corvel::testkit::enterField(d, 1924, "1");                   // bold
    d.sendEvent(d.handle(), corvel::IEvent::command, 1902, 0);  // foreground 3
    corvel::testkit::enterField(d, 1928, "1");                   // background choice
    d.sendEvent(d.handle(), corvel::IEvent::command, 1915, 0);  // background 16
  });
  answers->answerDialog(1);
  {
    TokensDialog d(nullptr, v);
    EXPECT_EQ(d.showModally(), 1u);
  }
  EXPECT_EQ(answers->unanswered(), 0);
  EXPECT_EQ(read(dir_ / "tok.QLU"), "'SET TABS 4'\n'SET FONT.K BOLD 3/16'\n");
  const uint16_t k = FONT_BOLD | 0x00F2;
  EXPECT_EQ(v->classAttributes['K'], k);
  EXPECT_EQ(v->classAttributes['k'], k);
  EXPECT_EQ(same->classAttributes['K'], k);
  EXPECT_EQ(other->classAttributes['K'], otherBefore);
}

TEST_F(TokensDialogTest, DefaultsThenOkRemovesOnlyTheFontLines) {
  std::ofstream(dir_ / "tok.QLU") << "'SET TABS 4'\n'SET FONT.K BOLD 3/16'\n'SET MARGINS 1 72'\n";
  DocView* v = typed("tok");
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    d.sendEvent(d.handle(), corvel::IEvent::command, 10, 0);
  });
  answers->answerDialog(1);
  {
    TokensDialog d(nullptr, v);
    d.showModally();
  }
  EXPECT_EQ(read(dir_ / "tok.QLU"), "'SET TABS 4'\n'SET MARGINS 1 72'\n");
}

TEST_F(TokensDialogTest, ChoosingAClassAfterDefaultsWritesTheFontsAgain) {
  DocView* v = typed("tok");
  v->classAttributes['K'] = FONT_ITALIC | 0x0003;  // a change of the user's since the profiles
  std::ofstream(dir_ / "PROFILE.QL") << "/* profile */\n";
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    d.sendEvent(d.handle(), corvel::IEvent::command, 10, 0);
    corvel::testkit::enterField(d, 1930, "K");
  });
  answers->answerDialog(1);
  {
    TokensDialog d(nullptr, v);
    d.showModally();
  }
  // A new profile beside PROFILE.QL, with its header; the defaults leave nothing to write.
  EXPECT_EQ(read(dir_ / "tok.QLU"), std::string(kTypeProfileHeader) + "\n");
}

TEST_F(TokensDialogTest, WithoutATypeTheViewsChangeAndNoProfileIsWritten) {
  DocView* v = typed(" ");
  answers->answerDialogAsUser(1, {{1930, "K"}, {1925, "1"}});
  editortest::takeMacroLog();
  {
    TokensDialog d(nullptr, v);
    d.showModally();
  }
  EXPECT_TRUE(v->classAttributes['K'] & FONT_ITALIC);
  EXPECT_NE(editortest::takeMacroLog().find("no type"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(TokensDialogTest, TheClassUnderTheCursorIsChosenFirst) {
  DocView* v = typed("tok");
  ASSERT_EQ(setquery::set(v, "FONTS AACCCCCCC"), 0);
  v->cursorPosition = 3;
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    auto* box = dynamic_cast<corvel::IComboBox*>(d.windowWithId(1930));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "C");
  });
  answers->answerDialog(corvel::ISystemCommand::close);
  TokensDialog d(nullptr, v);
  EXPECT_EQ(d.showModally(), 2u);
}

}  // namespace
