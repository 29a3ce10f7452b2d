// Fonts, images, graphic contexts and PDF printing over QPainter.
#include "graphics_impl.h"

#include "platform/system/file_write.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace corvel {
using namespace detail;

// ---- IFont

namespace {
// The system's fixed-cell face: fontconfig's "monospace" (DejaVu Sans Mono on Debian), else the
// platform theme's fixed font, else the first fixed-pitch face installed. A desktop theme may
// name a proportional face as its fixed font; text cells would overlap in it.
QString defaultFixedFace() {
  // Worked out once, on the first call, and kept for the life of the process: a change of the
  // system's fonts after that is not seen here.
  static QString face = [] {
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    const QFont candidates[] = {mono, QFontDatabase::systemFont(QFontDatabase::FixedFont)};
    for (const QFont& f : candidates) {
      QFontInfo info(f);
      // QFontInfo tells which face the request really resolves to, so the name returned is that of
      // the matched face, not the generic "monospace".
      if (info.fixedPitch() && !info.family().isEmpty()) return info.family();
    }
    for (const QString& fam : QFontDatabase::families())
      if (QFontDatabase::isFixedPitch(fam)) return fam;
    return QString("Monospace");
  }();
  return face;
}
}  // namespace

IFont::IFont() : impl_(std::make_unique<Impl>()) {
  ensureWindowSystem();  // the system's fixed face is the window system's to say
  // Without an application object the font database is not asked; a fixed name stands in.
  impl_->face = QCoreApplication::instance() ? defaultFixedFace() : QString("DejaVu Sans Mono");
}
IFont::IFont(const std::string& face, int pointSize) : impl_(std::make_unique<Impl>()) {
  impl_->face = qs(face);
  // A size of zero or less becomes 10 here, whereas setPointSize() leaves the size as it was.
  impl_->points = pointSize > 0 ? pointSize : 10;
}
// Each font owns its Impl, so a copy can be changed without touching the font it came from.
IFont::IFont(const IFont& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
IFont& IFont::operator=(const IFont& o) {
  *impl_ = *o.impl_;
  return *this;
}
IFont::~IFont() = default;

std::string IFont::name() const { return ss(impl_->face); }
int IFont::pointSize() const { return impl_->points; }
IFont& IFont::setName(const std::string& f) {
  impl_->face = qs(f);
  return *this;
}
IFont& IFont::setPointSize(int p) {
  impl_->points = p > 0 ? p : impl_->points;
  return *this;
}
IFont& IFont::setBold(bool on) {
  impl_->bold = on;
  return *this;
}
IFont& IFont::setItalic(bool on) {
  impl_->italic = on;
  return *this;
}
IFont& IFont::setUnderscore(bool on) {
  impl_->underline = on;
  return *this;
}
bool IFont::isBold() const { return impl_->bold; }
bool IFont::isItalic() const { return impl_->italic; }
bool IFont::isUnderscore() const { return impl_->underline; }
// name() gives the face that was asked for; this gives the face the system puts in its place. The
// two differ when the asked face is not installed.
std::string IFont::actualName() const { return ss(QFontInfo(toQFont(*this)).family()); }
bool IFont::isFixed() const { return QFontInfo(toQFont(*this)).fixedPitch(); }
int IFont::avgCharWidth() const {
  QFontMetricsF fm(toQFont(*this));
  // In a fixed-pitch face the advance of one letter is the cell width. The average over a
  // proportional face is a different measure, so the two cases are kept apart.
  // IGraphicContext::Impl::applyFont() makes the same choice, and the two should stay alike.
  return isFixed() ? qRound(fm.horizontalAdvance(QChar(u'M'))) : qRound(fm.averageCharWidth());
}
int IFont::maxCharHeight() const { return QFontMetrics(toQFont(*this)).height(); }
int IFont::maxAscender() const { return QFontMetrics(toQFont(*this)).ascent(); }
int IFont::maxDescender() const { return QFontMetrics(toQFont(*this)).descent(); }
int IFont::externalLeading() const { return QFontMetrics(toQFont(*this)).leading(); }
int IFont::textWidth(std::string_view t) const {
  return QFontMetrics(toQFont(*this)).horizontalAdvance(QString::fromUtf8(t.data(), static_cast<int>(t.size())));
}

std::vector<std::string> IFont::families(bool fixedOnly) {
  ensureWindowSystem();  // the system's fonts are the window system's to tell
  std::vector<std::string> out;
  for (const QString& f : QFontDatabase::families()) {
    if (fixedOnly && !QFontDatabase::isFixedPitch(f)) continue;
    out.push_back(ss(f));
  }
  // Sorted by the bytes of the converted names, so capitals come before small letters.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<int> IFont::pointSizes(const std::string& face) {
  ensureWindowSystem();
  QList<int> sizes = QFontDatabase::pointSizes(qs(face));
  // A face that reports no sizes of its own, or one that is not known, is answered with Qt's
  // standard list.
  if (sizes.isEmpty()) sizes = QFontDatabase::standardSizes();
  return std::vector<int>(sizes.begin(), sizes.end());
}

bool operator==(const IFont& a, const IFont& b) {
  const auto &x = *a.impl_, &y = *b.impl_;
  // Compares what was asked for, not what it resolves to: two names that end in the same installed
  // face still count as different fonts. setFont() and the font slots of a graphic context rely on
  // this test, so a new attribute of a font must be added here, or a change of it would go
  // unnoticed there.
  return x.face == y.face && x.points == y.points && x.bold == y.bold && x.italic == y.italic &&
         x.underline == y.underline;
}

namespace detail {
QFont toQFont(const IFont& f) {
  ensureWindowSystem();  // fonts are the window system's
  const auto& i = f.impl();
  QFont q(i.face, i.points);
  q.setBold(i.bold);
  q.setItalic(i.italic);
  q.setUnderline(i.underline);
  // Without kerning a letter's advance does not depend on its neighbour, which keeps columns of
  // text in step.
  q.setKerning(false);
  return q;
}
QFont toQFontForDpi(const IFont& f, int dpi) {
  ensureWindowSystem();
  QFont q = toQFont(f);
  // Sets the height in pixels of the target device, replacing the point size. A point is 1/72
  // inch: 10 points at 96 dpi give 13.33, rounded to 13 pixels, and at 300 dpi 41.67, rounded to
  // 42. The floor of 1 keeps the size valid for Qt, which refuses a pixel size of zero.
  q.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pointSize() * dpi / 72.0))));
  return q;
}
IFont fromQFont(const QFont& q) {
  // Qt answers -1 as the point size of a font that was set in pixels; such a font comes back with
  // 10 points, not with a converted size.
  IFont f(ss(q.family()), q.pointSize() > 0 ? q.pointSize() : 10);
  f.setBold(q.bold()).setItalic(q.italic()).setUnderscore(q.underline());
  return f;
}
}  // namespace detail

// ---- IImage

void IImage::Delete::operator()(Impl* p) const { delete p; }

namespace detail {
const QImage& imageOf(const IImage& i) {
  // Made once and never deleted, so the reference handed out for an image without data stays valid
  // for the rest of the run.
  static const QImage* none = new QImage;
  return i.impl() ? i.impl()->image : *none;
}
QImage& imageData(IImage& i) {
  // An image without data gets a 1 by 1 picture first, so the caller can have a reference to write
  // through. The reference belongs to the image's Impl and must not be kept past the image's
  // destruction or a reassignment.
  if (!i.impl()) i = IImage(ISize(1, 1));
  return i.impl()->image;
}
}  // namespace detail

IImage::IImage(ISize s, const IColor& fill) : impl_(new Impl) {
  // Sides below 1 are raised to 1, since Qt makes a null image of an empty size: a size of 0 by 40
  // gives a picture of 1 by 40. The format has no transparency; load() and fromTheme() deliver the
  // same format.
  impl_->image = QImage(std::max(1, s.width), std::max(1, s.height), QImage::Format_RGB32);
  impl_->image.fill(toQColor(fill));
}
// QImage shares its pixels between copies until one is written to, so copying an image does not
// copy the picture at once.
IImage::IImage(const IImage& o) : impl_(o.impl_ ? new Impl(*o.impl_) : nullptr) {}
IImage& IImage::operator=(const IImage& o) {
  if (this == &o) return *this;
  // Three cases: an empty source empties this image; if both have data the picture is replaced
  // inside the existing Impl; otherwise a new Impl is made.
  if (!o.impl_) impl_.reset();
  else if (impl_) *impl_ = *o.impl_;
  else impl_.reset(new Impl(*o.impl_));
  return *this;
}
IImage::IImage(IImage&& o) noexcept : impl_(std::move(o.impl_)) {}
IImage& IImage::operator=(IImage&& o) noexcept {
  // The old picture goes to the source and is freed with it. Moving an image onto itself changes
  // nothing.
  std::swap(impl_, o.impl_);
  return *this;
}

IImage IImage::load(const std::string& path) {
  ensureWindowSystem();  // a picture's see-through parts take the colour of buttons
  IImage i;
  QImage q(qs(path));
  // A file that is missing or cannot be decoded gives a null image rather than an exception;
  // callers test isNull().
  if (q.isNull()) return i;
  if (q.hasAlphaChannel()) {
    // The see-through parts of a picture show the colour of buttons, not black.
    QImage out(q.size(), QImage::Format_RGB32);
    // The palette may be asked only when the application object is a GUI one; with any other kind,
    // or none, white is the ground.
    out.fill(qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                 ? QGuiApplication::palette().color(QPalette::Button)
                 : QColor(Qt::white));
    QPainter p(&out);
    p.drawImage(0, 0, q);
    // The painter lets go of the picture before it is copied out.
    p.end();
    i.impl_.reset(new Impl);
    i.impl_->image = out;
    return i;
  }
  i.impl_.reset(new Impl);
  i.impl_->image = q.convertToFormat(QImage::Format_RGB32);
  return i;
}
IImage IImage::fromTheme(const std::string& name, int size) {
  ensureWindowSystem();
  IImage i;
  // Icons need a GUI application; without one, or for an empty name or size, the answer is a null
  // image.
  if (name.empty() || size <= 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return i;
  // Newer themes (Adwaita) keep only the symbolic form of many names.
  for (const QString& n : {qs(name), qs(name) + QStringLiteral("-symbolic")}) {
    // The plain name is tried first, then the symbolic one. A name the theme lacks, or whose
    // pixmap comes out null, moves on to the next; if neither works the null image is returned.
    if (!QIcon::hasThemeIcon(n)) continue;
    QPixmap pm = QIcon::fromTheme(n).pixmap(size, size);
    if (pm.isNull()) continue;
    // The result takes the size of the pixmap, which can be smaller than the size asked for when
    // the theme has no larger icon.
    QImage out(pm.size(), QImage::Format_RGB32);
    out.fill(QGuiApplication::palette().color(QPalette::Button));
    QPainter p(&out);
    p.drawPixmap(0, 0, pm);
    p.end();
    i.impl_.reset(new Impl);
    i.impl_->image = out;
    return i;
  }
  return i;
}
bool IImage::savePng(const std::string& path) const { return !isNull() && impl_->image.save(qs(path), "PNG"); }
bool IImage::isNull() const { return !impl_ || impl_->image.isNull(); }
ISize IImage::size() const { return impl_ ? ISize(impl_->image.width(), impl_->image.height()) : ISize(0, 0); }
IColor IImage::pixel(int x, int y) const {
  // A point outside the picture gives the default colour, which a caller cannot tell from a pixel
  // that really has it.
  if (isNull() || x < 0 || y < 0 || x >= impl_->image.width() || y >= impl_->image.height()) return IColor();
  // Qt keeps 0xFF in the top byte of an RGB32 pixel; the mask takes it off, so that 0xFF102030
  // becomes 0x102030.
  return IColor::fromRGB(impl_->image.pixel(x, y) & 0xFFFFFF);
}
long IImage::countPixelsNot(const IColor& c, const IRectangle& r) const {
  if (isNull()) return 0;
  // Cut to the picture first, so the loops read no pixel outside it. Right and bottom are
  // exclusive: on a 10 by 10 picture a rectangle from (8, 8) to (20, 20) leaves four pixels to
  // look at.
  IRectangle b = r.intersection(IRectangle(0, 0, impl_->image.width(), impl_->image.height()));
  long n = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x)
      if ((impl_->image.pixel(x, y) & 0xFFFFFF) != c.asRGB()) ++n;
  return n;
}

// ---- IGraphicContext

namespace {
QRawFont rawFontFor(const QFont& f) {
  // One cache per thread, so no lock is needed. It is emptied as a whole once it holds more than
  // 64 fonts, which keeps it bounded at the price of building some fonts again.
  thread_local QHash<QString, QRawFont> cache;
  QString key = f.key();
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  if (cache.size() > 64) cache.clear();
  QRawFont r = QRawFont::fromFont(f);
  cache.insert(key, r);
  return r;
}
}  // namespace

void IGraphicContext::Impl::begin(QPainter* painter, bool owns) {
  p = painter;
  ownsPainter = owns;
  // A borrowed painter belongs to the canvas or the printer. Its state is saved here and restored
  // by the destructor of the context, so settings made through this context do not leak into the
  // next user's drawing.
  if (!owns) p->save();
  QPaintDevice* d = p->device();
  dpi = d ? d->logicalDpiY() : 96;
  deviceSize = d ? QSize(d->width(), d->height()) : QSize();
  raster = d && d->devType() == QInternal::Image;
  // A context starts with the default font whatever the painter had before. The resolution must be
  // known by now, as applyFont() sizes the font by it.
  font = IFont();
  applyFont();
  p->setPen(QPen(pen, penWidth));
  p->setBrush(Qt::NoBrush);
}

void IGraphicContext::Impl::applyFont() {
  // Fonts used lately in this context are kept with their metrics and raw font. A slot fits only
  // if both font and resolution match; a hit returns without measuring or asking the thread's
  // caches.
  for (size_t k = 0; k < fontSlots.size(); ++k) {
    const FontSlot& s = fontSlots[k];
    if (s.dpi != dpi || !(s.font == font)) continue;
    fontSlot = static_cast<int>(k);
    qfont = s.qfont;
    raw = s.raw;
    rawValid = s.rawValid;
    charW = s.charW, charH = s.charH, asc = s.asc, desc = s.desc;
    if (p) p->setFont(qfont);
    return;
  }
  qfont = toQFontForDpi(font, dpi);
  // The raw font is not made here: drawText() fetches it on the first positioned text, so a font
  // used for plain text never pays for it.
  rawValid = false;
  // Text of many fonts (the editor's runs) switches fonts often; a font's metrics are measured
  // once.
  struct Metrics {
    int charW, charH, asc, desc;
  };
  thread_local QHash<QString, Metrics> known;
  const QString key = qfont.key() + QLatin1Char('@') + QString::number(dpi);
  auto it = known.constFind(key);
  if (it == known.constEnd()) {
    QFontMetricsF fm(qfont);
    bool fixed = QFontInfo(qfont).fixedPitch();
    QFontMetrics fi(qfont);
    // Emptied before the insertion, so that the iterator taken from insert() stays valid for the
    // reads below.
    if (known.size() > 256) known.clear();
    it = known.insert(key, Metrics{fixed ? qRound(fm.horizontalAdvance(QChar(u'M'))) : qRound(fm.averageCharWidth()),
                                   fi.height(), fi.ascent(), fi.descent()});
  }
  charW = it->charW;
  charH = it->charH;
  asc = it->asc;
  desc = it->desc;
  // At most 16 slots. Clearing them makes earlier indexes meaningless, so fontSlot is set anew
  // right after the push.
  if (fontSlots.size() >= 16) fontSlots.clear();
  fontSlots.push_back(FontSlot{font, dpi, qfont, QRawFont(), false, charW, charH, asc, desc});
  fontSlot = static_cast<int>(fontSlots.size()) - 1;
  if (p) p->setFont(qfont);
}

