// The primitives that change text: character entry in insert and replace mode (with the pad
// character, fields and the text limit), HARDTAB and SPACETAB, RUBOUT, DELETECHAR and TRUNCATE,
// in the element text or in the element's prefix entry.
#include "commands/primops.h"

#include "commands/block.h"
#include "commands/interpreter.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/mark.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace primops {
namespace {

// Edits the current element at the cursor by changing a Work copy of its text and fonts, noting
// column changes as Shifts, and handing both to commit, which writes the text and then moves the
// marks. Character entry centres on enterChar, which sends prefix input to prefixChar and
// protected elements to protectedEntry; that may go through typeInNewElement and come back to
// enterChar with another current element. The tabs feed enterChar or just move the cursor, and
// rubout steps left before it calls deleteChar. The cursor lives in the view and is advanced only
// after a successful commit.
constexpr uint8_t kPrefixProtect = 0x04;  // viewFlags3: PREFIXPROTECT
// The first two bits are tested in entryFlags2, kDeadKey in entryFlags. kKeyBit0 without kKeyBit1
// forces replacing even in insert mode, kKeyBit1 enters the character one column further right and
// sounds the alarm, and kDeadKey leaves the cursor where it was.
constexpr uint8_t kKeyBit0 = 0x01, kKeyBit1 = 0x02, kDeadKey = 0x80;

// A text and its font string in step, changed in a work copy and written back at once.
struct Work {
  // Both strings must keep the same length, since a font letter belongs to the byte at the same
  // index; bytes that are added or overwritten get the font '!'.
  std::string text, fonts;
  explicit Work(const Element* e) : text(block::textOf(e)), fonts(block::fontsOf(e)) {}
  void insert(int at, int count, char c) {  // at 0-based
    text.insert(static_cast<size_t>(at), static_cast<size_t>(count), c);
    fonts.insert(static_cast<size_t>(at), static_cast<size_t>(count), '!');
  }
  void erase(int at, int count) {
    text.erase(static_cast<size_t>(at), static_cast<size_t>(count));
    fonts.erase(static_cast<size_t>(at), static_cast<size_t>(count));
  }
  // Writing behind the end first fills the gap with blanks: put(4, 'x') on "ab" gives "ab  x".
  void put(int at, char c) {
    if (static_cast<int>(text.size()) <= at) {
      text.resize(static_cast<size_t>(at) + 1, ' ');
      fonts.resize(static_cast<size_t>(at) + 1, '!');
    }
    text[static_cast<size_t>(at)] = c;
    fonts[static_cast<size_t>(at)] = '!';
  }
};

// A column change for the element's marks: kind 1 inserted before `column`, 2 deleted from it.
struct Shift {
  // Columns are 1-based and refer to the text as the earlier shifts in the list have left it, so
  // the order of the list matters.
  int column, count, kind;
};

// Returns the result of block::replace; a negative value means the marks were not moved, and
// callers then leave the rest of their work undone.
int commit(DocView* v, Element* e, const Work& w, const std::vector<Shift>& shifts) {
  // An element that becomes empty keeps "!" as its letter, so typed text is coloured anew.
  if (w.text.empty() && !e->fonts.length) e->defaultFont = '!';
  // The text limit has been kept above (only growth is tested); LIMITERROR must neither refuse
  // nor cut an element that was longer than the limit already.
  Document* d = v->document;
  int16_t savedLimitError = d->limitError;
  d->limitError = 2;
  int rc = block::replace(v, e, w.text, w.fonts);
  d->limitError = savedLimitError;
  if (rc >= 0 && e->markList && v->document->textMode != 1)
    for (const Shift& s : shifts)
      if (s.count > 0) lexmarkshift(v, e, s.column, s.count, s.kind);
  return rc;
}

int limitOf(const Document* d) {
  // A limit of zero or less means that only LEX_TEXTMAX applies.
  return d->textLimit > 0 ? std::min<int>(d->textLimit, LEX_TEXTMAX) : LEX_TEXTMAX;
}

bool prefixProtected(const DocView* v) { return (v->viewFlags3 & kPrefixProtect) != 0; }

// The element's prefix entry as `prefixWidth` characters, blank padded.
std::string prefixEntry(const DocView* v, const Element* e) {
  std::string s = e->prefixEntry ? e->prefixEntry : "";
  // The resize also cuts an entry that is longer than the prefix is wide.
  s.resize(static_cast<size_t>(prefixWidth(v)), ' ');
  return s;
}

bool storePrefixEntry(Element* e, const std::string& s) {
  // The copy is made before the old entry is freed, so a failed allocation leaves the element with
  // its old entry.
  char* copy = lexstrdup(s.c_str());
  if (!copy) return false;
  std::free(e->prefixEntry);
  e->prefixEntry = copy;
  return true;
}

// The cursor's index (0-based) in the prefix entry.
int prefixIndex(const DocView* v) {
  // Window columns in the prefix run up to 0: with a width of 8, column -7 gives index 0 and
  // column 0 gives index 7.
  return std::clamp(prefixWidth(v) + v->cursorWindowColumn, 1, std::max(1, prefixWidth(v))) - 1;
}

// The first field stop right of `position` that lies within the text, or 0.
int fieldEnd(const DocView* v, const Element* e, int position) {
  // stops[0] holds the number of stops, which follow from index 1 and must ascend. With stops 10
  // and 20 and a text of 15 bytes, position 5 gives 10, but position 12 gives 0.
  const int32_t* stops = v->fieldStops;
  if (!stops) return 0;
  for (int i = 1; i <= stops[0]; ++i)
    if (stops[i] > position) return stops[i] <= length(e) ? stops[i] : 0;
  return 0;
}

// Byte types: 1 the first byte of a double-byte character, 4 its second.
bool doubleBytePart(int type) { return type == 1 || type == 4; }

// The blanks that end the field before `end`, counted back towards `position`.
int roomOf(const std::string& t, int end, int position) {
  // `end` is the 1-based column after the field. For "ab   cd" with end 6 and position 2, columns
  // 5, 4 and 3 are blank and column 2 stops the count, so the room is 3.
  int room = 0;
  for (int k = end - 1; k >= position && k >= 1; --k) {
    auto c = static_cast<unsigned char>(t[static_cast<size_t>(k - 1)]);
    if (c != ' ') break;
    // A byte with the value of a blank can be half of a double-byte character and must not be
    // given away as room.
    if (lexisdbcs() && doubleBytePart(lexbytetype(t.data(), static_cast<int>(t.size()), k))) break;
    ++room;
  }
  return room;
}

int trailingBlanks(const std::string& t) {
  int n = 0;
  for (size_t k = t.size(); k > 0 && t[k - 1] == ' '; --k) ++n;
  if (n && static_cast<size_t>(n) < t.size() && lexisdbcs() &&
      lexbytetype(t.data(), static_cast<int>(t.size()), static_cast<int>(t.size()) - n) == 1)
    --n;  // that blank is the second byte of a double-byte character
  return n;
}

// The unprotect mask helps only elements that are not show elements. With classMask 6, protectMask
// 2 and unprotectMask 4, a show element is protected and another one is not.
bool classProtected(const DocView* v, const Element* e) {
  if (!(e->classMask & v->protectMask)) return false;
  return lexisshow(e) || !(e->classMask & v->unprotectMask);
}

int showKind(const Element* e) { return (e->flags2 & ELEM2_SHOWKIND) >> 5; }

// Declared ahead because this function and protectedEntry call each other; `depth` rises with each
// new element that turns out protected too.
int typeInNewElement(Call& call, int c, bool doubleByte, int depth);

// A character typed onto a protected element of a formatted view finds a place of its own.
int protectedEntry(Call& call, int c, bool doubleByte, int depth) {
  DocView* v = call.view;
  Element* e = v->currentElement;
  bool mayMove = (v->viewFlags & VIEW_FORMATTER) &&
                 !(v->viewFlags & (VIEW_READONLY | VIEW_READONLYFILE | VIEW_BROWSE)) && depth < 2;
  if (mayMove) {
    RowSegment* s = cursorSegment(v, true);
    // Behind the end of the text, and with no further segment of the element to come, the
    // character gets a new element.
    if (v->cursorColumn > length(e) && (!s || !s->next)) return typeInNewElement(call, c, doubleByte, depth);
    // Inserting in column 1 means typing in front of the element, so the end of the element before
    // it is tried first, stepping over one more where the show kinds ask for it.
    if (insertMode(v) && v->cursorColumn == 1) {
      Element* b = e->prev;
      if (b && (showKind(e) == 2 || showKind(b) == 3)) b = b->prev;
      if (b && !(b->flags & ELEM_TOP)) {
        // The neighbour has to be current before either call, since both work on the view's
        // current element and cursor.
        v->currentElement = b;
        v->cursorPosition = v->cursorColumn = length(b) + 1;
        if (!classProtected(v, b)) return enterChar(call, c, doubleByte);
        return typeInNewElement(call, c, doubleByte, depth);
      }
    }
  }
  alarm();
  return 0;
}

int typeInNewElement(Call& call, int c, bool doubleByte, int depth) {
  DocView* v = call.view;
  Element* e = v->currentElement;
  command(v, "INSERT", "");
  // The command may have ended the view, so `v` must not be used before this test.
  if (!lexviewalive(v)) return 0;
  Element* n = v->currentElement;
  // An unchanged current element shows that nothing was inserted.
  if (n == e || !n) {
    alarm();
    return 0;
  }
  if (classProtected(v, n)) {
    // The new element is protected by its class as well, so it is removed again. The pending bit
    // of `e` is saved before that and set again afterwards, so that a change still queued for it
    // is not lost.
    uint8_t queued = e->flags & ELEM_PEND_CH;
    qlEleScrap(v, n, 0);
    e->flags = static_cast<uint8_t>(e->flags | queued);
    v->currentElement = e;
    alarm();
    return 0;
  }
  v->cursorColumn = v->cursorPosition = 1;
  if (isProtected(v, n)) return protectedEntry(call, c, doubleByte, depth + 1);
  return enterChar(call, c, doubleByte);
}

int prefixChar(Call& call, int c, bool doubleByte) {
  DocView* v = call.view;
  if (prefixProtected(v) || prefixWidth(v) <= 0) return 0;
  if (doubleByte) {
    alarm();
    return 0;
  }
  Element* e = v->currentElement;
  std::string s = prefixEntry(v, e);
  int at = prefixIndex(v);
  // Inserting pushes the rest right, and the resize drops what leaves the prefix: 'x' at index 1
  // of "abcd" gives "axbc" for a width of 4.
  if (insertMode(v) || call.selection) {
    s.insert(static_cast<size_t>(at), 1, static_cast<char>(c));
    s.resize(static_cast<size_t>(prefixWidth(v)));
  } else {
    s[static_cast<size_t>(at)] = static_cast<char>(c);
  }
  if (!storePrefixEntry(e, s)) return 0;
  lexraise(v, REFRESH_CURSOR);
  moveRight(v, 1);
  return 0;
}

// Runs a character entry as SPACETAB and HARDTAB do: a selection is not replaced.
int enterKeepingBlock(Call& call, int c) {
  // Both the global block type and the call's selection flag are hidden during the entry, since
  // enterChar would otherwise delete the block; both are put back whatever it returns.
  int type = rp->blockType;
  bool selection = call.selection;
  rp->blockType = 0;
  call.selection = false;
  int rc = enterChar(call, c, false);
  rp->blockType = type;
  call.selection = selection;
  return rc;
}
}  // namespace

