// Private parts of fonts, images, graphic contexts and printers.
#pragma once

#include "internal.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

class QPrinter;  // complete only where printers are made (graphics.cpp)
class QIODevice;
namespace platform::system {
class FileReplacement;
}
#include <QRawFont>

#include <vector>

struct corvel::IFont::Impl {
  QString face;
  int points = 10;
  bool bold = false, italic = false, underline = false;
};

struct corvel::IImage::Impl {
  QImage image;
};

namespace corvel::detail {
// The picture of an image: an empty one reads as a null picture.
const QImage& imageOf(const IImage& i);
// The picture to write into, made for an empty image.
QImage& imageData(IImage& i);
}  // namespace corvel::detail

struct corvel::IPrinter::Impl {
  std::string path;  // the PDF file
  // The PDF goes into a replacement of the file, which takes its place when the document ends.
  std::unique_ptr<platform::system::FileReplacement> file;
  std::unique_ptr<QIODevice> sink;  // the writer's device, writing into `file`
  std::unique_ptr<QPdfWriter> writer;
  std::unique_ptr<QPrinter> printer;  // a system printer
  std::unique_ptr<QPainter> painter;
  int resolution = 300;
  int pages = 0;
  int copies = 1;
  bool ended = false;
  bool ok = true;
  Impl();
  ~Impl();
  QPagedPaintDevice* device() const;
  QPainter* beginPainting();
  void discardFile();
};

struct corvel::IGraphicContext::Impl {
  QPainter* p = nullptr;
  bool ownsPainter = false;
  corvel::detail::CanvasWidget* canvas = nullptr;
  QRect dirty;
  int dpi = 96;
  QSize deviceSize;
  bool raster = true;

  IFont font;
  QFont qfont;
  QRawFont raw;
  bool rawValid = false;
  int charW = 0, charH = 0, asc = 0, desc = 0;
  // The fonts this context has used, so that switching back to one takes no new font key
  // (text in many fonts switches with every run); `fontSlot` is the one in use, -1 for none.
  struct FontSlot {
    IFont font;
    int dpi;
    QFont qfont;
    QRawFont raw;
    bool rawValid;
    int charW, charH, asc, desc;
  };
  std::vector<FontSlot> fontSlots;
  int fontSlot = -1;

  QColor pen{Qt::black}, fill{Qt::white}, back{Qt::white};
  IGraphicContext::MixMode mix = IGraphicContext::normalMix;
  int penWidth = 1;

  void begin(QPainter* painter, bool owns);
  void applyFont();
  void touch(const QRect& r) { dirty = dirty.united(r); }
  void applyMix();
};