void IGraphicContext::Impl::applyMix() {
  if (!raster) return;  // only pixel surfaces can XOR
  // With XOR, drawing the same thing a second time brings back the pixels that were there. On
  // other devices the method has returned above, though mixMode() still reports the mode that was
  // set.
  p->setCompositionMode(mix == xorMix ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
}

IGraphicContext::IGraphicContext(IWindow& w) : impl_(std::make_unique<Impl>()) {
  // The surface must exist before a painter can be opened on it, hence the ensureSurface() call
  // ahead of everything that draws.
  auto* c = dynamic_cast<CanvasWidget*>(widgetOf(w));
  if (!c) throw IInvalidRequest("only a canvas window can be drawn on");
  c->ensureSurface();
  impl_->canvas = c;
  c->outsidePainters++;
  // Qt allows one active painter on a picture at a time. The first context on a canvas opens the
  // painter and owns it; one made while it is open borrows it. The borrower must therefore be
  // destroyed before the owner, as nested scopes do by themselves.
  if (c->painter) {
    impl_->begin(c->painter, false);
  } else {
    c->painter = new QPainter(&c->surface);
    impl_->begin(c->painter, true);
  }
}

IGraphicContext::IGraphicContext(IImage& image) : impl_(std::make_unique<Impl>()) {
  ensureWindowSystem();
  if (image.isNull()) throw IInvalidRequest("cannot draw on a null image");
  // An empty image has no picture to paint on: the painter stays inactive, as on a null one.
  static QImage* none = new QImage;
  // The context owns this painter and draws straight into the image's own picture, so the image
  // must outlive the context and must not be reassigned meanwhile.
  impl_->begin(new QPainter(image.impl() ? &image.impl()->image : none), true);
}

IGraphicContext::IGraphicContext(IPrinter& printer) : impl_(std::make_unique<Impl>()) {
  ensureWindowSystem();
  // The painter stays with the printer and is shared by successive contexts, so that one document
  // can be drawn by several of them. A context must be gone before endDocument() or
  // abortDocument(), which delete the painter it would restore.
  QPainter* p = printer.impl()->beginPainting();
  if (!p) throw IOutOfWindowResource("the printer's file cannot be written");
  impl_->begin(p, false);
}

IGraphicContext::~IGraphicContext() {
  Impl& i = *impl_;
  if (i.canvas) {
    CanvasWidget* c = i.canvas;
    c->outsidePainters--;
    if (i.ownsPainter) {
      // The painter is ended before the canvas is flushed, and the canvas's pointer is cleared so
      // that the next context opens a new one.
      c->painter->end();
      delete c->painter;
      c->painter = nullptr;
    } else {
      i.p->restore();
    }
    // Hands over the area this context drew on, as gathered by the touch() calls of the drawing
    // methods.
    c->flush(i.dirty);
    return;
  }
  if (i.ownsPainter) {
    i.p->end();
    delete i.p;
  } else {
    i.p->restore();
  }
}

IGraphicContext& IGraphicContext::setFont(const IFont& f) {
  // Setting the font already in use costs one comparison and leaves the painter alone.
  if (!(f == impl_->font)) {
    impl_->font = f;
    impl_->applyFont();
  }
  return *this;
}
const IFont& IGraphicContext::font() const { return impl_->font; }
IGraphicContext& IGraphicContext::setPenColor(const IColor& c) {
  impl_->pen = toQColor(c);
  impl_->p->setPen(QPen(impl_->pen, impl_->penWidth));
  return *this;
}
IGraphicContext& IGraphicContext::setFillColor(const IColor& c) {
  // Fill and background colours are just remembered; the drawing methods pass them to the painter
  // when they need them. The pen goes to the painter at once.
  impl_->fill = toQColor(c);
  return *this;
}
IGraphicContext& IGraphicContext::setBackgroundColor(const IColor& c) {
  impl_->back = toQColor(c);
  return *this;
}
IColor IGraphicContext::penColor() const { return fromQColor(impl_->pen); }
IColor IGraphicContext::fillColor() const { return fromQColor(impl_->fill); }
IColor IGraphicContext::backgroundColor() const { return fromQColor(impl_->back); }
IGraphicContext& IGraphicContext::setPenWidth(int px) {
  // Qt takes a pen of width 0 as a hairline, so widths below 1 are raised to 1.
  impl_->penWidth = std::max(1, px);
  impl_->p->setPen(QPen(impl_->pen, impl_->penWidth));
  return *this;
}
IGraphicContext& IGraphicContext::setMixMode(MixMode m) {
  impl_->mix = m;
  impl_->applyMix();
  return *this;
}
IGraphicContext::MixMode IGraphicContext::mixMode() const { return impl_->mix; }
IGraphicContext& IGraphicContext::setClipRectangle(const IRectangle& r) {
  impl_->p->setClipRect(toQRect(r));
  return *this;
}
IGraphicContext& IGraphicContext::clearClip() {
  impl_->p->setClipping(false);
  return *this;
}

IGraphicContext& IGraphicContext::drawLine(IPoint a, IPoint b) {
  impl_->p->setPen(QPen(impl_->pen, impl_->penWidth));
  impl_->p->drawLine(a.x, a.y, b.x, b.y);
  // The corners are put in order first, as a line may run in any direction, then the area grows by
  // the pen width on each side. A line from (10, 5) to (2, 9) with a pen of 1 marks columns 1 to
  // 11 and rows 4 to 10.
  impl_->touch(QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)), QPoint(std::max(a.x, b.x), std::max(a.y, b.y)))
                   .adjusted(-impl_->penWidth, -impl_->penWidth, impl_->penWidth, impl_->penWidth));
  return *this;
}

IGraphicContext& IGraphicContext::drawRectangle(const IRectangle& r, DrawOperation op, int radius) {
  Impl& i = *impl_;
  QRect q = toQRect(r);
  if (q.isEmpty()) return *this;
  if (op == fill || op == frameAndFill) {
    if (radius > 0) {
      i.p->setPen(Qt::NoPen);
      i.p->setBrush(i.fill);
      i.p->drawRoundedRect(q, radius, radius);
      i.p->setBrush(Qt::NoBrush);
    } else {
      i.p->fillRect(q, i.fill);
    }
  }
  if (op == frame || op == frameAndFill) {
    i.p->setPen(QPen(i.pen, i.penWidth));
    i.p->setBrush(Qt::NoBrush);
    // A stroke lies half on each side of its path, so the path is moved inwards by half the pen
    // width and the frame stays inside the rectangle. With a pen of 2 and a rectangle from 0 to 20
    // the path runs from 1 to 19 and the ink covers 0 to 20. This is why marking the bare
    // rectangle as touched is enough.
    QRectF f = QRectF(q).adjusted(i.penWidth / 2.0, i.penWidth / 2.0, -i.penWidth / 2.0, -i.penWidth / 2.0);
    if (radius > 0) i.p->drawRoundedRect(f, radius, radius);
    else i.p->drawRect(f);
  }
  // The rounded fill switches the pen off; this puts it back for whatever draws next.
  i.p->setPen(QPen(i.pen, i.penWidth));
  i.touch(q);
  return *this;
}

IGraphicContext& IGraphicContext::fillRectangle(const IRectangle& r, const IColor& c) {
  QRect q = toQRect(r);
  // Takes the colour given and leaves the context's own fill colour as it was.
  impl_->p->fillRect(q, toQColor(c));
  impl_->touch(q);
  return *this;
}

