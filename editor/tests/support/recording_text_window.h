#pragma once
// A text window for tests: it records every row, column, text and attribute string the screen
// refresh asks it to draw, and the cursor it places, instead of painting.
#include "screen/text_window.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace editortest {

struct DrawnRow {
  int row;
  int column;
  std::string text;
  std::string attributes;
};

class RecordingTextWindow : public TextWindow, public ViewWindowParts {
 public:
  int beginPaint() override { return ++depth; }
  void endPaint() override { --depth; }
  void drawRow(int row, int column, int length, const char* text, const char* attributes) override {
    drawn.push_back({row, column, std::string(text, static_cast<size_t>(length)),
                     std::string(attributes, static_cast<size_t>(length))});
    screen[row] = drawn.back().text;
    if (onDraw) onDraw();
  }
  void repaintRows() override { ++repaints; }
  void placeCursor(int row, int column) override {
    cursorRow = row;
    cursorColumn = column;
  }
  void setTitleText(const char* title) override { titles.push_back(title ? title : ""); }
  void setMessageText(const char* text) override { messages.push_back(text ? text : ""); }
  void updateStatusLine(int insertMode, int changes, int readOnly) override {
    status.push_back({insertMode, changes, readOnly});
  }

  // The rows drawn since the last call, and forgets them.
  std::vector<DrawnRow> take() {
    std::vector<DrawnRow> out;
    out.swap(drawn);
    return out;
  }
  // A row's text as last drawn, blanks at its end dropped.
  std::string rowText(int row) const {
    auto it = screen.find(row);
    if (it == screen.end()) return "";
    std::string s = it->second;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  int depth = 0;
  int repaints = 0;
  int cursorRow = -1, cursorColumn = -1;
  std::vector<DrawnRow> drawn;
  std::map<int, std::string> screen;
  std::vector<std::string> titles, messages;
  std::vector<std::vector<int>> status;
  std::function<void()> onDraw;
};

}  // namespace editortest
