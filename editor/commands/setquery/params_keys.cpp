// Key, action, synonym, menu and tool bar parameters, the interpreter's implicit tries, the
// command check, extension declarations and the prefix commands.
//
// Key names and action definitions belong to the keys (commands/keys.cpp); the menu items are
// the document's menu list (commands/menu_model.cpp). Tool bars belong to the editor window:
// SET stores their definitions here and QUERY answers them; the window reads them when it
// builds its tool bars.
#include <strings.h>

#include <cstring>
#include <map>
#include <vector>

#include "commands/seams.h"
#include "commands/setquery/params_common.h"
#include "commands/setquery/toolbar_list.h"
#include "commands/tables.h"
#include "quiledit/prefix.h"

#include "commands/keys.h"
#include "commands/menu_model.h"
#include "model/hooks.h"

namespace setquery {
namespace {

SQ_FIELD(ViewHelp, v->viewHelp);

// A key that keyname cannot name gives an empty string, so the lists below still build, with just
// a blank in its place.
std::string nameOfKey(int key) {
  char buffer[128] = {};
  if (keyname(buffer, key, 0) < 0) return "";
  return buffer;
}

// ---- KEY., ACTION. and their lists -------------------------------------------------------------

int setKey(SetCall& c) {
  int key = keynumber(c.qualifier.c_str(), 0);
  if (key < 0) return badsubparm(c, c.qualifier, text(178));
  std::string other = trimmedLeft(c.value);
  std::string otherName = firstWord(other);
  // Only a name that was given is checked here; a blank value goes on to lexsetk as an empty
  // string. The bad name is put into valueWord for the message.
  if (!otherName.empty() && keynumber(otherName.c_str(), 0) < 0) {
    c.valueWord = otherName;
    return badparmText(c, 179);
  }
  return lexsetk(c.view, key, otherName.c_str()) < 0 ? -2 : 0;
}

bool qKey(QueryCall& q) {
  int key = keynumber(q.qualifier.c_str(), 0);
  // The key number indexes keyMap, so it must be below LEX_KEYS.
  if (key < 0 || key >= LEX_KEYS) return false;
  q.value = nameOfKey(rp->keyMap[key]);
  return true;
}

bool qKeyList(QueryCall& q) {
  // A key mapped to itself is unchanged and is left out; the list names only keys that have been
  // given another key's meaning.
  for (int k = 1; k < LEX_KEYS; ++k)
    if (rp->keyMap[k] != k) q.value += nameOfKey(k) + " ";
  return true;
}

bool qLastKey(QueryCall& q) {
  // Only a positive state is taken as a key number; otherwise the answer is empty.
  q.value = rp->keyreadState > 0 ? nameOfKey(rp->keyreadState) : "";
  return true;
}

int setAction(SetCall& c) {
  std::string keyText = c.qualifier;
  // "PREFIX." in any case selects the separate actions of the prefix area. It is cut off before
  // the key lookup, so "prefix.F1" looks up "F1" and passes 1 as the last argument of lexseta.
  bool prefix = upper(keyText).compare(0, 7, "PREFIX.") == 0;
  if (prefix) keyText = keyText.substr(7);
  int key = keynumber(keyText.c_str(), 0);
  if (key < 0) return badsubparm(c, keyText, text(178));
  int rc = lexseta(c.view, key, c.value.c_str(), 0, prefix ? 1 : 0);
  // Storage failure (-8) has to be tested before the general negative case, which blames the
  // action text.
  if (rc == -8) return outOfStorage(c.view, "LEXSETS");
  if (rc < 0) return badparmText(c, 145);
  return 0;
}

// Turns an action number back into the words of its primitive. Three ranges of 256 numbers each
// carry a key 1-256 as an offset: 1697 - 1632 = 65 answers "Primitive Char" with the name of key
// 65, and 1377 is Insertchar with key 1.
std::string qprim(int value) {
  if (value >= 864 && value <= 912) {
    // The range 864-912 spans 49 numbers, but the keyword row may be shorter, so the index is
    // checked against its count before use.
    int i = value - 864;
    return i < kKeywordCounts[KW_PRIMITIVES] ? fmt("Primitive %s", keywordtab[KW_PRIMITIVES][i])
                                             : "???";
  }
  if (value >= 1121 && value <= 1376) return "Primitive Replacechar " + nameOfKey(value - 1120);
  if (value >= 1377 && value <= 1632) return "Primitive Insertchar " + nameOfKey(value - 1376);
  if (value >= 1633 && value <= 1888) return "Primitive Char " + nameOfKey(value - 1632);
  return "???";
}

bool qAction(QueryCall& q) {
  std::string keyText = q.qualifier;
  bool prefix = upper(keyText).compare(0, 7, "PREFIX.") == 0;
  if (prefix) keyText = keyText.substr(7);
  int key = keynumber(keyText.c_str(), 0);
  if (key < 1 || key >= LEX_KEYS) return false;
  const Document* d = q.view->document;
  // The number has three meanings: 0 says that the command text is in actionDefinitions, the key's
  // own number says that the key is unchanged and answers one blank, and other numbers are
  // primitives for qprim.
  int value = prefix ? d->prefixKeyActions[key] : d->keyActions[key];
  if (value == 0) {
    // The same key may have a definition in each area, so both the key and the prefix mark have to
    // match.
    for (const ActionDefinition* a = d->actionDefinitions; a; a = a->next)
      if (a->key == key && (a->prefixArea != 0) == prefix) {
        q.value = a->command ? a->command : "";
        break;
      }
  } else if (value == key) {
    q.value = " ";
  } else {
    q.value = qprim(value);
  }
  return true;
}

bool qActionList(QueryCall& q) {
  const Document* d = q.view->document;
  // Keys whose action is their own number are unchanged and left out. The second loop puts
  // "PREFIX." before its names, so each one can be used as an ACTION. qualifier.
  for (int k = 1; k < LEX_KEYS; ++k)
    if (d->keyActions[k] != k) q.value += nameOfKey(k) + " ";
  for (int k = 1; k < LEX_KEYS; ++k)
    if (d->prefixKeyActions[k] != k) q.value += "PREFIX." + nameOfKey(k) + " ";
  return true;
}

// ---- synonyms --------------------------------------------------------------------------------

void freeSynonym(SynonymEntry* s) {
  // Also used for an entry whose strings were only partly obtained; calloc left the missing ones
  // null, which free accepts.
  std::free(s->name);
  std::free(s->replacement);
  std::free(s);
}

int setSynonym(SetCall& c) {
  Document* d = c.view->document;
  std::string name = upper(c.qualifier);
  std::string rest = c.value;
  // Without a number the name has to be typed in full, so the minimum starts as its whole length.
  int32_t minimum = static_cast<int32_t>(name.size());
  std::string first = firstWord(rest);
  // An optional leading number is the shortest accepted abbreviation: "3 ERASE" for DELETE lets
  // DEL run ERASE. At most nine digits keep stol within range; a longer run of digits is taken as
  // replacement text. For the six letters of DELETE, 7 is refused.
  if (!first.empty() && first.size() <= 9 &&
      first.find_first_not_of("0123456789") == std::string::npos) {
    long n = std::stol(first);
    if (n < 1 || n > static_cast<long>(name.size())) {
      message(c.view, 172, {cut(name, 50)});
      return -2;
    }
    minimum = static_cast<int32_t>(n);
    firstWord(rest, &rest);
  }
  bool removed = false;
  // The old definition goes first, whether it is to be deleted or replaced. This lets the blank
  // test below tell a deletion that found something (0) from one that did not (-2).
  for (SynonymEntry** l = &d->synonyms; *l; l = &(*l)->next)
    if ((*l)->name && name == (*l)->name) {
      SynonymEntry* s = *l;
      *l = s->next;
      freeSynonym(s);
      removed = true;
      break;
    }
  if (blank(rest)) return removed ? 0 : -2;
  auto* s = static_cast<SynonymEntry*>(std::calloc(1, sizeof(SynonymEntry)));
  if (s) {
    s->name = lexstrdup(name.c_str());
    s->replacement = lexstrdup(rest.c_str());
  }
  if (!s || !s->name || !s->replacement) {
    if (s) freeSynonym(s);
    return outOfStorage(c.view, "LEXSYNS");
  }
  s->minimumLength = minimum;
  s->nameLength = static_cast<int32_t>(name.size());
  // New entries go to the front and qsyn returns the first match, so when two names accept the
  // same abbreviation the newer one wins.
  s->next = d->synonyms;
  d->synonyms = s;
  // 1 tells the caller that an earlier synonym was replaced, 0 that this one is new.
  return removed ? 1 : 0;
}

bool qSynonym(QueryCall& q) {
  // The lookup is the one used for commands, so an accepted abbreviation answers too. The minimum
  // comes before the replacement, the order in which SET reads them.
  if (const SynonymEntry* s = qsyn(q.view, upper(q.qualifier))) {
    q.value = fmt(" %u %s", static_cast<unsigned>(s->minimumLength), s->replacement);
    return true;
  }
  return false;
}

bool qSynonymList(QueryCall& q) {
  for (const SynonymEntry* s = q.view->document->synonyms; s; s = s->next) {
    std::string add = std::string(s->name) + " ";
    // Ends the list before it reaches 2500 characters, so a name is never cut in the middle.
    if (q.value.size() + add.size() >= 2500) {
      message(q.view, 242, {"SYNONYM"});
      break;
    }
    q.value += add;
  }
  return true;
}

// ---- menus and tool bars -------------------------------------------------------------------

const ViewEnd menuEnd([](DocView* v) {
  // The menu list belongs to the document, so a view that ends must be taken out of it by hand.
  // The document may have no menu list yet, hence the tests.
  if (v->document && v->document->menuList) v->document->menuList->removeView(v);
});

// The text after the dot of the item word, to the end of the line as given (its case kept).
std::string afterDot(const SetCall& c) {
  size_t dot = c.given.find('.');
  return dot == std::string::npos ? "" : c.given.substr(dot + 1);
}

template <bool Popup>
int setMenuItem(SetCall& c) {
  std::string text = afterDot(c);
  // The path ends at the first blank and the remainder is the value with its case kept. The local
  // text hides the function of that name, which is why the message below is fetched as
  // setquery::text.
  size_t blank = text.find(' ');
  std::string path = text.substr(0, blank);
  std::string value = blank == std::string::npos ? "" : text.substr(blank + 1);
  // The limit covers path, blank and value together, not the value alone.
  if (text.size() > 255) return badsubparm(c, path, setquery::text(124));
  return menulist(c.view->document)->defineItem(c.view, path, value, Popup);
}

template <bool Popup>
bool qMenuItem(QueryCall& q) {
  q.value = menulist(q.view->document)->queryItem(q.qualifier, Popup);
  return true;
}

template <bool Popup>
bool qMenuId(QueryCall& q) {
  // An id of 0 means that no item has this text; the answer then stays empty and the query still
  // succeeds.
  if (uint32_t id = menulist(q.view->document)->idOfText(q.qualifier, Popup))
    q.value = fmt("%lu", static_cast<unsigned long>(id));
  return true;
}

template <bool Popup>
bool qMenuList(QueryCall& q) {
  q.value = menulist(q.view->document)->listTopLevel(Popup);
  return true;
}

int setSubmenuInit(SetCall& c) {
  int rc = menulist(c.view->document)->setSubmenuInit(c.qualifier, c.value);
  if (rc == -8) return outOfStorage(c.view, "QLSET");
  if (rc < 0) return badsubparm(c, c.qualifier, "");
  return rc;
}

bool qSubmenuInit(QueryCall& q) {
  q.value = menulist(q.view->document)->querySubmenuInit(q.qualifier);
  return true;
}

// The whole text after the dot is handed over in its given case; the menu list takes it apart
// itself.
int setGroup(SetCall& c) { return menulist(c.view->document)->setConditions(c.view, afterDot(c)); }

int setHelp(SetCall& c) { return menulist(c.view->document)->setHelp(c.view, afterDot(c)); }

// Stands in kParams for parameters that can be set but not queried; false says that there is no
// answer.
bool qEmpty(QueryCall&) { return false; }

template <bool Checked>
int setMenuState(SetCall& c) {
  MenuList* l = menulist(c.view->document);
  uint32_t id = l->parseId(c.qualifier, 1);
  if (!id) return badsubparm(c, c.qualifier, "");
  int v;
  // onoffq gives 1 for on, 2 for off and 3 for the opposite of the present state; other results
  // are refused.
  switch (onoffq(c.upperWord)) {
    case 1: v = 1; break;
    case 2: v = 0; break;
    // The present state is asked of the window for this view, so the switch reverses the same
    // state that qMenuState reports.
    case 3:
      v = Checked ? !windowmenuitemchecked(l, id, c.view) : !windowmenuitemenabled(l, id, c.view);
      break;
    default: return badparmText(c, 177);
  }
  int rc = Checked ? l->setChecked(id, c.view, v) : l->setActive(id, c.view, v);
  return rc < 0 ? badsubparm(c, c.qualifier, "") : 0;
}

template <bool Checked>
bool qMenuState(QueryCall& q) {
  MenuList* l = menulist(q.view->document);
  uint32_t id = l->parseId(q.qualifier, 1);
  if (!id) return false;
  q.value = qonoff(Checked ? windowmenuitemchecked(l, id, q.view)
                           : windowmenuitemenabled(l, id, q.view));
  return true;
}

int setAccelerator(SetCall& c) {
  // Built-in actions are named by the editor window; without it the document defaults' own
  // accelerator lines are refused quietly.
  long userItem;
  if (windowactionid("QK_SAVE", 5, 0) == 0 && !number(c.qualifier, 6000, 6899, userItem)) return -1;
  MenuList* l = menulist(c.view->document);
  uint32_t id = l->parseId(c.qualifier, 0);
  if (!id) return badsubparm(c, c.qualifier, "");
  // Key names keep their case: "a" and "A" are different keys.
  std::string keyText = c.valueWord;
  // No word gives key 0, which means "remove the accelerator" and is not an error.
  int key = keyText.empty() ? 0 : keynumber(keyText.c_str(), 0);
  if (key < 0) return badsubparm(c, keyText, text(178));
  MenuItem* item = l->findItem(id);
  // An item of the document's list carries its key itself; for other ids it is in an override, if
  // there is one. With neither, old is 0 and there is no earlier key to release.
  MenuOverride* o = item ? nullptr : l->findOverride(id);
  int old = item ? item->acceleratorKey : o ? o->acceleratorKey : 0;
  // The key the item was bound to before loses its action.
  if (old > 0) lexseta(c.view, old, "", static_cast<int>(id), 0);
  // Cleared together with the old key's action and before the new key is tried. If lexseta refuses
  // the new definition, the item then shows no accelerator instead of one that no longer works.
  l->setAccelerator(id, 0);
  if (!key) return 0;
  // A user item's key runs its command; a built-in item's key its action.
  std::string definition = item ? item->command : upper(normalised(c.qualifier));
  int rc = lexseta(c.view, key, definition.c_str(), static_cast<int>(id), 0);
  if (rc == -8) return outOfStorage(c.view, "LEXSETS");
  if (rc < 0) return badparmText(c, 145);
  // The key runs this item now: another item that had it no longer does.
  for (auto& i : l->items)
    if (i->acceleratorKey == key) i->acceleratorKey = 0;
  for (auto& ov : l->overrides)
    if (ov->acceleratorKey == key) ov->acceleratorKey = 0;
  // Has to come after the two loops, which clear every holder of this key and would clear this
  // item as well.
  l->setAccelerator(id, key);
  return 0;
}

bool qAccelerator(QueryCall& q) {
  MenuList* l = menulist(q.view->document);
  uint32_t id = l->parseId(q.qualifier, 0);
  const MenuItem* item = id ? l->findItem(id) : nullptr;
  // Looks in the same two places as setAccelerator: the item first, an override only if there is
  // no item.
  const MenuOverride* o = id && !item ? l->findOverride(id) : nullptr;
  int key = item ? item->acceleratorKey : o ? o->acceleratorKey : 0;
  if (key > 0) q.value = nameOfKey(key);
  return true;
}

int setToolBar(SetCall& c) {
  // The name and its definition are joined again because toolbars::define reads them as one text.
  int rc = toolbars::define(c.view, c.qualifier + " " + c.value);
  if (rc == 0) c.view->viewFlags1 |= VIEW1_TOOLBAR;  // the next refresh applies it
  return rc;
}

bool qToolBar(QueryCall& q) {
  q.value = toolbars::query(q.view, q.qualifier);
  return true;
}

bool qToolBarList(QueryCall& q) {
  q.value = toolbars::names(q.view);
  return true;
}

// ---- pop-up commands, help, command check, extensions ----------------------------------------

int setPopupInit(SetCall& c) {
  // A value normally adds a command; "DROP" followed by a command removes it. The word DROP may be
  // in any case, but the command must match the stored text exactly.
  Document* d = c.view->document;
  std::string rest;
  std::string w = upper(firstWord(c.value, &rest));
  if (w == "DROP") {
    // Only the first equal entry is removed, so a command added twice stays once. Dropping one
    // that is not there also returns 0.
    for (CommandTextNode** l = &d->popupInitCommands; *l; l = &(*l)->next)
      if ((*l)->text && rest == (*l)->text) {
        CommandTextNode* n = *l;
        *l = n->next;
        std::free(n->text);
        std::free(n);
        break;
      }
    return 0;
  }
  auto* n = static_cast<CommandTextNode*>(std::calloc(1, sizeof(CommandTextNode)));
  if (n) n->text = lexstrdup(c.value.c_str());
  if (!n || !n->text) {
    std::free(n);
    return outOfStorage(c.view, "QLSET");
  }
  // Commands are added at the end, which keeps them in the order they were set; qPopupInit joins
  // them in that order with single blanks.
  CommandTextNode** l = &d->popupInitCommands;
  while (*l) l = &(*l)->next;
  *l = n;
  return 0;
}

bool qPopupInit(QueryCall& q) {
  for (const CommandTextNode* n = q.view->document->popupInitCommands; n; n = n->next) {
    if (!q.value.empty()) q.value += ' ';
    q.value += n->text ? n->text : "";
  }
  return true;
}

int setViewHelp(SetCall& c) {
  std::string t = normalised(c.value);
  // A value without words clears the help text by passing null.
  setOwned(&c.view->viewHelp, t.empty() ? nullptr : &t);
  return 0;
}

// Accepts a value and does nothing with it, so setting POPUPLINK. succeeds without effect.
int setIgnored(SetCall&) { return 0; }

// One text for the whole program and not per view; commandCheckText hands the same string to
// callers outside.
std::string& commandCheck() {
  static std::string text;
  return text;
}

int setCommandCheck(SetCall& c) {
  commandCheck() = blank(c.value) ? "" : c.value;
  return 0;
}

bool qCommandCheck(QueryCall& q) {
  q.value = commandCheck();
  return true;
}

bool qLinked(QueryCall& q) {
  // Filled with zeros, so the answer is empty when the hook is not set.
  char buffer[2536] = {};
  if (modelhooks.extensionCommandName) modelhooks.extensionCommandName(buffer, sizeof buffer);
  q.value = trimmedLeft(buffer);
  return true;
}

// The declarations of how extensions are bound: kept until the binding reads them.
struct Declaration {
  std::string name;
  // reentrant is 1 for RENT and 0 for REUS, ui is 1 for UI and 0 for NOUI, and sync is 0, 1 or 2
  // for SSYNC, LSYNC or ASYNC.
  int reentrant, ui, sync, number;
};
std::vector<Declaration>& declarations() {
  static std::vector<Declaration> d;
  return d;
}

int setLsType(SetCall& c) {
  std::string rest = c.value;  // a row-1 value: it still holds its first word
  Declaration d;
  d.name = upper(c.qualifier);
  // The words have a fixed order and none may be missing: "RENT NOUI LSYNC 2" gives reentrant 1,
  // ui 0, sync 1, number 2. A wrong word returns -8 before anything is stored.
  std::string w = upper(firstWord(rest, &rest));
  if (w != "RENT" && w != "REUS") return -8;
  d.reentrant = w == "RENT";
  w = upper(firstWord(rest, &rest));
  if (w != "UI" && w != "NOUI") return -8;
  d.ui = w == "UI";
  w = upper(firstWord(rest, &rest));
  d.sync = w == "SSYNC" ? 0 : w == "LSYNC" ? 1 : w == "ASYNC" ? 2 : -1;
  if (d.sync < 0) return -8;
  long n;
  if (!number(firstWord(rest, &rest), 0, INT32_MAX, n)) return -8;
  d.number = static_cast<int>(n);
  // The first declaration of a name stands; a later one is ignored and still returns 0, once its
  // words have passed the tests above. New names go to the front.
  for (const Declaration& o : declarations())
    if (o.name == d.name) return 0;
  declarations().insert(declarations().begin(), d);
  return 0;
}

// Macros are loaded into storage by the macro module; none is loaded in this build.
bool qLoadedMacros(QueryCall&) { return true; }

// ---- prefix commands -------------------------------------------------------------------------

// Entries go where PREFIXPROCESS looks them up: the prefix commands' own slot of the name's
// signature, so "D3" names the command that the prefix entries "d 12" and "D9" run.
PrefixCommandChain* findPrefixCommand(const Document* d, const std::string& name,
                                      PrefixCommandChain*** link) {
  // Without a table link is left unset, so a caller that wants to use it must create the table
  // first, as setActionPrefix does.
  if (!d->prefixCommands) return nullptr;
  char signature[21];
  prefixsignature(name.c_str(), signature);
  PrefixCommandChain** l = prefixcommandslot(d->prefixCommands, signature);
  if (link) *link = l;
  return *l;
}

int setActionPrefix(SetCall& c) {
  Document* d = c.view->document;
  std::string name = upper(c.qualifier);
  if (name.empty()) return badparm(c, "");
  std::string command = trimmedLeft(c.value);
  // The table is made only when there is a command to store; deleting without a table has nothing
  // to do.
  if (!d->prefixCommands) {
    if (command.empty()) return 0;
    d->prefixCommands =
        static_cast<PrefixCommandChain**>(std::calloc(PREFIX_CHAINS, sizeof(PrefixCommandChain*)));
    if (!d->prefixCommands) return -8;
  }
  PrefixCommandChain** link;
  PrefixCommandChain* p = findPrefixCommand(d, name, &link);
  if (command.empty()) {
    if (p) {
      *link = p->next;
      std::free(p->name);
      std::free(p->command);
      std::free(p);
    }
    return 0;
  }
  // Copied before the entry is touched, so a storage failure keeps the earlier command.
  char* copy = lexstrdup(command.c_str());
  if (!copy) return -8;
  if (!p) {
    p = static_cast<PrefixCommandChain*>(std::calloc(1, sizeof(PrefixCommandChain)));
    char signature[21];
    // The entry is filed under its signature and not the name as typed, because that is what
    // findPrefixCommand looks for; the list query therefore shows the signature.
    if (p) p->name = lexstrdup(prefixsignature(name.c_str(), signature));
    if (!p || !p->name) {
      std::free(p);
      std::free(copy);
      return -8;
    }
    *link = p;
  }
  // Null for a new entry, which free accepts; for an existing one this releases the command being
  // replaced.
  std::free(p->command);
  p->command = copy;
  return 0;
}

bool qActionPrefix(QueryCall& q) {
  const PrefixCommandChain* p = findPrefixCommand(q.view->document, upper(q.qualifier), nullptr);
  if (!p) return true;  // an unknown name answers an empty value
  // Name and value together are held to 1023 characters: a name of 20 leaves 1003 for the command.
  // The test keeps the unsigned subtraction from wrapping.
  size_t most = 1023 > q.name.size() ? 1023 - q.name.size() : 0;
  q.value = cut(p->command ? p->command : "", most);
  return true;
}

bool qActionPrefixList(QueryCall& q) {
  const Document* d = q.view->document;
  // Each entry is also shown as a message in full. One that would bring the answer to 2500
  // characters is left out of it, but the walk goes on and a shorter one may still fit.
  for (int b = 0; d->prefixCommands && b < PREFIX_CHAINS; ++b)
    for (const PrefixCommandChain* p = d->prefixCommands[b]; p; p = p->next) {
      std::string entry = fmt("%s %s ", p->name, p->command ? p->command : "");
      lexmsg(q.view, entry.c_str());
      if (q.value.size() + entry.size() < 2500) q.value += entry;
    }
  return true;
}

// A null setter marks a parameter that can only be queried, and qEmpty one that can only be set.
// The menu functions appear twice, with the template argument choosing action bar or pop-up,
// active or checked.
const Param kParams[] = {
    {"ACTION.", false, setAction, qAction},
    {"ACTIONLIST", false, nullptr, qActionList},
    {"ACTIONS", true, setBit<RootFlags2, uint8_t, ROOT2_ACTIONS>,
     queryBit<RootFlags2, uint8_t, ROOT2_ACTIONS>},
    {"KEY.", true, setKey, qKey},
    {"KEYLIST", true, nullptr, qKeyList},
    {"LASTKEY", true, nullptr, qLastKey},
    {"ACCELERATOR.", false, setAccelerator, qAccelerator},
    {"SYNONYM.", false, setSynonym, qSynonym},
    {"SYNONYMLIST", false, nullptr, qSynonymList},
    {"ACTIONBAR.", false, setMenuItem<false>, qMenuItem<false>},
    {"POPUPMENU.", false, setMenuItem<true>, qMenuItem<true>},
    {"ACTIONBARID.", false, nullptr, qMenuId<false>},
    {"POPUPMENUID.", false, nullptr, qMenuId<true>},
    {"ACTIONBARLIST", false, nullptr, qMenuList<false>},
    {"POPUPMENULIST", false, nullptr, qMenuList<true>},
    {"SUBMENUINIT.", false, setSubmenuInit, qSubmenuInit},
    {"GROUP.", false, setGroup, qEmpty},
    {"SUBGROUP", false, setBit<ViewFlags, uint16_t, VIEW_SUBGROUP, 3>,
     queryBit<ViewFlags, uint16_t, VIEW_SUBGROUP>},
    {"MENUACTIVE.", false, setMenuState<false>, qMenuState<false>},
    {"MENUCHECK.", false, setMenuState<true>, qMenuState<true>},
    {"HELP.", false, setHelp, qEmpty},
    {"VIEWHELP", false, setViewHelp, queryText<ViewHelp>},
    {"POPUPINIT", false, setPopupInit, qPopupInit},
    {"POPUPLINK.", false, setIgnored, qEmpty},
    {"TOOLBAR.", false, setToolBar, qToolBar},
    {"TOOLBARLIST", false, nullptr, qToolBarList},
    {"IMPSET", false, setBit<ViewFlags, uint16_t, VIEW_IMPSET>,
     queryBit<ViewFlags, uint16_t, VIEW_IMPSET>},
    {"IMPMACRO", false, setBit<ViewFlags, uint16_t, VIEW_IMPMACRO>,
     queryBit<ViewFlags, uint16_t, VIEW_IMPMACRO>},
    {"COMMANDCHECK", true, setCommandCheck, qCommandCheck},
    {"LINKED", true, nullptr, qLinked},
    {"LSTYPE.", false, setLsType, qEmpty},
    {"LOADEDMACROS", true, nullptr, qLoadedMacros},
    {"ACTIONPREFIX.", false, setActionPrefix, qActionPrefix},
    {"ACTIONPREFIXLIST", false, nullptr, qActionPrefixList},
};
const Registrar registrar(kParams, sizeof kParams / sizeof *kParams);

}  // namespace

// The word must already be in upper case, since setSynonym stores names that way and the
// comparison is exact. DELETE with minimum 3 matches "DEL" up to "DELETE", but neither "DE" nor
// "DELETED".
const SynonymEntry* qsyn(DocView* view, const std::string& word) {
  if (!view || !view->document) return nullptr;
  const int32_t n = static_cast<int32_t>(word.size());
  for (const SynonymEntry* s = view->document->synonyms; s; s = s->next)
    if (s->name && s->minimumLength <= n && s->nameLength >= n &&
        std::strncmp(s->name, word.c_str(), n) == 0)
      return s;
  return nullptr;
}

const std::string& commandCheckText() { return commandCheck(); }

void freeDocumentMenus(const Document* d) { freemenulist(const_cast<Document*>(d)); }

// Pairs each button's position with its definition as QUERY would answer it. A view without tool
// bars gives an empty list.
std::vector<std::pair<long, std::string>> toolBarButtons(const DocView* v) {
  std::vector<std::pair<long, std::string>> out;
  if (const ToolBarList* list = toolbars::of(v))
    for (const ToolButtonDef& d : list->definitions) out.emplace_back(d.position, toolbars::query(v, d.name));
  return out;
}

}  // namespace setquery
