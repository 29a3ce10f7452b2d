// Whether a menu item is checked and whether it can be chosen for a view: the rules of the
// built-in items, the document's own records for the rest, and the GROUP. conditions of user
// items in the native menus.
#include "window/menu_states.h"
#include "files/views.h"
#include "commands/hooks.h"

#include <cstring>
#include <string>

#include "commands/interpreter.h"
#include "commands/menu_model.h"
#include "commands/record.h"
#include "commands/rings.h"
#include "commands/seams.h"
#include "commands/setquery/setquery.h"
#include "model/hooks.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "quiledit/undo.h"
#include "commands/recent_files.h"
#include "window/document_text.h"
#include "window/system.h"
#include "window/view_window.h"

#include <corvel/dialogs.h>
#include <corvel/menu.h>

namespace {

// User items have ids of their own between MENU_FIRSTUSER and MENU_LASTUSER, both ends included;
// the two state functions below test this first, so such an id never reaches the built-in rules.
bool userId(uint32_t id) { return id >= MENU_FIRSTUSER && id <= MENU_LASTUSER; }

// The type alone does not make a block: blockDocument must be set as well. The document may be
// another than the view's, so a rule that needs the block in this document compares blockDocument
// itself.
bool hasBlock() { return rp->blockType >= 1 && rp->blockType <= 4 && rp->blockDocument; }
bool writable(const DocView* v) { return !(v->viewFlags & VIEW_READONLY); }
bool browsing(const DocView* v) { return v->viewFlags & VIEW_BROWSE; }
bool noSave(const Document* d) { return d->docOptions & DOC_NOSAVE; }

bool holdsText(const Document* d) { return !qulIsDocEmpty(d); }

// A window part: the view's own setting, else the editor-wide one (the layout of the view's
// windowParts and the editor's windowFlags).
int partSetting(const DocView* v, int valueShift, int mask, int own, int rootShift) {
  // The `own` bit tells whether the view has a value of its own. For item 4095, windowParts 0x50
  // has own bit 0x40 set and gives (0x50 >> 4) & 3 = 1; with 0x40 clear, bits 4 and 5 of
  // windowFlags decide instead.
  if (v->windowParts & own) return (v->windowParts >> valueShift) & mask;
  return (rp->windowFlags >> rootShift) & mask;
}

// A frame setting of the view's window (0 off, 1 on, 2 default; the tool view 0 default, 1-3).
int frameSetting(DocView* v, int which) {
  SetQueryWindow* w = setquerywindow();
  // Without a SET/QUERY window or a view window the answer is -1, which equals none of the
  // settings, so callers that compare with 0, 1 or 2 find no match.
  return w && v->window ? w->frameSetting(v, which) : -1;
}

bool keysIs(const char* name) {
  // The first variable named KEYS decides. A null `name` asks for the default, which holds only
  // while no KEYS variable exists, even one without a value.
  for (const NamedValue* n = rp->globalVariables; n; n = n->next)
    if (n->name && std::strcmp(n->name, "KEYS") == 0)
      return name && n->value && std::strcmp(n->value, name) == 0;
  return name == nullptr;
}

bool anotherRingWindow(DocView* v) { return v->window && countringframes(v, 2) >= 2; }
bool ringHoldsAnother(DocView* v) { return countringviews(v, 2) >= 2; }

// The characters the view's prefix display format shows.
int displayFormatLength(const DocView* v) {
  int n = 0;
  // A backslash and the character after it count as one, so `a\-b` has length 3; a lone backslash
  // at the end counts as itself. A null text has length 0.
  for (const char* p = v->prefixDisplayFormat.text; p && *p; ++p, ++n)
    if (*p == '\\' && p[1]) ++p;
  return n;
}

bool recording() { return rp->keyRecorder && rp->keyRecorder->isRecording(); }
bool hasRecording() { return rp->keyRecorder && rp->keyRecorder->hasRecording(); }

// The marks up to the first whose name begins with "#": whether "@QUICK" and any named one
// are among them.
void namedMarks(const Document* d, bool& quick, bool& named) {
  quick = named = false;
  for (const MarkNode* m = d->marks; m; m = m->next) {
    const char* n = m->mark ? m->mark->name : nullptr;
    // Marks without a name are passed over and do not end the walk. "@QUICK" is a name too, so
    // `quick` implies `named`.
    if (n && n[0] == '#') break;
    if (n && *n) named = true;
    if (n && std::strcmp(n, "@QUICK") == 0) quick = true;
  }
}

// `known` tells a rule's "not checked" from "no rule for this id": only when it comes back false
// does the caller look for an override in the menu list.
int builtinChecked(MenuList* l, uint32_t id, DocView* v, bool& known) {
  known = true;
  switch (id) {
    case 4094: return partSetting(v, 2, 1, 0x008, 3) == 1;
    case 4095: return partSetting(v, 4, 3, 0x040, 4) == 1;
    case 4096: return partSetting(v, 7, 1, 0x100, 6) == 1;
    case 4097: return partSetting(v, 0, 1, 0x002, 2) == 1;
    case 4098: return (v->entryFlags2 & 0x04) != 0;
    case 4099: return (v->displayFlags & 0x01) != 0;
    case 4111: case 4112: {
      int s = frameSetting(v, id == 4111 ? SQ_TOOLSHOW : SQ_HOVERHELP);
      uint16_t bit = id == 4111 ? WIN_TOOLSHOW : WIN_HOVERHELP;
      // Setting 2 defers to the editor-wide bit; 0 and the -1 of a missing window leave the item
      // unchecked.
      return s == 1 || (s == 2 && (rp->windowFlags & bit));
    }
    case 4114: case 4115: case 4116: {
      int s = frameSetting(v, SQ_TOOLVIEW);
      // The ids run in step with the settings: 4115 - 4113 = 2. Here 0, not 2, is the value that
      // defers to the editor-wide view.
      int wanted = static_cast<int>(id - 4113);  // 1 graphic, 2 text, 3 both
      int editorWide = (rp->windowFlags & WIN_TOOLVIEW) >> 7;
      return s == wanted || (s == 0 && editorWide == wanted);
    }
    case 4125: return (rp->flags2 & ROOT2_RING) != 0;
    case 4126: return v->window && v->window->isRingSelectorShown();
    case 4143: case 4144: {
      if (!v->window) return 0;
      int split = frameSetting(v, SQ_SPLIT);
      bool vertical = split == 1;
      // The two items are opposites: in a view with a window exactly one is checked, and any split
      // other than 1 counts as not vertical.
      return id == 4143 ? vertical : !vertical;
    }
    case 4150:
      return v->formWidth == 0 && (v->viewFlags & VIEW_FORMATTER) && (v->viewFlags & VIEW_NOWRAP);
    case 4191: return v->window && recentmenushow() == 2;
    case 4192: return v->window && recentmenushow() == 1;
    case 4193: return v->window && recentmenushow() == 0;
    case 4194: return v->window && recentpathshow() != 0;
    // At most one of the seven KEYS items is checked; a KEYS value that matches none of the names
    // below leaves them all unchecked.
    case 4211: return keysIs(nullptr);
    case 4212: return keysIs("SANVO");
    case 4213: return keysIs("OMREL");
    case 4214: return keysIs("BRASC");
    case 4215: return keysIs("QUARNE");
    case 4216: return keysIs("TOLVIK");
    case 4217: return keysIs("CUSTOM");
    case 4232: return rp->blockDefaultType == 4;
    default: break;
  }
  known = false;
  (void)l;
  return 0;
}

// As in builtinChecked, `known` false means no rule here; the 1 returned with it is only a
// placeholder, since the caller then asks the override.
int builtinEnabled(uint32_t id, DocView* v, bool& known) {
  Document* d = v->document;
  known = true;
  bool quick, named;
  switch (id) {
    case 4005: return !(v->viewFlags & VIEW_READONLY) && !browsing(v);
    case 4006: return holdsText(d) && !noSave(d) && !browsing(v);
    case 4008: return holdsText(d) && !noSave(d);
    case 4009:
      // The walk starts behind the view's document and ends when it comes round to it, or at the
      // end of the list. One document with text and without DOC_NOSAVE is enough; the return after
      // the loop covers a list that never comes back to `d`.
      for (Document* o = d->next; o; o = o->next) {
        if (holdsText(o) && !noSave(o)) return 1;
        if (o == d) break;
      }
      return holdsText(d) && !noSave(d);
    case 4010: return d->fileData && d->name && *d->name;
    case 4011: return holdsText(d);
    case 4021: return d->undoStore && undocanundo(d->undoStore) && writable(v);
    case 4022: return d->undoStore && undocanredo(d->undoStore) && writable(v);
    case 4023: return hasBlock() && writable(v);
    case 4024: case 4029: case 4044: case 4064: case 4065: case 4106: return hasBlock();
    case 4025: return corvel::IClipboard::hasText() && writable(v);
    case 4030:
      // Disabled only when a block of type 1 already runs from the first to the last element of
      // this very document; a block of another type leaves it enabled.
      return !(rp->blockType == 1 && rp->blockDocument == d && rp->blockFirst == d->top &&
               rp->blockLast == d->bottom);
    case 4031:
      // A block of type 4 belongs to one view, so another view of the same document cannot use
      // this item; the other types count in every view of the document.
      return hasBlock() && rp->blockDocument == d && (rp->blockType != 4 || rp->blockView == v);
    case 4043: return !(v->viewFlags & VIEW_FORMATTER);
    case 4045: case 4047: case 4048: case 4049: case 4050: return hasBlock() && writable(v);
    case 4046: return (rp->blockType == 1 || rp->blockType == 2) && hasBlock() && writable(v);
    case 4063: case 4092: return d->prefixTextLength > 0;
    case 4098: return v->prefixDisplayFormat.digits > 0;
    // Enabled when the format shows more than its digits: 6 characters with 5 digits enable it, 5
    // with 5 do not.
    case 4099: return displayFormatLength(v) > v->prefixDisplayFormat.digits;
    case 4264: return quilrestext(2453) != (d->name ? d->name : "");
    case 4067: namedMarks(d, quick, named); return quick;
    case 4068: namedMarks(d, quick, named); return named;
    // An empty exclude mask with all include bits set is the state in which no class is filtered;
    // a change in either mask enables the item.
    case 4093: return v->excludeMask != 0 || v->includeMask != 0xFFFFFFFFu;
    case 4121: case 4262: case 4263: return anotherRingWindow(v);
    case 4122: case 4123: case 4141: case 4260: case 4261: return ringHoldsAnother(v);
    case 4171: return !recording();
    case 4172: return recording();
    case 4173: case 4174: return !recording() && hasRecording();
    case 4203: return rp->profinitRun != 0;
    case 4204: return (d->profileStages & 0x08) != 0;
    case 4205: return (d->profileStages & 0x01) && d->docType && *d->docType;
    case 4206: return (d->profileStages & 0x02) && d->docType && *d->docType;
    case 4207: return (d->profileStages & 0x10) != 0;
    case 4250: return anotherRingWindow(v) || ringHoldsAnother(v);
    default: break;
  }
  known = false;
  return 1;
}

}  // namespace

