// The palettes file and the colours dialog: reading, the bad colour line, writing at OK, and the
// one SET that hands the colours to the editor.
#include "editor_fixture.h"

#include "dialog_files.h"

#include "dialogs/colors_dialog.h"
#include "dialogs/palettes.h"
#include "quiledit/model.h"

#include <corvel/color.h>
#include <corvel/frame.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
namespace fs = std::filesystem;

// A well-formed palette has a name line and sixteen colour lines. The bad text replaces the colour
// line at index badAt, counted from 0; the default of -1 matches no index, so all sixteen stay
// good.
std::string palette(const std::string& name, const std::string& bad = "", int badAt = -1) {
  std::string out = "PALETTE: " + name + "\n";
  for (int i = 0; i < 16; ++i) out += i == badAt ? bad + "\n" : "  0   0 128\n";
  return out;
}

// Three is well formed but is still missing from the result because it follows Two. The expected
// count of 2 equals the number of palettes holding a bad line, Two and Four, so a bad line after
// the first is still looked for.
TEST(Palettes, ABadColourLineDropsItsPaletteAndEveryLaterOne) {
  std::string text = std::string(kPalettesHeader) + "\n" + palette("One") +
                     palette("Two", "12 300 1000", 4) + palette("Three") +
                     palette("Four", "1 2 x", 0);
  PaletteFile f = parsepalettes(text);
  ASSERT_EQ(f.palettes.size(), 1u);
  EXPECT_EQ(f.palettes[0].name, "One");
  EXPECT_EQ(f.badPalettes, 2);
}

// Text after the third number is accepted, while a missing number, a four-digit number or a sign
// spoils the line. Each case goes in at index 0, so a bad one leaves no palette at all.
TEST(Palettes, ColourLinesAndNames) {
  struct Case {
    std::string line;
    bool good;
  } cases[] = {
      {"255   0   0", true},   {"  1 2 3 extra", true}, {"1 2", false},
      {"1 2 3000", false},     {"-1 2 3", false},       {"1 2 +3", false},
  };
  for (const Case& c : cases) {
    PaletteFile f = parsepalettes(palette("   Named   ", c.line, 0));
    EXPECT_EQ(f.palettes.size(), c.good ? 1u : 0u) << c.line;
    // A refused line leaves the vector empty, so the name can be looked at only for the good
    // cases. The blanks on both sides of it are gone.
    if (c.good) { EXPECT_EQ(f.palettes[0].name, "Named"); }
  }
  // A file that ends inside a palette adds nothing of it.
  EXPECT_TRUE(parsepalettes("PALETTE: Short\n1 2 3\n").palettes.empty());
}

// Eighteen lines are one header, one name and sixteen colours; the deleted palette adds none.
// Numbers are padded to three places, and an empty list still gives the header line.
TEST(Palettes, TheTextIsTheHeaderThenEachPaletteLeftInSixteenLines) {
  Palette red;
  red.name = "Cool";
  for (auto& c : red.colours) c = {0, 0, 0};
  red.colours[0] = {255, 0, 0};
  Palette gone = red;
  gone.name = "Gone";
  gone.deleted = true;
  std::string text = palettestext({red, gone});
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], "/* Quil Color Palettes - !DO NOT ALTER FORMAT! */");
  EXPECT_EQ(lines[1], "PALETTE: Cool");
  EXPECT_EQ(lines[2], "255   0   0");
  EXPECT_EQ(lines[3], "  0   0   0");
  EXPECT_EQ(palettestext({}), std::string(kPalettesHeader) + "\n");
}

// The colour tables are globals that OK overwrites, so they are saved before each test and put
// back after it.
class ColorsDialogTest : public WithDialogFiles<editortest::EditorTest> {
 protected:
  void SetUp() override {
    WithDialogFiles::SetUp();
    std::memcpy(saved_, paletteColours, sizeof saved_);
  }
  void TearDown() override {
    std::memcpy(paletteColours, saved_, sizeof saved_);
    // OK changes this table as well as paletteColours, so both must be restored or the next test
    // would start with changed colours.
    std::memcpy(cols.colours, saved_, sizeof saved_);
    WithDialogFiles::TearDown();
  }
  PaletteColour saved_[16];
};

