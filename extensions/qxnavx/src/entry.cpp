// The NAVX command: the entry the editor calls, registration of documents, the dispatch of the
// subcommands, and the life of navigators from OPEN to the end of their document.
#include "navx.h"
#include "window.h"

#include "quiledit/extension.h"

#include <corvel/resources.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace qxnavx {
namespace {
// Set by the first QuilEntry() and cleared by QuilExit(), so a later QuilEntry() can start afresh.
int initialised = 0;
bool resources = false;
std::unique_ptr<NState> globals;
}  // namespace

std::string resourceLibrary = "NAVIG";

// Valid from the first QuilEntry() until QuilExit(); outside that span there is no object behind
// the reference.
NState& state() { return *globals; }
bool resourcesLoaded() { return resources; }
std::string text(unsigned long id) { return corvel::IResourceLibrary::loadString(id, resourceLibrary); }

// ---- editor traffic ---------------------------------------------------------------------------
int command(const std::string& line) { return QuilCommand(line.c_str()); }
int call(const std::string& word, const std::string& parms) { return QuilCall(word.c_str(), parms.c_str()); }

// Gives the value behind the first blank, so "DOCNUM 12" becomes "12". No answer, or one without a
// blank, gives an empty string. The result is a copy, since the next query overwrites the buffer.
std::string query(const std::string& item) {
  static char buffer[QUIL_QUERY_ANSWER];  // the window thread's only
  buffer[0] = '\0';
  const char* a = QuilQuery(item.c_str(), buffer);
  if (!a) return {};
  // The answer repeats the item and one blank before the value.
  const char* blank = std::strchr(a, ' ');
  return blank ? std::string(blank + 1) : std::string();
}

// An empty or non-numeric answer gives 0, the number that the document list uses for a document
// not yet loaded.
int queryNumber(const std::string& item) { return std::atoi(query(item).c_str()); }

void message(unsigned long id) { call("MSG", text(id)); }

std::string upper(std::string s) {
  // The cast matters: toupper() is undefined for the negative values that a plain char above 127
  // can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool equalNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// A negative code or 1 means that the document was not found in the ring; it is then loaded with
// QL.
void makeCurrent(const std::string& name, bool activate) {
  int rc = command(std::string(activate ? "GODOC FIND " : "GODOC NOACT FIND ") + name);
  if (rc < 0 || rc == 1) call("QL", name);
}

bool safeInCommand(const std::string& s) { return s.find_first_of(";\"") == std::string::npos; }
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// ---- the document list ------------------------------------------------------------------------
class NDocListObserver {
 public:
  // "NDocList::itemRemoved": the document's own navigator goes with it.
  void itemRemoved(const NDocEntry& e) { removeNavigator(e.name); }
};

NDocEntry* NDocList::findByName(const std::string& name) const {
  for (auto& e : entries)
    if (equalNoCase(e->name, name)) return e.get();
  return nullptr;
}
NDocEntry* NDocList::findByNumber(int docNum) const {
  for (auto& e : entries)
    if (e->docNum == docNum) return e.get();
  return nullptr;
}
// Puts the entry in front, so the list runs newest first. The entries are held by pointer, so the
// address returned stays good when others are added or removed. Duplicates are not checked here.
NDocEntry* NDocList::add(const std::string& name, int docNum, NParserFamily* family) {
  auto e = std::make_unique<NDocEntry>();
  e->name = name;
  e->docNum = docNum;
  e->family = family;
  entries.insert(entries.begin(), std::move(e));
  return entries.front().get();
}
// Number 0 fits any document not yet loaded, so such an entry is looked up by name, the others by
// number. Without a family nothing is added and the result is null.
NDocEntry* NDocList::addUnlessPresent(const std::string& name, int docNum, NParserFamily* family) {
  if (!family) return nullptr;
  NDocEntry* e = docNum == 0 ? findByName(name) : findByNumber(docNum);
  return e ? e : add(name, docNum, family);
}
bool NDocList::removeByNumber(int docNum) {
  auto it = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e->docNum == docNum; });
  if (it == entries.end()) return false;
  // The observer must be told before the entry is erased: it removes the document's navigator,
  // which is found through its pointer to this very entry.
  if (observer) observer->itemRemoved(**it);
  entries.erase(it);
  return true;
}
// Each add() goes to the front, so the order is reversed: C, B, A is copied as A, B, C. Entries
// already in this list stay behind the new ones.
void NDocList::copy(const NDocList& other) {
  for (auto& e : other.entries) add(e->name, e->docNum, e->family);
}

// ---- navigators -------------------------------------------------------------------------------
NNavigator::~NNavigator() {
  // A window already closed must not be destroyed a second time. The closed mark is set before the
  // rest is torn down, so that functions such as bringForward() leave this navigator alone.
  if (!closed && window) window->destroy();
  closed = 1;
  window.reset();
  removeItems(this);
  group.reset();
}

