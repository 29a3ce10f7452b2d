// The editor's text output device and the process-wide table of its fonts.
#include "window/text_device.h"

#include <corvel/text.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

// One shared font, keyed by face, size and the three style flags. Devices with the same
// description hold the same record, and count says how many holds are out.
struct EditTextDevice::FontRecord {
  FontRecord* next;
  std::string face;
  int points;
  bool bold, italic, underline;
  long count;
  corvel::IFont font;
};

namespace {
// The shared font table: looked up by the whole description, newest first.
std::mutex g_fontsLock;
// Head of the list. The list, its counts and g_fontsMade are touched only under g_fontsLock.
EditTextDevice::FontRecord* g_fonts = nullptr;
long g_fontsMade = 0;

// Hands back a record with one hold added, which the caller must give up through releaseFont.
// Lookup and creation share one lock, so two threads asking for the same font cannot both add it.
EditTextDevice::FontRecord* acquireFont(const corvel::IFont& base, bool bold, bool italic, bool underline) {
  const std::string face = base.name();
  const int points = base.pointSize();
  std::lock_guard<std::mutex> guard(g_fontsLock);
  for (auto* r = g_fonts; r; r = r->next)
    if (r->face == face && r->points == points && r->bold == bold && r->italic == italic &&
        r->underline == underline) {
      ++r->count;
      return r;
    }
  corvel::IFont f(base);
  f.setBold(bold).setItalic(italic).setUnderscore(underline);
  auto* r = new EditTextDevice::FontRecord{g_fonts, face, points, bold, italic, underline, 1, f};
  g_fonts = r;
  ++g_fontsMade;
  return r;
}

// Null is accepted, so empty variant slots can be passed straight in. The last hold unlinks and
// deletes the record, after which no font pointer taken from it may be used.
void releaseFont(EditTextDevice::FontRecord* record) {
  if (!record) return;
  std::lock_guard<std::mutex> guard(g_fontsLock);
  if (--record->count > 0) return;
  // Walking the links rather than the records lets the head be removed like any other entry.
  for (auto** link = &g_fonts; *link; link = &(*link)->next)
    if (*link == record) {
      *link = record->next;
      break;
    }
  delete record;
}

// Variant numbers: 1 plain, 2 bold, 3 italic, 4 underline, 5 bold italic, 6 bold underline,
// 7 italic underline, 8 all three.
int variantNumber(bool bold, bool italic, bool underline) {
  // Bold with underline gives index 4 + 1 = 5, which holds variant 6.
  static const int table[8] = {1, 4, 3, 7, 2, 6, 5, 8};  // index: bold 4, italic 2, underline 1
  return table[(bold ? 4 : 0) | (italic ? 2 : 0) | (underline ? 1 : 0)];
}

bool sameColour(const corvel::IColor& a, const corvel::IColor& b) { return a.asRGB() == b.asRGB(); }
}  // namespace

// Counts creations and never falls, so an unchanged figure means every request was met from the
// table.
long EditTextDevice::fontsMade() {
  std::lock_guard<std::mutex> guard(g_fontsLock);
  return g_fontsMade;
}

// Counts distinct records, not the holds on them.
long EditTextDevice::fontsHeld() {
  std::lock_guard<std::mutex> guard(g_fontsLock);
  long n = 0;
  for (auto* r = g_fonts; r; r = r->next) ++n;
  return n;
}

namespace {
// Read and replaced on the window thread only, as the text windows paint there.
std::unique_ptr<std::vector<corvel::IColor>> g_palette;
}  // namespace

// The former palette is destroyed here, so a pointer got earlier from palette() must not be kept
// across this call.
void EditTextDevice::setPalette(std::unique_ptr<std::vector<corvel::IColor>> palette) {
  g_palette = std::move(palette);
}
const std::vector<corvel::IColor>* EditTextDevice::palette() { return g_palette.get(); }

