// PRINT as users see it: option errors, the settings kept in the store, the printer and font
// resolution, and what the print jobs put on paper (test printers write PDF files, read back
// with pdftotext).
#include "command_fixture.h"
#include "commands/setquery/settings_store.h"
#include "platform/system/profile_store.h"
#include "print/print.h"
#include "dialogs/job_status.h"
#include "quiledit/binding.h"
#include "vant_testing/home.h"

#include <corvel/application.h>
#include <corvel/controls.h>
#include <corvel/frame.h>
#include <corvel/graphics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
using commandtest::CommandTest;
using Kind = corvel::testkit::TestResponder::Kind;

const std::string kSoh = "\x01";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
bool lacks(const std::string& text, const std::string& part) { return !contains(text, part); }

// The output of a command of the test's own (file names of the test's temporary home).
std::string run(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

class Print : public CommandTest {
 protected:
  void SetUp() override {
    if (!corvel::IApplication::isInitialized()) corvel::IApplication::init();
    CommandTest::SetUp();
    editorsettings::open();
    editorsettings::store()->deleteKey(editorsettings::kApplication, "Print_Task");
    editorsettings::store()->deleteKey(editorsettings::kApplication, "Print_Fonts");
    dir = vant::testing::homeDir();
    usePrinters();
    std::remove(pdf("p1").c_str());
    std::remove(pdf("p2").c_str());
    savedPrintSettings() = SavedPrintSettings();  // as a new run of the editor
  }
  void TearDown() override {
    ASSERT_TRUE(editortest::pumpUntil([] { return printjobcount() == 0; }, 30000));
    setprintpagewatch(nullptr);
    corvel::IPrinter::clearTestPrinters();
    savedPrintSettings() = SavedPrintSettings();
    if (rp) rp->blockType = 0, rp->blockDocument = nullptr;
    CommandTest::TearDown();
  }
  // P1 (driver D1) is listed first, then "Laser 2"; pages of `pagePoints` (empty: A4).
  void usePrinters(corvel::ISize pagePoints = corvel::ISize()) {
    corvel::IPrinter::setTestPrinters({{"P1", "D1", pdf("p1"), pagePoints},
                                       {"Laser 2", "D2", pdf("p2"), pagePoints}});
  }
  std::string pdf(const std::string& name) const { return dir + "/" + name + ".pdf"; }
  static std::string stored(const char* key) {
    return platform::system::ProfileStore::open("ZVX")
        .getText(editorsettings::kApplication, key)
        .value_or("<none>");
  }
  static void store(const char* key, const std::string& value) {
    ASSERT_TRUE(editorsettings::store()->setText(editorsettings::kApplication, key, value));
  }
  std::vector<std::string> boxTexts() {
    std::vector<std::string> out;
    for (const auto& s : answers->shown())
      if (s.kind == Kind::messageBox) out.push_back(s.text);
    return out;
  }
  int print(DocView* v, const std::string& parameters) {
    std::vector<char> p(parameters.begin(), parameters.end());
    p.push_back('\0');
    return qlprint(v, p.data());
  }
  bool waitForJobs() {
    return editortest::pumpUntil([] { return printjobcount() == 0; }, 30000);
  }
  // One page of the PDF as text, laid out as printed (0: every page).
  static std::string pdfText(const std::string& file, int page = 0) {
    std::string cmd = "pdftotext -layout";
    if (page) cmd += " -f " + std::to_string(page) + " -l " + std::to_string(page);
    return run(cmd + " '" + file + "' -");
  }
  static int pageCount(const std::string& file) {
    std::string out = run("pdfinfo '" + file + "'");
    size_t at = out.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
  }
  // The line of `text` that holds `needle`, and the column where the needle begins.
  static std::pair<std::string, size_t> lineWith(const std::string& text, const std::string& needle) {
    size_t at = text.find(needle);
    if (at == std::string::npos) return {"", std::string::npos};
    size_t begin = text.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    size_t end = text.find('\n', at);
    return {text.substr(begin, end - begin), at - begin};
  }
  std::vector<std::string> numbered(int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back("line " + std::to_string(i));
    return out;
  }
  DocView* makeLines(const std::vector<std::string>& lines, const char* name) {
    DocView* v = editortest::newDocument(lines, name);
    made.push_back(v->document);
    return v;
  }
  std::string dir;
};

TEST_F(Print, ValuesOutOfRangeAndUnknownOptionsAreRefusedAndNothingIsSaved) {
  DocView* v = make({"a"});
  struct Case {
    const char* parameters;
    const char* insert;
  } cases[] = {
      {"FONTSIZE 101", "FONTSIZE 101"},   {"FONTSIZE 0", "FONTSIZE 0"},
      {"fontsize 1x", "FONTSIZE 1x"},     {"STARTMARGIN 100", "STARTMARGIN 100"},
      {"STARTMARGIN -1", "STARTMARGIN -1"}, {"COPIES 0", "COPIES 0"},
      {"COPIES 100", "COPIES 100"},       {"NOPRINT COPIES", "COPIES "},
      {"VISIBLE BOLD", "BOLD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(print(v, c.parameters), -4) << c.parameters;
    EXPECT_EQ(logLines(), std::vector<std::string>{msg(520, {c.insert})}) << c.parameters;
  }
  EXPECT_EQ(stored("Print_Task"), "<none>");
  // The limits themselves are accepted.
  EXPECT_EQ(print(v, "FONTSIZE 1 FONTSIZE 100 STARTMARGIN 0 STARTMARGIN 99 COPIES 1 COPIES 99 NOPRINT"), 0);
  EXPECT_EQ(stored("Print_Task"), "P1" + kSoh + "D1");
}

TEST_F(Print, FlagsAreKeptForTheNextPrintAndOffClearsThem) {
  DocView* v = make({"a"});
  EXPECT_EQ(print(v, "VISIBLE LINENUMBERS NOPRINT"), 0);
  EXPECT_EQ(savedPrintSettings().settings.visibleOnly, 1);
  EXPECT_EQ(savedPrintSettings().settings.lineNumbers, 1);
  EXPECT_EQ(print(v, "VISIBLE OFF NOPRINT"), 0);  // LINENUMBERS stays from the last PRINT
  EXPECT_EQ(savedPrintSettings().settings.visibleOnly, 0);
  EXPECT_EQ(savedPrintSettings().settings.lineNumbers, 1);
  EXPECT_EQ(print(v, "selected tokenized STARTMARGIN 7 COPIES 3 NOPRINT"), 0);
  const PrintSettings& s = savedPrintSettings().settings;
  EXPECT_EQ(s.selectedOnly, 1);
  EXPECT_EQ(s.tokenized, 1);
  EXPECT_EQ(s.startMargin, 7);
  EXPECT_EQ(s.copies, 3);
}

TEST_F(Print, ThePrinterAndDriverAreResolvedAndStoredAsPrintTask) {
  DocView* v = make({"a"});
  struct Case {
    const char* parameters;
    std::string task;
  } cases[] = {
      {"PRINTER \"No Such\" NOPRINT", "P1" + kSoh + "D1"},      // not installed: the first
      {"PRINTER \"Laser 2\" NOPRINT", "Laser 2" + kSoh + "D2"},  // quotes hold the blank
      {"NOPRINT", "Laser 2" + kSoh + "D2"},                      // the last PRINT's printer
      {"DRIVER x NOPRINT", "P1" + kSoh + "D1"},                  // the default and its driver
      {"PRINTER \"Laser 2\" DRIVER Other NOPRINT", "Laser 2" + kSoh + "Other"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(print(v, c.parameters), 0) << c.parameters;
    EXPECT_EQ(stored("Print_Task"), c.task) << c.parameters;
  }
  // The stored task is what a later run of the editor starts from.
  savedPrintSettings() = SavedPrintSettings();
  EXPECT_EQ(print(v, "NOPRINT"), 0);
  EXPECT_EQ(savedPrintSettings().settings.driverName, "Other");
}

TEST_F(Print, PrintFontsKeepsTheFourNewestEntries) {
  DocView* v = make({"a"});
  std::string six;
  for (int i = 1; i <= 6; ++i)
    six += "E" + std::to_string(i) + kSoh + "Face" + std::to_string(i) + kSoh +
           std::to_string(8 + i) + kSoh + "1010010" + kSoh;
  store("Print_Fonts", six);
  EXPECT_EQ(print(v, "FONTSIZE 12 NOPRINT"), 0);
  // Entries read later are newer; the printer of this PRINT is the newest of all.
  EXPECT_EQ(stored("Print_Fonts"),
            "P1" + kSoh + kSoh + "12" + kSoh + "0000000" + kSoh +
            "E6" + kSoh + "Face6" + kSoh + "14" + kSoh + "1010010" + kSoh +
            "E5" + kSoh + "Face5" + kSoh + "13" + kSoh + "1010010" + kSoh +
            "E4" + kSoh + "Face4" + kSoh + "12" + kSoh + "1010010" + kSoh);

  // A printer's remembered font comes back with it, flags and all; a bad entry is dropped.
  savedPrintSettings() = SavedPrintSettings();
  store("Print_Fonts", "P1" + kSoh + "Mono" + kSoh + "x" + kSoh + "1" + kSoh +
                           "Laser 2" + kSoh + "Serif" + kSoh + "11" + kSoh + "0101101" + kSoh);
  EXPECT_EQ(print(v, "PRINTER \"Laser 2\" NOPRINT"), 0);
  const PrintFont& f = savedPrintSettings().settings.font;
  EXPECT_EQ(f.face, "Serif");
  EXPECT_EQ(f.pointSize, 11);
  EXPECT_EQ(std::vector<int>(f.flags, f.flags + 7), (std::vector<int>{0, 1, 0, 1, 1, 0, 1}));
  EXPECT_EQ(savedPrintSettings().printerFonts.size(), 1u);
}

TEST_F(Print, NoViewAndNoPrinterAreReportedInABox) {
  EXPECT_EQ(print(nullptr, "LINENUMBERS"), 3);
  auto boxes = boxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_PRED2(contains, boxes[0], msg(409));
  EXPECT_EQ(stored("Print_Task"), "P1" + kSoh + "D1");  // saved all the same
  EXPECT_EQ(savedPrintSettings().settings.lineNumbers, 1);

  answers->clear();
  corvel::IPrinter::setTestPrinters({});
  savedPrintSettings() = SavedPrintSettings();
  store("Print_Task", "");
  DocView* v = make({"a"});
  EXPECT_EQ(print(v, ""), 2);
  boxes = boxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_PRED2(contains, boxes[0], msg(540));
}

TEST_F(Print, PromptShowsThePrintDialogWhoseOkPrintsAndCancelDoesNot) {
  DocView* v = make({"first line of the text", "second", "third"});
  // Cancel: nothing printed, nothing kept, the open-dialog count back.
  const int32_t up = rp->dialogUpCount;
  answers->answerDialog(corvel::ISystemCommand::close);
  EXPECT_EQ(print(v, "PROMPT"), 1);
  EXPECT_EQ(rp->dialogUpCount, up);
  ASSERT_TRUE(waitForJobs());
  EXPECT_EQ(pageCount(pdf("p1")), -1);
  EXPECT_EQ(pageCount(pdf("p2")), -1);
  ASSERT_FALSE(answers->shown().empty());
  EXPECT_EQ(answers->shown().back().id, 8020u);

  // OK with the second printer chosen, two copies and line numbers: the dialog's printer
  // replaces the one named before PROMPT.
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    auto* printers = dynamic_cast<corvel::IComboBox*>(d.windowWithId(8024));
    ASSERT_NE(printers, nullptr);
    ASSERT_EQ(printers->count(), 2);
    printers->select(1);
    corvel::testkit::enterField(d, 8025, "2");
    dynamic_cast<corvel::ICheckBox*>(d.windowWithId(8021))->select(true);
  });
  answers->answerDialog(1);
  EXPECT_EQ(print(v, "PRINTER P1 PROMPT"), 0);
  ASSERT_TRUE(waitForJobs());
  EXPECT_EQ(pageCount(pdf("p1")), -1);
  EXPECT_EQ(pageCount(pdf("p2")), 1);
  std::string text = pdfText(pdf("p2"));
  EXPECT_PRED2(contains, text, "1. first line of the text");
  EXPECT_EQ(stored("Print_Task"), "Laser 2" + kSoh + "D2");
  EXPECT_EQ(savedPrintSettings().settings.copies, 2);
  EXPECT_EQ(savedPrintSettings().settings.lineNumbers, 1);
}

TEST_F(Print, TheDialogsCopiesOfZeroKeepsTheRestAndItsFontIsKeptForThePrinter) {
  DocView* v = make({"a"});
  ASSERT_EQ(print(v, "VISIBLE NOPRINT"), 0);
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    corvel::testkit::enterField(d, 8025, "0");
    dynamic_cast<corvel::ICheckBox*>(d.windowWithId(8023))->select(false);
  });
  answers->answerDialog(1);
  EXPECT_EQ(print(v, "PROMPT NOPRINT"), 0);
  EXPECT_EQ(savedPrintSettings().settings.visibleOnly, 1);  // copies 0: the boxes are not read
  EXPECT_EQ(savedPrintSettings().settings.copies, 0);

  // The font button: the font dialog's choice is kept for the selected printer.
  answers->actOnDialog([](corvel::IFrameWindow& d) {
    dynamic_cast<corvel::IComboBox*>(d.windowWithId(8024))->select(1);
    dynamic_cast<corvel::IPushButton*>(d.windowWithId(16))->click();
  });
  answers->answerFontDialog("Monospace", 11);
  answers->answerDialog(corvel::ISystemCommand::close);
  EXPECT_EQ(print(v, "PROMPT"), 1);
  PrintFont f = findprinterfont(savedPrintSettings(), "Laser 2");
  EXPECT_EQ(f.pointSize, 11);
  EXPECT_FALSE(f.face.empty());
  EXPECT_PRED2(contains, stored("Print_Fonts"), "Laser 2" + kSoh);
}

