// Keys and actions: key names and numbers, KEY. translation, ACTION. definitions, the key
// dispatch of the text window and the steps after each window action.
#include "commands/keys.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/record.h"
#include "commands/tables.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

extern "C" {
// Turns key presses into editor operations and keeps the tables that decide what each key does.
// keyaction maps a key through rp->keyMap, then hands it to lexprimop or, when it is assigned, to
// lexkeycmd, which runs a primitive or a command line. lexseta fills the tables: a 0 in keyActions
// or prefixKeyActions means the command text is in the document's actionDefinitions list, so table
// and list must change together. lexcheckpt and lexpostcmd share each view's checkpointElement to
// decide when the automatic commands run.
char keyModifierWords[3][20] = {"Ctrl", "Alt", "Shift"};
int32_t keyRepeatStep = 1;
}

namespace {
constexpr int kModCtrl = 4, kModAlt = 2, kModShift = 1;

bool isLetter(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Key 0 is excluded because 0 in an action table marks a command line; the upper bound keeps every
// table index in range.
bool validKey(int key) { return key >= 1 && key < LEX_KEYS; }

void outOfStorage(DocView* view, const char* routine) {
  const char* ins[] = {routine};
  lexmsgn(view, 321, 1, ins);
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
}

// Shows a message for a command and marks the failure as reported.
void fail(DocView* view, int number, std::initializer_list<const char*> inserts) {
  lexmsgn(view, number, static_cast<int>(inserts.size()), inserts.begin());
  if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
}

// Returns the link that points at the entry, not the entry itself, so a caller can unlink it
// without tracking its predecessor.
ActionDefinition** findDefinition(Document* d, int key, int prefixArea) {
  for (ActionDefinition** link = &d->actionDefinitions; *link; link = &(*link)->next)
    if ((*link)->key == key && ((*link)->prefixArea != 0) == (prefixArea != 0)) return link;
  return nullptr;
}

int16_t* actionTable(Document* d, int prefixArea) {
  return prefixArea ? d->prefixKeyActions : d->keyActions;
}

// The operation index of a primitive name in keyword row 6, or -1.
int primitiveIndex(const char* word) {
  std::string w = word;
  UpStrNls(w.data());
  return keywordlookup(KW_PRIMITIVES, w.c_str(), kKeywordCounts[KW_PRIMITIVES]);
}

// The base for the three primitives that take a character operand; 0 tells lexseta that the
// primitive takes none.
int charBase(int index) {
  const char* name = keywordtab[KW_PRIMITIVES][index];
  if (!std::strcmp(name, "CHAR")) return ACT_CHAR;
  if (!std::strcmp(name, "INSERTCHAR")) return ACT_INSERTCHAR;
  if (!std::strcmp(name, "REPLACECHAR")) return ACT_REPLACECHAR;
  return 0;
}

// A text of three or more characters in matching single or double quotes.
bool quoted(const char* text) {
  size_t n = std::strlen(text);
  return n >= 3 && (text[0] == '\'' || text[0] == '"') && text[n - 1] == text[0];
}

bool isLeadByte(unsigned char c) { return lexisdbcs() && DBCStab[c]; }
}  // namespace

extern "C" int keyname(char* buffer, int key, int display) {
  if (!buffer) return -1;
  buffer[0] = 0;
  // A double-byte character lies above the key tables and carries its first byte in the low half:
  // 0x4182 gives the bytes 82 41.
  if (lexisdbcs() && key >= LEX_KEYS && key <= 0xFFFF) {
    buffer[0] = static_cast<char>(key & 0xFF);
    buffer[1] = static_cast<char>((key >> 8) & 0xFF);
    buffer[2] = 0;
    return 0;
  }
  if (!validKey(key)) return -1;
  if (key < KEY_FIRSTNAMED) {
    // A blank is written as "032", because a literal one would vanish when the name is read as a
    // blank-delimited word; keynumber reads the three digits back.
    if (key == ' ')
      std::snprintf(buffer, KEY_NAME_MAX, "%3.3u", static_cast<unsigned>(key));
    else {
      buffer[0] = static_cast<char>(key);
      buffer[1] = 0;
    }
    return 0;
  }
  // Key 636 is 256 + 380; 380 / 76 gives m = 5 (Ctrl and Shift) and i = 0, so the name is "C-S-A",
  // or "Ctrl+Shift+A" for display.
  int m = (key - KEY_FIRSTNAMED) / KEY_MODSTEP, i = (key - KEY_FIRSTNAMED) % KEY_MODSTEP;
  std::string out;
  const int bits[] = {kModCtrl, kModAlt, kModShift};
  const char letters[] = {'C', 'A', 'S'};
  for (int k = 0; k < 3; ++k) {
    if (!(m & bits[k])) continue;
    if (display)
      out += std::string(keyModifierWords[k]) + "+";
    else
      out += std::string(1, letters[k]) + "-";
  }
  if (i < 26)
    out += static_cast<char>('A' + i);
  else if (i < 36)
    out += static_cast<char>('0' + i - 26);
  else {
    const CktabEntry& e = cktab[i - 36];
    out += display && e.display ? e.display : e.name;
  }
  std::snprintf(buffer, KEY_NAME_MAX, "%s", out.c_str());
  return 0;
}

extern "C" int keynumber(const char* text, int display) {
  if (!text || !*text) return -1;
  size_t length = std::strlen(text);
  // A single character is its own code with its case kept: "A" is 65 and "a" is 97, while a letter
  // after a modifier is upper-cased first.
  if (length == 1) return static_cast<unsigned char>(text[0]);
  if (!display) {
    if (length == 3 && isDigit(text[0]) && isDigit(text[1]) && isDigit(text[2])) {
      int v = std::atoi(text);
      return validKey(v) ? v : -1;
    }
    // X and two or three hex digits give the number directly: X41 is 4 * 16 + 1 = 65. With a digit
    // that is not hex the text is still tried as a key name below.
    if ((text[0] == 'X' || text[0] == 'x') && (length == 3 || length == 4)) {
      int v = 0;
      bool ok = true;
      for (size_t k = 1; k < length && ok; ++k) {
        int h = hexValue(static_cast<unsigned char>(text[k]));
        if (h < 0) ok = false;
        v = v * 16 + h;
      }
      // A key number beyond the tables would index past them.
      if (ok) return validKey(v) ? v : -1;
    }
  }
  std::string t = text;
  UpStrNls(t.data());
  int m = 0;
  std::string rest = t;
  if (display) {
    size_t start = 0;
    // A plus at the very end is not taken as a separator but stays in the rest. Modifiers may come
    // in any order, and a repeated one changes nothing.
    for (size_t plus; (plus = t.find('+', start)) != std::string::npos && plus + 1 < t.size();
         start = plus + 1) {
      std::string part = t.substr(start, plus - start);
      int bit = 0;
      const int bits[] = {kModCtrl, kModAlt, kModShift};
      for (int k = 0; k < 3; ++k)
        if (!strcasecmp(part.c_str(), keyModifierWords[k])) bit = bits[k];
      if (!bit) return -1;
      m |= bit;
    }
    rest = t.substr(start);
  } else if (t.size() >= 2 && t[1] == '-') {
    size_t p = 0;
    // Eats letter-and-dash pairs: "C-S-A" sets 4 and 1 and leaves "A". A text that ends after a
    // dash leaves nothing and is refused below.
    while (p + 1 < t.size() && t[p + 1] == '-') {
      switch (t[p]) {
        case 'C': m |= kModCtrl; break;
        case 'A': m |= kModAlt; break;
        case 'S': m |= kModShift; break;
        default: return -1;
      }
      p += 2;
    }
    rest = t.substr(p);
  }
  if (rest.empty()) return -1;
  if (rest.size() == 1) {
    auto c = static_cast<unsigned char>(rest[0]);
    // Shift alone with a letter or digit has no named number, so "S-A" is refused, as is half of a
    // double-byte character.
    if (m == kModShift || isLeadByte(c)) return -1;
    if (isLetter(c)) return KEY_FIRSTNAMED + KEY_MODSTEP * m + (c - 'A');
    if (isDigit(c)) return KEY_FIRSTNAMED + KEY_MODSTEP * m + 26 + (c - '0');
    return -1;
  }
  for (int k = 0; k < CK_KEYS; ++k) {
    const CktabEntry& e = cktab[k];
    const char* name = display && e.display ? e.display : e.name;
    if (strcasecmp(name, rest.c_str()) != 0) continue;
    // flags1 holds one bit per modifier combination the key exists in: Ctrl+Alt is m = 6 and tests
    // bit 64.
    if (!(e.flags1 & (1 << m))) return -1;
    return KEY_FIRSTNAMED + KEY_MODSTEP * m + 36 + k;
  }
  return -1;
}

extern "C" int lexsetk(DocView*, int key, const char* text) {
  if (!rp || !validKey(key)) return -1;
  const char* t = SkipLeadingBlanks(text ? text : "");
  if (!*t) {
    // A key mapped to itself is the untranslated state.
    rp->keyMap[key] = static_cast<int16_t>(key);
    return 0;
  }
  std::string word(t, SkipToNextBlank(t));
  int n = keynumber(word.c_str(), 0);
  if (n < 0) return n;
  if (!validKey(n)) return -1;
  // keyaction looks the map up once, so translations do not chain: with A mapped to B and B to C,
  // pressing A acts as B.
  rp->keyMap[key] = static_cast<int16_t>(n);
  return 0;
}

// Removes only the list entry and leaves the action table alone. The caller has to store a new
// table value, or the key keeps a 0 with no text behind it.
extern "C" void actiondelete(DocView* view, int key, int prefixArea) {
  if (!view || !view->document) return;
  ActionDefinition** link = findDefinition(view->document, key, prefixArea);
  if (!link) return;
  ActionDefinition* a = *link;
  *link = a->next;
  // A menu item's accelerator text belongs to the window's menu list, which clears it itself.
  std::free(a->command);
  std::free(a);
}

// The text still belongs to the definition and ends with it; lexkeycmd therefore copies it before
// running it.
extern "C" const char* lexactiontext(Document* d, int key, int prefixArea) {
  if (!d) return nullptr;
  ActionDefinition** link = findDefinition(d, key, prefixArea);
  return link ? (*link)->command : nullptr;
}

extern "C" int lexseta(DocView* view, int key, const char* definition, int menuItem,
                       int prefixArea) {
  if (!view || !view->document || !validKey(key)) return -1;
  Document* d = view->document;
  int16_t* table = actionTable(d, prefixArea);
  const char* def = SkipLeadingBlanks(definition ? definition : "");
  // A menu item's own command would come from the window's menu list; until it exists the
  // definition given is the command.
  if (!*def) {
    if (table[key] == 0) actiondelete(view, key, prefixArea);
    table[key] = static_cast<int16_t>(key);
    return 0;
  }
  char* copy = lexstrdup(def);
  if (!copy) {
    outOfStorage(view, "LEXSETA");
    return -8;
  }
  int value = 0;
  // A menu item's text is kept as a command line even if it starts with PRIMITIVE.
  if (!menuItem) {
    // lexpars cuts words off its input, so parsing uses a second copy and the full line stays
    // intact for storing.
    std::string work = copy;
    char word[40];
    lexpars(work.data(), 'W', word);
    if (!std::strcmp(word, "PRIMITIVE")) {
      lexpars(work.data(), 'W', word);
      int index = primitiveIndex(word);
      if (index < 0) {
        std::free(copy);
        return -1;
      }
      if (int base = charBase(index)) {
        const char* rest = SkipLeadingBlanks(work.c_str());
        std::string r = rest;
        while (!r.empty() && r.back() == ' ') r.pop_back();
        // The quotes count towards the three characters, so even 'a' takes this path and the whole
        // line is stored as a command.
        if (quoted(r.c_str())) {
          value = 0;  // typed as a command line
        } else {
          char w[40];
          lexpars(work.data(), 'M', w);
          int c = keynumber(w, 0);
          // The range keeps the sum inside the block of its base: REPLACECHAR ends at 1120 + 255 =
          // 1375, just below INSERTCHAR. CHAR A gives 1632 + 65 = 1697.
          if (c < 1 || c > 255) {
            std::free(copy);
            return -1;
          }
          value = base + c;
        }
      } else {
        value = ACT_PRIMITIVE + index;
      }
    }
  }
  if (value == 0) {
    // Assigning the same command again only moves the existing entry to the front of the list; the
    // new copy is not needed.
    if (ActionDefinition** link = findDefinition(d, key, prefixArea);
        link && table[key] == 0 && (*link)->command && !std::strcmp((*link)->command, copy)) {
      ActionDefinition* a = *link;
      *link = a->next;
      a->next = d->actionDefinitions;
      d->actionDefinitions = a;
      std::free(copy);
      return 0;
    }
  }
  // The old text must go before the new entry is put in front, since the search in actiondelete
  // stops at the first match and would remove the new one.
  if (table[key] == 0) actiondelete(view, key, prefixArea);
  if (value == 0) {
    auto* a = static_cast<ActionDefinition*>(std::calloc(1, sizeof(ActionDefinition)));
    if (!a) {
      std::free(copy);
      outOfStorage(view, "LEXSETA");
      return -8;
    }
    a->key = key;
    a->command = copy;
    a->menuItem = menuItem ? 1 : 0;
    a->prefixArea = prefixArea ? 1 : 0;
    a->next = d->actionDefinitions;
    d->actionDefinitions = a;
  } else {
    std::free(copy);
  }
  table[key] = static_cast<int16_t>(value);
  return 0;
}

extern "C" int lexkeyvalue(DocView* view, int key, int* prefix) {
  if (prefix) *prefix = 0;
  if (!view || !view->document || !validKey(key)) return key;
  Document* d = view->document;
  int value = d->keyActions[key];
  // Column 0 or less is the prefix area. A prefix entry equal to its key is unassigned, and the
  // text area's action then applies there too.
  if (view->cursorWindowColumn <= 0 && d->prefixKeyActions[key] != key) {
    value = d->prefixKeyActions[key];
    if (prefix) *prefix = 1;
  }
  return value;
}

extern "C" int lexkeycmd(DocView* view, int key) {
  if (!view || !view->document) return -12;
  if (!validKey(key)) return lexprim(view, 0, key);
  int prefix = 0;
  int value = lexkeyvalue(view, key, &prefix);
  if (value != 0) return lexprim(view, 0, value);
  // The prefix answer has to go along with the value, as the same key may have one command text
  // for each area.
  const char* text = lexactiontext(view->document, key, prefix);
  if (!text) return 1;
  std::string line = text;  // the definition may change while it runs
  // A line starting with "=" repeats lastCommand, so it must not replace the text it is about to
  // repeat.
  if (SkipLeadingBlanks(line.c_str())[0] != '=') {
    if (char* c = lexstrdup(line.c_str())) {
      std::free(rp->lastCommand);
      rp->lastCommand = c;
    }
    fVoptSaved = 1;
  }
  // Repeat lines go into the ring as well; only the mode bit decides.
  if (rp->recallModes & 0x02) putring(line.c_str());
  int rc = qlqli(view, line.c_str());
  fVoptSaved = 0;
  return rc;
}

extern "C" int lexprim(DocView* view, int operation, int value) {
  if (!view || !view->document) return 0;
  if ((view->document->docOptions & DOC_NOELEMENTS) || (view->entryFlags & 0x10)) return 0;
  // Callers (PRIMITIVE, keys assigned a primitive) count the operation as done whatever it
  // answered; only the window's own key handling asks lexprimop whether a key was handled.
  lexprimop(view, operation, value);
  return 0;
}

extern "C" int keyaction(DocView* view, int key) {
  if (!view || !rp) return 1;
  // Translation comes first, so the recorder and the action tables both see the translated key.
  if (validKey(key)) key = rp->keyMap[key];
  if (KeyRecorder* r = rp->keyRecorder) {
    DocView* own = r->view() ? r->view()->views : nullptr;
    if (view != own) r->recordKey(view, key);
  }
  // A double-byte character is beyond the action tables, so it cannot be assigned and goes
  // straight to the CHAR primitive.
  if (lexisdbcs() && key >= LEX_KEYS) {
    int index = primitiveIndex("CHAR");
    return lexprimop(view, ACT_PRIMITIVE + index, key) == 1 ? 1 : 0;
  }
  int prefix = 0;
  int value = lexkeyvalue(view, key, &prefix);
  // With ACTIONS OFF every key does what it does unassigned.
  if (value == key || !(rp->flags2 & ROOT2_ACTIONS)) return lexprimop(view, 0, key) == 1 ? 1 : 0;
  // An assigned key counts as handled whatever its action answers, so the result is dropped.
  lexkeycmd(view, key);
  return 0;
}

extern "C" void lexcheckpt(DocView* view) {
  if (!view || !view->document || !lexviewalive(view)) return;
  Document* d = view->document;
  bool cleared = false;
  for (DocView* v = d->views; v; v = v->next) {
    // Other views lose their checkpoint in any case, this view only when it has left the element.
    // Moving from element A to B clears A, runs CHECK once if automatic checking is on, and then
    // makes B the checkpoint.
    if (v->checkpointElement && (v != view || v->checkpointElement != v->currentElement)) {
      v->checkpointElement = nullptr;
      cleared = true;
    }
  }
  if (cleared && (d->docOptions & DOC_AUTOCHECK)) lexcall(view, "CHECK", "");
  // CHECK may have ended the view, so it is tested again before it is written to.
  if (lexviewalive(view)) view->checkpointElement = view->currentElement;
}

extern "C" void lexpostcmd(DocView* view) {
  if (!rp) return;
  // The documents first: a command may end documents, so the chain is walked afresh each time.
  for (Document* d : lexdocuments()) {
    // The list is fetched once before the loop, and a command run for an earlier document may have
    // ended this one.
    if (!lexdocalive(d)) continue;
    DocView* v = view && lexviewalive(view) && view->document == d ? view : d->views;
    if (!v) continue;
    // While the view is still on its checkpoint element the automatic commands wait; they run once
    // it has moved off.
    if (v->checkpointElement && v->checkpointElement == v->currentElement) continue;
    v->checkpointElement = nullptr;
    // DOC_PARSING keeps a parse from starting inside another. Each step tests the view again
    // because the command before it may have closed it.
    if ((d->docOptions & DOC_AUTOPARSE) && !(d->docOptions & DOC_PARSING) && lexviewalive(v))
      lexcall(v, "TRIGGER", "");
    if ((d->docOptions & DOC_AUTOSYMBOLS) && lexviewalive(v)) lexcall(v, "SUBSTITUTE", "");
    if ((d->docOptions & DOC_AUTOCHECK) && lexviewalive(v)) lexcall(v, "CHECK", "");
  }
  char none[1] = "";
  qlsshow(view && lexviewalive(view) ? view : nullptr, none);
}

// ---- KEYREAD and LINEREAD -------------------------------------------------------------------
extern "C" int qulkeyread(DocView* view) {
  return commandhooks.keyRead ? commandhooks.keyRead(view) : -1;
}

extern "C" int qullinereadprompt(void* owner, const char* initial, int length, char* answer) {
  return commandhooks.lineRead ? commandhooks.lineRead(owner, initial, length, answer) : -1;
}

extern "C" int qlkeyread(DocView* view, char*) {
  if (!view) return -12;
  int key = qulkeyread(view);
  if (key < 0) {
    // No window to read a key from: the command cannot do its work.
    fail(view, 990, {"KEYREAD"});
    return -1;
  }
  // LINEREAD sets keyreadState too, so that field tells of the later of the two commands, while
  // keyreadKey keeps the last key read.
  rp->keyreadKey = key;
  rp->keyreadState = key;
  return 0;
}

extern "C" int qllineread(DocView* view, char* parameters) {
  std::string work = parameters ? parameters : "";
  char word[40];
  lexpars(work.data(), 'W', word);
  // lexpars shortens the text in place without changing the string's size, so the size is brought
  // back to the terminator.
  work.resize(std::strlen(work.c_str()));
  // numerr is shared, so it is cleared first; an error left from an earlier number would otherwise
  // reject a good length.
  numerr = 0;
  int length = word[0] ? atonum(word) : 0;
  if (!word[0] || numerr || length < 1 || length > 2499) {
    fail(view, 187, {"Length", "LINEREAD"});
    return -1;
  }
  std::string initial = SkipLeadingBlanks(work.c_str());
  // The proposed text may not exceed the answer's limit: with length 3, "abcdef" is offered as
  // "abc".
  if (initial.size() > static_cast<size_t>(length)) initial.resize(static_cast<size_t>(length));
  std::string answer(static_cast<size_t>(length) + 1, '\0');
  void* owner = view ? view->windowHandle : nullptr;
  int rc = qullinereadprompt(owner, initial.c_str(), length, answer.data());
  if (rc < 0) {
    fail(view, 990, {"LINEREAD"});
    return -1;
  }
  answer.resize(std::strlen(answer.c_str()));
  // The old answer is freed only once the new copy exists, so running out of storage leaves it in
  // place.
  if (char* c = lexstrdup(answer.c_str())) {
    std::free(rp->linereadText);
    rp->linereadText = c;
  } else {
    outOfStorage(view, "QLLREAD");
    return -8;
  }
  rp->keyreadState = rc ? 307 : 308;
  return 0;
}