// The order decides: user items by their own record, then the built-in rules, and the override
// only for ids without a rule. A null list or view, or an unknown user id, counts as unchecked.
extern "C" int menuitemchecked(MenuList* l, uint32_t id, DocView* v) {
  files::ensureringwindows();
  if (!l || !v) return 0;
  if (userId(id)) {
    const MenuItem* i = l->findItem(id);
    if (!i) return 0;
    // Asking is not free of effects: for an item without an owner, and for an override below, it
    // raises VIEW0_MENUS on the view. menuitemenabled raises nothing.
    if (i->owner == 0) v->viewFlags0 |= VIEW0_MENUS;
    return l->state(i, v).checked;
  }
  bool known;
  int on = builtinChecked(l, id, v, known);
  // A built-in rule is final, so an override recorded for such an id has no say in its check mark.
  if (known) return on;
  const MenuOverride* o = l->findOverride(id);
  if (!o) return 0;
  v->viewFlags0 |= VIEW0_MENUS;
  return l->state(o, v).checked;
}

// Same order as menuitemchecked, but the default is the other way round: whatever has no record
// can be chosen. The records hold `inactive`, hence the negation.
extern "C" int menuitemenabled(MenuList* l, uint32_t id, DocView* v) {
  files::ensureringwindows();
  if (!l || !v) return 1;
  if (userId(id)) {
    const MenuItem* i = l->findItem(id);
    return i ? !l->state(i, v).inactive : 1;
  }
  bool known;
  int on = builtinEnabled(id, v, known);
  if (known) return on;
  const MenuOverride* o = l->findOverride(id);
  return o ? !l->state(o, v).inactive : 1;
}

