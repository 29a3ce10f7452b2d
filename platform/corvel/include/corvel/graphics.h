// Fonts, images, graphic contexts and printing.
//
// An `IGraphicContext` draws on a canvas window (in a paint event, or at any time with
// `IGraphicContext(window)`), on an `IImage`, or on the current page of an `IPrinter` (PDF), with
// the same calls everywhere. Text is drawn with its top-left corner at the given point; fonts are
// set up for the device the context draws on, so `charWidth`/`charHeight` are that device's.
//
// Rows of fixed-pitch text with attribute runs (the editor's text window):
//
//   corvel::IGraphicContext gc(textWindow);          // or paintEvent.graphicContext()
//   corvel::IFont font("DejaVu Sans Mono", 10);
//   gc.setFont(font);
//   int w = gc.charWidth(), h = gc.charHeight();
//   for each run of equal appearance in row r starting at column c:
//     font.setBold(run.bold); font.setItalic(run.italic); font.setUnderscore(run.underline);
//     gc.setFont(font).setPenColor(fg).setBackgroundColor(bg);
//     corvel::IGraphicContext::TextOptions o;
//     o.encoding = corvel::ITextEncoding::cp1252;  // the editor's bytes
//     o.fixedAdvance = w;                           // every glyph advances one cell
//     o.opaque = true;                              // fill the cells with the background first
//     gc.drawText({c * w, r * h + 1}, run.bytes, o);
//   the cursor: gc.setMixMode(IGraphicContext::xorMix).setFillColor(IColor::white)
//                 .drawRectangle(cursorRect, IGraphicContext::fill);  // again to erase
#pragma once

#include "corvel/color.h"
#include "corvel/geometry.h"
#include "corvel/text.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

class IWindow;
class IPrinter;

// A font by face name and point size, with bold, italic and underscore. A value: copies are
// independent. Metrics answered by the font itself are those of the screen.
class IFont {
 public:
  IFont();  // the default fixed-pitch font
  IFont(const std::string& face, int pointSize);
  IFont(const IFont& o);
  IFont& operator=(const IFont& o);
  ~IFont();

  std::string name() const;
  int pointSize() const;
  IFont& setName(const std::string& face);
  IFont& setPointSize(int points);
  IFont& setBold(bool on = true);
  IFont& setItalic(bool on = true);
  IFont& setUnderscore(bool on = true);
  bool isBold() const;
  bool isItalic() const;
  bool isUnderscore() const;
  // The face found on this system: the requested face, or the one put in its place.
  std::string actualName() const;
  bool isFixed() const;

  int avgCharWidth() const;
  int maxCharHeight() const;  // ascent + descent
  int maxAscender() const;
  int maxDescender() const;
  int externalLeading() const;
  int textWidth(std::string_view utf8) const;

  // Faces installed (fixedOnly: fixed-pitch only), sorted.
  static std::vector<std::string> families(bool fixedOnly = false);
  // Point sizes the face offers (a common list for scalable faces).
  static std::vector<int> pointSizes(const std::string& face);

  friend bool operator==(const IFont& a, const IFont& b);

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// A picture in memory: a surface to paint on, a tool bar bitmap, or a grabbed window.
class IImage {
 public:
  IImage();  // null
  IImage(ISize size, const IColor& fill = IColor::white);
  IImage(const IImage& o);
  IImage& operator=(const IImage& o);
  IImage(IImage&& o) noexcept;
  IImage& operator=(IImage&& o) noexcept;
  ~IImage();

  static IImage load(const std::string& path);  // null when the file is not a picture
  // The picture of a freedesktop icon name ("document-new") from the desktop's icon theme, at
  // `size` pixels square on the colour of buttons; null when the theme has none (window thread).
  static IImage fromTheme(const std::string& name, int size = 16);
  bool savePng(const std::string& path) const;
  bool isNull() const;
  ISize size() const;
  IColor pixel(int x, int y) const;
  // Pixels in r that differ from colour c.
  long countPixelsNot(const IColor& c, const IRectangle& r) const;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  // An empty image has no Impl: only a made one needs deleting.
  struct Delete {
    void operator()(Impl* p) const;
  };
  std::unique_ptr<Impl, Delete> impl_;
};

class IGraphicContext {
 public:
  enum MixMode { normalMix, xorMix };  // xorMix: colours are XORed into the pixels (white inverts)
  enum DrawOperation { frame, fill, frameAndFill };