// Returns 1 only for a single-byte code outside 1 to 255. A result of 0 does not prove that the
// character was entered, as refusals with the alarm return 0 too.
int enterChar(Call& call, int c, bool doubleByte) {
  DocView* v = call.view;
  Document* d = call.document;
  if (!doubleByte && (c < 1 || c > 255)) return 1;
  if (inPrefix(v)) return prefixChar(call, c, doubleByte);
  const int bytes = doubleByte ? 2 : 1;
  const int advance = (v->entryFlags & kDeadKey) ? 0 : bytes;
  // These two codes are the shift bytes of text mode 1; typed by hand they would break the
  // pairing, so they are ignored.
  if (d->textMode == 1 && !doubleByte && (c == 0x1E || c == 0x1F)) return 0;
  Element* e = v->currentElement;
  if (isProtected(v, e)) return protectedEntry(call, c, doubleByte, 0);
  if (call.selection) {
    command(v, "BLOCK", "DELETE");
    if (!lexviewalive(v)) return 0;
    // Deleting the block can change the current element, so it is fetched and tested for
    // protection again.
    e = v->currentElement;
    if (!e || isProtected(v, e)) {
      alarm();
      return 0;
    }
  }
  if (v->entryFlags2 & kKeyBit1) ++v->cursorColumn;
  int len = length(e);
  v->cursorColumn = std::max(1, v->cursorColumn);
  // cursorColumn may lie far behind the text, while cursorPosition stays within it or directly
  // after it.
  v->cursorPosition = std::clamp(v->cursorPosition, 1, len + 1);
  Work w(e);
  std::vector<Shift> shifts;
  int end = fieldEnd(v, e, v->cursorPosition);
  int room = end ? roomOf(w.text, end, v->cursorPosition) : 0;
  bool bit0 = v->entryFlags2 & kKeyBit0, bit1 = v->entryFlags2 & kKeyBit1;
  bool inserting = (insertMode(v) || call.selection) && !(bit0 && !bit1);

  // The text limit.
  const int limit = limitOf(d);
  int p = std::max(v->cursorPosition, v->cursorColumn);
  if (p > len) {
    // The last byte counts: with a limit of 80, a single byte fits in column 80 but a double-byte
    // character there would need column 81.
    if (p + bytes - 1 > limit) {
      alarm();
      return 0;
    }
  } else if (inserting) {
    // Blanks at the end of the field absorb growth. With 80 bytes, a limit of 80 and no room, one
    // byte gives a surplus of 1, which only a trailing blank of the text can pay for.
    int grown = len + bytes - room;
    int surplus = grown - limit;
    if (d->textMode != 0) {
      // In the other text modes the limit applies to the length on the host, so a trial text with
      // the new bytes is measured.
      std::string trial = w.text;
      trial.insert(static_cast<size_t>(v->cursorPosition - 1), static_cast<size_t>(bytes), 'x');
      surplus = hostlinelength(trial.data(), static_cast<int>(trial.size())) - room - limit;
    }
    if (surplus > 0) {
      if (trailingBlanks(w.text) < surplus ||
          (d->textMode == 0 && v->cursorPosition > len - surplus + 1)) {
        alarm();
        return 0;
      }
      w.erase(len - surplus, surplus);
      shifts.push_back({len - surplus + 1, surplus, 2});
      len -= surplus;
    }
  } else if (doubleByte && p == len && len >= limit) {
    alarm();
    return 0;
  }

  // Room for the character.
  if (v->cursorColumn > len) {
    // With 3 bytes of text and the cursor in column 6, columns 4 and 5 get the pad character and
    // the new one goes into column 6.
    char pad = d->padCharacter ? d->padCharacter : ' ';
    w.text.resize(static_cast<size_t>(v->cursorColumn - 1), pad);
    w.fonts.resize(static_cast<size_t>(v->cursorColumn - 1), '!');
    w.insert(v->cursorColumn - 1, bytes, ' ');
    len = static_cast<int>(w.text.size());
    v->cursorPosition = v->cursorColumn;
  } else if (v->cursorColumn == len && !insertMode(v) && !call.selection && doubleByte) {
    w.insert(len, 1, ' ');
    ++len;
  } else if (inserting) {
    if ((v->entryFlags2 & ENTRY2_AFTER) && v->cursorPosition <= len)
      v->cursorPosition += lexbytetype(w.text.data(), len, v->cursorPosition) == 1 ? 2 : 1;
    // Blanks are taken out before the field's end first, so the text after it keeps its column:
    // 'x' at column 2 of "ab   cd" with end 6 gives "axb  cd", with 'c' still in column 6.
    if (room > 0) {
      int k = std::min(room, bytes);
      w.erase(end - 1 - k, k);
      shifts.push_back({end - k, k, 2});
      room -= k;
    }
    w.insert(v->cursorPosition - 1, bytes, ' ');
    shifts.push_back({v->cursorPosition, bytes, 1});
    len = static_cast<int>(w.text.size());
  }

  // The character itself.
  int at = v->cursorPosition - 1;
  int size = static_cast<int>(w.text.size());
  if (!doubleByte) {
    char ch = static_cast<char>(c);
    // Replacing a character by itself leaves the text and its font untouched.
    if (inserting || call.selection || at >= size || w.text[static_cast<size_t>(at)] != ch) {
      // Overwriting the first half of a double-byte character blanks its second half, which could
      // not stand alone.
      if (at + 1 < size && lexbytetype(w.text.data(), size, at + 1) == 1) w.put(at + 1, ' ');
      w.put(at, ch);
    }
  } else {
    if (at + 2 < size && lexbytetype(w.text.data(), size, at + 2) == 1) w.put(at + 2, ' ');
    // The low byte of `c` is the first byte of the character, the high byte its second.
    w.put(at, static_cast<char>(c & 0xFF));
    w.put(at + 1, static_cast<char>((c >> 8) & 0xFF));
  }
  // Text mode 1: the shift bytes are set anew around the runs the character made or split; the
  // cursor then goes past the character where the rescan put it.
  int moved = advance;
  if (d->textMode == 1 && lexisdbcs()) {
    const int n = static_cast<int>(w.text.size());
    std::vector<int> map(static_cast<size_t>(n) + 1, -1);
    std::vector<char> buffer(static_cast<size_t>(n) * 2 + 4);
    std::memcpy(buffer.data(), w.text.data(), static_cast<size_t>(n));
    int m = ScanSOSIRuns(buffer.data(), n, static_cast<int>(buffer.size()), map.data());
    if (m >= 0 && std::string(buffer.data(), static_cast<size_t>(m)) != w.text) {
      std::string fonts(static_cast<size_t>(m), '!');
      // `map` gives the new index of each old byte, or a negative value for one that was dropped.
      // Fonts follow their bytes, and added shift bytes keep '!'.
      for (int i = 0; i < n; ++i)
        if (map[static_cast<size_t>(i)] >= 0 && static_cast<size_t>(i) < w.fonts.size())
          fonts[static_cast<size_t>(map[static_cast<size_t>(i)])] = w.fonts[static_cast<size_t>(i)];
      int newEnd = end && end - 1 < n ? map[static_cast<size_t>(end - 1)] + 1 : 0;
      w.text.assign(buffer.data(), static_cast<size_t>(m));
      w.fonts = fonts;
      // Growth is taken from the blanks that end the field, so the text after it keeps its place.
      if (m > n && room > 0 && newEnd > 0) {
        int k = std::min(room, m - n);
        w.erase(newEnd - 1 - k, k);
      }
      // The mapped index is 0-based, hence +2 for the column behind the character. If its last
      // byte lands at index 6 and the cursor is in column 5, `moved` is 3 and the cursor goes to
      // column 8.
      if (advance) moved = map[static_cast<size_t>(at + bytes - 1)] + 2 - v->cursorColumn;
    }
  }
  if (commit(v, e, w, shifts) < 0) return 0;
  if (v->entryFlags2 & kKeyBit1) alarm();
  lexraise(v, REFRESH_CURSOR);
  if (advance) {
    v->cursorColumn += moved;
    fixupDBCSpos(v);
    // Before the window has laid the view out again, a mode set for this character stays.
    if (!layoutcurrent) call.mode = insertMode(v) ? ((v->entryFlags2 & ENTRY2_AFTER) ? 2 : 1) : 0;
  }
  v->cursorPosition = std::min(v->cursorColumn, length(e) + 1);
  block::changePoint(v, e, v->cursorColumn);
  return 0;
}

