#pragma once
// The tool bar definitions of a view (SET TOOLBAR.<name>): user buttons, each a name with an
// optional bitmap, fly-over help text and position and the command it issues, and the built-in
// buttons hidden in this view. The window's tool bar applies them when it serves the view.
#include "quiledit/records.h"

#include <string>
#include <vector>

namespace corvel {
class IImage;
}

struct ToolButtonDef {
  std::string name;        // compared exactly
  std::string bitmapText;  // the word after BITMAP, empty when none
  const corvel::IImage* bitmap = nullptr;
  std::string command;
  std::string help;
  long position = -1;  // -1 last, 0 first, n after the n-th button
};

struct ToolBarList {
  std::vector<ToolButtonDef> definitions;  // in definition order
  std::vector<int> hidden;                 // action numbers, in the order hidden
};

namespace toolbars {
// The view's list; none when nothing was ever defined for it.
const ToolBarList* of(const DocView* view);
// SET TOOLBAR.<text>: 0, -1 malformed, -2 nothing to hide or remove.
int define(DocView* view, const std::string& text);
// QUERY TOOLBAR.<name>: an answer that SET accepts again; empty for no user button of that name.
std::string query(const DocView* view, const std::string& name);
// QUERY TOOLBARLIST: the names in order, each followed by a blank.
std::string names(const DocView* view);
void drop(const DocView* view);
// A view made from another takes its definitions; a view whose settings are reset has none.
// Either way its tool bar is shown anew at the next refresh.
void copy(DocView* view, const DocView* source);
void reset(DocView* view);
}  // namespace toolbars