  struct TextOptions {
    ITextEncoding encoding = ITextEncoding::utf8;
    // > 0: every character advances this many pixels; 0: the font's own advances.
    int fixedAdvance = 0;
    // Per-character advances (count at least the text's characters); overrides fixedAdvance.
    const int* advances = nullptr;
    // Fill the text's cells (advances × charHeight) with the background colour first.
    bool opaque = false;
    // Clip the text to this rectangle.
    const IRectangle* clip = nullptr;
  };

  explicit IGraphicContext(IWindow& canvas);  // a canvas window (canvas.h)
  explicit IGraphicContext(IImage& image);
  explicit IGraphicContext(IPrinter& printer);  // the printer's current page
  ~IGraphicContext();
  IGraphicContext(const IGraphicContext&) = delete;
  IGraphicContext& operator=(const IGraphicContext&) = delete;

  IGraphicContext& setFont(const IFont& font);
  const IFont& font() const;
  IGraphicContext& setPenColor(const IColor& c);
  IGraphicContext& setFillColor(const IColor& c);
  IGraphicContext& setBackgroundColor(const IColor& c);
  IColor penColor() const;
  IColor fillColor() const;
  IColor backgroundColor() const;
  IGraphicContext& setPenWidth(int pixels);
  IGraphicContext& setMixMode(MixMode m);
  MixMode mixMode() const;
  IGraphicContext& setClipRectangle(const IRectangle& r);
  IGraphicContext& clearClip();

  IGraphicContext& drawLine(IPoint from, IPoint to);
  // frame: outline in the pen colour; fill: the fill colour.
  IGraphicContext& drawRectangle(const IRectangle& r, DrawOperation op = frame, int cornerRadius = 0);
  IGraphicContext& fillRectangle(const IRectangle& r, const IColor& c);
  // Draws text with its top-left corner at p in the pen colour; answers the width drawn.
  int drawText(IPoint p, std::string_view text, const TextOptions& options);
  int drawText(IPoint p, std::string_view utf8) { return drawText(p, utf8, TextOptions()); }

  // Metrics of the current font on this device.
  int charWidth() const;   // average width (the cell width of a fixed-pitch font)
  int charHeight() const;  // ascent + descent
  int ascent() const;
  int descent() const;
  int textWidth(std::string_view text, ITextEncoding enc = ITextEncoding::utf8) const;
  ISize size() const;      // the device's size in pixels
  int resolution() const;  // pixels per inch

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A printer as the system lists it: the name it is known by and the name of its driver.
struct IPrinterInfo {
  std::string name;
  std::string driver;
};

// A printer of a test list: it prints into the PDF file `pdfPath`, on pages of `pagePoints`
// (width and height in points; empty: A4).
struct ITestPrinter {
  std::string name;
  std::string driver;
  std::string pdfPath;
  ISize pagePoints;
};

// Printing. A printer either writes a PDF file, or prints on one of the system's printers
// (`open`). Pages are drawn through `IGraphicContext(printer)`; sizes are in device pixels at
// `resolution()` per inch. A PDF appears under its name only when the document ends: a document
// that is abandoned, or whose file cannot be written, leaves no file behind.
class IPrinter {
 public:
  explicit IPrinter(const std::string& pdfPath, int resolution = 300);
  ~IPrinter();  // ends the document
  IPrinter(const IPrinter&) = delete;
  IPrinter& operator=(const IPrinter&) = delete;

  // The printers installed, the system's default printer first; while a test list is set, that
  // list in its order.
  static std::vector<IPrinterInfo> installed();
  // A document on the installed printer `name` (exact name) of `copies` copies; null when no
  // such printer is installed.
  static std::unique_ptr<IPrinter> open(const std::string& name, int copies = 1);
  // Puts a list of test printers in place of the system's (an empty list: no printer at all)
  // until clearTestPrinters. Thread-safe.
  static void setTestPrinters(std::vector<ITestPrinter> printers);
  static void clearTestPrinters();

  IPrinter& setTitle(const std::string& t);  // before the first drawing
  IPrinter& setLandscape(bool on = true);    // before the first drawing
  bool newPage();
  bool endDocument();  // answers false when the document could not be output
  // Ends the document without output: the file is not written, the spooler gets no pages.
  void abortDocument();
  ISize pageSize() const;        // the whole sheet
  int physicalOffsetY() const;   // the unprintable strip at the top, above drawing's origin
  int resolution() const;
  int pageCount() const;
  int copies() const;
  const std::string& path() const;  // the PDF file; empty for a system printer

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  IPrinter();
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvel
