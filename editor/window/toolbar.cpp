// The tool bar of a frame as the view it serves wants it: that view's hidden built-in buttons
// and user buttons (SET TOOLBAR.<name>), the enabled state of the buttons that follow the view,
// and the commands of pressed buttons.
#include "window/toolbar.h"

#include "commands/keys.h"
#include "commands/record.h"
#include "commands/setquery/toolbar_list.h"
#include "files/typed.h"
#include "files/views.h"
#include "model/internal.h"
#include "quiledit/undo.h"
#include "window/actions.h"
#include "window/view_window.h"

#include <corvel/graphics.h>

#include <algorithm>
#include <memory>

namespace {
// A built-in button as the bar held it at the start. index means something just while the button
// is hidden: it is the place it had when it was taken out.
struct Entry {
  unsigned long id;
  bool enabled = true, hidden = false, groupStart = false;
  int group = 0, index = 0;
  corvel::IWindow* button;
};

// The button is owned and deleted by removeUser. The definition is a copy, so that dropUsers can
// tell whether the list has changed since.
struct UserButton {
  corvel::IToolBarButton* button;
  ToolButtonDef definition;
};

// Serves one bar for one view at a time. It notes the bar's built-in buttons once, at
// construction, and brings the bar in line with the view's list at each apply.
class EditToolBar : public corvel::ICommandHandler {
 public:
  EditToolBar(corvel::IToolBar* bar, corvel::IFlyOverHelpHandler* help);
  ~EditToolBar() override;
  void apply();
  bool command(corvel::ICommandEvent& e) override;

  corvel::IToolBar* bar;
  corvel::IFlyOverHelpHandler* help;
  DocView* view = nullptr;
  // hidden points into this vector, so it must not grow or be reordered after the constructor.
  std::vector<Entry> entries;
  std::vector<Entry*> hidden;  // most recently hidden first
  std::vector<UserButton> users;