// The line height and character width of the default font on a 300 dpi printer, in pixels.
std::pair<int, int> defaultMetrics() {
  std::string scratch = vant::testing::homeDir() + "/probe.pdf";
  corvel::IPrinter printer(scratch, 300);
  corvel::IGraphicContext gc(printer);
  gc.setFont(corvel::IFont());
  return {gc.charHeight(), gc.charWidth()};
}

// The page height in points that holds `lines` lines of the default font at 300 dpi, with the
// two free lines above and below and the one spare line.
int pointsForLines(int lines) {
  double height = (lines + 5 + 0.5) * defaultMetrics().first;
  return static_cast<int>(std::ceil(height * 72 / 300));
}

TEST_F(Print, LineNumbersWidenWithThePageAndLine61StartsPage2) {
  usePrinters(corvel::ISize(595, pointsForLines(60)));
  DocView* v = makeLines(numbered(130), "/work/numbered.txt");
  EXPECT_EQ(print(v, "LINENUMBERS"), 0);
  ASSERT_TRUE(waitForJobs());
  ASSERT_EQ(pageCount(pdf("p1")), 3);

  const std::string page1 = pdfText(pdf("p1"), 1), page2 = pdfText(pdf("p1"), 2);
  EXPECT_PRED2(contains, page1, "60. line 60");
  EXPECT_PRED2(lacks, page1, "line 61");
  EXPECT_PRED2(contains, page2, "61. line 61");
  EXPECT_PRED2(contains, page2, "120. line 120");
  EXPECT_PRED2(lacks, page2, "line 121");
  // Page 1 numbers right-justified to two digits, page 2 to three: " 61. ".
  auto [one, at1] = lineWith(page1, "1. line 1\n");
  auto [ten, at10] = lineWith(page1, "10. line 10");
  EXPECT_EQ(at1, at10 + 1) << one << "|" << ten;
  auto [sixtyOne, at61] = lineWith(page2, "61. line 61");
  auto [hundred, at100] = lineWith(page2, "100. line 100");
  EXPECT_EQ(at61, at100 + 1) << sixtyOne << "|" << hundred;
}

