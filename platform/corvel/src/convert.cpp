// Conversions between the layer's values and Qt's.
#include "internal.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>

namespace corvel {

namespace detail {

namespace {
using V = IKeyboardEvent;
// Both lookups scan this table from the top and take the first match, so a Qt key or a virtual key
// listed twice would break the round trip. F1 to F12 are left out because the lookups work them
// out by arithmetic.
const struct {
  int qt;
  V::VirtualKey key;
} kKeys[] = {
    {Qt::Key_Escape, V::esc},         {Qt::Key_Tab, V::tab},
    {Qt::Key_Backtab, V::backTab},    {Qt::Key_Backspace, V::backSpace},
    {Qt::Key_Return, V::newLine},     {Qt::Key_Enter, V::enter},
    {Qt::Key_Insert, V::insert},      {Qt::Key_Delete, V::deleteKey},
    {Qt::Key_Home, V::home},          {Qt::Key_End, V::end},
    {Qt::Key_PageUp, V::pageUp},      {Qt::Key_PageDown, V::pageDown},
    {Qt::Key_Left, V::left},          {Qt::Key_Right, V::right},
    {Qt::Key_Up, V::up},              {Qt::Key_Down, V::down},
    {Qt::Key_Space, V::space},        {Qt::Key_Shift, V::shift},
    {Qt::Key_Control, V::ctrl},       {Qt::Key_Alt, V::alt},
    {Qt::Key_Pause, V::pause},        {Qt::Key_CapsLock, V::capsLock},
    {Qt::Key_NumLock, V::numLock},    {Qt::Key_ScrollLock, V::scrollLock},
    {Qt::Key_Print, V::printScreen},
};
}  // namespace

// The table is tried first, then the offset from F1: Qt::Key_F3 is Key_F1 + 2 and gives V::f1 + 2.
// Keys outside both, such as letters or F13, come back as V::none.
IKeyboardEvent::VirtualKey virtualKeyOf(int k) {
  for (const auto& e : kKeys)
    if (e.qt == k) return e.key;
  // The function keys run on together in both.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<V::VirtualKey>(V::f1 + (k - Qt::Key_F1));
  return V::none;
}

// The inverse of virtualKeyOf, with the same order of table and then offset. A key without a
// counterpart gives Qt::Key_unknown.
int qtKeyOf(IKeyboardEvent::VirtualKey k) {
  for (const auto& e : kKeys)
    if (e.key == k) return e.qt;
  if (k >= V::f1 && k <= V::f12) return Qt::Key_F1 + (k - V::f1);
  return Qt::Key_unknown;
}

// UTF-8 is decoded by Qt. Any other encoding value is read as one byte to one character, so the
// result is as long as the input and positions match between the two.
QString fromBytes(std::string_view text, ITextEncoding enc) {
  if (enc == ITextEncoding::utf8) return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  // The characters start out undefined, so the loop below has to write every one of them.
  QString s(static_cast<int>(text.size()), Qt::Uninitialized);
  QChar* d = s.data();
  for (size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte from 0x80 up would be negative and spoil both the range test
    // and the table index.
    unsigned char b = static_cast<unsigned char>(text[i]);
    char16_t u = b;
    // Bytes outside 0x80 to 0x9F are already their own Unicode value: 0xE9 stays U+00E9. Inside
    // that range the table decides, so 0x85 reads entry 5, and a zero entry becomes the
    // replacement character U+FFFD.
    if (b >= 0x80 && b < 0xA0) u = kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : 0xFFFD;
    d[i] = QChar(u);
  }
  return s;
}

// Turns the tilde that marks a mnemonic into Qt's ampersand, and a doubled tilde into a plain one:
// "~Save ~~1" becomes "&Save ~1".
QString mnemonicText(const std::string& text) {
  QString in = qs(text), out;
  out.reserve(in.size());
  for (int i = 0; i < in.size(); ++i) {
    QChar c = in[i];
    if (c == u'~') {
      // The length test comes first so that a tilde at the very end is not looked past; it counts
      // as a single one.
      if (i + 1 < in.size() && in[i + 1] == u'~') {
        out += u'~';
        // Skips the second tilde of the pair, which would otherwise start a new marker: "~~~x"
        // gives "~&x".
        ++i;
      } else {
        out += u'&';
      }
    } else {
      out += c;
    }
  }
  return out;
}

std::string plainMnemonicText(const QString& t) { return ss(t); }

QColor toQColor(const IColor& c) { return QColor(c.redMix(), c.greenMix(), c.blueMix()); }
IColor fromQColor(const QColor& c) {
  return IColor(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                static_cast<std::uint8_t>(c.blue()));
}
QRect toQRect(const IRectangle& r) { return QRect(r.left, r.top, r.width(), r.height()); }
// The far edges come from x plus width, because QRect::right() is one pixel less for historical
// reasons: a QRect at 10, 20 of 100 by 50 gives the edges 110 and 70, not 109 and 69.
IRectangle fromQRect(const QRect& r) { return IRectangle(r.x(), r.y(), r.x() + r.width(), r.y() + r.height()); }

}  // namespace detail

IColor IColor::predefined(int n) {
  static constexpr std::uint8_t rgb[16][3] = {
      {255, 255, 255}, {0, 0, 0},     {0, 0, 255},   {255, 0, 0},   {255, 0, 255},   {0, 255, 0},
      {0, 255, 255},   {255, 255, 0}, {128, 128, 128}, {0, 0, 128}, {128, 0, 0},     {128, 0, 128},
      {0, 128, 0},     {0, 128, 128}, {128, 128, 0}, {204, 204, 204}};
  // Wraps the number into the table's 16 rows, so 16 gives row 0 and -1 gives row 15.
  n &= 15;
  return IColor(rgb[n][0], rgb[n][1], rgb[n][2]);
}

IColor IColor::system(SystemColor which) {
  detail::ensureWindowSystem();  // the colours are the window system's
  // Without an application object a default-built palette stands in, so there is a colour to
  // return either way.
  QPalette p = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
  using detail::fromQColor;
  switch (which) {
    case windowBackground: return fromQColor(p.color(QPalette::Base));
    case windowText: return fromQColor(p.color(QPalette::Text));
    case dialogBackground: return fromQColor(p.color(QPalette::Window));
    case buttonBackground: return fromQColor(p.color(QPalette::Button));
    case buttonText: return fromQColor(p.color(QPalette::ButtonText));
    case highlightBackground: return fromQColor(p.color(QPalette::Highlight));
    case highlightText: return fromQColor(p.color(QPalette::HighlightedText));
    // QPalette has no title bar roles, so the active title borrows the highlight pair and the
    // inactive one the button pair, each from its own colour group.
    case activeTitle: return fromQColor(p.color(QPalette::Active, QPalette::Highlight));
    case activeTitleText: return fromQColor(p.color(QPalette::Active, QPalette::HighlightedText));
    case inactiveTitle: return fromQColor(p.color(QPalette::Inactive, QPalette::Button));
    case inactiveTitleText: return fromQColor(p.color(QPalette::Inactive, QPalette::ButtonText));
    case menuBackground: return fromQColor(p.color(QPalette::Window));
    case menuText: return fromQColor(p.color(QPalette::WindowText));
    case toolTipBackground: return fromQColor(p.color(QPalette::ToolTipBase));
    case toolTipText: return fromQColor(p.color(QPalette::ToolTipText));
  }
  // Reached by a value that none of the cases names.
  return IColor();
}

}  // namespace corvel