TEST_F(ColorsDialogTest, SavingAPaletteWritesTheFileAtOkBesideTheUserProfile) {
  std::ofstream(dir_ / "PROFILE.QL") << "/* profile */\n";
  DocView* v = make({"x"});
  // No palettes file yet: message 572 in the message line; Save then OK makes one.
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    // Save opens a second dialog for the name from within this action. The first answer below
    // therefore goes to the name dialog, and the second ends the colours dialog.
    d.sendEvent(d.handle(), corvel::IEvent::command, 1979, 0);
  });
  answers->answerDialog(1, {{2510, "  Cool  "}});
  answers->answerDialog(1);
  {
    ColorsDialog dialog(nullptr, v);
    EXPECT_EQ(dialog.showModally(), 1u);
  }
  EXPECT_EQ(answers->unanswered(), 0);
  PaletteFile f = parsepalettes(read(dir_ / "palettes"));
  ASSERT_EQ(f.palettes.size(), 1u);
  EXPECT_EQ(f.palettes[0].name, "Cool");
  // No colour was edited, so the saved palette must equal the current table.
  EXPECT_EQ(std::memcmp(f.palettes[0].colours, paletteColours, sizeof paletteColours), 0);
  EXPECT_EQ(read(dir_ / "palettes").substr(0, std::strlen(kPalettesHeader)), kPalettesHeader);
}

TEST_F(ColorsDialogTest, OkAfterAColourChangeHandsTheWholeTableToTheEditor) {
  DocView* v = make({"x"});
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    d.sendEvent(d.handle(), corvel::IEvent::command, 1902, 0);  // colour 3
    // The field ids run downwards: 1973 is red, 1972 green and 1971 blue.
    corvel::testkit::enterField(d, 1973, "17");
    corvel::testkit::enterField(d, 1972, "34");
    corvel::testkit::enterField(d, 1971, "51");
  });
  answers->answerDialog(1);
  // The last entry is kept to show that handing over the whole table leaves an unedited colour as
  // it was.
  PaletteColour sixteen = paletteColours[15];
  {
    ColorsDialog dialog(nullptr, v);
    dialog.showModally();
  }
  // Button ids start at 1900, so button 1902 edits index 2, the third colour.
  EXPECT_EQ(paletteColours[2].red, 17);
  EXPECT_EQ(paletteColours[2].green, 34);
  EXPECT_EQ(paletteColours[2].blue, 51);
  EXPECT_EQ(cols.colours[2].blue, 51);
  EXPECT_EQ(paletteColours[15].red, sixteen.red);
  // No palette was added or deleted: no file.
  EXPECT_FALSE(fs::exists(dir_ / "palettes"));
}

// Each colour button shows its colour, and the sample the chosen button's, as they change.
TEST_F(ColorsDialogTest, TheButtonsAndTheSampleShowTheirColours) {
  DocView* v = make({"x"});
  // The colours are checked inside the action, while the dialog is still open. All sixteen buttons
  // are compared before the edit, since the table does not follow an edit until OK.
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    auto colourOf = [&](unsigned long id) { return d.windowWithId(id)->backgroundColor(); };
    for (int i = 0; i < 16; ++i) {
      const PaletteColour& p = paletteColours[i];
      EXPECT_EQ(colourOf(1900 + i), corvel::IColor(p.red, p.green, p.blue)) << i;
    }
    d.sendEvent(d.handle(), corvel::IEvent::command, 1902, 0);
    corvel::testkit::enterField(d, 1973, "17");
    corvel::testkit::enterField(d, 1972, "34");
    corvel::testkit::enterField(d, 1971, "51");
    EXPECT_EQ(colourOf(1902), corvel::IColor(17, 34, 51));
    EXPECT_EQ(colourOf(1977), corvel::IColor(17, 34, 51));
  });
  answers->answerDialog(corvel::ISystemCommand::close);
  ColorsDialog dialog(nullptr, v);
  EXPECT_EQ(dialog.showModally(), 2u);
  EXPECT_EQ(answers->unanswered(), 0);
}

TEST_F(ColorsDialogTest, CancelLeavesColoursAndFileAndABadFileShowsItsMessage) {
  std::string text = std::string(kPalettesHeader) + "\n" + palette("One") +
                     palette("Two", "12 300 1000", 1);
  std::ofstream(dir_ / "palettes") << text;
  DocView* v = make({"x"});
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    d.sendEvent(d.handle(), corvel::IEvent::command, 1902, 0);
    corvel::testkit::enterField(d, 1973, "99");
    d.sendEvent(d.handle(), corvel::IEvent::command, 1978, 0);  // delete
  });
  answers->answerDialog(corvel::ISystemCommand::close);
  PaletteColour before[16];
  std::memcpy(before, paletteColours, sizeof before);
  // The result is dropped on purpose: taking the log here empties it, so the text searched later
  // comes from this dialog alone.
  editortest::takeMacroLog();
  {
    ColorsDialog dialog(nullptr, v);
    EXPECT_EQ(dialog.showModally(), 2u);
  }
  std::string log = editortest::takeMacroLog();
  EXPECT_NE(log.find("colour line"), std::string::npos) << log;
  EXPECT_EQ(std::memcmp(before, paletteColours, sizeof before), 0);
  // The file must match to the last character: neither the cancelled delete nor the unreadable
  // palette Two may cause it to be rewritten.
  EXPECT_EQ(read(dir_ / "palettes"), text);
}

}  // namespace