bool menuconditionshold(const MenuItem* item, DocView* v, bool& applies) {
  // COND_FILES is left out of the test, so an item with that bit alone counts as having no
  // conditions and keeps its recorded state.
  uint16_t tested = static_cast<uint16_t>(item->conditions & ~COND_FILES);
  applies = tested || item->includeClasses || item->excludeClasses;
  if (!applies) return true;
  Document* d = v->document;
  uint16_t c = item->conditions;
  bool ok = true;
  // A condition is evaluated only if its bit is set and all before it held. This keeps the order
  // below significant: plain field tests come first, the extension calls and commands later.
  auto test = [&](uint16_t bit, auto&& holds) {
    if (ok && (c & bit)) ok = holds();
  };
  test(COND_BLOCK, [] { return hasBlock(); });
  test(COND_CHANGED, [&] { return d->changeCount != 0; });
  test(COND_DOCNONEMPTY, [&] { return holdsText(d); });
  test(COND_MARKSET, [&] { return d->marks != nullptr; });
  test(COND_SAVEABLE, [&] { return !noSave(d); });
  test(COND_WRITEABLE, [&] { return writable(v); });
  // Only documents with host file data ask the host extension.
  test(COND_LOCAL, [&] { return !d->fileData || lexhookextension("VANT", "W", v, nullptr) != 1; });
  test(COND_REMOTE, [&] { return d->fileData && lexhookextension("VANT", "W", v, nullptr) != 0; });
  test(COND_ERRORS, [&] { return qlqlr(v, "EMSG Q") != 1; });
  test(COND_PREFIXTEXT, [&] { return d->prefixTextLength > 0; });
  // Outside the toolset's instance there is no error list to look for; inside it GODOC makes
  // the error list current when there is one (1: none found).
  test(COND_ERRORLIST, [&] {
    return !fVant || lexgodoc(v, ("FIND " + quilrestext(2454)).c_str(), 0) == 1;
  });
  // Set on every document when it is made.
  test(COND_PARSED, [&] { return (d->docOptions & DOC_CREATED) != 0; });
  // Fails only when both masks of the view equal the item's, that is when the view already shows
  // just this selection; a difference in one mask is enough to hold.
  if (ok && (item->includeClasses || item->excludeClasses))
    ok = !(v->excludeMask == item->excludeClasses && v->includeMask == item->includeClasses);
  if (c & COND_MOREDOCS) {
    bool more = false;
    // Looks for an activatable view in the other documents, ending at the first one found, back at
    // `d`, or at the end of the list. The result can only turn `ok` false, never true again.
    for (Document* o = d->next; o && o != d && !more; o = o->next)
      for (DocView* ov = o->views; ov && !more; ov = ov->next) more = isactivatable(ov);
    ok = ok && more;
  }
  if (c & COND_MOREVIEWS) {
    bool more = false;
    for (DocView* ov = v->next; ov && !more; ov = ov->next) more = isactivatable(ov);
    ok = ok && more;
  }
  if (c & COND_CLIPBOARD) ok = ok && corvel::IClipboard::hasText();
  return ok;
}