EditTextDevice::EditTextDevice(bool fixedCell)
    : foreground_(corvel::IColor::predefined(7)), fill_(corvel::IColor::predefined(0)),
      background_(corvel::IColor::predefined(0)), fixedCell_(fixedCell) {
  // The zeros differ from any cell width, which is at least 1, so the first selectVariant fills
  // the whole array.
  if (fixedCell_) advances_.assign(250, 0);
}

EditTextDevice::~EditTextDevice() {
  release();
  releaseVariants();
}

// Slot 0 is unused. The font returned belongs to the shared record and lasts only while this
// device holds the variant.
const corvel::IFont* EditTextDevice::variant(int n) const {
  return n >= 1 && n <= 8 && variants_[n] ? &variants_[n]->font : nullptr;
}

void EditTextDevice::releaseVariants() {
  for (int i = 1; i <= 8; ++i) {
    releaseFont(variants_[i]);
    variants_[i] = nullptr;
  }
}

void EditTextDevice::setFont(void* font) {
  if (font) setFont(*static_cast<const corvel::IFont*>(font));
}

void EditTextDevice::setFont(const corvel::IFont& font) {
  // Only face and size are compared, since style comes from the style setters and any style in the
  // font passed is stripped below.
  if (hasFont_ && font.name() == font_.name() && font.pointSize() == font_.pointSize()) return;
  releaseVariants();
  font_ = font;
  font_.setBold(false).setItalic(false).setUnderscore(false);
  hasFont_ = 1;
  selectVariant();
}

// Acquires variants on first use and keeps them until the font changes. It also works with no
// context, so the metrics are known before attaching.
void EditTextDevice::selectVariant() {
  if (!hasFont_) return;
  // In fixed-cell mode the plain variant sets the cell for every style, so bold or italic text
  // keeps the same columns and rows.
  if (fixedCell_ && !variants_[1]) {
    variants_[1] = acquireFont(font_, false, false, false);
    const corvel::IFont& plain = variants_[1]->font;
    charWidth_ = std::max(1, plain.avgCharWidth());
    charHeight_ = std::max(1, plain.maxCharHeight());
    descent_ = plain.maxDescender();
    // All advances are equal, so checking the first one is enough.
    if (advances_.empty() || advances_[0] != charWidth_) std::fill(advances_.begin(), advances_.end(), charWidth_);
  }
  const int n = variantNumber(bold_, italic_, underline_);
  if (!variants_[n]) variants_[n] = acquireFont(font_, bold_, italic_, underline_);
  const corvel::IFont& selected = variants_[n]->font;
  if (gc_) gc_->setFont(selected);
  if (!fixedCell_) {
    charWidth_ = std::max(1, selected.avgCharWidth());
    charHeight_ = std::max(1, selected.maxCharHeight());
    descent_ = selected.maxDescender();
  }
}

// The colour setters skip unchanged values, so a new context has to be given all three here.
void EditTextDevice::passState() {
  if (!gc_) return;
  gc_->setPenColor(foreground_).setFillColor(fill_).setBackgroundColor(background_);
  colourCalls_ += 3;
}

// The context stays the caller's and must outlive its use here; null just detaches.
void EditTextDevice::attach(void* context) {
  release();
  gc_ = static_cast<corvel::IGraphicContext*>(context);
  if (!gc_) return;
  selectVariant();
  passState();
  attachedToWindow_ = false;
}

void EditTextDevice::attachWindow(corvel::IWindow& window) {
  release();
  own_ = std::make_unique<corvel::IGraphicContext>(window);
  gc_ = own_.get();
  selectVariant();
  passState();
  attachedToWindow_ = true;
}

// Fonts, style and colours are kept for the next attach.
void EditTextDevice::release() {
  gc_ = nullptr;
  own_.reset();  // a window's own context shows what was drawn when it ends
  attachedToWindow_ = false;
}

// Changes all three flags with one selection. Going from bold to italic through the single setters
// would also acquire bold italic on the way.
void EditTextDevice::setStyle(bool bold, bool italic, bool underline) {
  if (bold == bold_ && italic == italic_ && underline == underline_) return;
  bold_ = bold;
  italic_ = italic;
  underline_ = underline;
  selectVariant();
}