int IGraphicContext::drawText(IPoint pt, std::string_view text, const TextOptions& o) {
  Impl& i = *impl_;
  QString s = fromBytes(text, o.encoding);
  // Counted in UTF-16 units of the decoded string, not in bytes of the input. The caller's
  // `advances` must hold at least this many entries.
  const int n = static_cast<int>(s.size());
  if (n == 0) return 0;
  const bool positioned = o.advances || o.fixedAdvance > 0;
  int total = 0;
  QList<QPointF> pos;
  if (positioned) {
    pos.resize(n);
    for (int k = 0; k < n; ++k) {
      // The point given is the top left of the text while glyphs are placed on the baseline, so
      // the ascent is added. From x = 10 with advances 7, 7 and 9 the glyphs stand at 10, 17 and
      // 24, and the total returned is 23.
      pos[k] = QPointF(pt.x + total, pt.y + i.asc);
      total += o.advances ? o.advances[k] : o.fixedAdvance;
    }
  } else {
    total = QFontMetrics(i.qfont).horizontalAdvance(s);
  }
  if (o.clip) {
    i.p->save();
    // Narrows a clip that is already set instead of replacing it; the save and restore around it
    // bring the earlier one back.
    i.p->setClipRect(toQRect(*o.clip), Qt::IntersectClip);
  }
  QRect cells(pt.x, pt.y, total, i.charH);
  // Painted before the glyphs, over the full character height and the summed advances, so old text
  // in these cells is covered.
  if (o.opaque) i.p->fillRect(cells, i.back);
  i.p->setPen(i.pen);
  if (positioned) {
    if (!i.rawValid) {
      i.raw = rawFontFor(i.qfont);
      i.rawValid = true;
      // Stored in the font's slot as well, so that switching away and back does not look the raw
      // font up again.
      if (i.fontSlot >= 0 && i.fontSlot < static_cast<int>(i.fontSlots.size())) {
        i.fontSlots[static_cast<size_t>(i.fontSlot)].raw = i.raw;
        i.fontSlots[static_cast<size_t>(i.fontSlot)].rawValid = true;
      }
    }
    QList<quint32> glyphs = i.raw.glyphIndexesForString(s);
    // A glyph run pairs glyphs with positions one to one, so it is used only when the counts
    // agree.
    if (glyphs.size() == n) {
      QGlyphRun run;
      run.setRawFont(i.raw);
      run.setGlyphIndexes(glyphs);
      run.setPositions(pos);
      run.setUnderline(i.font.isUnderscore());
      i.p->drawGlyphRun(QPointF(0, 0), run);
    } else {
      for (int k = 0; k < n; ++k) i.p->drawText(pos[k], QString(s[k]));
    }
  } else {
    i.p->drawText(QPointF(pt.x, pt.y + i.asc), s);
  }
  if (o.clip) {
    i.p->restore();
    cells = cells.intersected(toQRect(*o.clip));
  }
  // Slanted or wide glyphs can reach a little beyond their cells, so the touched area gets two
  // more pixels on the left and right.
  i.touch(cells.adjusted(-2, 0, 2, 0));
  return total;
}

int IGraphicContext::charWidth() const { return impl_->charW; }
int IGraphicContext::charHeight() const { return impl_->charH; }
int IGraphicContext::ascent() const { return impl_->asc; }
int IGraphicContext::descent() const { return impl_->desc; }
int IGraphicContext::textWidth(std::string_view t, ITextEncoding enc) const {
  // The natural width of the text in the current font; it does not take account of advances that a
  // later drawText() may be given.
  return QFontMetrics(impl_->qfont).horizontalAdvance(fromBytes(t, enc));
}
// Taken when the context was made; a later change in the device's size does not show here.
ISize IGraphicContext::size() const { return ISize(impl_->deviceSize.width(), impl_->deviceSize.height()); }
int IGraphicContext::resolution() const { return impl_->dpi; }

// ---- IPrinter

