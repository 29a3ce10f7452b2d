/*
 * Keeps one program module's views, procedure entries, files and position mappings, and reaches
 * the host through the program's job. Views and entries are added without a host request; a view
 * is registered when it is first put into debug, mapped or moved, and the registered object then
 * takes over its slot in the list. Mapped positions go into a table keyed by view numbers, which
 * later mappings read before asking the host. Entries get their statement ranges from one fetch
 * for the whole module, then test and convert positions through that same mapping. Several methods
 * also check that the job still finds this module under its id.
 */
#include "objects/module.h"

#include <cstdlib>
#include <iostream>

#include "hostapi/compilerid.h"
#include "hostapi/karnmachine.h"
#include "model/coherence.h"
#include "model/dbg_exception.h"
#include "model/position.h"
#include "objects/breakpoint.h"
#include "objects/jobindebug.h"
#include "objects/moxentry.h"
#include "objects/program.h"
#include "views/stmtview.h"
#include "views/view.h"
#include "views/viewindebug.h"

namespace {
// Null for a missing program as well as for a program without a job, so callers skip their job
// steps with one test.
JobInDebug* jobOf(const Program* p) { return p ? p->job() : nullptr; }
}  // namespace

MoxEntry::MoxEntry(Module* module, std::string name, long dictionaryId, bool isMain,
                   std::string mangled, std::string procedure, unsigned long number, unsigned long identifier)
    : xmodule(module), xname(std::move(name)), xdictionaryId(dictionaryId), xmain(isMain),
      xmangledName(std::move(mangled)), xprocedureName(std::move(procedure)), xnumber(number),
      xidentifier(identifier) {}

Mod* MoxEntry::mod() const { return xmodule; }

std::unique_ptr<Position> MoxEntry::positionAt(long line, const ModView* view) {
    if (line == 0) return nullptr;
    const ModView* statements = xmodule->currentModView();
    View* from = xmodule->locateView(SimpleName("*STATEMENT"));
    SourcePosition p(from, line, 1);
    if (!view) view = statements ? statements : from;
    return xmodule->mapViewPosition(from, view, &p);
}

std::unique_ptr<Position> MoxEntry::startingPosition(const ModView* view) {
    // An end line of -1 means the ranges have not been fetched; the fetch covers every entry of
    // the module, not just this one.
    if (xendLine == -1) xmodule->updateEntryEndPoints();
    return positionAt(xstartLine, view);
}

std::unique_ptr<Position> MoxEntry::endingPosition(const ModView* view) {
    if (xendLine == -1) xmodule->updateEntryEndPoints();
    return positionAt(xendLine, view);
}

bool MoxEntry::hasPosition(const Position* position, const ModView* view) {
    if (xendLine == -1) xmodule->updateEntryEndPoints();
    auto mapped = xmodule->mapViewPosition(view, xmodule->locateView(SimpleName("*STATEMENT")), position);
    long line = mapped->line(0);
    return xstartLine <= line && line <= xendLine;
}

Module::Module(const SimpleName& name, bool isMain, bool debuggable, long viewCount,
               long procedureCount, Program* program)
    : xname(name), xmain(isMain), xdebuggable(debuggable), xprogram(program) {
    if (viewCount > 0) xviews.reserve(static_cast<std::size_t>(viewCount));
    if (procedureCount > 0) xentries.reserve(static_cast<std::size_t>(procedureCount));
    // Without a job the identifier stays 0, which the job never grants, and the destructor then
    // has nothing to give back.
    if (JobInDebug* job = jobOf(program)) xidentifier = job->grantUniqueModID(this);
}

Module::~Module() {
    // The check must come before the id is revoked, because it expects the job to find this module
    // under that id. The program must still be alive here, since the job is reached through it.
    doCoherenceCheck(__FILE__, __LINE__);
    if (JobInDebug* job = jobOf(xprogram))
        if (xidentifier) job->revokeModID(xidentifier);
}

// The breakpoints of the shared list, in its order, set in a view of this module; watches of
// an expression alone have no view and are left out.
std::unique_ptr<BreakList> Module::listBreaks() const {
    auto out = std::make_unique<BreakList>();
    for (Breakpoint* b : breakpoints()) out->push_back(b);
    return out;
}

Prog* Module::prog() const { return xprogram; }

void Module::debugView(ModView* view) {
    const View* v = dynamic_cast<const View*>(view);
    if (!v) throw InternalErrorException("view!=NULL", __FILE__, __LINE__);
    // Only the type name is carried on, so the view put into debug is this module's own view of
    // that type, whichever module the argument came from.
    debugView(v->typeName());
}

