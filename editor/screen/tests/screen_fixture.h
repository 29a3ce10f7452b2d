#pragma once
// Views shown in recording text windows, for the tests of the screen refresh.
#include "editor_fixture.h"
#include "recording_text_window.h"
#include "screen/screen.h"

#include <string>
#include <vector>

namespace screentest {
using editortest::EditorTest;
using editortest::RecordingTextWindow;

class ScreenTest : public EditorTest {
 protected:
  void TearDown() override {
    for (Document* d : made)
      for (DocView* v = d->views; v; v = v->next) lexfreerows(v);
    EditorTest::TearDown();
  }
  // A view of `lines` in a window of `rows` rows and `columns` columns.
  DocView* shown(const std::vector<std::string>& lines, int rows, int columns,
                 RecordingTextWindow& window) {
    DocView* v = editortest::newDocument(lines);
    made.push_back(v->document);
    v->windowRows = rows;
    v->windowColumns = columns;
    lexsettextwindow(v, &window, &window);
    return v;
  }
  static std::vector<std::string> numbered(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("line " + std::to_string(i));
    return out;
  }
};

}  // namespace screentest
