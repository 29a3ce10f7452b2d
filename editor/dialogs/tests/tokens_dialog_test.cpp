// The tokens dialog and the font lines of the type profile.
#include "editor_fixture.h"

#include "dialog_files.h"

#include "commands/setquery/setquery.h"
#include "dialogs/tokens_dialog.h"
#include "dialogs/type_profile.h"
#include "files/profiles.h"
#include "quiledit/model.h"
#include "model/internal.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "window/help_window.h"
#include "window/view_window.h"
#include "window/window_commands.h"

#include <corvel/frame.h>
#include <corvel/help.h>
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
      {'B', FONT_BORDER | FONT_BOLD | 0x0001, "'SET FONT.B BOLD BORDER 2/1'"},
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
  // Changed in the dialog, which marks both classes.
  bool changed[256] = {};
  changed['K'] = changed['k'] = true;
  // Given by another profile or a typed command, not in this one: not the dialog's to keep.
  edited['P'] = FONT_ITALIC | 0x0004;
  // A class named in lower case in the profile is the upper-case class SET FONT sets.
  edited['R'] = 0x0003;
  std::string old = "'SET TABS 4'\n  'SET FONT.C 3/1'\n'SET FONT.Q 5/1'\r\n'set font.r 4/1'\n'SET X'";
  std::string now = withfontlines(old, false, edited, own, changed);
  EXPECT_EQ(now, "'SET TABS 4'\n'SET X'\n'SET FONT.C 3/1'\n'SET FONT.K BOLD 3/16'\n'SET FONT.R 4/1'\n");
  EXPECT_TRUE(changed['C']);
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
  // The line gives a document of the type that font again when its profile runs.
  DocView* later = typed("tok");
  ASSERT_EQ(setquery::set(later, "FONT.K BOLD 3/16"), 0);
  EXPECT_EQ(later->classAttributes['K'], k);
  EXPECT_EQ(v->classAttributes['K'], k);
  EXPECT_EQ(v->classAttributes['K'] & FONT_BORDER, 0);
  EXPECT_EQ(v->classAttributes['k'], k);
  EXPECT_EQ(same->classAttributes['K'], k);
  EXPECT_EQ(other->classAttributes['K'], otherBefore);
}

// Fonts that came from elsewhere (the user profile, a typed SET FONT) stay out of the type
// profile, whether or not the type's profiles ran for the document.
TEST_F(TokensDialogTest, OkWritesOnlyTheClassesItChanged) {
  for (bool typeStageRan : {true, false}) {
    fs::remove(dir_ / "tok.QLU");
    std::ofstream(dir_ / "tok.QLU") << "'SET TABS 4'\n";
    DocView* v = make({"some text"});
    lexstrset(&v->document->docType, "tok");
    if (typeStageRan)
      std::memcpy(v->document->fontSnapshot, v->classAttributes, sizeof v->document->fontSnapshot);
    ASSERT_EQ(setquery::set(v, "FONT.P ITALIC 5 1"), 0);
    ASSERT_EQ(setquery::set(v, "FONT.Q 6 1"), 0);
    answers->answerDialogAsUser(1, {{1930, "K"}, {1924, "1"}});
    {
      TokensDialog d(nullptr, v);
      d.showModally();
    }
    EXPECT_EQ(read(dir_ / "tok.QLU"), "'SET TABS 4'\n'SET FONT.K BOLD " +
                                          std::to_string((v->classAttributes['K'] & 0x0F) + 1) + "/" +
                                          std::to_string(((v->classAttributes['K'] >> 4) & 0x0F) + 1) +
                                          "'\n")
        << typeStageRan;
    EXPECT_EQ(answers->unanswered(), 0);
  }
}

// A class with a border or a face of its own keeps it through a change of its colours and in
// its font line.
TEST_F(TokensDialogTest, AClassKeepsItsBorderAndItsFace) {
  std::ofstream(dir_ / "tok.QLU") << "'SET FONT.K BORDER 3/16'\n'SET FONT.M 2/1 FACE.Mono'\n";
  DocView* v = typed("tok");
  ASSERT_EQ(setquery::set(v, "FACE.Mono Courier_New fixed_pitch"), 0);
  ASSERT_EQ(setquery::set(v, "FONT.M 2/1 FACE.Mono"), 0);
  ASSERT_EQ(setquery::set(v, "FONT.K BORDER 3 16"), 0);
  ASSERT_EQ(setquery::set(v, "FONT.J BORDER 2 1"), 0);
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    corvel::testkit::enterField(d, 1930, "J");
    d.sendEvent(d.handle(), corvel::IEvent::command, 1903, 0);  // foreground 4
  });
  answers->answerDialog(1);
  {
    TokensDialog d(nullptr, v);
    d.showModally();
  }
  EXPECT_EQ(v->classAttributes['J'], FONT_BORDER | 0x0003);
  EXPECT_EQ(read(dir_ / "tok.QLU"),
            "'SET FONT.J BORDER 4/1'\n'SET FONT.K BORDER 3/16'\n'SET FONT.M 2/1 FACE.Mono'\n");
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

// A document opened without its type's profiles still has fonts of its own: the defaults give
// them back instead of clearing every class.
TEST_F(TokensDialogTest, DefaultsWithoutTheTypeProfilesKeepTheDocumentsFonts) {
  DocView* v = make({"some text"});
  lexstrset(&v->document->docType, "tok");
  // What the system profile sets before the type's profiles would run.
  ASSERT_EQ(setquery::set(v, "FONT.K BOLD 3 16"), 0);
  v->document->profileStages &= ~0x01u;
  qulprofiles(v);
  const uint16_t k = v->classAttributes['K'];
  ASSERT_EQ(k, FONT_BOLD | 0x00F2);
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    d.sendEvent(d.handle(), corvel::IEvent::command, 10, 0);
  });
  answers->answerDialog(1);
  {
    TokensDialog d(nullptr, v);
    d.showModally();
  }
  EXPECT_EQ(v->classAttributes['K'], k);
  EXPECT_EQ(v->classAttributes['C'], v->document->fontSnapshot['C']);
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