void hardTab(Call& call) {
  DocView* v = call.view;
  if (!inPrefix(v) && insertMode(v)) {
    enterKeepingBlock(call, '\t');
    return;
  }
  spaceTab(call);
}

void spaceTab(Call& call) {
  DocView* v = call.view;
  if (!inPrefix(v) && insertMode(v) && v->cursorColumn <= length(v->currentElement)) {
    // The count is fixed before the loop because each blank moves the cursor: from column 5 to a
    // stop at 9 it is 4.
    int count = nextTab(v, v->cursorColumn) - v->cursorColumn;
    for (int k = 0; k < count && lexviewalive(v); ++k) enterKeepingBlock(call, ' ');
    return;
  }
  if (inPrefix(v)) {
    v->cursorWindowColumn = 1;
    beginLine(v);
  } else {
    moveRight(v, std::max(0, nextTab(v, v->cursorColumn) - v->cursorColumn));
  }
}

void rubout(Call& call) {
  DocView* v = call.view;
  Document* d = call.document;
  Element* e = v->currentElement;
  if (call.selection) {
    if (isProtected(v, e)) alarm();
    else command(v, "BLOCK", "DELETE");
    return;
  }
  // With a leading shift byte the first real character is in column 2, and there is nothing to rub
  // out before it.
  int first = d->textMode == 1 && length(e) && e->text.data[0] == 0x1E ? 2 : 1;
  if (!inPrefix(v)) {
    RowSegment* s = rowFirst(v);
    if ((!s || s->element == e) && v->cursorPosition == first && v->cursorColumn == first) return;
  }
  if (!inPrefix(v) && v->cursorColumn > 1) {
    --v->cursorColumn;
    v->cursorPosition = std::min(v->cursorColumn, length(e) + 1);
    // A shift byte is no character of its own: the one before it is rubbed out, so that the
    // shift bytes stay paired.
    if (d->textMode == 1 && v->cursorPosition > 1 && v->cursorPosition <= length(e)) {
      char b = e->text.data[v->cursorPosition - 1];
      if (b == 0x1E || b == 0x1F) v->cursorColumn = --v->cursorPosition;
    }
    if (v->cursorPosition <= length(e) && lexelembytetype(e, v->cursorPosition) == 4) {
      v->cursorColumn = --v->cursorPosition;  // onto the character's first byte
    }
    updatecursor(v);
  } else {
    moveLeft(v, 1);
  }
  if (!inPrefix(v)) lexrefresh(v);
  // moveLeft can end in another element, whose protection is then the one that counts.
  if (v->currentElement != e) e = v->currentElement;
  if (isProtected(v, e)) {
    alarm();
    // Undoes the step to the left, as nothing is deleted.
    moveRight(v, 1);
    return;
  }
  deleteChar(call);
}