// A group navigator has no document, so groupFlag must be tested before doc is followed. Unlike
// findByName(), the comparison heeds case.
NNavigator* navigatorOf(const std::string& docName) {
  for (auto& n : state().navigators)
    if (!n->groupFlag && n->doc->name == docName) return n.get();
  return nullptr;
}

void removeNavigator(const std::string& name) {
  auto& list = state().navigators;
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it)->subjectName() == name) {
      // The navigator is taken out of the list before it is destroyed at the return. Its
      // destructor thus runs while the list is whole and no longer holds it.
      std::unique_ptr<NNavigator> gone = std::move(*it);
      list.erase(it);
      return;
    }
}

// A listed document is returned without troubling the editor. Otherwise the document is made
// current, since the queries below answer for the current one, and it stays current afterwards.
// The result is null if it is not found or its parser has no family.
NDocEntry* getOrAdd(const std::string& name) {
  if (NDocEntry* e = state().docs.findByName(name)) return e;
  int rc = command("GODOC NOACT FIND " + name);
  if (rc < 0 || rc == 1) return nullptr;
  int docNum = queryNumber("DOCNUM");
  NParserFamily* family = familyFor(query("PARSER"));
  if (!family) return nullptr;
  return state().docs.add(name, docNum, family);
}

bool listsDocument(const NNavigator& nav, const std::string& docName) {
  return nav.groupFlag && nav.group->members.findByName(docName) != nullptr;
}

void bringForward(NNavigator* nav) {
  if (nav->closed || !nav->window) return;
  nav->window->bringForward();
}

namespace {
// The document's navigator, or the open group navigators that list it.
std::vector<NNavigator*> navigatorsFor(const std::string& docName) {
  // The document's own navigator comes first and is returned even if closed; groups are searched
  // only without one.
  if (NNavigator* n = navigatorOf(docName)) return {n};
  std::vector<NNavigator*> out;
  for (auto& n : state().navigators)
    if (!n->closed && listsDocument(*n, docName)) out.push_back(n.get());
  return out;
}

void buildDocumentOutline(NNavigator* nav) {
  NParserFamily* f = nav->doc->family;
  f->buildProcedures(nav, nav->doc);
  f->buildCalls(nav, nav->doc, -1);
}

// Keeps to one navigator per document: an open one is brought forward, a closed one is removed and
// built anew. Without the resource library the result is -1.
int open(NDocEntry* doc) {
  if (!resources) return -1;
  if (NNavigator* n = navigatorOf(doc->name)) {
    if (!n->closed) {
      bringForward(n);
      return 0;
    }
    removeNavigator(doc->name);
  }
  auto nav = std::make_unique<NNavigator>();
  nav->doc = doc;
  NNavigator* n = nav.get();
  state().navigators.insert(state().navigators.begin(), std::move(nav));
  buildDocumentOutline(n);
  command("SSHOW");
  createAndDraw(n);
  if (n->window && !n->window->isShown()) n->window->bringForward();
  return 0;
}

void toNavig(const std::string& parms, const std::string& docName) {
  // The word is the first blank-delimited token after the subcommand's seven characters.
  std::string rest = parms.size() > 7 ? parms.substr(7) : std::string();
  auto b = rest.find_first_not_of(' ');
  std::string word;
  // For "TONAVIG  abc def" the rest is "  abc def", the word starts at 2 and the next blank is at
  // 5, so three characters, "abc", are taken. Without a further blank the length is huge and
  // substr() stops at the end.
  if (b != std::string::npos) word = rest.substr(b, rest.find(' ', b) - b);
  for (NNavigator* n : navigatorsFor(docName)) {
    // Needed for the document's own navigator, as navigatorsFor() leaves out closed ones among the
    // groups alone.
    if (n->closed) continue;
    if (word.empty())
      bringForward(n);
    else
      selectProcedure(n, word);
  }
}

// Lets the user choose a group and opens a navigator for it, unless the document has an open one
// of its own, which is brought forward instead. Members that were stored but not yet listed are
// loaded first, because a member without a family adds nothing to the outline.
int group(NDocEntry* doc) {
  if (!resources) return -1;
  if (NNavigator* n = navigatorOf(doc->name)) {
    if (!n->closed) {
      bringForward(n);
      return 0;
    }
    removeNavigator(doc->name);
  }
  NGroup g;
  runGroupDialog(g);
  if (g.members.entries.empty()) return 0;
  if (g.load) {
    std::vector<std::unique_ptr<NDocEntry>> kept;
    for (auto& m : g.members.entries) {
      if (m->docNum != 0) {
        kept.push_back(std::move(m));
        continue;
      }
      call("QL", m->name);
      // Runs this extension again for the document just loaded. QuilEntry() registers the current
      // document before it looks at the subcommand, so the entry can be found on the next line.
      command("NAVX SETUP");
      NDocEntry* e = state().docs.findByName(m->name);
      if (!e) continue;  // it could not be loaded or registered: left out of the group
      m->docNum = e->docNum;
      m->family = e->family;
      kept.push_back(std::move(m));
    }
    g.members.entries = std::move(kept);
    if (g.members.entries.empty()) return 0;
  }
  NNavigator* n = openGroupNavigator(doc, g);
  if (n && n->window && !n->window->isShown()) n->window->bringForward();
  return 0;
}

// Compares the beginning without regard to case, so "open" and "OPENX" both count as OPEN.
bool startsWith(const std::string& parms, const char* word) {
  size_t n = std::strlen(word);
  return parms.size() >= n && strncasecmp(parms.c_str(), word, n) == 0;
}

int dispatch(const std::string& parms, NDocEntry* doc) {
  if (startsWith(parms, "OPEN")) return open(doc);
  if (startsWith(parms, "POPUP")) {
    popup();
    return 0;
  }
  if (startsWith(parms, "TONAVIG")) {
    toNavig(parms, doc->name);
    return 0;
  }
  if (startsWith(parms, "GROUP")) return group(doc);
  // The work was done before the dispatch, when QuilEntry() registered the document.
  if (startsWith(parms, "SETUP")) return 0;
  if (startsWith(parms, "REFRESH")) {
    NNavigator* n = navigatorOf(doc->name);
    // Looks for the document's own navigator; a group that lists the document is not refreshed.
    if (n && !n->closed && n->window) refresh(n);
    return 0;
  }
  message(3050);
  return 0;
}
}  // namespace