TEST_F(Print, SelectedPrintsTheBlockOfItsOwnDocumentOnly) {
  DocView* v = makeLines(numbered(5), "selected.txt");
  DocView* other = makeLines({"other"}, "other.txt");
  rp->blockType = 1;
  rp->blockDocument = v->document;
  rp->blockFirst = editortest::elementAt(v->document, 2);
  rp->blockLast = editortest::elementAt(v->document, 3);
  EXPECT_EQ(print(v, "SELECTED"), 0);
  ASSERT_TRUE(waitForJobs());
  std::string text = pdfText(pdf("p1"));
  EXPECT_PRED2(contains, text, "line 2");
  EXPECT_PRED2(contains, text, "line 3");
  EXPECT_PRED2(lacks, text, "line 1");
  EXPECT_PRED2(lacks, text, "line 4");

  // The block lies in another document: the whole document is printed.
  EXPECT_EQ(print(other, "SELECTED PRINTER \"Laser 2\""), 0);
  ASSERT_TRUE(waitForJobs());
  EXPECT_PRED2(contains, pdfText(pdf("p2")), "other");
}

// A writer holds the document when PRINT runs and deletes the block's lines before the job gets
// the document: the job prints the document as it is then, not the elements that are gone.
TEST_F(Print, ABlockDeletedBeforeTheJobHasTheDocumentIsNotWalked) {
  struct Case {
    int scrap;  // lines deleted from line 2 on
    std::vector<const char*> printed, absent;
  } cases[] = {
      {2, {"line 1", "line 4", "line 5"}, {"line 2", "line 3"}},  // the block went with them
      {1, {"line 3"}, {"line 1", "line 2", "line 4"}},             // what is left of the block
  };
  for (const Case& c : cases) {
    DocView* v = makeLines(numbered(5), "changed.txt");
    rp->blockType = 1;
    rp->blockDocument = v->document;
    rp->blockFirst = editortest::elementAt(v->document, 2);
    rp->blockLast = editortest::elementAt(v->document, 3);
    for (int n : {2, 3}) editortest::elementAt(v->document, n)->flags |= ELEM_INBLOCK;
    ASSERT_EQ(lexlockdoc(0, v->document), 0);  // the writer
    EXPECT_EQ(print(v, "SELECTED"), 0);
    for (int i = 0; i < c.scrap; ++i) qlEleScrap(v, editortest::elementAt(v->document, 2), 0);
    ASSERT_EQ(lexunlockdoc(0, v->document), 0);
    ASSERT_TRUE(waitForJobs());
    const std::string text = pdfText(pdf("p1"));
    for (const char* line : c.printed) EXPECT_PRED2(contains, text, line) << c.scrap;
    for (const char* line : c.absent) EXPECT_PRED2(lacks, text, line) << c.scrap;
    rp->blockType = 0, rp->blockDocument = nullptr;
  }
}