void deleteChar(Call& call) {
  DocView* v = call.view;
  Document* d = call.document;
  Element* e = v->currentElement;
  if (isProtected(v, e)) {
    alarm();
    return;
  }
  if (inPrefix(v)) {
    if (!e->prefixEntry || prefixProtected(v)) return;
    std::string s = prefixEntry(v, e);
    s.erase(static_cast<size_t>(prefixIndex(v)), 1);
    // The blank added at the end keeps the entry as wide as the prefix.
    s.push_back(' ');
    if (storePrefixEntry(e, s)) lexraise(v, REFRESH_CURSOR);
    return;
  }
  if (call.selection) {
    command(v, "BLOCK", "DELETE");
    return;
  }
  int len = length(e);
  if (v->cursorColumn > len || v->cursorPosition > len) return;
  Work w(e);
  int pos = v->cursorPosition;
  int end = fieldEnd(v, e, pos);
  // A stop that falls on part of a double-byte character is not used, since inserting blanks there
  // would split it.
  if (end && lexisdbcs() && doubleBytePart(lexbytetype(w.text.data(), len, end))) end = 0;
  if (lexisdbcs() && lexbytetype(w.text.data(), len, pos) == 4) --pos;
  int count = lexisdbcs() && lexbytetype(w.text.data(), len, pos) == 1 ? 2 : 1;
  if (d->textMode == 1 && pos > 1) {
    auto at = [&](int k) { return k >= 1 && k <= len ? w.text[static_cast<size_t>(k - 1)] : 0; };
    // A single byte between two double-byte runs takes the closing and the opening shift byte
    // along, 3 bytes in all, so the runs join. A double-byte character alone in its run takes its
    // own pair along, 4 bytes in all.
    if (count == 1 && at(pos - 1) == 0x1F && at(pos + 1) == 0x1E) {
      count = 3;
      --pos;
    } else if (count == 2 && at(pos - 1) == 0x1E && at(pos + 2) == 0x1F) {
      count = 4;
      --pos;
    }
  }
  std::vector<Shift> shifts;
  if (end) {
    // The blanks go in first because `end` counts in the old text. Deleting column 2 of "abcdXY"
    // with end 5 gives "acd XY", and 'X' stays in column 5.
    w.insert(end - 1, count, ' ');
    shifts.push_back({end, count, 1});
  }
  w.erase(pos - 1, count);
  shifts.push_back({pos, count, 2});
  if (rp->blockType == 3 && rp->blockDocument == d && (e->flags & ELEM_INBLOCK)) {
    // Block columns right of the deletion move left but not past it: for pos 5 and count 2, column
    // 9 becomes 7 and column 6 becomes 5. The anchor is compared before the column changes, so
    // that both stay equal.
    auto follow = [&](int32_t& column) {
      if (column > pos && (!end || column < end)) {
        bool anchored = rp->blockAnchorColumn == column;
        column = std::max(pos, column - count);
        if (anchored) rp->blockAnchorColumn = column;
      }
    };
    if (rp->blockFirst == e) follow(rp->blockFirstColumn);
    if (rp->blockLast == e) follow(rp->blockLastColumn);
  }
  if (commit(v, e, w, shifts) < 0) return;
  v->cursorPosition = pos;
  if (d->textMode == 1 && pos <= length(e) &&
      (e->text.data[pos - 1] == 0x1E || e->text.data[pos - 1] == 0x1F))
    v->cursorPosition = pos + 1 > LEX_TEXTMAX ? LEX_TEXTMAX - 2 : pos + 1;
  v->cursorColumn = v->cursorPosition;
  v->columnCarry = 0;
  lexraise(v, REFRESH_CURSOR);
  lexrefresh(v);
  block::changePoint(v, e, v->cursorColumn);
}