void EditTextDevice::setBold(bool on) {
  if (on == bold_) return;
  bold_ = on;
  selectVariant();
}

void EditTextDevice::setItalic(bool on) {
  if (on == italic_) return;
  italic_ = on;
  selectVariant();
}

void EditTextDevice::setUnderline(bool on) {
  if (on == underline_) return;
  underline_ = on;
  selectVariant();
}

// The colour is remembered even without a context, and passState delivers it on the next attach.
void EditTextDevice::setForeground(const corvel::IColor& c) {
  if (sameColour(c, foreground_)) return;
  foreground_ = c;
  if (gc_) gc_->setPenColor(c), ++colourCalls_;
}

void EditTextDevice::setFill(const corvel::IColor& c) {
  if (sameColour(c, fill_)) return;
  fill_ = c;
  if (gc_) gc_->setFillColor(c), ++colourCalls_;
}

void EditTextDevice::setBackground(const corvel::IColor& c) {
  if (sameColour(c, background_)) return;
  background_ = c;
  if (gc_) gc_->setBackgroundColor(c), ++colourCalls_;
}

// Components belong in 0 to 255; the cast keeps the low eight bits, so 256 becomes 0.
void EditTextDevice::setTextColour(int red, int green, int blue) {
  setForeground(corvel::IColor(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)));
}

void EditTextDevice::setBackgroundColour(int red, int green, int blue) {
  setBackground(corvel::IColor(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)));
}

// Marks each byte 'N'. The out buffer needs room for the text's length plus the terminator.
int EditTextDevice::directions(const char* text, char* out) {
  const size_t n = text ? std::strlen(text) : 0;
  if (out) {
    std::memset(out, 'N', n);
    out[n] = 0;
  }
  return 0;
}

// Gives the identity order plus an end position, so the array needs length + 1 entries: length 3
// yields 0, 1, 2, 3.
int EditTextDevice::needsReorder(const char* text, int length, int* visualPositions) {
  if (!visualPositions) return 0;
  const int n = text ? std::max(0, length) : 0;
  for (int i = 0; i < n; ++i) visualPositions[i] = i;
  visualPositions[n] = n;
  return 0;
}

void EditTextDevice::drawString(int x, int y, std::string_view text, const corvel::IRectangle* clip) {
  if (!gc_ || text.empty()) return;
  corvel::IGraphicContext::TextOptions o;
  o.encoding = corvel::ITextEncoding::cp1252;
  o.opaque = opaque_;
  o.clip = clip;
  if (fixedCell_) {
    // The context reads one advance per byte, so a 251-byte string grows the initial 250 entries
    // by one at the current cell width.
    if (advances_.size() < text.size()) advances_.resize(text.size(), charWidth_);
    o.advances = advances_.data();
  }
  gc_->drawText(corvel::IPoint(x, y), text, o);
  ++textOutputs_;
}

void EditTextDevice::drawText(int x, int y, const char* text, int length) {
  // The length test comes before the cast, which would turn a negative length into a huge one.
  if (text && length > 0) drawString(x, y, std::string_view(text, static_cast<size_t>(length)));
}

void EditTextDevice::drawLine(corvel::IPoint from, corvel::IPoint to) {
  if (gc_) gc_->drawLine(from, to);
}

void EditTextDevice::drawRectangle(const corvel::IRectangle& r, corvel::IGraphicContext::DrawOperation op,
                                   int cornerRadius) {
  if (gc_) gc_->drawRectangle(r, op, cornerRadius);
}

// Unlike colours, mix mode and pen width are not remembered: set without a context they are
// dropped, and passState does not resend them.
void EditTextDevice::setMixMode(corvel::IGraphicContext::MixMode m) {
  if (gc_) gc_->setMixMode(m);
}

void EditTextDevice::setPenWidth(int pixels) {
  if (gc_) gc_->setPenWidth(pixels);
}
