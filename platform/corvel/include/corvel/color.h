// Colours. The 16 predefined colours are numbered 0-15 in the order of `IColor::Color`; the
// editor's colour table, palettes and charts name colours by these numbers.
#pragma once

#include <cstdint>

namespace corvel {

class IColor {
 public:
  enum Color {
    white, black, blue, red, pink, green, cyan, yellow,
    darkGray, darkBlue, darkRed, darkPink, darkGreen, darkCyan, brown, paleGray
  };
  // Colours of the window system's current scheme.
  enum SystemColor {
    windowBackground, windowText, dialogBackground, buttonBackground, buttonText,
    highlightBackground, highlightText, activeTitle, activeTitleText, inactiveTitle,
    inactiveTitleText, menuBackground, menuText, toolTipBackground, toolTipText
  };

  constexpr IColor() = default;
  IColor(Color c) : IColor(predefined(static_cast<int>(c))) {}  // NOLINT: implicit like the numbers
  constexpr IColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) : r_(r), g_(g), b_(b) {}

  // Predefined colour n (0-15); numbers outside wrap modulo 16.
  static IColor predefined(int n);
  static IColor system(SystemColor which);
  static IColor fromRGB(std::uint32_t rgb) { return IColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

  constexpr std::uint8_t redMix() const { return r_; }
  constexpr std::uint8_t greenMix() const { return g_; }
  constexpr std::uint8_t blueMix() const { return b_; }
  constexpr std::uint32_t asRGB() const { return (std::uint32_t(r_) << 16) | (std::uint32_t(g_) << 8) | b_; }
  friend constexpr bool operator==(const IColor&, const IColor&) = default;

 private:
  std::uint8_t r_ = 0, g_ = 0, b_ = 0;
};

}  // namespace corvel