// Works in two passes: the procedures of the members are in the outline before the first calls are
// built, whichever member they come from. The position that one buildCalls() returns is handed to
// the next, starting at -1.
void buildGroupOutline(NNavigator* nav) {
  auto& members = nav->group->members.entries;
  for (auto& m : members)
    if (m->family) m->family->buildProcedures(nav, m.get());
  long at = -1;
  for (auto& m : members)
    if (m->family) at = m->family->buildCalls(nav, m.get(), at);
}

// Empties the items, the outline and the graph before building them anew, so nothing old is mixed
// with the new. TRIGGER acts on the current document, so the document, or each group member in
// turn, is made current first.
void refresh(NNavigator* nav) {
  removeItems(nav);
  nav->outline.clear();
  nav->procCount = 0;
  if (nav->window) nav->window->clearGraph();
  if (!nav->groupFlag) {
    const std::string& name = nav->doc->name;
    int rc = command("GODOC NOACT FIND " + name);
    if (rc < 0 || rc == 1) {
      call("QL", name);
      // A document loaded afresh may lack the pop-up setting; it is set unless it already names
      // NAVX POPUP.
      if (!equalNoCase(query("POPUPINIT"), "NAVX POPUP")) command("SET POPUPINIT NAVX POPUP");
    }
    command("TRIGGER");
    buildDocumentOutline(nav);
  } else {
    for (auto& m : nav->group->members.entries) {
      makeCurrent(m->name);
      command("TRIGGER");
    }
    buildGroupOutline(nav);
  }
  if (nav->window) nav->window->rebuildGraph();
}

}  // namespace qxnavx

using namespace qxnavx;

// The first call sets up the shared state. Each call then registers the current document before
// the dispatch, so the subcommands can rely on a valid entry. Exceptions end here as a message,
// since the caller is reached through a C interface.
extern "C" __attribute__((visibility("default"))) int QuilEntry(char* parms) {
  if (!initialised) {
    // The texts come from the resource library; without it OPEN and GROUP do nothing.
    resources = corvel::IResourceLibrary::hasString(3050, resourceLibrary);
    globals = std::make_unique<NState>();
    // Static, because the document list keeps a plain pointer to it beyond this call.
    static NDocListObserver observer;
    if (!globals->docs.observer) globals->docs.observer = &observer;
    initialised = 1;
  }
  std::string p = parms ? parms : "";
  try {
    NDocEntry* doc = getOrAdd(query("NAME"));
    if (!doc) {
      message(3051);
      return 0;
    }
    return dispatch(p, doc);
  } catch (const std::exception& e) {
    call("MSG", e.what());
    return 0;
  }
}

// The navigators go while globals is still set, as reset() clears the pointer before it destroys
// the object and state() would then fail in their destructors. The families are freed last, after
// the entries that point to them. Without a start there is nothing to do.
extern "C" __attribute__((visibility("default"))) int QuilExit(char*) {
  if (!initialised) return 0;
  globals->docs.observer = nullptr;
  globals->navigators.clear();
  globals.reset();
  freeFamilies();
  resources = false;
  initialised = 0;
  return 0;
}

// Taking the document off the list also removes its navigator, through the observer. The result is
// -1 for a number not listed or before the first QuilEntry().
extern "C" __attribute__((visibility("default"))) int QuilDocExit(unsigned int docNum) {
  if (!initialised) return -1;
  return state().docs.removeByNumber(static_cast<int>(docNum)) ? 0 : -1;
}