// The states as the window knows them, for SET and QUERY MENUCHECK. and MENUACTIVE.
namespace {
// The initialiser runs with the program's static objects, so the hooks are in place without an
// install call.
const bool g_hooked = [] {
  commandhooks.menuItemChecked = menuitemchecked;
  commandhooks.menuItemEnabled = menuitemenabled;
  commandhooks.menuItemText = [](DocView* v, int id, std::string& text) {
    files::ensureringwindows();
    EditFrame* f = v->window ? v->window->editFrame() : nullptr;
    // Without a frame, a menu bar or the item the answer is false and `text` keeps what it held.
    if (!f || !f->menuBar || !f->menuBar->hasItem(static_cast<unsigned long>(id))) return false;
    text.clear();
    const std::string item = f->menuBar->menuItem(static_cast<unsigned long>(id)).text();
    // Gives the text as the user reads it, without mnemonic marks and the accelerator behind the
    // tab: `~Save && E&xit`, a tab and `F3` become `Save & Exit`.
    for (size_t i = 0; i < item.size() && item[i] != '\t'; ++i) {
      if (item[i] == '~') continue;
      // The increment inside the condition steps onto the character after the `&`. A second `&`
      // falls through to be added once; another character is added here without its mark. A single
      // `&` at the very end stays in the text.
      if (item[i] == '&' && !(i + 1 < item.size() && item[++i] == '&')) {
        if (i < item.size() && item[i] != '\t') text += item[i];
        continue;
      }
      text += item[i];
    }
    return true;
  };
  return true;
}();
}  // namespace