TEST_F(Print, VisibleSkipsHiddenElementsAndStillEndsAtTheBlocksLast) {
  DocView* v = makeLines(numbered(5), "visible.txt");
  rp->blockType = 1;
  rp->blockDocument = v->document;
  rp->blockFirst = editortest::elementAt(v->document, 2);
  rp->blockLast = editortest::elementAt(v->document, 4);
  for (int n : {3, 4}) editortest::elementAt(v->document, n)->classMask = 0;  // in no class
  EXPECT_EQ(print(v, "VISIBLE SELECTED"), 0);
  ASSERT_TRUE(waitForJobs());
  std::string text = pdfText(pdf("p1"));
  EXPECT_PRED2(contains, text, "line 2");
  for (const char* absent : {"line 1", "line 3", "line 4", "line 5"})
    EXPECT_PRED2(lacks, text, absent);
}

TEST_F(Print, TokenizedPrintsEveryRunOfTheLine) {
  DocView* v = makeLines({"alpha beta gamma"}, "tokens.txt");
  Element* e = editortest::elementAt(v->document, 1);
  std::string fonts = "AAAAAABBBBBCCCCC";
  ASSERT_EQ(lexfont(fonts.c_str(), v, e), 0);
  ASSERT_EQ(editortest::fonts(e), fonts);
  v->classAttributes['A'] = 0x1000 | 0x04;           // bold, colour slot 4
  v->classAttributes['B'] = 0x4000 | 0x0F;           // reverse
  v->classAttributes['C'] = 0x1000 | 0x04;           // looks as A does
  EXPECT_EQ(print(v, "TOKENIZED LINENUMBERS"), 0);
  ASSERT_TRUE(waitForJobs());
  EXPECT_PRED2(contains, pdfText(pdf("p1")), "1. alpha beta gamma");
  v->classAttributes['A'] = v->classAttributes['B'] = v->classAttributes['C'] = 0;
}