void Module::debugView(const SimpleName& typeName) {
    doCoherenceCheck(__FILE__, __LINE__);
    View* v = locateView(typeName);
    // The choice is stored before the host is asked, so it stands even if registration raises.
    // Registration may destroy this object and put another in its slot, hence the second
    // assignment; observers are told only once the final pointer is in place.
    xcurrentView = v;
    xcurrentView = registerView(v);
    notifyObservers(currentViewChanged);
    doCoherenceCheck(__FILE__, __LINE__);
}

void Module::debug() {
    doCoherenceCheck(__FILE__, __LINE__);
    const View* v = dynamic_cast<const View*>(xcurrentView);
    if (!v) throw InternalErrorException("xcurrentView==NULL", __FILE__, __LINE__);
    debugView(v->typeName());
    doCoherenceCheck(__FILE__, __LINE__);
}

// A view of another Module object also counts when the module name and the program's name, library
// and type all agree. Such a view can be passed in, and registerView then finds this module's own
// view by number. A module without a program matches only itself.
bool Module::belongs(const ModView* view) const {
    if (!view) return false;
    const Module* m = dynamic_cast<const Module*>(view->mod());
    if (m == this) return true;
    if (!m || !m->xprogram || !xprogram) return false;
    return m->xname == xname && m->xprogram->name() == xprogram->name() &&
           m->xprogram->library() == xprogram->library() && m->xprogram->type() == xprogram->type();
}

View* Module::locateView(const SimpleName& typeName) const {
    for (const auto& v : xviews)
        if (v->typeName() == typeName) return v.get();
    throw NoSuchItemEcp("view", typeName.text(), __FILE__, __LINE__);
}

// This does not read xcurrentView: the result is the statement view even after debugView chose
// another. With views but no statement view, locateView raises NoSuchItemEcp.
View* Module::currentView() const {
    if (xviews.empty()) throw NoItemsEcp("views", "module", xname.text(), __FILE__, __LINE__);
    return locateView(SimpleName("*STATEMENT"));
}

// The element of the list holding the view's number.
View* Module::registered(const View* view) const {
    for (const auto& v : xviews)
        if (v->number() == view->number()) return v.get();
    return nullptr;
}

// Callers must go on with the returned pointer: when a registration takes place, the list's
// previous view object is destroyed. Null means that no view in the list has the number.
View* Module::registerView(View* view) {
    doCoherenceCheck(__FILE__, __LINE__);
    if (!belongs(view)) throw InternalErrorException("view.module() != *this", __FILE__, __LINE__);
    if (view->inDebug()) return view;
    std::unique_ptr<View>* slot = nullptr;
    for (auto& v : xviews)
        if (belongs(v.get()) && v->number() == view->number()) {
            slot = &v;
            break;
        }
    if (!slot) return nullptr;
    // The argument may be an unregistered twin from an equal module while the view in this list is
    // registered already.
    if ((*slot)->inDebug()) return slot->get();
    std::unique_ptr<ViewInDebug> in = machine()->registerDebugView(**slot);
    View* old = slot->get();
    // The old view is destroyed here, after the host request that reads it. From now on its
    // address serves only for the comparison that keeps xcurrentView from dangling.
    slot->reset(in.release());
    if (xcurrentView == old) xcurrentView = slot->get();
    View* now = slot->get();
    if (File* first = now->findFile(1)) first->verify();
    doCoherenceCheck(__FILE__, __LINE__);
    return now;
}

void Module::registerAllViews() {
    for (std::size_t i = 0; i < xviews.size(); ++i) registerView(xviews[i].get());
}

void Module::SourceMaps::add(const SourcePosition& key, const SourcePosition& target, long targetNumber) {
    if (std::getenv("sourceMappingDump"))
        std::cerr << "\nadding mapping to table " << targetNumber << " from: " << key << " to " << target
                  << "\n";
    // An existing target for the key is overwritten; addViewMap looks first, so there the earlier
    // mapping wins.
    targets[targetNumber][key] = target;
}

SourcePosition Module::mapViewToView(const View* from, const View* to, SourcePosition position) {
    if (!belongs(from)) throw InternalErrorException("fromView.module() != *this", __FILE__, __LINE__);
    if (!belongs(to)) throw InternalErrorException("toView.module() != *this", __FILE__, __LINE__);
    // The same view number needs neither registration nor the host, and the position comes back
    // unchanged.
    if (from->number() == to->number()) return position;
    View* f = registerView(const_cast<View*>(from));
    View* t = registerView(const_cast<View*>(to));
    if (!f || !t) throw InternalErrorException("view in the module's list", __FILE__, __LINE__);
    // With views 1, 2 and 3, mapping a position from 1 to 2 also stores its place in 3, so a later
    // call from 1 to 3 with that position ends here.
    if (const SourcePosition* kept = map(f->number(), t->number()).find(position)) return *kept;
    std::vector<const View*> others;
    for (std::size_t i = 0; i < xviews.size(); ++i)
        if (xviews[i]->number() != f->number()) others.push_back(registerView(xviews[i].get()));
    auto mapped = machine()->mapViewPosition(*f, position, others.size(), others.data());
    doCoherenceCheck(__FILE__, __LINE__);
    // The host's answers are matched to the views by index, so both lists must keep the same
    // order, with one position for each view.
    for (std::size_t i = 0; i < others.size(); ++i)
        xsourceMaps[f->number()].add(position, *mapped[i], others[i]->number());
    return map(f->number(), t->number())[position];
}

