// The menu list of a document (see menu_model.h): path parsing, item definition and removal,
// ids, overrides, state records and the submenu-initialisation commands.
#include "commands/menu_model.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "commands/interpreter.h"
#include "commands/keys.h"
#include "commands/seams.h"
#include "commands/setquery/setquery.h"
#include "model/hooks.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

// The place of a word is its bit number in an item's conditions: BLOCK is 0x0001 and PARSED is
// 0x8000. Reordering the words would change what the stored bits mean.
const char* const kMenuConditionWords[16] = {
    "BLOCK",    "CHANGED",   "CLIPBOARD", "DOCNONEMPTY", "FILES",  "MARKSET", "MOREDOCS",   "MOREVIEWS",
    "SAVEABLE", "WRITEABLE", "LOCAL",     "REMOTE",      "ERRORS", "PREFIXTEXT", "ERRORLIST", "PARSED"};

namespace {

constexpr size_t kPathMax = 255;

// Ids in this range belong to items held in the list. Other ids stand for built-in entries, which
// have no item here and keep their changes in a MenuOverride.
bool isUserId(uint32_t id) { return id >= MENU_FIRSTUSER && id <= MENU_LASTUSER; }

std::string upperText(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Only blanks are removed, not tabs, and a text of nothing but blanks becomes empty.
std::string stripped(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

const char* msgText(int number) {
  const char* t = lexgetm(number);
  return t ? t : "";
}

bool blankText(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Only the first nine letters count, in either case, so "SEPARATOR1" and "separator" are both
// separators.
bool isSeparatorText(const std::string& s) {
  return s.size() >= 9 && strncasecmp(s.c_str(), "SEPARATOR", 9) == 0;
}

// A level text that names a built-in item or submenu ("QK_" + action name): its id, else 0.
uint32_t builtinId(const std::string& level, bool submenusToo) {
  int id = windowactionid(level.c_str(), submenusToo ? 3 : 1, submenusToo ? 0 : 2);
  return id > 0 ? static_cast<uint32_t>(id) : 0;
}

// Leading decimal digits: the value, or 0 (and `rest` the text after them).
uint32_t leadingNumber(const std::string& text, std::string* rest = nullptr) {
  size_t i = 0;
  uint64_t n = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    // The value stops at 4294967295 instead of wrapping round, so an overlong number cannot turn
    // into a small one that happens to be a real id.
    n = std::min<uint64_t>(n * 10 + static_cast<unsigned>(text[i] - '0'), 0xFFFFFFFFull);
    ++i;
  }
  if (rest) *rest = text.substr(i);
  return static_cast<uint32_t>(n);
}

}  // namespace

// Splits the first word of a path into level texts. A tilde becomes "&", an underscore a blank, a
// single dot ends a level, a backslash keeps the next character as it is, and backslash with t
// starts the key name. "~File.Save_as\tF2" gives the levels "&File" and "Save as" and the key
// "F2".
bool menupathlevels(const std::string& path, std::vector<std::string>& levels, std::string* key) {
  levels.clear();
  if (key) key->clear();
  if (path.size() > kPathMax) return false;
  // The second byte of a double-byte character may look like "~", "_", "." or a backslash: the
  // character is copied as it is.
  auto doubleByte = [](const std::string& t, size_t at) {
    return at + 1 < t.size() && lexisdbcs() && DBCStab[static_cast<unsigned char>(t[at])];
  };
  std::string copy = path;
  bool escaped = false;
  for (size_t i = 0; i < copy.size(); ++i) {
    if (doubleByte(copy, i)) {
      ++i;
      escaped = false;
      continue;
    }
    // A tilde after a backslash is left alone here, so that the second pass can copy it as a plain
    // character.
    if (copy[i] == '~' && !escaped) copy[i] = '&';
    escaped = copy[i] == '\\';
  }
  // Everything from the first blank on is dropped, which is why a blank inside an item text has to
  // be written as an underscore.
  std::string word = copy.substr(0, copy.find(' '));
  std::string level;
  size_t i = 0;
  while (i < word.size()) {
    char c = word[i];
    if (doubleByte(word, i)) {
      level.append(word, i, 2);
      i += 2;
    } else if (c == 'Q' && word.compare(i, 3, "QK_") == 0) {
      // The prefix is copied whole so that its underscore does not become a blank, which would
      // keep builtinId from recognising the name.
      level += "QK_";
      i += 3;
    } else if (c == '_') {
      level += ' ';
      ++i;
    } else if (c == '.') {
      size_t run = word.find_first_not_of('.', i);
      if (run == std::string::npos) run = word.size();
      // Two or more dots together are text, so "Open..." stays one level.
      if (run - i >= 2) {
        level.append(word, i, run - i);
      } else {
        levels.push_back(level);
        level.clear();
      }
      i = run;
    } else if (c == '\\' && i + 1 < word.size()) {
      if (word[i + 1] == 't') {
        // The key name takes the rest of the word unchanged, dots and underscores included.
        if (key) *key = word.substr(i + 2);
        break;
      }
      level += word[i + 1];
      i += 2;
    } else {
      level += c;
      ++i;
    }
  }
  // The last level is added even when it is empty, so a true result always comes with at least one
  // level.
  levels.push_back(level);
  return true;
}

MenuList::~MenuList() {
  items.clear();
  overrides.clear();
}

// The list is made on first use and belongs to the document until freemenulist deletes it. After
// that, the next call starts an empty one.
MenuList* menulist(Document* d) {
  if (!d) return nullptr;
  if (!d->menuList) d->menuList = new MenuList(d);
  return d->menuList;
}

void freemenulist(Document* d) {
  if (!d || !d->menuList) return;
  delete d->menuList;
  d->menuList = nullptr;
}

void MenuList::markViews() {
  for (DocView* v = document ? document->views : nullptr; v; v = v->next) v->viewFlags0 |= VIEW0_MENUS;
}

MenuItem* MenuList::findItem(uint32_t id) const {
  for (auto& i : items)
    if (i->id == id) return i.get();
  return nullptr;
}

MenuOverride* MenuList::findOverride(uint32_t id) const {
  for (auto& o : overrides)
    if (o->id == id) return o.get();
  return nullptr;
}

// Makes the record when there is none, so it is meant for changes; queries use findOverride and
// add nothing. The returned pointer survives later additions because the list holds the records
// through unique_ptr.
MenuOverride* MenuList::override(uint32_t id) {
  if (MenuOverride* o = findOverride(id)) return o;
  auto o = std::make_unique<MenuOverride>();
  o->id = id;
  o->list = this;
  overrides.push_front(std::move(o));
  return overrides.front().get();
}

// A view without a record reads as the default state, and looking does not add one.
MenuItemState MenuList::state(const MenuItem* item, const DocView* view) const {
  auto it = item->states.find(view);
  return it == item->states.end() ? MenuItemState{} : it->second;
}

MenuItemState MenuList::state(const MenuOverride* o, const DocView* view) const {
  auto it = o->states.find(view);
  return it == o->states.end() ? MenuItemState{} : it->second;
}

uint32_t MenuList::newId() {
  // When the item count equals the span of ids in use there are no gaps, and the next id is taken
  // without a search. Otherwise the lowest free id is used: with the second of three items
  // deleted, the count is 2 and the span 3, so the second id is given out again.
  if (static_cast<uint32_t>(count) == nextId - MENU_FIRSTUSER) return nextId++;
  uint32_t id = MENU_FIRSTUSER;
  while (findItem(id)) ++id;
  if (nextId <= id) nextId = id + 1;
  return id;
}

// Walks the levels; `last` is the item at the end (none when the end is a built-in id, which
// goes into `builtin`); false when a level does not exist. Separators are never matched while
// defining.
namespace {
struct Walk {
  // Together with parent this names the place whose children are searched next: 1 is the top of
  // the popup menu, 0 the top of the main one, and another value a built-in submenu. Below a user
  // item, owner is 0 and parent points to that item.
  uint32_t owner;
  MenuItem* parent = nullptr;
  MenuItem* last = nullptr;
  uint32_t builtin = 0;
};

// The texts must agree exactly, in case and in any "&", so "&File" and "File" are different items.
MenuItem* matchLevel(const MenuList& l, const Walk& w, const std::string& text) {
  for (auto& i : l.items)
    if (i->owner == w.owner && i->parent == w.parent && i->text == text) return i.get();
  return nullptr;
}
}  // namespace

// A blank path means the item defined last. A path that ends at a built-in entry gives none,
// because that entry has no MenuItem.
MenuItem* MenuList::findByPath(const std::string& path, bool popup) const {
  if (blankText(path)) return findItem(currentId);
  std::vector<std::string> levels;
  if (!menupathlevels(path, levels, nullptr)) return nullptr;
  Walk w{popup ? 1u : 0u};
  for (auto& level : levels) {
    if (uint32_t b = builtinId(level, true)) {
      // A built-in name starts the walk afresh from its own id, so the levels before it no longer
      // matter.
      w.owner = b;
      w.parent = nullptr;
      w.last = nullptr;
      continue;
    }
    MenuItem* i = matchLevel(*this, w, level);
    if (!i) return nullptr;
    w.last = i;
    w.owner = 0;
    w.parent = i;
  }
  return w.last;
}

void MenuList::unbindKey(DocView* view, int key) {
  if (key <= 0 || !view) return;
  // A key without a binding is left as it is and is not given an empty one.
  if (const char* t = lexactiontext(document, key, 0)) {
    (void)t;
    lexseta(view, key, "", 0, 0);
  }
}

// Finds or makes each level of the path, then gives the last one its command and key. The value
// may begin with a position: "3 SAVE" gives position 3 and command "SAVE". An empty value removes
// what the path names.
int MenuList::defineItem(DocView* view, const std::string& path, const std::string& value,
                         bool popup) {
  std::vector<std::string> levels;
  std::string keyName;
  bool fits = path.size() + 1 + value.size() <= kPathMax && menupathlevels(path, levels, &keyName);
  // Only a path whose levels are all blank is refused here; one blank level among others passes.
  bool blankPath = !fits || std::all_of(levels.begin(), levels.end(), blankText);
  if (!fits || blankPath) {
    return badsubparm(view, path.c_str(), msgText(124));
  }
  std::string rest;
  std::string v = stripped(value);
  size_t digits = 0;
  while (digits < v.size() && std::isdigit(static_cast<unsigned char>(v[digits]))) ++digits;
  int position = MENU_APPEND;
  std::string command = v;
  if (digits) {
    // The number is held to the largest int, since a greater one would turn negative in the cast.
    position = static_cast<int>(std::min<uint32_t>(leadingNumber(v), 0x7FFFFFFF));
    command = stripped(v.substr(digits));
  }
  // The whole value is tested, not the command, so "5" alone defines an item with an empty command
  // and removes nothing.
  bool blankValue = v.empty();

  Walk w{popup ? 1u : 0u};
  for (size_t n = 0; n < levels.size(); ++n) {
    const std::string& level = levels[n];
    bool separator = isSeparatorText(level);
    // A separator skips both lookups, so that one menu can hold several with the same text.
    if (!separator) {
      if (uint32_t b = builtinId(level, true)) {
        w.owner = b;
        w.parent = nullptr;
        w.last = nullptr;
        w.builtin = b;
        continue;
      }
      if (MenuItem* i = matchLevel(*this, w, level)) {
        // An item that already exists keeps its id, position and view states; only its command and
        // key may change below.
        w.last = i;
        w.builtin = 0;
        w.owner = 0;
        w.parent = i;
        continue;
      }
    }
    // A removal must not make the levels it fails to find, so it stops before anything is added.
    if (blankValue) return badparm(view, msgText(126));
    auto item = std::make_unique<MenuItem>();
    item->id = newId();
    item->text = level;
    item->position = position;
    // Each new level but the last is a submenu: a new "A.B" makes A a submenu and B a plain item.
    item->submenu = n + 1 < levels.size();
    item->owner = w.owner;
    item->parent = w.parent;
    item->list = this;
    for (DocView* dv = document->views; dv; dv = dv->next) item->states[dv] = MenuItemState{};
    // The plain pointer is taken before the move and stays good after it, because only the
    // ownership moves and not the item.
    MenuItem* made = item.get();
    items.push_back(std::move(item));
    ++count;
    if (made->owner == 0 && !made->parent) markViews();
    w.last = made;
    w.builtin = 0;
    w.owner = 0;
    w.parent = made;
  }
  if (blankValue) return removeItem(view, w.last ? w.last->id : w.builtin);
  // A path that ends at a built-in entry leaves no item to hold the command.
  if (!w.last) return badparm(view, "");
  MenuItem* item = w.last;
  // The key must go on running what the item runs. If its binding has gone, the item forgets the
  // key; if the bound text differs from the new command, the key is bound again.
  if (item->acceleratorKey) {
    const char* bound = lexactiontext(document, item->acceleratorKey, 0);
    if (!bound)
      item->acceleratorKey = 0;
    else if (command != bound)
      lexseta(view, item->acceleratorKey, command.c_str(), static_cast<int>(item->id), 0);
  }
  item->command = command;
  // From here on a blank path, or a missing id in the help and condition settings, means this
  // item.
  currentId = item->id;
  if (!keyName.empty()) {
    int key = keynumber(keyName.c_str(), 0);
    // The key is recorded only once the binding has worked. An unknown key name or a failed
    // binding leaves the item defined without a new key, and the result is still 0.
    if (key >= 0 && lexseta(view, key, command.c_str(), static_cast<int>(item->id), 0) == 0)
      setAccelerator(item->id, key);
  }
  return 0;
}

void MenuList::deleteItem(DocView* view, MenuItem* item) {
  // Children go first, each with its own subtree, so that no item is left pointing at a freed
  // parent. The search starts over each time because the nested call has changed the list.
  for (;;) {
    auto child = std::find_if(items.begin(), items.end(), [&](auto& i) { return i->parent == item; });
    if (child == items.end()) break;
    deleteItem(view, child->get());
  }
  // These values are read now because remove_if below frees the item.
  bool top = item->owner == 0 && !item->parent;
  int key = item->acceleratorKey;
  uint32_t id = item->id;
  items.remove_if([&](auto& i) { return i.get() == item; });
  --count;
  // Without a view from the caller, the document's first view is used to unbind the key.
  if (key) unbindKey(view ? view : (document ? document->views : nullptr), key);
  if (top) markViews();
  // Deleting the highest id pulls nextId back to just above the largest one left, which lets newId
  // find the span free of gaps again. If the second of three items and then the third are deleted,
  // nextId becomes the second id and the count is 1.
  if (nextId == id + 1) {
    uint32_t largest = 0;
    for (auto& i : items) largest = std::max(largest, i->id);
    nextId = largest ? largest + 1 : MENU_FIRSTUSER;
  }
}

int MenuList::removeItem(DocView* view, uint32_t id) {
  if (isUserId(id)) {
    MenuItem* item = findItem(id);
    if (!item) return -2;
    deleteItem(view, item);
    return 0;
  }
  // A built-in entry is not in the list and cannot be deleted. The user items placed directly in
  // it go, with their subtrees, and its override is marked as removed.
  for (;;) {
    auto placed = std::find_if(items.begin(), items.end(),
                               [&](auto& i) { return i->owner == id && !i->parent; });
    if (placed == items.end()) break;
    deleteItem(view, placed->get());
  }
  MenuOverride* o = override(id);
  o->removed = true;
  if (o->acceleratorKey) unbindKey(view, o->acceleratorKey);
  markViews();
  return 0;
}

// A blank text means the current item, and 0 means that nothing fits. Mode 0 refuses a user
// submenu, while mode 1 also accepts the names of built-in submenus and turns "-1" into MENU_NOID.
// A number outside the user range gives 0.
uint32_t MenuList::parseId(const std::string& text, int mode) const {
  std::string t = stripped(text);
  if (t.empty()) return currentId;
  uint32_t n = leadingNumber(t);
  if (t == "-1") return mode == 1 ? MENU_NOID : 0;
  if (isUserId(n)) {
    const MenuItem* i = findItem(n);
    return i && !(mode == 0 && i->submenu) ? n : 0;
  }
  if (n == 0) return builtinId(t, mode == 1);
  return 0;
}

namespace {
// HELP. and GROUP. name a user item that is not there: a message box, and -3.
int notAnItem(DocView* view, uint32_t id) {
  std::string insert = std::to_string(id);
  const char* inserts[] = {insert.c_str()};
  QulShowMsg(view, 504, 1, inserts, 0, nullptr);
  return -3;
}
}  // namespace

int MenuList::setHelp(DocView* view, const std::string& text) {
  std::string rest;
  uint32_t id = leadingNumber(text, &rest);
  // Without a leading number the help goes to the current item.
  if (!id) id = currentId;
  MenuItem* item = findItem(id);
  if (!item) return notAnItem(view, id);
  // A blank must follow the id, so "12abc" is not taken as item 12. An id with only blanks after
  // it passes and clears the help.
  if (rest.empty() || rest[0] != ' ') return badparm(view, "");
  // Both forms are cleared first, so that an item has a help text or a panel number but never
  // both.
  item->helpText.clear();
  item->helpPanel = 0;
  std::string v = stripped(rest);
  if (!v.empty() && std::isdigit(static_cast<unsigned char>(v[0])))
    item->helpPanel = leadingNumber(v);
  else
    item->helpText = v;
  return 0;
}

// This only records the key with the item or override; binding it is up to the caller, as
// defineItem does first.
int MenuList::setAccelerator(uint32_t id, int key) {
  if (isUserId(id)) {
    MenuItem* item = findItem(id);
    if (!item) return -2;
    item->acceleratorKey = key;
    return 0;
  }
  override(id)->acceleratorKey = key;
  return 0;
}

int MenuList::setChecked(uint32_t id, DocView* view, int value) {
  if (isUserId(id)) {
    MenuItem* item = findItem(id);
    if (!item) return -2;
    item->states[view].checked = value != 0;
    return 0;
  }
  override(id)->states[view].checked = value != 0;
  return 0;
}

int MenuList::setActive(uint32_t id, DocView* view, int value) {
  if (isUserId(id)) {
    MenuItem* item = findItem(id);
    if (!item) return -2;
    item->states[view].inactive = value == 0;
    // Items inside a built-in submenu have that submenu's id as owner and do not flag the view.
    // Those in the main menu or below a user item have owner 0 and do.
    if (item->owner == 0) view->viewFlags0 |= VIEW0_MENUS;
    return 0;
  }
  override(id)->states[view].inactive = value == 0;
  view->viewFlags0 |= VIEW0_MENUS;
  return 0;
}

int MenuList::setConditions(DocView* view, const std::string& text) {
  std::string t = upperText(stripped(text));
  uint32_t id = leadingNumber(t);
  if (!id) id = currentId;
  MenuItem* item = findItem(id);
  if (!item) return notAnItem(view, id);
  uint16_t bits = 0;
  // The words are searched for anywhere in the text, so their order is free, and the bits found
  // replace the earlier conditions.
  for (int b = 0; b < 16; ++b)
    if (t.find(kMenuConditionWords[b]) != std::string::npos) bits |= static_cast<uint16_t>(1u << b);
  item->conditions = bits;
  for (int i = 0; i < document->classCount && i < 32 && i < LEX_CLASSES; ++i) {
    if (!document->classNames[i] || !*document->classNames[i]) continue;
    std::string name = upperText(document->classNames[i]);
    size_t at = t.find(name);
    if (at == std::string::npos) continue;
    // Steps back from the class name over the blanks to the word before it. In "EXCLUDE ABC" the
    // name is at 8, end stops at 7 and start at 0, so the word is EXCLUDE and the class is
    // excluded; after another word it is included.
    size_t end = at;
    while (end > 0 && t[end - 1] == ' ') --end;
    size_t start = end;
    while (start > 0 && t[start - 1] != ' ') --start;
    bool exclude = t.compare(start, 7, "EXCLUDE") == 0 && end - start >= 7;
    // Classes count from the top bit down: class 0 is 0x80000000 and class 31 is 0x00000001.
    uint32_t bit = 1u << (31 - i);
    (exclude ? item->excludeClasses : item->includeClasses) |= bit;
  }
  return 0;
}

int MenuList::setSubmenuInit(const std::string& idText, const std::string& value) {
  std::string t = stripped(idText);
  uint32_t id = parseId(t.substr(0, t.find(' ')), 1);
  if (!id) return -2;
  std::vector<std::string>* commands;
  if (isUserId(id)) {
    MenuItem* item = findItem(id);
    if (!item) return -2;
    commands = &item->submenuInit;
  } else {
    commands = &override(id)->submenuInit;
  }
  std::string v = stripped(value);
  if (upperText(v.substr(0, 4)) == "DROP") {
    std::string drop = stripped(v.substr(std::min<size_t>(4, v.size())));
    // DROP takes out the first command equal to the rest of the text, case included. The result is
    // 0 even when there is none.
    auto it = std::find(commands->begin(), commands->end(), drop);
    if (it != commands->end()) commands->erase(it);
    return 0;
  }
  commands->push_back(v);  // run and queried in the order given
  return 0;
}

namespace {
const std::vector<std::string>* initCommands(const MenuList& l, uint32_t id) {
  if (isUserId(id)) {
    const MenuItem* i = l.findItem(id);
    return i ? &i->submenuInit : nullptr;
  }
  const MenuOverride* o = l.findOverride(id);
  return o ? &o->submenuInit : nullptr;
}
}  // namespace

int MenuList::runSubmenuInit(DocView* view, uint32_t id) {
  const std::vector<std::string>* commands = initCommands(*this, id);
  if (!commands) return 0;
  std::vector<std::string> run = *commands;  // a command may change the list
  int rc = 0;
  for (auto& c : run) {
    rc = qlqli(view, c.c_str());
    if (rc == 0) break;
  }
  return rc;
}

// The commands come back in stored order with one blank between them. An unknown id gives an empty
// text, just like an id without commands.
std::string MenuList::querySubmenuInit(const std::string& idText) const {
  std::string t = stripped(idText);
  uint32_t id = parseId(t.substr(0, t.find(' ')), 1);
  const std::vector<std::string>* commands = id ? initCommands(*this, id) : nullptr;
  std::string out;
  if (commands)
    for (auto& c : *commands) out += (out.empty() ? "" : " ") + c;
  return out;
}

// A submenu answers with the texts of its direct children, each followed by a blank, and a plain
// item with its command. A single built-in level is handled first, because findByPath has no item
// to return for it.
std::string MenuList::queryItem(const std::string& path, bool popup) const {
  std::string out;
  if (!popup) {
    std::vector<std::string> levels;
    if (menupathlevels(path, levels, nullptr) && levels.size() == 1)
      if (uint32_t b = builtinId(levels[0], true)) {
        for (auto& i : items)
          if (i->owner == b && !i->parent) out += i->text + " ";
        return out;
      }
  }
  const MenuItem* item = findByPath(path, popup);
  if (!item) return "";
  if (!item->submenu) return item->command;
  for (auto& i : items)
    if (i->parent == item) out += i->text + " ";
  return out;
}

uint32_t MenuList::idOfText(const std::string& path, bool popup) const {
  const MenuItem* i = findByPath(path, popup);
  return i ? i->id : 0;
}

std::string MenuList::listTopLevel(bool popup) const {
  std::string out;
  for (auto& i : items)
    if (!i->parent && i->owner == (popup ? 1u : 0u)) out += i->text + " ";
  return out;
}

// 1 tells the caller that the id was a user item and its command was issued, not that the command
// succeeded; 0 means nothing was run.
int MenuList::runItem(DocView* view, uint32_t id) {
  const MenuItem* item = isUserId(id) ? findItem(id) : nullptr;
  if (!item) return 0;
  std::string command = item->command;  // the command may redefine or remove the item
  // As if typed: "=" repeats it and the recall follows the pull-down mode.
  if (modelhooks.issueTyped)
    modelhooks.issueTyped(view, "", command.c_str());
  else
    qlqlc(view, command.c_str());
  return 1;
}

int MenuList::showItemHelp(DocView* view, uint32_t id) {
  const MenuItem* item = isUserId(id) ? findItem(id) : nullptr;
  if (!item) return 0;
  if (!item->helpText.empty()) {
    // The text is copied first, since the command issued may change or remove the item it came
    // from.
    std::string parameters = item->helpText;
    if (modelhooks.issueTyped)
      modelhooks.issueTyped(view, "START", parameters.c_str());
    else
      qlqlc(view, ("START " + parameters).c_str());
  }
  // A help panel number needs the editor's help window, which shows no panels yet.
  return 1;
}

// Only records that exist are copied, so the new view starts with the same checks and inactive
// items as the old one, and the rest stay at the default.
void MenuList::copyView(const DocView* newView, const DocView* from) {
  for (auto& i : items)
    if (auto s = i->states.find(from); s != i->states.end()) i->states[newView] = s->second;
  for (auto& o : overrides)
    if (auto s = o->states.find(from); s != o->states.end()) o->states[newView] = s->second;
}

// States are found by the view's address. Records left behind could be picked up by a later view
// that is given the same address.
void MenuList::removeView(const DocView* view) {
  for (auto& i : items) i->states.erase(view);
  for (auto& o : overrides) o->states.erase(view);
}

// An unknown item, or a built-in entry without an override, counts as not checked, and asking adds
// no record.
int menulistchecked(MenuList* l, uint32_t id, DocView* v) {
  if (!l) return 0;
  if (isUserId(id)) {
    const MenuItem* i = l->findItem(id);
    return i ? l->state(i, v).checked : 0;
  }
  const MenuOverride* o = l->findOverride(id);
  return o ? l->state(o, v).checked : 0;
}

// The default is the other way round from menulistchecked: whatever is unknown counts as enabled,
// because the state records only that an entry is inactive.
int menulistenabled(MenuList* l, uint32_t id, DocView* v) {
  if (!l) return 1;
  if (isUserId(id)) {
    const MenuItem* i = l->findItem(id);
    return i ? !l->state(i, v).inactive : 1;
  }
  const MenuOverride* o = l->findOverride(id);
  return o ? !l->state(o, v).inactive : 1;
}
