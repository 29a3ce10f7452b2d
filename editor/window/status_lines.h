#pragma once
// The status line (the cursor's element and column, the typing mode, the document's changes and
// the browse state) and the format line (a column ruler aligned with the text, the cursor
// column marked on it): one-line canvases above the text window that draw only what changed.
#include <corvel/canvas.h>
#include <corvel/graphics.h>

#include <climits>
#include <string>

// The ruler shown when no RULERTEXT is set: columns 1-2500 in blocks of ten, each ending in
// the number of its tens ("----+----1", ..., "----+---10", ..., "----+--100").
const std::string& defaultruler();

// What the two lines share: the font and its metrics, showing and hiding, the closing flag and
// the painting brackets.
class EditLine : public corvel::ICanvas {
 public:
  EditLine(unsigned long id, corvel::IWindow* parent, corvel::IWindow* textWindow, int extraHeight);
  ~EditLine() override;
  void setShown(bool on);
  bool isShown() const { return shown_; }
  int lineHeight() const { return charHeight_ + extra_; }
  int charWidth() const { return charWidth_; }
  // Takes the font for the line's texts and lays the line out again.
  void setLineFont(const corvel::IFont& font);
  // Set before the window goes: nothing is painted afterwards.
  void setClosing() { closing_ = true; }
  // Fields drawn since the line was made, for seeing that nothing is drawn twice.
  int drawCount() const { return draws_; }

 protected:
  virtual void layoutFields() {}
  virtual void paintAll(corvel::IGraphicContext& gc) = 0;
  // Whether the line may draw now (shown, not closing).
  bool canDraw() const { return shown_ && !closing_ && isValid(); }
  void drawText(corvel::IGraphicContext& gc, int x, const std::string& text, bool opaque);
  corvel::IColor foreground() const;
  corvel::IColor background() const;
  int textTop() const { return extra_ / 2; }
  int draws_ = 0;

 private:
  class Handlers;
  Handlers* handlers_;
  bool shown_ = false, closing_ = false;
  int charWidth_ = 1, charHeight_ = 1, extra_;
};

struct StatusLine : public EditLine {
  StatusLine(corvel::IWindow* parent, corvel::IWindow* textWindow);
  // The cursor's element number and column, the typing mode, the document's changes (absolute)
  // and the browse state; only the fields whose value changed are drawn.
  void update(int element, int column, int inserting, int changes, int browse);
  enum Field { LABELA, ELEMENT, LABELB, COLUMN, MODE, CHANGES, BROWSE, FIELDS };
  const std::string& fieldText(Field f) const { return fields_[f].text; }
  int fieldX(Field f) const { return fields_[f].x; }

 private:
  void layoutFields() override;
  void paintAll(corvel::IGraphicContext& gc) override;
  void setField(Field f, std::string text);
  struct Item {
    std::string text;
    int x = 0;
  } fields_[FIELDS];
  int element_ = INT_MIN, column_ = INT_MIN, inserting_ = INT_MIN, changes_ = INT_MIN, browse_ = INT_MIN;
};

struct FormatLine : public EditLine {
  FormatLine(corvel::IWindow* parent, corvel::IWindow* textWindow);
  // The cursor column (0: none), the columns before the text (prefix area and offset), the
  // columns scrolled off on the left, and the width of the character at the cursor.
  void update(int cursorColumn, int textOffset, int leftColumn, int markerWidth);
  // SET RULERTEXT: an empty text shows the default ruler.
  void setRulerText(const std::string& text);
  const std::string& rulerText() const { return rulerText_; }
  // The ruler as drawn and the cursor marker's rectangle (empty when none).
  const std::string& ruler() const { return shown_; }
  corvel::IRectangle marker() const { return marker_; }

 private:
  void layoutFields() override;
  void paintAll(corvel::IGraphicContext& gc) override;
  void rebuild();
  void redraw();
  void invertMarker(corvel::IGraphicContext& gc);
  std::string rulerText_, shown_;
  int left_ = INT_MIN, offset_ = INT_MIN, originX_ = 0;
  int markerColumn_ = INT_MIN, markerWidth_ = 0;
  corvel::IRectangle marker_;
};