 private:
  void restoreHidden(const ToolBarList* list);
  void dropUsers(const ToolBarList* list);
  void addUsers(const ToolBarList* list);
  void hideBuiltIns(const ToolBarList* list);
  void enableBuiltIns();
  void removeUser(UserButton& u);
};

std::vector<std::unique_ptr<EditToolBar>>& chain() {  // newest first
  static std::vector<std::unique_ptr<EditToolBar>> c;
  return c;
}

bool startsGroup(unsigned long id) {
  for (const ToolButton& b : toolButtons)
    if (b.command == id) return b.group;
  return false;
}

EditToolBar::EditToolBar(corvel::IToolBar* t, corvel::IFlyOverHelpHandler* h) : bar(t), help(h) {
  handleEventsFor(bar);
  // Buttons before the first group start belong to group 0. Start flags of no, yes, no, yes give
  // the groups 0, 1, 1, 2.
  int group = 0;
  for (corvel::IWindow* b : bar->buttons()) {
    Entry e{b->id(), true, false, false, 0, 0, b};
    e.groupStart = startsGroup(e.id);
    if (e.groupStart) ++group;
    e.group = group;
    entries.push_back(e);
  }
}

EditToolBar::~EditToolBar() {
  // The built-in buttons come back: a tool bar served next starts from the buttons it holds.
  restoreHidden(nullptr);
  for (UserButton& u : users) removeUser(u);
  users.clear();
  if (bar->isValid()) stopHandlingEventsFor(bar);
}

void EditToolBar::removeUser(UserButton& u) {
  if (bar->isValid()) bar->remove(u.button);
  // The help text is filed under the button's id, so it has to go while the button still exists.
  if (help) help->removeHelpText(u.button->id());
  delete u.button;
}

bool inList(const std::vector<int>& list, unsigned long id) {
  return std::find(list.begin(), list.end(), static_cast<int>(id)) != list.end();
}

// Works from the last hidden button back to the first, undoing the removals in reverse so that
// each index fits again. From A B C, hiding A and then B notes place 0 twice; putting back B and
// then A gives A B C. A null list brings everything back.
void EditToolBar::restoreHidden(const ToolBarList* list) {
  for (auto it = hidden.begin(); it != hidden.end();) {
    Entry* e = *it;
    if (list && inList(list->hidden, e->id)) {
      ++it;
      continue;
    }
    // Back at its former place: after the button now before that place, else first.
    std::vector<corvel::IWindow*> now = bar->buttons();
    // The bar may have fewer buttons now than when this one was hidden, so the place is limited to
    // the end.
    int at = std::min<int>(e->index, static_cast<int>(now.size()));
    if (at > 0)
      bar->addAfter(e->button, now[at - 1], e->groupStart);
    else
      bar->addAsFirst(e->button, e->groupStart);
    e->hidden = false;
    it = hidden.erase(it);
  }
}

// The position is not compared: a definition that has merely moved keeps its button where it is.
bool sameDefinition(const ToolButtonDef& a, const ToolButtonDef& b) {
  return a.name == b.name && a.bitmapText == b.bitmapText && a.help == b.help && a.command == b.command;
}

void EditToolBar::dropUsers(const ToolBarList* list) {
  for (auto it = users.begin(); it != users.end();) {
    bool kept = false;
    if (list)
      for (const ToolButtonDef& d : list->definitions)
        if (sameDefinition(d, it->definition)) kept = true;
    if (kept) {
      ++it;
      continue;
    }
    removeUser(*it);
    it = users.erase(it);
  }
}

void EditToolBar::addUsers(const ToolBarList* list) {
  if (!list) return;
  for (const ToolButtonDef& d : list->definitions) {
    // Names are unique on the bar: of two definitions with the same name in the list, the first
    // one wins.
    if (std::any_of(users.begin(), users.end(), [&](const UserButton& u) { return u.definition.name == d.name; }))
      continue;
    // Takes the lowest free id from kFirstUserButton up, so ids of dropped buttons are used again.
    unsigned long id = kFirstUserButton;
    while (std::any_of(users.begin(), users.end(), [&](const UserButton& u) { return u.button->id() == id; })) ++id;
    std::string text = d.name;
    std::replace(text.begin(), text.end(), '_', ' ');
    auto* b = new corvel::IToolBarButton(id, bar, text);
    if (d.bitmap) b->setBitmap(*d.bitmap);
    if (help) help->setHelpText(id, d.help, d.help);
    std::vector<corvel::IWindow*> now = bar->buttons();
    // Position 0 means first, and n means after the nth button now on the bar. A negative position
    // or one past the end puts the button last.
    if (d.position == 0 || (d.position > 0 && now.empty()))
      bar->addAsFirst(b);
    else if (d.position > 0 && d.position <= static_cast<long>(now.size()))
      bar->addAfter(b, now[d.position - 1]);
    else
      bar->addAsLast(b);
    users.push_back({b, d});
  }
}

void EditToolBar::hideBuiltIns(const ToolBarList* list) {
  if (!list) return;
  for (Entry& e : entries) {
    if (e.hidden || !inList(list->hidden, e.id)) continue;
    std::vector<corvel::IWindow*> now = bar->buttons();
    auto at = std::find(now.begin(), now.end(), e.button);
    if (at == now.end()) continue;
    // The place is taken from the bar as it stands, with user buttons present and earlier hidden
    // ones gone, which is what restoreHidden relies on.
    e.index = static_cast<int>(at - now.begin());
    bar->remove(e.button);
    e.hidden = true;
    hidden.insert(hidden.begin(), &e);
  }
}

void EditToolBar::enableBuiltIns() {
  if (!view->window) return;
  Document* d = view->document;
  KeyRecorder* r = rp ? rp->keyRecorder : nullptr;
  const bool otherInRing = view->hostWindowNext && view->hostWindowNext != view;
  ViewWindow* next = nextRing(view->window);
  const bool otherRing = next && next != view->window;
  for (Entry& e : entries) {
    // Starts from the present state, so a button whose id is not listed below stays as it is.
    bool on = e.enabled;
    switch (e.id) {
      case 4021: on = d && d->undoStore && undocanundo(d->undoStore); break;
      case 4022: on = d && d->undoStore && undocanredo(d->undoStore); break;
      case 4260: case 4261: on = otherInRing; break;
      case 4262: case 4263: on = otherRing; break;
      case 4171: on = !r || !r->isRecording(); break;
      case 4172: on = r && r->isRecording(); break;
      case 4173: on = r && !r->isRecording() && r->hasRecording(); break;
      default: break;
    }
    // The button is called just on a real change; the state kept in the entry starts as enabled.
    if (on != e.enabled) {
      e.enabled = on;
      e.button->enable(on);
    }
  }
}

void EditToolBar::apply() {
  const ToolBarList* list = toolbars::of(view);
  // The order matters. Buttons no longer listed as hidden return first and outdated user buttons
  // go before new ones are added, since addUsers skips names still present. Hiding comes last, so
  // that user positions count the buttons about to be hidden. The view must not be null here.
  restoreHidden(list);
  dropUsers(list);
  addUsers(list);
  hideBuiltIns(list);
  enableBuiltIns();
}

bool EditToolBar::command(corvel::ICommandEvent& e) {
  // The view may have been closed since the last apply, so it is checked before anything reads it.
  if (view && !lexviewalive(view)) view = nullptr;
  DocView* v = view;
  const unsigned long id = e.commandId();
  // Kept so that the view's checkpoint can be put back when the command turns out not to belong to
  // this bar.
  Element* before = v ? v->checkpointElement : nullptr;
  lexcheckpt(v);
  if (!runaction(v, static_cast<int>(id))) {
    auto u = std::find_if(users.begin(), users.end(), [&](const UserButton& b) { return b.button->id() == id; });
    if (u == users.end() || !v) {
      if (v && lexviewalive(v)) v->checkpointElement = before;
      return false;
    }
    const std::string command = u->definition.command;  // the command may take the button away
    qulissuecmd(v, "", command.c_str());
    if (v && lexviewalive(v) && v->messageText[0] && !(v->viewFlags0 & VIEW0_MESSAGE)) {
      v->messageText[0] = 0;
      v->viewFlags0 |= VIEW0_MESSAGE;
    }
  }
  // The command may have closed its own view; null is passed then.
  lexpostcmd(v && lexviewalive(v) ? v : nullptr);
  return true;
}

}  // namespace

