// Painting through the graphic context: on windows, images and the PDF printer.
#include "support.h"

#include "vant_testing/home.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvel;

namespace {

// Paints rows of fixed-pitch text the way the editor's text window does.
class RowPainter : public IPaintHandler {
 public:
  std::vector<std::string> rows;
  int paints = 0;
  IFont font{"DejaVu Sans Mono", 11};

  void paintRows(IGraphicContext& gc) {
    gc.setFont(font);
    int w = gc.charWidth(), h = gc.charHeight();
    gc.fillRectangle(IRectangle(IPoint(0, 0), gc.size()), IColor::white);
    IGraphicContext::TextOptions o;
    o.encoding = ITextEncoding::cp1252;
    o.fixedAdvance = w;
    o.opaque = true;
    for (size_t r = 0; r < rows.size(); ++r) {
      gc.setPenColor(IColor::black).setBackgroundColor(IColor::white);
      gc.drawText(IPoint(2 * w, static_cast<int>(r) * h + 1), rows[r], o);
    }
  }

 protected:
  bool paintWindow(IPaintEvent& e) override {
    ++paints;
    paintRows(e.graphicContext());
    return true;
  }
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(CorvelTest, TextPaintedOnAWindowShowsInItsPicture) {
  IFrameWindow frame("Paint", 1, nullptr, IRectangle(0, 0, 400, 120));
  ICanvas canvas(70, &frame, &frame);
  frame.setClient(&canvas);
  RowPainter painter;
  painter.rows = {"HELLO", ""};
  painter.handleEventsFor(&canvas);
  frame.show();
  ASSERT_TRUE(testkit::waitFor([&] { return painter.paints > 0; }));

  IImage shot = canvas.grabImage();
  ASSERT_FALSE(shot.isNull());
  int w = painter.font.avgCharWidth(), h = painter.font.maxCharHeight();
  IRectangle run(2 * w, 1, 7 * w, h + 1);
  EXPECT_GT(shot.countPixelsNot(IColor::white, run), 20);  // the glyphs
  EXPECT_EQ(shot.countPixelsNot(IColor::white, IRectangle(0, 0, 2 * w, h)), 0);  // nothing left of it
  EXPECT_EQ(shot.countPixelsNot(IColor::white, IRectangle(0, h + 2, 400, 2 * h)), 0);  // the empty row

  std::string png = vant::testing::homeDir() + "/hello.png";
  ASSERT_TRUE(testkit::grabToPng(canvas, png));
  IImage back = IImage::load(png);
  ASSERT_EQ(back.size(), shot.size());
  EXPECT_EQ(back.countPixelsNot(IColor::white, run), shot.countPixelsNot(IColor::white, run));

  painter.rows = {"WORLD", ""};
  canvas.refresh();
  ASSERT_TRUE(testkit::waitFor([&] { return painter.paints > 1; }));
  IImage other = canvas.grabImage();
  long differ = 0;
  for (int y = run.top; y < run.bottom; ++y)
    for (int x = run.left; x < run.right; ++x) differ += !(other.pixel(x, y) == shot.pixel(x, y));
  EXPECT_GT(differ, 20);  // another text, another picture
}

TEST_F(CorvelTest, DrawingOutsideAPaintEventStaysWithoutAskingThePaintHandlerAgain) {
  IFrameWindow frame("Paint", 1, nullptr, IRectangle(0, 0, 200, 100));
  ICanvas canvas(70, &frame, &frame);
  frame.setClient(&canvas);
  RowPainter painter;
  painter.handleEventsFor(&canvas);
  frame.show();
  ASSERT_TRUE(testkit::waitFor([&] { return painter.paints > 0; }));
  int before = painter.paints;
  {
    IGraphicContext gc(canvas);
    gc.setFillColor(IColor::red).drawRectangle(IRectangle(10, 10, 30, 30), IGraphicContext::fill);
    // The cursor: an inverting fill, twice, leaves the cells as they were.
    gc.setMixMode(IGraphicContext::xorMix).setFillColor(IColor::white);
    gc.drawRectangle(IRectangle(50, 10, 52, 30), IGraphicContext::fill);
  }
  testkit::processEvents(20);
  IImage shot = canvas.grabImage();
  EXPECT_EQ(shot.pixel(20, 20), IColor(IColor::red));
  EXPECT_EQ(shot.pixel(51, 20), IColor(IColor::black));  // white inverted
  {
    IGraphicContext gc(canvas);
    gc.setMixMode(IGraphicContext::xorMix).setFillColor(IColor::white);
    gc.drawRectangle(IRectangle(50, 10, 52, 30), IGraphicContext::fill);
  }
  testkit::processEvents(20);
  EXPECT_EQ(canvas.grabImage().pixel(51, 20), IColor(IColor::white));
  EXPECT_EQ(painter.paints, before);

  // The window system asks for the picture while a context is still open on the canvas.
  {
    IGraphicContext gc(canvas);
    gc.fillRectangle(IRectangle(100, 10, 120, 30), IColor::green);
    EXPECT_EQ(canvas.grabImage().pixel(110, 20), IColor(IColor::green));
    IGraphicContext nested(canvas);  // a second context on the same canvas shares the first's painter
    nested.fillRectangle(IRectangle(130, 10, 140, 30), IColor::blue);
  }
  testkit::processEvents(20);
  EXPECT_EQ(canvas.grabImage().pixel(135, 20), IColor(IColor::blue));

  // A paint handler that throws leaves the window usable.
  struct Broken : IPaintHandler {
    bool paintWindow(IPaintEvent&) override { throw IInvalidRequest("broken"); }
  } broken;
  broken.handleEventsFor(&canvas);
  canvas.refresh();
  testkit::processEvents(20);
  EXPECT_FALSE(canvas.grabImage().isNull());

  IStaticText label(5, &canvas, &canvas);
  EXPECT_THROW(IGraphicContext{label}, IInvalidRequest);  // only canvases are drawn on
}

TEST_F(CorvelTest, FixedAdvancesPlaceEveryGlyphInItsCell) {
  IImage img(ISize(700, 40), IColor::white);
  IGraphicContext gc(img);
  gc.setFont(IFont("DejaVu Sans Mono", 10)).setPenColor(IColor::black);
  IGraphicContext::TextOptions o;
  o.fixedAdvance = 20;
  EXPECT_EQ(gc.drawText(IPoint(0, 0), "|||", o), 60);
  // Three bars, one in each 20-pixel cell, and nothing between the cells' glyphs.
  for (int cell = 0; cell < 3; ++cell)
    EXPECT_GT(img.countPixelsNot(IColor::white, IRectangle(cell * 20, 0, cell * 20 + 20, 30)), 0) << cell;
  EXPECT_EQ(img.countPixelsNot(IColor::white, IRectangle(60, 0, 700, 40)), 0);

  std::string wide(300, 'x');
  o.fixedAdvance = 2;
  EXPECT_EQ(gc.drawText(IPoint(0, 20), wide, o), 600);  // 300 equal advances
  std::vector<int> adv = {5, 10, 15};
  o.advances = adv.data();
  EXPECT_EQ(gc.drawText(IPoint(0, 0), "abc", o), 30);

  // cp1252 bytes: the euro sign is 0x80.
  EXPECT_EQ(cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(utf8ToCp1252("\xE2\x82\xAC" "a\xC3\xA9"), "\x80" "a\xE9");
}

TEST_F(CorvelTest, FontsHaveMetricsAndScaleWithTheDevice) {
  IFont f("DejaVu Sans Mono", 10);
  EXPECT_TRUE(f.isFixed());
  EXPECT_GT(f.avgCharWidth(), 0);
  EXPECT_GT(f.maxCharHeight(), f.maxDescender());
  EXPECT_EQ(f.maxCharHeight(), f.maxAscender() + f.maxDescender());
  auto fixed = IFont::families(true);
  EXPECT_NE(std::find(fixed.begin(), fixed.end(), "DejaVu Sans Mono"), fixed.end());
  EXPECT_FALSE(IFont::pointSizes("DejaVu Sans Mono").empty());

  IFont bold = f;
  bold.setBold();
  EXPECT_FALSE(bold == f);
  EXPECT_FALSE(f.isBold());

  std::string pdf = vant::testing::homeDir() + "/metrics.pdf";
  IPrinter printer(pdf, 300);
  IImage screen(ISize(10, 10));
  IGraphicContext onScreen(screen), onPaper(printer);
  onScreen.setFont(f);
  onPaper.setFont(f);
  EXPECT_EQ(onPaper.resolution(), 300);
  EXPECT_NEAR(double(onPaper.charHeight()) / onScreen.charHeight(), 300.0 / onScreen.resolution(), 0.4);
}

TEST_F(CorvelTest, TheSamePaintingOnThePrinterMakesAPdf) {
  std::string pdf = vant::testing::homeDir() + "/rows.pdf";
  RowPainter painter;
  painter.rows = {"PRINTED LINE 1", "PRINTED LINE 2"};
  {
    IPrinter printer(pdf, 300);
    printer.setTitle("rows");
    EXPECT_GT(printer.pageSize().width, 2000);  // A4 at 300 dpi
    {
      IGraphicContext gc(printer);
      painter.paintRows(gc);
    }
    EXPECT_TRUE(printer.newPage());
    {
      IGraphicContext gc(printer);
      painter.paintRows(gc);
    }
    EXPECT_EQ(printer.pageCount(), 2);
    EXPECT_TRUE(printer.endDocument());
  }
  std::string bytes = slurp(pdf);
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_NE(bytes.find("DejaVu"), std::string::npos);  // the font went in with the text
  EXPECT_NE(bytes.find("/Count 2"), std::string::npos);

  IPrinter bad("/nonexistent-dir/x.pdf");
  EXPECT_THROW(IGraphicContext{bad}, IOutOfWindowResource);
  EXPECT_FALSE(bad.endDocument());
}

// A PDF that replaces a file is written as every rewritten file is: the old file keeps its mode,
// a symbolic link stays a link to the file it names, a new file gets the usual mode.
TEST_F(CorvelTest, APdfOverAnExistingFileKeepsItsModeAndItsLink) {
  const std::string dir = vant::testing::homeDir();
  const std::string kept = dir + "/kept.pdf", target = dir + "/target.pdf",
                    link = dir + "/link.pdf", fresh = dir + "/fresh.pdf";
  for (const std::string& f : {kept, target}) std::ofstream(f) << "old";
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  ASSERT_EQ(::symlink("target.pdf", link.c_str()), 0);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  for (const std::string& f : {kept, link, fresh}) {
    IPrinter printer(f, 300);
    IGraphicContext(printer).drawText(IPoint(10, 10), "replaced");
    EXPECT_TRUE(printer.endDocument()) << f;
  }
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(slurp(kept).substr(0, 5), "%PDF-");
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(slurp(target).substr(0, 5), "%PDF-");
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(CorvelTest, ATestPrinterListTakesThePlaceOfTheSystemsPrinters) {
  const std::string dir = vant::testing::homeDir();
  IPrinter::setTestPrinters({{"P1", "D1", dir + "/p1.pdf", ISize()},
                             {"Laser 2", "D2", dir + "/p2.pdf", ISize(300, 400)}});
  auto names = IPrinter::installed();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].name, "P1");
  EXPECT_EQ(names[0].driver, "D1");
  EXPECT_EQ(names[1].name, "Laser 2");
  EXPECT_EQ(IPrinter::open("p1"), nullptr);  // names match exactly
  EXPECT_EQ(IPrinter::open("P3"), nullptr);

  {
    auto printer = IPrinter::open("Laser 2", 3);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->copies(), 3);
    EXPECT_EQ(printer->physicalOffsetY(), 0);
    // The page size in points reaches the device at its resolution.
    EXPECT_NEAR(printer->pageSize().height, 400 * printer->resolution() / 72, 1);
    IGraphicContext(*printer).drawText(IPoint(10, 10), "second printer");
    EXPECT_FALSE(std::ifstream(dir + "/p2.pdf").good());  // nothing appears before the end
    EXPECT_TRUE(printer->endDocument());
  }
  EXPECT_EQ(slurp(dir + "/p2.pdf").substr(0, 5), "%PDF-");

