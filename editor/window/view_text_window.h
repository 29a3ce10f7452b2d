#pragma once
// The text window of a view window: a grid of screen cells that the screen refresh fills one row
// segment at a time, painted only where cells changed, run by run of equal appearance, through
// the window's text device; the text cursor; the mouse buttons and the keyboard turned into key
// numbers for the key dispatch.
#include "window/text_device.h"
#include "screen/text_window.h"

#include <corvel/canvas.h>
#include <corvel/event.h>

#include <cstdint>
#include <string>
#include <vector>

struct ViewWindow;
class KeyHandler;

// One screen cell: the character, the colour indexes (foreground in the high nibble) and the
// attribute bits below.
struct ScreenCell {
  uint8_t character = 0;
  uint8_t colours = 0;
  uint8_t attributes = 0;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};
enum : uint8_t {
  CELL_ITALIC = 0x01, CELL_BOLD = 0x02, CELL_UNDERLINE = 0x04, CELL_CHANGED = 0x08,
  CELL_DBCS = 0x10,   // one half of a double-byte character
  CELL_DBCS2 = 0x20,  // its second half
  CELL_BOXED = 0x40,  // each non-blank character framed
};

struct ScreenRow {
  bool changed = false;
  std::vector<ScreenCell> cells;
};

class ViewTextWindow : public corvel::ICanvas, public TextWindow {
 public:
  static constexpr int kMaxRows = 96;
  static constexpr int kMaxColumns = 350;

  explicit ViewTextWindow(ViewWindow* owner);
  ~ViewTextWindow() override;

  // TextWindow: what the screen refresh asks.
  int beginPaint() override;
  void endPaint() override;
  void drawRow(int row, int column, int length, const char* text, const char* attributes) override;
  void repaintRows() override;
  void placeCursor(int row, int column) override;
  TextDevice* device() override { return &device_; }

  // The cursor for the view's cursor position (show), or none (!show).
  void showCursor(bool show);
  // Empties the cursor without drawing it.
  void hideCursor();
  // The EMPHASIS box at the cursor for the view's EMPHASIS length, or none.
  void showEmphasis();
  corvel::IRectangle emphasisRectangle() const { return emphasisShown_ ? emphasisRect_ : corvel::IRectangle(); }
  // While a mouse action runs, where its event was; else the pointer's position.
  corvel::IPoint mousePosition() const;

  // The view's rows and columns from the window's size; the grid is rebuilt when they change.
  void layout();
  // Takes a font: its cells become the window's, and the layout follows.
  void setFont(const corvel::IFont& font);
  // Cells of a given size whatever the font's (a font whose metrics are known beforehand).
  void setCellSize(int width, int height);
  // Lays the window out for a view being attached (or one whose font changed).
  void fitView(DocView* v);
  // Paints the area from the grid (and the strips around it).
  void paint(const corvel::IRectangle& area);

  DocView* view() const;
  ViewWindow* owner() const { return owner_; }
  int cellWidth() const { return cellWidth_; }
  int cellHeight() const { return cellHeight_; }
  int fontDescent() const { return descent_; }
  int gridRows() const { return gridRows_; }
  int gridColumns() const { return gridColumns_; }
  // The pixels below the last full row.
  int leftoverHeight() const { return leftover_; }
  // A row's characters, trailing blanks dropped; a cell of the grid.
  std::string rowText(int row) const;
  ScreenCell cell(int row, int column) const;
  bool rowChanged(int row) const;
  corvel::IRectangle cursorRectangle() const { return cursorRect_; }
  bool isCursorDrawn() const { return cursorDrawn_; }
  // The window's keyboard handler and the button state of its mouse.
  KeyHandler* keys() const { return keys_; }
  bool buttonHeld(int button) const { return button >= 1 && button <= 3 && held_[button - 1]; }

  // The window that last had the input focus (none after it went).
  static ViewTextWindow* focused();

  // Mouse handling (the window's handlers call these).
  bool mouseClicked(corvel::IMouseClickEvent& e);
  bool mouseMoved(corvel::IMouseEvent& e);
  void focusChanged(bool gained);
  void blinkTick();
  void dragTick();

 private:
  class Handlers;
  struct Run;
  void buildGrid(int rows, int columns);
  void markChanged(int row, int column);
  void paintRun(int row, int first, int last);
  void drawCursorShape();
  void drawEmphasisShape();
  void runDragKey();
  bool looksSame(const ScreenCell& a, const ScreenCell& b) const;

  Handlers* handlers_;
  KeyHandler* keys_;
  ViewWindow* owner_;
  std::vector<ScreenRow> grid_;
  int gridRows_ = 0, gridColumns_ = 0;
  EditTextDevice device_{true};
  int paintNesting_ = 0;
  corvel::IRectangle cursorRect_, drawnCursor_;
  bool cursorDrawn_ = false, blinkEnabled_ = false;
  int cursorRow_ = 0, cursorColumn_ = 0, cursorWidth_ = 1;
  bool cursorPlaced_ = false;
  corvel::IRectangle emphasisRect_;
  bool emphasisShown_ = false;
  int emphasisColumn_ = 0, emphasisWidth_ = 0;
  corvel::IRectangle bottomStrip_, rightStrip_;
  bool bottomStripShown_ = false, rightStripShown_ = false;
  int width_ = 0, usableHeight_ = 0, topMargin_ = 0;
  int cellWidth_ = 8, cellHeight_ = 16, descent_ = 0, leftover_ = 0;
  bool held_[3] = {};
  DocView* dragView_ = nullptr;
  int modifierOffset_ = 0;
  corvel::IPoint lastMouse_, lastMove_;
  bool inMouseAction_ = false;
  std::string textBuffer_;
};

// The key dispatch with the undo checkpoint around it: 1 when the key was handled. A key that
// KEYREAD waits for is stored as the key read and not run.
int runkeyaction(DocView* view, int key);
// The key dispatch itself (translation, KEYREAD, action); 1 when handled.
int windowkeyaction(DocView* view, int key);