namespace {
// The test list in place of the system's printers, when one is set.
std::mutex& testPrintersLock() {
  static std::mutex m;
  return m;
}
// To be used with testPrintersLock() held. An unset list means the system's printers; a list that
// is set but empty means that there are none.
std::optional<std::vector<ITestPrinter>>& testPrinters() {
  static std::optional<std::vector<ITestPrinter>> list;
  return list;
}
std::optional<std::vector<ITestPrinter>> currentTestPrinters() {
  std::lock_guard<std::mutex> guard(testPrintersLock());
  // Returns a copy, so callers go through the list without holding the lock.
  return testPrinters();
}

// The PDF writer's output, going into the file's replacement as it comes.
class ReplacementDevice : public QIODevice {
 public:
  explicit ReplacementDevice(platform::system::FileReplacement& file) : file_(file) {
    // Opened on construction, as the PDF writer needs a device it can write to. The device keeps a
    // reference to the replacement, which must outlive it.
    QIODevice::open(QIODevice::WriteOnly);
  }
  bool isSequential() const override { return true; }
  bool failed() const { return failed_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override {
    // The first failed write is remembered and later ones are refused, so a gap cannot be followed
    // by more data. endDocument() asks failed() before it commits the file.
    if (failed_ || !file_.write(std::string_view(data, static_cast<size_t>(length)))) {
      failed_ = true;
      return -1;
    }
    return length;
  }

 private:
  platform::system::FileReplacement& file_;
  bool failed_ = false;
};

void setUpPdf(IPrinter::Impl& i, const std::string& path, int res, const ISize& pagePoints) {
  i.path = path;
  i.resolution = res > 0 ? res : 300;
  // The PDF is written as any file the system rewrites: under a unique name beside its target,
  // which it replaces only when the document ends, so that an abandoned or failed document
  // leaves nothing behind and an existing file keeps its mode.
  i.file = std::make_unique<platform::system::FileReplacement>();
  if (i.file->begin(path)) {
    i.sink = std::make_unique<ReplacementDevice>(*i.file);
    i.writer = std::make_unique<QPdfWriter>(i.sink.get());
  } else {
    // The file could not be begun. A writer is still made so that page size and orientation can be
    // asked and set, but beginPainting() refuses from now on and endDocument() answers false.
    i.ok = false;
    i.file.reset();
    i.writer = std::make_unique<QPdfWriter>(QString());
  }
  i.writer->setResolution(i.resolution);
  // A point is 1/72 inch, so a page of 612 by 792 points at 300 dpi measures 2550 by 3300 pixels.
  // If either side is missing the page is A4.
  if (pagePoints.width > 0 && pagePoints.height > 0)
    i.writer->setPageSize(QPageSize(QSizeF(pagePoints.width, pagePoints.height), QPageSize::Point,
                                    QString(), QPageSize::ExactMatch));
  else
    i.writer->setPageSize(QPageSize(QPageSize::A4));
  // With no margins the painter's origin is the corner of the paper, which agrees with
  // physicalOffsetY() answering 0 for a PDF.
  i.writer->setPageMargins(QMarginsF(0, 0, 0, 0));
  i.writer->setCreator("vant");
}
}  // namespace

IPrinter::Impl::Impl() = default;
IPrinter::Impl::~Impl() = default;
QPagedPaintDevice* IPrinter::Impl::device() const {
  return writer ? static_cast<QPagedPaintDevice*>(writer.get()) : printer.get();
}

IPrinter::IPrinter() : impl_(std::make_unique<Impl>()) { ensureWindowSystem(); }

IPrinter::IPrinter(const std::string& path, int res) : impl_(std::make_unique<Impl>()) {
  ensureWindowSystem();
  setUpPdf(*impl_, path, res, ISize());
}
// Destroying a printer completes its document. To throw the document away, abortDocument() has to
// be called first; the call here then does nothing.
IPrinter::~IPrinter() { endDocument(); }

std::vector<IPrinterInfo> IPrinter::installed() {
  std::vector<IPrinterInfo> out;
  if (auto list = currentTestPrinters()) {
    for (const ITestPrinter& p : *list) out.push_back({p.name, p.driver});
    return out;
  }
  const QString standard = QPrinterInfo::defaultPrinterName();
  const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
  auto add = [&out](const QPrinterInfo& p) {
    // A printer whose model the system does not tell still prints through the system's driver.
    QString driver = p.makeAndModel();
    out.push_back({ss(p.printerName()), ss(driver.isEmpty() ? QString("generic") : driver)});
  };
  // Two passes over the same list put the default printer first and leave the others in the
  // system's order.
  for (const QPrinterInfo& p : all)
    if (p.printerName() == standard) add(p);
  for (const QPrinterInfo& p : all)
    if (p.printerName() != standard) add(p);
  return out;
}

std::unique_ptr<IPrinter> IPrinter::open(const std::string& name, int copies) {
  if (copies < 1) copies = 1;
  if (auto list = currentTestPrinters()) {
    for (const ITestPrinter& p : *list)
      if (p.name == name) {
        std::unique_ptr<IPrinter> printer(new IPrinter());
        setUpPdf(*printer->impl_, p.pdfPath, 300, p.pagePoints);
        // For a PDF the number of copies is just recorded for copies(); the document is written
        // once.
        printer->impl_->copies = copies;
        return printer;
      }
    return nullptr;
  }
  QPrinterInfo info = QPrinterInfo::printerInfo(qs(name));
  // An unknown name gives null, as it does with a test list.
  if (info.isNull()) return nullptr;
  std::unique_ptr<IPrinter> printer(new IPrinter());
  Impl& i = *printer->impl_;
  i.printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  i.printer->setCopyCount(copies);
  i.resolution = i.printer->resolution();
  i.copies = copies;
  return printer;
}

void IPrinter::setTestPrinters(std::vector<ITestPrinter> printers) {
  std::lock_guard<std::mutex> guard(testPrintersLock());
  testPrinters() = std::move(printers);
}
void IPrinter::clearTestPrinters() {
  std::lock_guard<std::mutex> guard(testPrintersLock());
  testPrinters().reset();
}

QPainter* IPrinter::Impl::beginPainting() {
  // A failure lasts: once a begin has failed or the document has ended, no painter is handed out
  // again.
  if (ended || !ok) return nullptr;
  if (!painter) {
    painter = std::make_unique<QPainter>();
    if (!painter->begin(device())) {
      ok = false;
      painter.reset();
      return nullptr;
    }
    // Opening the painter opens the first page, so the count starts at 1 here and newPage() adds
    // to it.
    pages = 1;
  }
  return painter.get();
}

void IPrinter::Impl::discardFile() {
  // The order matters: the writer writes to the sink and the sink refers to the file, so each goes
  // before the thing it uses.
  writer.reset();
  sink.reset();
  file.reset();  // an uncommitted replacement removes its temporary file
}

IPrinter& IPrinter::setTitle(const std::string& t) {
  if (impl_->writer) impl_->writer->setTitle(qs(t));
  if (impl_->printer) impl_->printer->setDocName(qs(t));
  return *this;
}
IPrinter& IPrinter::setLandscape(bool on) {
  if (QPagedPaintDevice* d = impl_->device())
    d->setPageOrientation(on ? QPageLayout::Landscape : QPageLayout::Portrait);
  return *this;
}
bool IPrinter::newPage() {
  // Makes sure there is a first page to leave. Called before anything is drawn, newPage() yields a
  // blank page 1 and goes on with page 2.
  if (!impl_->beginPainting()) return false;
  if (!impl_->device()->newPage()) return false;
  impl_->pages++;
  return true;
}
bool IPrinter::endDocument() {
  Impl& i = *impl_;
  // Later calls, including the one from the destructor, just repeat the result.
  if (i.ended) return i.ok;
  if (!i.painter) i.beginPainting();  // an empty document still gets its page
  i.ended = true;
  // end() stands first so that it runs whatever the earlier result was.
  if (i.painter) i.ok = i.painter->end() && i.ok;
  i.painter.reset();
  // Painter and writer are gone before the failure flag is read, so that a failure in their last
  // output still counts.
  i.writer.reset();
  i.printer.reset();
  if (i.file) {
    const bool written = !static_cast<ReplacementDevice*>(i.sink.get())->failed();
    // The target is replaced only if the painting and the writes before it went well; otherwise
    // commit() is not reached and discardFile() drops the temporary file.
    i.ok = i.ok && written && i.file->commit();
  }
  i.discardFile();
  return i.ok;
}
void IPrinter::abortDocument() {
  Impl& i = *impl_;
  if (i.ended) return;
  // Set before the clean-up, so the destructor's endDocument() returns false at once and commits
  // nothing.
  i.ended = true;
  i.ok = false;
  // The job is aborted while its painter is still open, since ending the painter first would
  // finish the document.
  if (i.printer) i.printer->abort();
  if (i.painter && i.painter->isActive()) i.painter->end();
  i.painter.reset();
  i.writer.reset();
  i.printer.reset();
  i.discardFile();
}
ISize IPrinter::pageSize() const {
  const Impl& i = *impl_;
  // Device pixels of the page at the writer's resolution. Once the document has ended or been
  // aborted, writer and printer are both gone and the size is empty.
  if (i.writer) return ISize(i.writer->width(), i.writer->height());
  if (i.printer) {
    QRectF paper = i.printer->paperRect(QPrinter::DevicePixel);
    return ISize(static_cast<int>(paper.width()), static_cast<int>(paper.height()));
  }
  return ISize();
}
int IPrinter::physicalOffsetY() const {
  const Impl& i = *impl_;
  if (!i.printer) return 0;  // a PDF page is printable to its edges
  // The height of the strip at the top of the sheet that the printer cannot reach: a printable
  // area starting at 50 on paper starting at 0 gives 50. Together with pageSize(), which measures
  // the whole sheet, it lets a caller place output relative to the paper's edge.
  return static_cast<int>(i.printer->pageRect(QPrinter::DevicePixel).top() -
                          i.printer->paperRect(QPrinter::DevicePixel).top());
}
int IPrinter::resolution() const { return impl_->resolution; }
int IPrinter::pageCount() const { return impl_->pages; }
int IPrinter::copies() const { return impl_->copies; }
const std::string& IPrinter::path() const { return impl_->path; }

}  // namespace corvel