int truncate(Call& call) {
  DocView* v = call.view;
  Element* e = v->currentElement;
  if (inPrefix(v)) {
    if (!e->prefixEntry || prefixProtected(v)) return 0;
    std::string s = prefixEntry(v, e);
    int at = prefixIndex(v);
    // Blanking instead of cutting keeps the entry at its full width.
    std::fill(s.begin() + at, s.end(), ' ');
    if (storePrefixEntry(e, s)) lexraise(v, REFRESH_CURSOR);
    return 0;
  }
  RowSegment* s = cursorSegment(v, false);
  if (!s) return -99;
  if (isProtected(v, e)) {
    alarm();
    return 0;
  }
  int len = length(e);
  if (v->cursorColumn > len) return 0;
  // Only the cursor's row is cut, not the rest of a wrapped element. With start 0, length 80 and
  // 200 bytes of text, a cursor at 11 deletes columns 11 to 80, which is 70 bytes.
  int cut = s->start + s->length < len ? s->start + s->length : len;
  int pos = v->cursorPosition;
  if (cut < pos) return 0;
  Work w(e);
  w.erase(pos - 1, cut - pos + 1);
  if (commit(v, e, w, {{pos, cut - pos + 1, 2}}) < 0) return 0;
  v->columnCarry = 0;
  lexraise(v, REFRESH_CURSOR);
  block::changePoint(v, e, pos);
  return 0;
}

}  // namespace primops