TEST_F(TokensDialogTest, TheSampleFileShowsInAnEmbeddedViewThatFollowsTheChosenFont) {
  std::ofstream(dir_ / "tok.smp") << "first sample line\nsecond sample line\n";
  installwindowcommands();  // the cursor goes to the pointer, as in the editor's windows
  DocView* v = typed("tok");
  Document* own = v->document;
  const size_t documents = lexdocuments().size();
  DocView* sample = nullptr;
  answers->actOnDialog([&](corvel::IFrameWindow& d) {
    auto* window = dynamic_cast<ViewWindow*>(d.windowWithId(1922));
    ASSERT_NE(window, nullptr);
    sample = window->shownView();
    ASSERT_NE(sample, nullptr);
    EXPECT_NE(sample->document, own);
    // The dialog's document stays the current one.
    EXPECT_EQ(rp->currentDocument, own);
    EXPECT_EQ(setquery::query(sample, "READONLY"), "READONLY ON");
    EXPECT_EQ(setquery::query(sample, "COMMANDLINE"), "COMMANDLINE OFF");
    EXPECT_EQ(setquery::query(sample, "CONTENT"), "CONTENT first sample line");
    // A font chosen shows in the sample view at once.
    corvel::testkit::enterField(d, 1930, "K");
    corvel::testkit::enterField(d, 1924, "1");                   // bold
    d.sendEvent(d.handle(), corvel::IEvent::command, 1902, 0);  // foreground 3
    EXPECT_EQ(sample->classAttributes['K'] & (FONT_BOLD | FONT_FOREGROUND), FONT_BOLD | 0x0002);
    EXPECT_EQ(v->classAttributes['K'] & FONT_BOLD, 0);  // the view waits for OK
    // A click on a character of class C in the sample chooses C.
    ASSERT_EQ(setquery::set(sample, "READONLY OFF"), 0);
    editortest::takeMacroLog();
    ASSERT_EQ(setquery::set(sample, "FONTS AACCCCCCCCCCCCCCC"), 0) << editortest::takeMacroLog();
    ASSERT_EQ(setquery::set(sample, "READONLY ON"), 0);
    corvel::testkit::processEvents(20);
    char none[1] = "";
    qlsshow(sample, none);  // the sample fits its window, as the next refresh does
    PlainTextWindow* text_window = window->text();
    ASSERT_NE(text_window, nullptr);
    auto* dialog = dynamic_cast<TokensDialog*>(&d);
    ASSERT_NE(dialog, nullptr);
    const int row = sample->cursorScreenRow > 0 ? sample->cursorScreenRow : 1;
    const int column = sample->prefixDisplayFormat.prefixWidth + 4;
    text_window->movePointerTo({column * text_window->cellWidth() + 1,
                                (row - 1) * text_window->cellHeight() + 1});
    dialog->sampleClicked();
    EXPECT_EQ(dialog->editedClass(), 'C');
    auto* box = dynamic_cast<corvel::IComboBox*>(d.windowWithId(1930));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "C");
  });
  answers->answerDialog(2);
  {
    TokensDialog d(nullptr, v);
    EXPECT_NE(d.sampleView(), nullptr);
    d.showModally();
  }
  EXPECT_EQ(answers->unanswered(), 0);
  // The sample went with the dialog; the dialog's document is current again.
  EXPECT_EQ(lexdocuments().size(), documents);
  EXPECT_FALSE(sample && lexviewalive(sample));
  EXPECT_EQ(rp->currentDocument, own);
  EXPECT_EQ(setquery::query(v, "ACTIONS"), "ACTIONS ON");
  removewindowcommands();
}

TEST_F(TokensDialogTest, WithoutASampleFileTheSampleTextStandsInItsPlace) {
  DocView* v = typed("tok");
  answers->actOnDialog([](corvel::IFrameWindow& d) { EXPECT_EQ(d.windowWithId(1922), nullptr); });
  answers->answerDialog(2);
  TokensDialog d(nullptr, v);
  EXPECT_EQ(d.sampleView(), nullptr);
  d.showModally();
  EXPECT_EQ(answers->unanswered(), 0);
}

TEST_F(TokensDialogTest, TheHelpButtonBesideTheSampleShowsTheDialogsPanel) {
  const char* old = std::getenv("HELP");
  const std::string savedHelp = old ? old : "";
  ::unsetenv("HELP");  // the shipped libraries
  helpsetup();
  ASSERT_NE(helpWindow(), nullptr);
  std::ofstream(dir_ / "tok.smp") << "sample\n";
  DocView* v = typed("tok");
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    ASSERT_NE(d.windowWithId(1922), nullptr);
    auto* help = dynamic_cast<corvel::IPushButton*>(d.windowWithId(3));
    ASSERT_NE(help, nullptr);
    help->click();
    EXPECT_EQ(helpWindow()->currentPanel(), dialoghelppanel(1920));
    EXPECT_NE(helpWindow()->currentPanel(), 16150);
  });
  answers->answerDialog(2);
  {
    TokensDialog d(nullptr, v);
    d.showModally();
  }
  EXPECT_EQ(answers->unanswered(), 0);
  helpend();
  if (old) ::setenv("HELP", savedHelp.c_str(), 1);
}

}  // namespace