void toolbarensure(corvel::IToolBar* bar, DocView* view, corvel::IFlyOverHelpHandler* help) {
  if (!bar || !view) return;
  EditToolBar* t = nullptr;
  for (auto& c : chain())
    if (c->view == view) t = c.get();
  // The view has moved to another bar. Its former tool bar lets go of it and stays in the chain
  // without a view until it is used again or purged.
  if (t && t->bar != bar) {
    t->view = nullptr;
    t = nullptr;
  }
  if (!t)
    for (auto& c : chain())
      if (c->bar == bar) t = c.get();
  // A new object is made just for a bar not yet in the chain; otherwise the one found takes over
  // the new view and help handler.
  if (!t) {
    chain().insert(chain().begin(), std::make_unique<EditToolBar>(bar, help));
    t = chain().front().get();
  }
  t->view = view;
  t->help = help;
  t->apply();
}

// Forgets the view but leaves the bar's buttons untouched; purgetoolbars later removes the objects
// left without a view.
void toolbarreleaseview(DocView* view) {
  for (auto& c : chain())
    if (c->view == view) c->view = nullptr;
}

void toolbarreleasebar(corvel::IToolBar* bar) {
  auto& c = chain();
  // Erasing destroys the object, and its destructor puts the hidden buttons back, so the bar must
  // still be usable at this call.
  c.erase(std::remove_if(c.begin(), c.end(), [&](const auto& t) { return t->bar == bar; }), c.end());
}

void purgetoolbars() {
  auto& c = chain();
  c.erase(std::remove_if(c.begin(), c.end(), [](const auto& t) { return !t->view; }), c.end());
}
