#pragma once
// The text window of a view as the screen refresh draws through it. Commands never paint: the
// refresh brings the view's rows up to date and hands each changed row to the view's text
// window, which only draws what it is given. Declared here, below the editor window, which
// implements these interfaces over the window layer (window/text_window.cpp); tests use a
// window that records what it is asked to draw.
//
// Rows are counted from 0 (the first row of the text area), columns from 0 (the first column of
// the row, the prefix area included). An attribute string holds one byte per drawn column: a
// font-class letter of the element, or one of the fixed attributes below; bit 0x80 marks block
// emphasis.
#include <cstdint>

struct DocView;

enum : unsigned char {
  TEXT_ATTR_BACKGROUND = 1,   // rows outside the document
  TEXT_ATTR_BLOCK = 2,        // block emphasis when the editor shows the block in its own font
  TEXT_ATTR_OVERLAY = 10,     // overlay rows
  TEXT_ATTR_PREFIXNUMBER = 11,  // the prefix area showing an element's number
  TEXT_ATTR_PREFIXTEXT = 12,    // the prefix area showing an element's prefix text
  TEXT_ATTR_PLACEHOLDER = 13, // the row shown when nothing is visible
  TEXT_ATTR_EMPHASIS = 0x80,
};

// The editor's text output device: fonts, colours and text runs on a device context.
class TextDevice {
 public:
  virtual ~TextDevice() = default;
  virtual void setFont(void* font) = 0;
  virtual void attach(void* context) = 0;
  virtual void release() = 0;
  virtual int lineHeight() const = 0;
  virtual int charWidth() const = 0;
  virtual void setBold(bool on) = 0;
  virtual void setItalic(bool on) = 0;
  virtual void setUnderline(bool on) = 0;
  virtual void setTextColour(int red, int green, int blue) = 0;
  virtual void setBackgroundColour(int red, int green, int blue) = 0;
  virtual void setBackgroundPainting(bool on) = 0;
  virtual int hasFont() const = 0;
  // 1 when the text's display order differs from its logical order; fills one visual position
  // per character.
  virtual int needsReorder(const char* text, int length, int* visualPositions) = 0;
  virtual void drawText(int x, int y, const char* text, int length) = 0;
};

class TextWindow {
 public:
  virtual ~TextWindow() = default;
  // Nested painting brackets: 0 while painting is frozen, else nonzero.
  virtual int beginPaint() = 0;
  virtual void endPaint() = 0;
  // Draws `length` columns of a row from `column` on: the texts and their attribute bytes.
  virtual void drawRow(int row, int column, int length, const char* text,
                       const char* attributes) = 0;
  // Lets the window show the rows drawn since the last call.
  virtual void repaintRows() = 0;
  // Puts the text cursor on a row and column (the text area's columns, prefix area included).
  virtual void placeCursor(int row, int column) = 0;
  // The block emphasis was recomputed.
  virtual void paintBlock() {}
  virtual TextDevice* device() { return nullptr; }
};

// The rest of a view's window that the refresh brings up to date from the view's fields. Each
// step only shows what the view holds; the refresh relies on none of their results.
class ViewWindowParts {
 public:
  virtual ~ViewWindowParts() = default;
  virtual void setTitleText(const char* title) { (void)title; }
  virtual void bindMenus() {}
  virtual void showToolBar() {}
  virtual void updateLines() {}
  virtual void updateStatusLine(int insertMode, int changes, int readOnly) {
    (void)insertMode, (void)changes, (void)readOnly;
  }
  virtual void setMessageText(const char* text) { (void)text; }
  virtual void fitScrollBars() {}
  virtual void updateScrollBars() {}
  virtual void updateFormatLine(int leftColumn, int width) { (void)leftColumn, (void)width; }
  virtual void activate() {}
};

// The text window (and window parts) that show a view; none for a view without a window.
// Registering none takes the view's window away. Views with a window are refreshed in the order
// in which their windows were registered.
void lexsettextwindow(DocView* view, TextWindow* window, ViewWindowParts* parts = nullptr);
TextWindow* lextextwindow(const DocView* view);