// The x position in points of the first word `word` on the PDF's pages.
double wordX(const std::string& file, const std::string& word) {
  std::string out = run("pdftotext -bbox '" + file + "' -");
  size_t at = out.find(">" + word + "</word>");
  if (at == std::string::npos) return -1;
  size_t x = out.rfind("xMin=\"", at);
  return x == std::string::npos ? -1 : std::atof(out.c_str() + x + 6);
}

TEST_F(Print, StartMarginAndTheTitleReachThePaper) {
  DocView* v = makeLines({"margin text"}, "C:\\work\\title.txt");
  EXPECT_EQ(print(v, "STARTMARGIN 0"), 0);
  ASSERT_TRUE(waitForJobs());
  const double plain = wordX(pdf("p1"), "margin");
  EXPECT_EQ(print(v, "STARTMARGIN 10"), 0);
  ASSERT_TRUE(waitForJobs());
  const double shifted = wordX(pdf("p1"), "margin");
  ASSERT_GE(plain, 0);
  EXPECT_NEAR(shifted - plain, 10 * defaultMetrics().second * 72.0 / 300, 1.0);
  // Backslashes of the document name reach the spooler as slashes.
  EXPECT_PRED2(contains, run("pdfinfo '" + pdf("p1") + "'"), "C:/work/title.txt");
}

