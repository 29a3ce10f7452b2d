// SET TOOLBAR.<name> and its QUERY: a user button's definition, or a built-in button hidden in
// the view. The lists live beside the view and go with it.
#include "commands/setquery/toolbar_list.h"

#include "commands/hooks.h"
#include "commands/setquery/setquery_internal.h"

#include <cctype>
#include <cstdint>
#include <map>

namespace toolbars {
namespace {
constexpr int kToolBarKind = 4;  // actions that may stand on the tool bar by name

std::map<const DocView*, ToolBarList>& lists() {
  static std::map<const DocView*, ToolBarList> l;
  return l;
}
const setquery::ViewEnd listEnd([](DocView* v) { drop(v); });

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The first blank-delimited word of `s` from `at`, and where the text after it starts.
std::string wordAt(const std::string& s, size_t at, size_t& after) {
  size_t b = s.find_first_not_of(' ', at);
  if (b == std::string::npos) {
    after = s.size();
    return "";
  }
  size_t e = s.find(' ', b);
  if (e == std::string::npos) e = s.size();
  after = e;
  return s.substr(b, e - b);
}

bool digitsOnly(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A resource library is named like a module: letters and digits. The name becomes part of a
// file name, so nothing that could reach another directory passes.
bool libraryName(const std::string& s) {
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Parses the definition of a user button into `d`: false when malformed or its bitmap fails.
bool parse(const std::string& definition, ToolButtonDef& d) {
  std::string rest = definition;
  if (size_t at = definition.find("BITMAP"); at != std::string::npos) {
    size_t after;
    std::string word = wordAt(definition, at + 6, after);
    // With nothing after it, BITMAP is no bitmap part and the command keeps the word.
    if (!word.empty()) {
      size_t bar = word.find('_');
      if (bar == std::string::npos) return false;
      std::string library = word.substr(0, bar), number = word.substr(bar + 1);
      if (!digitsOnly(number) || number.size() > 9 || !libraryName(library)) return false;
      const corvel::IImage* image =
          commandhooks.bitmap ? commandhooks.bitmap(library.empty() ? "QUILRES" : library.c_str(),
                                                    static_cast<uint32_t>(std::stoul(number)))
                              : nullptr;
      if (!image) return false;
      d.bitmapText = word;
      d.bitmap = image;
      rest = definition.substr(after);
    }
  }
  if (size_t at = definition.find("HELP"); at != std::string::npos) {
    if (definition.find('"', 1) == std::string::npos) return false;
    size_t open = definition.find('"', at + 4);
    if (open == std::string::npos) return false;
    size_t close = definition.find('"', open + 1);
    if (close == std::string::npos) return false;
    d.help = definition.substr(open + 1, close - open - 1);
    rest = definition.substr(close + 1);
  }
  size_t after;
  std::string first = wordAt(rest, 0, after);
  if (digitsOnly(first) && first.size() <= 9) {
    d.position = std::stol(first);
    rest = rest.substr(after);
  }
  d.command = trimmed(rest);
  return true;
}
}  // namespace

const ToolBarList* of(const DocView* view) {
  auto it = lists().find(view);
  return it == lists().end() ? nullptr : &it->second;
}

int define(DocView* view, const std::string& text) {
  std::string t = trimmed(text);
  if (t.empty() || !view) return -1;
  size_t after;
  std::string name = wordAt(t, 0, after);
  std::string definition = trimmed(t.substr(after));
  ToolBarList& list = lists()[view];
  if (int action = windowactionid(name.c_str(), kToolBarKind, 0)) {
    if (!definition.empty()) return -1;
    for (int h : list.hidden)
      if (h == action) return -2;
    list.hidden.push_back(action);
    return 0;
  }
  bool removed = false;
  for (auto it = list.definitions.begin(); it != list.definitions.end(); ++it)
    if (it->name == name) {
      list.definitions.erase(it);
      removed = true;
      break;
    }
  if (definition.empty()) return removed ? 0 : -2;
  ToolButtonDef d;
  d.name = name;
  if (!parse(definition, d)) return -1;
  list.definitions.push_back(std::move(d));
  return 0;
}

std::string query(const DocView* view, const std::string& name) {
  const ToolBarList* list = of(view);
  if (!list) return "";
  for (const ToolButtonDef& d : list->definitions) {
    if (d.name != name) continue;
    std::string answer;
    if (!d.bitmapText.empty()) answer += "BITMAP" + d.bitmapText + " ";
    if (!d.help.empty()) answer += "HELP\"" + d.help + "\" ";
    if (d.position != -1) answer += std::to_string(d.position) + " ";
    return answer + d.command;
  }
  return "";
}

std::string names(const DocView* view) {
  std::string out;
  if (const ToolBarList* list = of(view))
    for (const ToolButtonDef& d : list->definitions) out += d.name + " ";
  return out;
}

void drop(const DocView* view) { lists().erase(view); }

void copy(DocView* view, const DocView* source) {
  if (!view || view == source) return;
  auto it = lists().find(source);
  if (it == lists().end()) {
    lists().erase(view);
  } else {
    ToolBarList copied = it->second;  // the bitmaps stay in the shared cache
    lists()[view] = std::move(copied);
  }
  view->viewFlags1 |= VIEW1_TOOLBAR;
}

void reset(DocView* view) {
  if (!view || !lists().erase(view)) return;
  view->viewFlags1 |= VIEW1_TOOLBAR;
}
}  // namespace toolbars
