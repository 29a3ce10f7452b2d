#pragma once
// The editor's text output device over the window layer's graphic context: one font in its eight
// variants (plain, bold, italic, underline and their combinations), the current colours and the
// text output. A device is attached to a graphic context for a stretch of drawing and released
// afterwards; font, flags and colours survive the release.
//
// Font handles are shared by every device of the process through a reference-counted table, so
// more windows do not mean more fonts. Variants are made on first use and kept until the font
// changes. Colours reach the graphic context only when they really change.
#include "screen/text_window.h"

#include <corvel/color.h>
#include <corvel/geometry.h>
#include <corvel/graphics.h>

#include <memory>
#include <string_view>
#include <vector>

class EditTextDevice : public TextDevice {
 public:
  // Fixed-cell mode: every character advances by the plain font's average width, whatever its
  // variant, so that the text window's cells never move.
  explicit EditTextDevice(bool fixedCell);
  ~EditTextDevice() override;
  EditTextDevice(const EditTextDevice&) = delete;
  EditTextDevice& operator=(const EditTextDevice&) = delete;

  // TextDevice: the font is a corvel::IFont, the context a corvel::IGraphicContext.
  void setFont(void* font) override;
  void attach(void* context) override;
  void release() override;
  int lineHeight() const override { return charHeight_; }
  int charWidth() const override { return charWidth_; }
  void setBold(bool on) override;
  void setItalic(bool on) override;
  void setUnderline(bool on) override;
  void setTextColour(int red, int green, int blue) override;
  void setBackgroundColour(int red, int green, int blue) override;
  void setBackgroundPainting(bool on) override { opaque_ = on; }
  int hasFont() const override { return hasFont_; }
  int needsReorder(const char* text, int length, int* visualPositions) override;
  void drawText(int x, int y, const char* text, int length) override;

  // The three style flags at once: one variant switch at most.
  void setStyle(bool bold, bool italic, bool underline);
  void setFont(const corvel::IFont& font);
  const corvel::IFont& font() const { return font_; }
  // Attaches to a graphic context of the window's own (drawing outside a paint event); what is
  // drawn is shown at the release.
  void attachWindow(corvel::IWindow& window);
  bool isAttached() const { return gc_ != nullptr; }
  bool isAttachedToWindow() const { return attachedToWindow_; }
  corvel::IGraphicContext* context() const { return gc_; }

  void setForeground(const corvel::IColor& c);
  void setFill(const corvel::IColor& c);
  void setBackground(const corvel::IColor& c);
  const corvel::IColor& background() const { return background_; }
  const corvel::IColor& foreground() const { return foreground_; }
  int charHeight() const { return charHeight_; }
  int descent() const { return descent_; }

  // The editor's text is single-byte code page 1252, which holds no right-to-left character:
  // the device never reorders. `directions` answers 0 and fills "N" for every byte.
  int bidiCapable() const { return 0; }
  int directions(const char* text, char* out);

  // Own text output: in fixed-cell mode with one cell advance per character; clipped to `clip`
  // when given. Nothing while released.
  void drawString(int x, int y, std::string_view text, const corvel::IRectangle* clip = nullptr);
  void drawLine(corvel::IPoint from, corvel::IPoint to);
  void drawRectangle(const corvel::IRectangle& r, corvel::IGraphicContext::DrawOperation op,
                     int cornerRadius = 0);
  void setMixMode(corvel::IGraphicContext::MixMode m);
  void setPenWidth(int pixels);

  // What the device asked of the window layer, for the layer's tests: calls that passed a colour
  // to the graphic context, text output calls, and the handle of variant n (1 plain .. 8 bold
  // italic underline; none until made).
  long colourCalls() const { return colourCalls_; }
  long textOutputs() const { return textOutputs_; }
  size_t advanceCount() const { return advances_.size(); }
  const corvel::IFont* variant(int n) const;
  // Fonts the shared table made so far, and the fonts it holds now.
  static long fontsMade();
  static long fontsHeld();

  // The editor palette, one for the process: the colours the text windows paint with, none until
  // the palette handling builds it (window/palette.h); null lets it go.
  static void setPalette(std::unique_ptr<std::vector<corvel::IColor>> palette);
  static const std::vector<corvel::IColor>* palette();

  struct FontRecord;

 private:
  void selectVariant();
  void releaseVariants();
  void passState();

  corvel::IFont font_;
  int hasFont_ = 0;
  bool italic_ = false, bold_ = false, underline_ = false;
  FontRecord* variants_[9] = {};
  std::unique_ptr<corvel::IGraphicContext> own_;
  corvel::IGraphicContext* gc_ = nullptr;
  bool attachedToWindow_ = false;
  corvel::IColor foreground_, fill_, background_;
  bool fixedCell_;
  std::vector<int> advances_;
  int charWidth_ = 0, charHeight_ = 0, descent_ = 0;
  bool opaque_ = false;
  long colourCalls_ = 0, textOutputs_ = 0;
};