std::atomic<int> g_pagesSeen{0};
std::string g_component;
bool g_stopEnabled = false;

TEST_F(Print, StoppingAfterPage1AbandonsTheDocument) {
  usePrinters(corvel::ISize(595, pointsForLines(60)));
  DocView* v = makeLines(numbered(200), "stopped.txt");
  g_pagesSeen = 0;
  setprintpagewatch([](uint32_t page) {
    if (page == 2) {
      auto shown = printjobwindows();
      if (!shown.empty()) g_component = shown[0].component, g_stopEnabled = shown[0].stopEnabled;
      stopprintjobs();  // the Stop button of the status window
    }
    g_pagesSeen = static_cast<int>(page);
  });
  EXPECT_EQ(print(v, "LINENUMBERS"), 0);
  ASSERT_TRUE(waitForJobs());
  EXPECT_EQ(g_pagesSeen.load(), 2);  // it ended at the first line of page 2
  EXPECT_EQ(g_component, msg(501, {"stopped.txt"}));
  EXPECT_TRUE(g_stopEnabled);
  EXPECT_FALSE(std::ifstream(pdf("p1")).good());  // no page reached the printer
  EXPECT_TRUE(boxTexts().empty());                // and no message
}

std::atomic<int> g_waiting{0};

// The status window on the screen: its Stop button, pressed on the window thread while the job
// waits at its second page, abandons the document; the window goes with the job.
TEST_F(Print, TheStatusWindowsStopButtonAbandonsTheDocument) {
  usePrinters(corvel::ISize(595, pointsForLines(60)));
  DocView* v = makeLines(numbered(200), "window.txt");
  g_waiting = 0;
  setprintpagewatch([](uint32_t page) {
    if (page != 2) return;
    g_waiting = 1;
    // Until the Stop button is pressed (at most ten seconds).
    for (int i = 0; i < 5000 && printjobwindows().size() == 1 && !printjobwindows()[0].stopped; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    g_waiting = 2;
  });
  EXPECT_EQ(print(v, ""), 0);
  ASSERT_EQ(JobStatusWindow::all().size(), 1u);
  JobStatusWindow* w = JobStatusWindow::all()[0];
  w->refresh();
  EXPECT_EQ(w->component(), msg(501, {"window.txt"}));
  EXPECT_TRUE(w->stopEnabled());
  ASSERT_TRUE(editortest::pumpUntil([] { return g_waiting.load() == 1; }, 20000));
  w->pressStop();
  ASSERT_TRUE(waitForJobs());
  EXPECT_EQ(g_waiting.load(), 2);
  EXPECT_FALSE(std::ifstream(pdf("p1")).good());
  EXPECT_TRUE(JobStatusWindow::all().empty());
}

TEST_F(Print, ADocumentWithoutElementsPrintsNothingAndABrokenPrinterIsReported) {
  DocView* empty = makeLines({}, "empty.txt");
  EXPECT_EQ(print(empty, ""), 0);
  EXPECT_EQ(printjobcount(), 0);
  EXPECT_FALSE(std::ifstream(pdf("p1")).good());

  // The printer's output cannot be written: message box 503, no file.
  corvel::IPrinter::setTestPrinters({{"P1", "D1", dir + "/missing-dir/p1.pdf", {}}});
  DocView* v = makeLines({"x"}, "broken.txt");
  EXPECT_EQ(print(v, ""), 0);
  ASSERT_TRUE(waitForJobs());
  auto boxes = boxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_PRED2(contains, boxes[0], msg(503));
}

}  // namespace

namespace {
// With the event window, a finished job is handed to the window thread, which deletes it.
TEST_F(Print, TheWindowThreadDeletesAFinishedJob) {
  ASSERT_EQ(lexcreateeventwindow(), 0);
  DocView* v = makeLines({"through the event window"}, "events.txt");
  EXPECT_EQ(print(v, ""), 0);
  EXPECT_TRUE(waitForJobs());  // pumps the window thread's events
  EXPECT_PRED2(contains, pdfText(pdf("p1")), "through the event window");
  closeeventwindow(1);
}
}  // namespace