  // An abandoned document leaves no file, not even a partial one beside the target.
  {
    auto printer = IPrinter::open("P1");
    ASSERT_NE(printer, nullptr);
    IGraphicContext(*printer).drawText(IPoint(10, 10), "page 1");
    EXPECT_TRUE(printer->newPage());
    printer->abortDocument();
    EXPECT_FALSE(printer->endDocument());
  }
  EXPECT_FALSE(std::ifstream(dir + "/p1.pdf").good());
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().rfind("p1.pdf", 0), std::string::npos)
        << entry.path();

  IPrinter::setTestPrinters({});
  EXPECT_TRUE(IPrinter::installed().empty());
  EXPECT_EQ(IPrinter::open("P1"), nullptr);
  IPrinter::clearTestPrinters();
}

TEST_F(CorvelTest, AttributesColoursAndLinesReachThePixels) {
  // The 16 predefined colours, by number.
  const std::pair<int, std::uint32_t> table[] = {{0, 0xFFFFFF}, {1, 0x000000}, {2, 0x0000FF}, {3, 0xFF0000},
                                                 {7, 0xFFFF00}, {9, 0x000080}, {15, 0xCCCCCC}, {16, 0xFFFFFF}};
  for (auto& [n, rgb] : table) EXPECT_EQ(IColor::predefined(n).asRGB(), rgb) << n;

  auto inked = [](bool bold, bool italic, bool underline, long* underRow) {
    IImage img(ISize(200, 40), IColor::white);
    IGraphicContext gc(img);
    IFont f("DejaVu Sans Mono", 12);
    f.setBold(bold).setItalic(italic).setUnderscore(underline);
    gc.setFont(f).setPenColor(IColor::black);
    IGraphicContext::TextOptions o;
    o.fixedAdvance = gc.charWidth();
    gc.drawText(IPoint(0, 0), "mmmm", o);
    if (underRow) *underRow = img.countPixelsNot(IColor::white, IRectangle(0, gc.ascent() + 1, 4 * o.fixedAdvance, gc.charHeight()));
    return img.countPixelsNot(IColor::white, IRectangle(0, 0, 200, 40));
  };
  long plainUnder = 0, underUnder = 0;
  long plain = inked(false, false, false, &plainUnder);
  EXPECT_GT(inked(true, false, false, nullptr), plain);  // bold strokes are heavier
  inked(false, false, true, &underUnder);
  EXPECT_GT(underUnder, plainUnder);  // the underline below the baseline

  // Opaque runs fill their cells with the background; lines use the pen.
  IImage img(ISize(100, 40), IColor::white);
  {
    IGraphicContext gc(img);
    gc.setFont(IFont("DejaVu Sans Mono", 10)).setPenColor(IColor::yellow).setBackgroundColor(IColor::darkBlue);
    IGraphicContext::TextOptions o;
    o.fixedAdvance = gc.charWidth();
    o.opaque = true;
    gc.drawText(IPoint(0, 0), "  ", o);
    EXPECT_EQ(img.pixel(1, 1), IColor(IColor::darkBlue));
    EXPECT_EQ(img.pixel(2 * gc.charWidth() + 1, 1), IColor(IColor::white));
    gc.setPenColor(IColor::red).drawLine(IPoint(0, 35), IPoint(99, 35));
  }
  EXPECT_EQ(img.pixel(50, 35), IColor(IColor::red));
}
