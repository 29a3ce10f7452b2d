#pragma once
// The navigator (command word NAVX): documents known to it, their navigators, outlines of
// procedures and calls read from the parser's element classes and font letters, the pop-up
// entries for the word under the pointer, the navigator window and document groups.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qxnavx {

class NParserFamily;
class NNavigatorWindow;
struct NNavigator;

// ---- editor traffic (the current document and view) ------------------------------------------
int command(const std::string& line);
int call(const std::string& word, const std::string& parms);
// The value of a query item: the answer after the item's name and one blank.
std::string query(const std::string& item);
int queryNumber(const std::string& item);
// Shows a string resource on the message line.
void message(unsigned long id);
std::string upper(std::string s);
bool equalNoCase(const std::string& a, const std::string& b);
// "GODOC NOACT FIND name", and "QL name" when that does not find it.
void makeCurrent(const std::string& name, bool activate = false);
// A name or word may stand in a command text only when it can add no command of its own.
bool safeInCommand(const std::string& s);
// The name quoted for a command text.
std::string quoted(const std::string& s);

// ---- the resource library "NAVIG" ---------------------------------------------------------------
// Its name: "NAVIG" (a test names a library that is not there).
extern std::string resourceLibrary;
bool resourcesLoaded();
std::string text(unsigned long id);

// ---- documents --------------------------------------------------------------------------------
struct NDocEntry {
  std::string name;
  int docNum = 0;  // 0: a group member whose document is not loaded
  NParserFamily* family = nullptr;
};

class NDocListObserver;

class NDocList {
 public:
  // Newest first.
  std::vector<std::unique_ptr<NDocEntry>> entries;
  NDocEntry* findByName(const std::string& name) const;  // without regard to case
  NDocEntry* findByNumber(int docNum) const;
  NDocEntry* add(const std::string& name, int docNum, NParserFamily* family);
  NDocEntry* addUnlessPresent(const std::string& name, int docNum, NParserFamily* family);
  // Tells the observer, then drops the entry; false when no entry has the number.
  bool removeByNumber(int docNum);
  // Adds every entry of `other`, each at the head, so the copy lists them in reverse.
  void copy(const NDocList& other);
  NDocListObserver* observer = nullptr;
};

struct NGroup {
  std::string name;
  NDocList members;
  int load = 0;  // a member is not loaded in the editor
};

// ---- outlines ---------------------------------------------------------------------------------
struct NLocation {
  int element = 0;
  std::string document;
};

struct NCall {
  std::string callee;
  NLocation location;
};

struct NProc {
  std::string name;
  NLocation location;
  std::vector<NCall> calls;
};

// The procedures of an outline in document (and member) order, with the lookups by name that
// keep the first procedure of a name.
class NOutline {
 public:
  std::vector<std::unique_ptr<NProc>> procs;
  NProc* append(const std::string& name, int element, const std::string& document);
  NProc* find(const std::string& name, bool exact) const;
  void clear();

 private:
  std::unordered_map<std::string, NProc*> exact_, folded_;
};

class NParserFamily {
 public:
  virtual ~NParserFamily() = default;
  // Appends the document's procedures to the navigator's outline.
  NNavigator* buildProcedures(NNavigator* nav, NDocEntry* doc);
  // Records the calls of the document's procedures from `start` (an index into the outline, -1:
  // the first); answers the index of the procedure at which the scan ended, or -1.
  long buildCalls(NNavigator* nav, NDocEntry* doc, long start);
  // The next call candidate after the run at `pos`: its text in *token and its start in pos.
  bool nextToken(const std::string& text, const std::string& fonts, size_t& pos, std::string* token) const;
  // Prepares the word under the pointer for the item builder.
  void popupForWord(NNavigator* nav, const std::string& word);

  virtual const char* className() const = 0;
  // The name a header line gives, or false when the line is not a header; *stop ends the scan.
  virtual bool header(const std::string& text, const std::string& fonts, std::string* name,
                      bool* stop) const = 0;
  virtual bool upperCaseText() const = 0;
  virtual bool skipEndLines() const { return false; }
  virtual bool exactLookup() const { return false; }
  virtual bool tokenFont(char f) const = 0;
  // From a token start, the token (empty: none here) and where the search goes on.
  virtual std::string tokenAt(const std::string& text, const std::string& fonts, size_t start,
                              size_t* resume) const = 0;
  virtual bool upperCaseWord() const { return true; }
};

// The family of a parser name, or none.
NParserFamily* familyFor(const std::string& parser);
void freeFamilies();

// ---- navigators -------------------------------------------------------------------------------
struct NNavigator {
  // Pop-up flags: definition (5001), calls (5002), callers (7000), show in navigator (5000).
  int defFlag = 0, callsFlag = 0, callersFlag = 0, showFlag = 0;
  NDocEntry* doc = nullptr;            // document navigator
  std::unique_ptr<NGroup> group;       // group navigator: its own copy of the group
  int procCount = 0;
  NOutline outline;
  int groupFlag = 0;
  int closed = 0;
  std::unique_ptr<NNavigatorWindow> window;

  const std::string& subjectName() const { return groupFlag ? group->name : doc->name; }
  ~NNavigator();
};

// The process-wide state.
struct NState {
  NDocList docs;
  std::vector<std::unique_ptr<NNavigator>> navigators;  // newest first
};
NState& state();
NNavigator* navigatorOf(const std::string& docName);  // the document navigator, or none
void removeNavigator(const std::string& name);
// Registration: the entry of a document made current by name, or none.
NDocEntry* getOrAdd(const std::string& name);
// Rebuilds a navigator's outline and graph (REFRESH).
void refresh(NNavigator* nav);
// The outline of a group navigator, member by member.
void buildGroupOutline(NNavigator* nav);

// ---- pop-up entries ---------------------------------------------------------------------------
void popup();
std::string wordUnderPointer();
void buildItems(NNavigator* nav, const std::string& word);
void removeItems(NNavigator* nav);
// Sees every pop-up menu text sent to the editor, with the editor's result (for tests: the
// editor's query of a menu item upper-cases its path, so the items cannot be read back).
extern void (*popupWatcher)(const std::string& text, int rc);

// ---- listing ----------------------------------------------------------------------------------
// Writes "NAVIG.OUT" in the toolset's temporary directory and shows it; answers its path.
std::string writeListing(NNavigator* nav);

// ---- windows ----------------------------------------------------------------------------------
void createAndDraw(NNavigator* nav);
void selectProcedure(NNavigator* nav, const std::string& word);
void bringForward(NNavigator* nav);

// ---- groups -----------------------------------------------------------------------------------
// Runs the group dialog; on OK the group holds its members.
void runGroupDialog(NGroup& group);
NNavigator* openGroupNavigator(NDocEntry* current, NGroup& group);
// Whether a group navigator lists the document.
bool listsDocument(const NNavigator& nav, const std::string& docName);

}  // namespace qxnavx
