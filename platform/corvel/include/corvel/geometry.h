// Points, sizes and rectangles of the window layer. Coordinates are pixels with the origin at the
// top-left corner of a window (or of the desktop for frames) and y growing downwards, so that a
// text row r of cell height h starts at y = r * h.
#pragma once

#include <algorithm>

namespace corvel {

struct IPoint {
  int x = 0;
  int y = 0;
  constexpr IPoint() = default;
  constexpr IPoint(int px, int py) : x(px), y(py) {}
  friend constexpr bool operator==(IPoint, IPoint) = default;
};

struct ISize {
  int width = 0;
  int height = 0;
  constexpr ISize() = default;
  constexpr ISize(int w, int h) : width(w), height(h) {}
  friend constexpr bool operator==(ISize, ISize) = default;
};

// A rectangle from (left, top) inclusive to (right, bottom) exclusive.
struct IRectangle {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  constexpr IRectangle() = default;
  constexpr IRectangle(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  constexpr IRectangle(IPoint topLeft, ISize size)
      : left(topLeft.x), top(topLeft.y), right(topLeft.x + size.width), bottom(topLeft.y + size.height) {}

  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
  constexpr ISize size() const { return {width(), height()}; }
  constexpr IPoint topLeft() const { return {left, top}; }
  constexpr bool isEmpty() const { return right <= left || bottom <= top; }
  constexpr bool contains(IPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  constexpr bool intersects(const IRectangle& o) const {
    return !isEmpty() && !o.isEmpty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  constexpr IRectangle intersection(const IRectangle& o) const {
    IRectangle r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom));
    return r.isEmpty() ? IRectangle() : r;
  }
  constexpr IRectangle united(const IRectangle& o) const {
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  constexpr IRectangle movedBy(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  friend constexpr bool operator==(const IRectangle&, const IRectangle&) = default;
};

}  // namespace corvel
