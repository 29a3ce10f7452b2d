// The pop-up menu entries for the procedure name under the mouse pointer: show it in the
// navigator, go to its header, to the calls it makes and to the lines that call it.
#include "navx.h"

#include "quiledit/extension.h"

#include <cctype>
#include <cstdio>

namespace qxnavx {
void (*popupWatcher)(const std::string& text, int rc) = nullptr;

namespace {
void setItem(const std::string& text) {
  int rc = call("SET", text);
  if (popupWatcher) popupWatcher(text, rc);
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// "POPUPMENU.label[.sub] MULT ;QL doc;FIND ELEMENT n;FIND ANY word". Document names are quoted;
// no item is made for a name or word that could add commands of its own.
bool defineJump(const std::string& path, const std::string& doc, int element, const std::string& word) {
  if (!safeInCommand(doc) || !safeInCommand(word) || !safeInCommand(path)) return false;
  setItem("POPUPMENU." + path + " MULT ;QL " + quoted(doc) + ";FIND ELEMENT " +
                  std::to_string(element) + ";FIND ANY " + word);
  return true;
}
}  // namespace

std::string wordUnderPointer() {
  std::string top = query("FOCUS.TOP"), bottom = query("FOCUS.BOTTOM");
  // The focus lines are cleared while the cursor moves to the pointer and back (this editor
  // takes no SET FOCUS without a value: 0 clears them).
  command("SET FOCUS.TOP 0");
  command("SET FOCUS.BOTTOM 0");
  command("MARK SET PARSER.SAVE");
  command("PRIMITIVE SETCURSOR");
  std::string word;
  long i = static_cast<long>(queryNumber("POSITION")) - 1;
  std::string t(2504, '\0'), f(2504, '\0');
  QuilQueryText(t.data());
  t.resize(std::char_traits<char>::length(t.data()));
  const long n = static_cast<long>(t.size());
  if (i >= 0 && i < n && t[i] == ' ') ++i;
  if (i >= 0 && i < n && t[i] != ' ') {
    QuilQueryFonts(f.data());
    f.resize(std::char_traits<char>::length(f.data()));
    auto font = [&](long k) { return k < static_cast<long>(f.size()) ? f[k] : ' '; };
    char fi = font(i), l = lower(fi);
    long begin = i;
    if (fi == l) {
      long j = i;
      while (j >= 0 && font(j) == l && t[j] != ' ') --j;
      begin = (j >= 0 && t[j] != ' ' && lower(font(j)) == l) ? j : j + 1;
    }
    long end = begin + 1;
    while (end < n && font(end) == l && t[end] != ' ') ++end;
    word = t.substr(begin, end - begin);
  }
  command("MARK FIND PARSER.SAVE");
  command("MARK CLEAR PARSER.SAVE");
  command("SET FOCUS.TOP " + top);
  command("SET FOCUS.BOTTOM " + bottom);
  return word;
}

void popup() {
  std::string name = query("NAME");
  if (NNavigator* nav = navigatorOf(name)) {
    std::string word = wordUnderPointer();
    if (word.empty())
      removeItems(nav);
    else
      nav->doc->family->popupForWord(nav, word);
    return;
  }
  for (auto& n : state().navigators) {
    if (!listsDocument(*n, name)) continue;
    std::string word = wordUnderPointer();
    if (word.empty())
      removeItems(n.get());
    else
      buildItems(n.get(), word);
  }
}

void buildItems(NNavigator* nav, const std::string& word) {
  NProc* p = nav->outline.find(word, true);
  removeItems(nav);
  const std::string show = text(5000);
  if (!p) {
    // Stays until an item of the same label replaces it: no flag is set for it.
    if (!nav->closed) setItem("POPUPMENU." + show + " NAVX TONAVIG");
    return;
  }
  if (!safeInCommand(word)) return;
  if (!nav->closed) {
    setItem("POPUPMENU." + show + " NAVX TONAVIG " + word);
    nav->showFlag = 1;
  }
  if (defineJump(text(5001), p->location.document, p->location.element, word)) nav->defFlag = 1;
  const std::string calls = text(5002), callers = text(7000);
  for (const NCall& c : p->calls) {
    nav->callsFlag = 1;
    defineJump(calls + "." + c.callee + ":" + std::to_string(c.location.element), c.location.document,
               c.location.element, c.callee);
  }
  for (auto& q : nav->outline.procs)
    for (const NCall& c : q->calls)
      if (c.callee == word) {
        nav->callersFlag = 1;
        defineJump(callers + "." + q->name + ":" + std::to_string(c.location.element),
                   c.location.document, c.location.element, c.callee);
      }
}

void removeItems(NNavigator* nav) {
  struct {
    int* flag;
    unsigned long id;
  } items[] = {{&nav->defFlag, 5001}, {&nav->callsFlag, 5002}, {&nav->callersFlag, 7000},
               {&nav->showFlag, 5000}};
  for (auto& it : items)
    if (*it.flag) {
      setItem("POPUPMENU." + text(it.id));
      *it.flag = 0;
    }
}

}  // namespace qxnavx