std::unique_ptr<Position> Module::mapViewPosition(const ModView* from, const ModView* to,
                                                  const Position* position) {
    const View* f = dynamic_cast<const View*>(from);
    const View* t = dynamic_cast<const View*>(to);
    const SourcePosition* p = dynamic_cast<const SourcePosition*>(position);
    if (!f || !t || !p) throw InternalErrorException("views and a source position", __FILE__, __LINE__);
    return std::make_unique<SourcePosition>(mapViewToView(f, t, *p));
}

void Module::addViewMap(const View* from, const View* to, const SourcePosition& key,
                        const SourcePosition& target) {
    if (map(from->number(), to->number()).find(key)) return;
    xsourceMaps[from->number()].add(key, target, to->number());
}

void Module::move(const View* view, const SourcePosition& position) {
    doCoherenceCheck(__FILE__, __LINE__);
    if (!belongs(view)) throw InternalErrorException("view.module() != *this", __FILE__, __LINE__);
    View* from = registerView(const_cast<View*>(view));
    for (std::size_t i = 0; i < xviews.size(); ++i) {
        View* v = registerView(xviews[i].get());
        // The first view that differs from the source brings the positions for all the others, so
        // the rest of the loop is answered from the table.
        SourcePosition p = mapViewToView(from, v, position);
        v->move(p);
    }
    doCoherenceCheck(__FILE__, __LINE__);
}

void Module::updateEntryEndPoints() {
    View* statements = registerView(locateView(SimpleName("*STATEMENT")));
    std::unique_ptr<StmtView> ranges = machine()->retrieveStmtView(*statements);
    for (const auto& e : xentries) {
        long start = 0, end = 0;
        ranges->getStmtView(e->getDictId(), start, end);
        e->setPositions(start, end);
    }
}

MoxEntry* Module::GetEntryFromDictId(long dictId) const {
    auto at = xentriesByDictId.find(dictId);
    if (at == xentriesByDictId.end())
        throw NoSuchItemEcp("entry", std::to_string(dictId).c_str(), __FILE__, __LINE__);
    return at->second;
}

// Entries are tried in the order they were added and the first range that holds the position wins;
// null means none does. Once there are entries, a null view or position raises
// InternalErrorException instead.
Entry* Module::mapPositionToEntry(const Position* position, const ModView* view) {
    for (const auto& e : xentries)
        if (e->hasPosition(position, view)) return e.get();
    return nullptr;
}

// The file and line are the caller's, so a report points to the step that found the state broken.
// The rules are that a debuggable module's views belong to it, that at most one entry is main, and
// that the job finds this module under its id.
void Module::doCoherenceCheck(const char* file, long line) const {
    auto fail = [&](const char* expression) {
        dbgmodel::writeCoherenceReport("Module::coherenceCheck()", expression, file, line);
    };
    if (xdebuggable)
        for (const auto& v : xviews)
            if (!belongs(v.get())) fail("*this == vp->module()");
    int mains = 0;
    for (const auto& e : xentries) mains += e->isMain() ? 1 : 0;
    if (mains > 1) fail("count<=1");
    if (JobInDebug* job = jobOf(xprogram))
        if (job->findMod(xidentifier) != this) fail("xprogram.process()->findMod(xmodId)== (Mod *) this");
}

std::unique_ptr<ViewList> Module::listViews() const {
    auto out = std::make_unique<ViewList>();
    for (const auto& v : xviews) out->push_back(v.get());
    return out;
}


std::unique_ptr<EntryList> Module::listEntries() const {
    auto out = std::make_unique<EntryList>();
    for (const auto& e : xentries) out->push_back(e.get());
    return out;
}

// A later main entry replaces an earlier one.
Entry* Module::findMain() const {
    for (auto e = xentries.rbegin(); e != xentries.rend(); ++e)
        if ((*e)->isMain()) return e->get();
    return nullptr;
}

ModView* Module::findView(unsigned long viewId) const {
    if (!xdebuggable) return nullptr;  // its views show nothing of the host
    for (const auto& v : xviews)
        if (v->identifier() == viewId && viewId != 0) return v.get();
    return nullptr;
}

File* Module::findFile(unsigned long n) const {
    // Numbers start at 1: with three files, 3 gives the element at index 2, while 0 and 4 give
    // null.
    if (n == 0 || n > xMoxFiles.size()) return nullptr;
    return xMoxFiles[n - 1];
}

