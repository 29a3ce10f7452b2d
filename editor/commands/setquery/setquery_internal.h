#pragma once
// SET and QUERY inside the module: the parsed words of one SET call, the shape of one QUERY
// evaluation, the parameter registry and the shared value parsers and error reporters.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "commands/setquery/setquery.h"
#include "quiledit/records.h"

namespace setquery {

// The words of one SET call. Kept per call: a case may run commands that issue SET again.
struct SetCall {
  DocView* view = nullptr;
  std::string given;      // the parameter string as given
  std::string word;       // parameter word as typed (at most 32 characters)
  std::string lookup;     // the parameter word upper-cased
  std::string qualifier;  // after the first "." of the parameter word, as typed
  std::string value;      // row 1: the whole rest; row 2: what follows the value word
  std::string valueWord;  // the first word of the value as typed
  std::string upperWord;  // the value word upper-cased
  int row = 1;
  int rc = 0;
};

// One QUERY evaluation: the name as cased for the answer, its qualifier as given, and the value
// the case writes. A case returns false when it cannot answer: the whole answer is then empty.
struct QueryCall {
  DocView* view = nullptr;
  std::string name;
  std::string qualifier;
  std::string value;
};

using SetFn = int (*)(SetCall&);
using QueryFn = bool (*)(QueryCall&);

// A parameter's one row: its name as it stands in its keyword row, whether SET and QUERY may
// name it without a view, its SET case and its QUERY case. A parameter without a SET case is
// query-only; one without a QUERY case answers empty.
struct Param {
  const char* name;
  bool viewless;
  SetFn set;
  QueryFn query;
};

// Each parameter file registers its table at load time; the exported view-less tables
// (sqtab1x, sqtab2x) are filled from the rows as they register.
struct Registrar {
  Registrar(const Param* table, size_t count);
};
const Param* findParam(int row, const char* name);  // by the keyword row's own entry

// ---- shared parsers and reporters (the calls' own forms of the exported ones) -------------
int onoffq(const std::string& word);  // 1 ON, 2 OFF, 3 INVERSE, 4 other
int onoff(SetCall& c, int current);   // 1, 0, or -2 after badparm with text 177
const char* qonoff(int flag);
int badparm(SetCall& c, const char* expected);
int badparmText(SetCall& c, int textNumber);  // expected value is a message text
int badsubparm(SetCall& c, const std::string& value, const char* expected);
int badvalue(SetCall& c, const std::string& rest, const char* expected);
bool surplus(const SetCall& c);  // anything but blanks after the value word
// The common shape of a word from a small table: the index of the value word among
// words[first..count) into `out`; 0, or -2 after badparm (message 174) when it is none of them,
// or the surplus words' code.
int enumSet(SetCall& c, const char* const* words, int count, int& out, int first = 0);
template <int N>
int enumSet(SetCall& c, const char* const (&words)[N], int& out, int first = 0) {
  return enumSet(c, words, N, out, first);
}
// The common ON/OFF shape: the new setting into `out`; 0, or the error's code.
int onoffSet(SetCall& c, int current, int& out);
// A number value word: true with the number when the whole word is digits within limits.
bool number(const std::string& word, long low, long high, long& out);
// The common number shape: a bad or out-of-range number gives badparm with `expected`
// (empty for message 174), surplus words -3.
int numberSet(SetCall& c, long low, long high, long& out, const char* expected = "");
int numberSetText(SetCall& c, long low, long high, long& out, int textNumber);

// ---- messages --------------------------------------------------------------------------------
void message(DocView* view, int number, std::initializer_list<std::string> inserts = {});
const char* text(int number);  // a message text used as an insert
int outOfStorage(DocView* view, const char* where);

// ---- small helpers -------------------------------------------------------------------------
std::string upper(std::string s);
std::string cut(const std::string& s, size_t n);
std::string normalised(const std::string& s);  // blanks dropped at both ends, runs collapsed
std::string trimmedLeft(const std::string& s);
bool blank(const std::string& s);
std::string firstWord(const std::string& s, std::string* rest = nullptr);
void raise(DocView* view, int level);
void setOwned(char** field, const std::string* text);  // none when text is null
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The class names of a document as a mask (`getclasses`); false after badparm.
bool getclasses(SetCall& c, const std::string& words, uint32_t& mask);
std::string qclass(const Document* d, uint32_t mask);

SetCall* current();  // the running SET call, none outside one
int queryListEntry(DocView* view, const std::string& word);

// Per-view records of the parameter files are dropped when the view ends.
struct ViewEnd {
  explicit ViewEnd(void (*drop)(DocView*));
};
void viewEnded(DocView* view);
void freeOverlay(Overlay* overlay);

// The synonym a word abbreviates in the view's document (the interpreter's lookup), or none.
const SynonymEntry* qsyn(DocView* view, const std::string& word);
void freeDocumentMenus(const Document* document);

// Saves "GLOBALFLAGS" when the settings store is open (store failures are dropped).
void saveGlobalFlags();

}  // namespace setquery
