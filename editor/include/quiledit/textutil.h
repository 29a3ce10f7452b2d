#pragma once
// Small shared routines of the editor: numbers and words, string tests, file lookup along the
// editor path, tabs and widths, symbols, the NLS case tables and double-byte support, named
// values (GLOBAL., DOCVAR.).
#include "quiledit/records.h"

extern "C" {

// ---- numbers and words ---------------------------------------------------------------------
long atonuml(const char* text);
int atonum(const char* text);
int htoi(const char* text);
int allblnk(const char* text);
int strequ(const char* a, const char* b);
int abbrev(const char* word, const char* keyword, int minimum);
int safecpy(char* out, const char* text, int size);
int safecpy2(char* out, const char* text, int size);
char* lexspac(char* text);
const char* findext(const char* fileName);
char* findfile(DocView* view, const char* name, char* result, int mode);
int strlocfa(const char* text, const char* pattern, int patternLength, int exact, int* position);

// ---- symbols -------------------------------------------------------------------------------
int lexsubst(DocView* view, const char* parameter);

// ---- NLS and DBCS --------------------------------------------------------------------------
int lexnlssetup();
void nlsreset();
int dbcsinit();
int lexisdbcs();  // 1 on a double-byte system
extern uint8_t lexuppertab[256];
extern uint8_t lexlowertab[256];
char* UpStrNls(char* text);
char* LoStrNls(char* text);
char* NormaliseBlanks(char* text);
const char* SkipBlanks(const char* text, int count);
const char* SkipToNextBlank(const char* text);
const char* SkipLeadingBlanks(const char* text);
int IsBlankAt(const char* position);
char* GetDBCSRange(char* buffer);
int NlsSetDbcsInvChars(Document* document, const char* noStart, const char* noEnd);
// Byte type at a 1-based position (0 counts as 1) of a text of `length` bytes.
int lexbytetype(const char* text, int length, int position);
int lexelembytetype(Element* element, int position);
// Byte-type mask ("0", "1", "2" per byte) of a text; returns 1 when a double-byte character
// was found. `mask` must hold length + 1 bytes.
int lexbytemask(const char* text, int length, char* mask);
int lexelembytemask(Element* element, char* mask);
void fixupDBCSpos(DocView* view);
char* EditDeleteSOSI(char* text);
int EditAddSOSI(char* text, int maximum);
int hostlinelength(const char* text, int length);
// Shift-byte checks of character entry. ScanSOSIRuns (text mode 1) rewrites the shift bytes
// of a text of `length` bytes so that each run of double-byte characters stands in one pair
// (lone, misplaced and empty pairs go, runs side by side become one); `map`, when given, gets
// the new 0-based place of each old byte (-1 for a shift byte that went). Returns the new length,
// or -1 with the text unchanged when it would exceed `maximum`; off a double-byte system the
// text stays as it is. SOSIAdjust (text mode 1): the bytes a character of `bytes` (1 or 2)
// entered at 1-based `position` adds, shift bytes included, and the cursor's advance to the byte
// after it. CheckSOSIInsert (text mode 2): 1 when the text with the character inserted still
// fits `limit` and 2500 columns in host form.
int ScanSOSIRuns(char* text, int length, int maximum, int* map);
void SOSIAdjust(const char* text, int length, int position, int bytes, int inserting,
                int* needed, int* advance);
int CheckSOSIInsert(const char* text, int length, int position, int bytes, int limit);
// Cuts a text so that its host form fits `limit`, keeping shift bytes balanced; returns the
// number of bytes kept (a shift-in may have to be written at the new end: see *closeRun).
int lexhostcut(const char* text, int length, int limit, int* closeRun);
int dbcssim(DocView* view, char* parms);

// ---- tabs and widths -----------------------------------------------------------------------
int lexnexttab(Document* document, int column);
int tabexpandpos(Document* document, Element* element, int position);
int tabcollapsepos(Document* document, Element* element, int column);
int tabexpand(Document* document, Element* element, char* text, char* fonts);
// The element's display width with its tabs expanded: 0, or -8 when a width that differs from
// the text length finds no room (the width then reads as the length).
int tabwidth(Document* document, Element* element);
int lextabsearch(const char* text, int position);

// ---- positions in a view -------------------------------------------------------------------
void updatealtpos(DocView* view, Element* element, Element* newElement, int mode, int amount);
void updatemaxwidth(DocView* view);
int isactivatable(DocView* view);
void set_default_wordchars(Document* document);
// 1 when window row `row` (counted from 0) has a segment list and shows text ("1").
int lexistextrow(DocView* view, int row);
// Moves the cursor to the start of the next (previous) run of bytes with the same font-class
// letter, passing over empty elements; -1 when there is none. Extending a block with the move
// belongs to the block commands.
int CodeTokenNext(Document* document, DocView* view, int extend);
int CodeTokenPrev(Document* document, DocView* view, int extend);
// Moves the cursor from `column` of `element` to the last byte of the run of bytes whose font
// letter is `letter`; in a document whose words run across elements (DOC2_WORDSACROSS, letters
// then compared without case) the run goes on into the following elements that begin with it.
// Answers the column reached. A column outside the text or an element without fonts stays put
// (limited to the text).
int FindWordEnd(DocView* view, Element* element, int column, char letter);

// ---- named values --------------------------------------------------------------------------
NamedValue* lexnewvar(NamedValue** list, const char* name, const char* value);
NamedValue* lexfindvar(NamedValue* list, const char* name);
int lexsetvar(NamedValue* entry, const char* value);
const char* lexvarvalue(NamedValue* entry);
void lexdelvar(NamedValue* entry);
// The names of a list joined with single blanks into `out` of `size` bytes.
char* lexvarnames(NamedValue* list, char* out, size_t size);

}  // extern "C"