unsigned long Module::addFile(MoxFile* file) {
    xMoxFiles.push_back(file);
    doCoherenceCheck(__FILE__, __LINE__);
    return xMoxFiles.size();
}

void Module::replaceFile(MoxFile* file, unsigned long number) {
    // Number 0 wraps to the largest unsigned value, so at() raises for it just as for a number
    // past the end.
    xMoxFiles.at(number - 1) = file;
    doCoherenceCheck(__FILE__, __LINE__);
}

const char* Module::moduleText() const {
    // Cut once and kept, so the returned pointer stays valid while the module lives. "ABC  " gives
    // "ABC"; a name without a blank is taken whole.
    if (xnameText.empty()) xnameText = xname.str().substr(0, xname.str().find(' '));
    return xnameText.c_str();
}

KarnMachine* Module::machine() const {
    // A module can be built without a job, but whatever needs the host then raises here.
    if (!xprogram || !xprogram->job()) throw InternalErrorException("xprogram.process()!=NULL", __FILE__, __LINE__);
    return xprogram->job()->hostMachine();
}

const char* Module::programFullName() const { return xprogram ? xprogram->fullName() : ""; }

const char* Module::entryName(long dictId) const { return GetEntryFromDictId(dictId)->name(); }

void Module::registerLanguage(unsigned char compilerType) {
    xlanguage = CompilerID::language(static_cast<CompilerID::compilerType>(compilerType));
}

MoxEntry* Module::addEntry(const char* name, long length, long dictionaryId, bool isMain) {
    // Exactly length characters are taken, so the name needs no terminating null; a zero or
    // negative length gives an empty name.
    std::string n(name, static_cast<std::size_t>(length > 0 ? length : 0));
    return addEntry(n.c_str(), length, dictionaryId, isMain, n.c_str(), n.c_str());
}

MoxEntry* Module::addEntry(const char* name, long length, long dictionaryId, bool isMain,
                           const char* mangledName, const char* procedureName) {
    JobInDebug* job = jobOf(xprogram);
    unsigned long id = job ? job->grantUniqueEntryId() : 0;
    std::string n(name, static_cast<std::size_t>(length > 0 ? length : 0));
    // The entry's number is worked out before the list grows, so the first entry gets 1.
    xentries.push_back(std::make_unique<MoxEntry>(this, n, dictionaryId, isMain, mangledName,
                                                  procedureName, xentries.size() + 1, id));
    // The map only points at entries the list owns. If a dictionary id repeats, both entries stay
    // in the list but lookup by id finds the later one.
    xentriesByDictId[dictionaryId] = xentries.back().get();
    if (length > 0 && static_cast<unsigned long>(length) > xlongestEntryName)
        xlongestEntryName = static_cast<unsigned long>(length);
    return xentries.back().get();
}

bool Module::alreadyAddedView(const SimpleName& viewType) const {
    for (const auto& v : xviews)
        if (v->typeName() == viewType) return true;
    return false;
}

void Module::addView(std::unique_ptr<View> view) {
    // The duplicate test comes before any change, so a refused view leaves the module as it was
    // and is destroyed with the argument.
    if (alreadyAddedView(view->typeName()))
        throw AlreadyIsEcp("View", view->typeName().text(), "added to Module", __FILE__, __LINE__);
    view->setModId(static_cast<unsigned long>(view->viewType()));
    xviews.push_back(std::move(view));
    doCoherenceCheck(__FILE__, __LINE__);
}

void Module::setDefaultView() {
    // This only selects the view; it is not registered with the host until debug() or another call
    // needs it.
    if (!xviews.empty()) xcurrentView = xviews.front().get();
}

const ModView* Module::statementView() const {
    for (const auto& v : xviews)
        if (v->viewType() == ModView::statementView) return v.get();
    return nullptr;
}

PointerList<Breakpoint> Module::breakpoints() const {
    PointerList<Breakpoint> out;
    for (Breakpoint* b : Breakpoint::breakList())
        if (b->view() && belongs(b->view())) out.push_back(b);
    return out;
}

Breakpoint* Module::findBreakpoint(const SourcePosition& position, const ModView* view) const {
    // A breakpoint set in any view of the module, its lines mapped into this one.
    if (view && !belongs(view)) throw InternalErrorException("view.module() != *this", __FILE__, __LINE__);
    if (view) return Breakpoint::findActive(*const_cast<View*>(static_cast<const View*>(view)), position);
    // Reached only with a null view, so the view comparison picks breakpoints of this module that
    // have no view themselves.
    for (Breakpoint* b : Breakpoint::breakList())
        if (!b->isWatch() && b->module() == this && b->view() == view &&
            SourcePosition::match(b->position(), position))
            return b;
    throw NoSuchItemEcp("breakpoint", xname.text(), __FILE__, __LINE__);
}
