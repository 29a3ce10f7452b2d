// Canvases: windows that hold other windows.
//
// `ICanvas` is a plain canvas; its children are placed by the program (`moveSizeTo`). It is the
// window to paint on: its paint handlers draw through an `IGraphicContext` into a surface kept
// for the window, and a program may also draw outside a paint event with
// `IGraphicContext(window)` (the text window's cursor and changed cells); what is drawn is shown
// when that context ends. A paint handler is asked only for areas that need it (first show,
// resize, `refresh`), never merely because the screen needs the surface again.
#pragma once

#include "corvel/window.h"

#include <memory>

namespace corvel {

class ICanvas : public IWindow {
 public:
  static constexpr Style classDefaultStyle = visible;

  ICanvas(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
          Style style = classDefaultStyle);
  ~ICanvas() override;

  // Whether a mouse click gives the canvas the focus and Tab moves focus onto it. Every key,
  // Tab included, reaches the canvas's keyboard handlers while it has the focus.
  ICanvas& setAcceptsFocus(bool on);

 protected:
  enum class Kind { plain, split, multiCell, set };
  ICanvas(Kind kind, unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect, Style style);
};

// Two or more windows side by side or one above the other, with bars the user can drag.
// Children join the canvas in the order they are created.
class ISplitCanvas : public ICanvas {
 public:
  // verticalSplit: windows side by side; horizontalSplit: one above the other.
  enum Orientation { verticalSplit, horizontalSplit };
  ISplitCanvas(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
               Style style = classDefaultStyle);
  ISplitCanvas& setOrientation(Orientation o);
  Orientation orientation() const;
  // Share of the canvas (percent) for one of its windows.
  ISplitCanvas& setSplitWindowPercentage(IWindow* child, int percent);
  int splitWindowPercentage(IWindow* child) const;
};

// A grid of cells, numbered from 1. A column or row takes the largest minimum size of its
// windows, or the width or height set for it; expandable ones share the spare room.
class IMultiCellCanvas : public ICanvas {
 public:
  IMultiCellCanvas(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
                   Style style = classDefaultStyle);
  IMultiCellCanvas& addToCell(IWindow* child, unsigned long column, unsigned long row,
                              unsigned long columnSpan = 1, unsigned long rowSpan = 1);
  IMultiCellCanvas& removeFromCell(IWindow* child);
  IMultiCellCanvas& setColumnWidth(unsigned long column, int width, bool expandable = false);
  IMultiCellCanvas& setRowHeight(unsigned long row, int height, bool expandable = false);
  int columnWidth(unsigned long column) const;
  int rowHeight(unsigned long row) const;
};

// A row (or column) of windows, laid out in the order they are created, evenly packed.
class ISetCanvas : public ICanvas {
 public:
  enum Orientation { horizontalDecks, verticalDecks };
  ISetCanvas(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
             Style style = classDefaultStyle);
  ISetCanvas& setDeckOrientation(Orientation o);
  Orientation deckOrientation() const;
  ISetCanvas& setMargin(ISize s);
  ISetCanvas& setPad(ISize s);
};

}  // namespace corvel
