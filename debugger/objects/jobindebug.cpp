/*
 * Keeps the programs under debug in one job, from the request that names them to their removal,
 * and hands out the ids of their modules. xowned owns the programs and xprograms lists the same
 * ones as plain pointers at the same index, so both must change together. The current, main and
 * changed programs are further plain pointers that have to be reset when a program goes. A request
 * resolves the library, finds or adds the program and, for debugging, makes it current. Observers
 * hear of the steps through events and read changedProgram() to learn which program is meant.
 */
#include "objects/jobindebug.h"

#include <algorithm>
#include <string>

#include "hostapi/karnmachine.h"
#include "model/coherence.h"
#include "model/dbg_exception.h"
#include "objects/breakpointmanager.h"
#include "objects/moxthread.h"
#include "objects/module.h"
#include "objects/program.h"
#include "views/view.h"

namespace {
// Cuts blank padding: "MYLIB     " gives "MYLIB". Without a blank, find returns npos and substr
// keeps the whole text.
std::string upToBlank(const SimpleName& n) {
    const std::string& s = n.str();
    return s.substr(0, s.find(' '));
}

// Compares name, library and type rather than addresses; a null on either side matches nothing, so
// an unset main or current program is simply unequal.
bool samePrograms(const Program* a, const Program* b) {
    return a && b && a->name() == b->name() && a->library() == b->library() && a->type() == b->type();
}

const SimpleName& programType() {
    static const SimpleName t("*PGM");
    return t;
}
const SimpleName& srvpgmType() {
    static const SimpleName t("*SRVPGM");
    return t;
}
}  // namespace

JobInDebug::JobInDebug(const SimpleName& name, const SimpleName& user, const JobNumber& number,
                       const JobStatus& status, KarnMachine* machine)
    : Job(name, user, number, status, machine) {
    xthread = std::make_unique<MoxThread>(this, 1);
    xmodules.reserve(10);
    machine->startRemoteDebug(name, number, user);
    // Fills slot 0, so that module id 0 can mean none and the first granted id is 1.
    xmodules.push_back(nullptr);
    coherenceCheck(__LINE__);
}

JobInDebug::~JobInDebug() {
    // No breakpoint outlives the views it stands in.
    if (!xowned.empty()) BreakpointManager::removeAllUnqualified();
    // The programs go one by one, each announced; their modules give their ids back.
    while (!xowned.empty()) {
        // Holds the program alive after it has left both lists, so observers of programRemoved can
        // still read it through changedProgram(). It is destroyed at the end of the pass.
        std::unique_ptr<Program> p = std::move(xowned.front());
        xowned.erase(xowned.begin());
        xprograms.erase(xprograms.begin());
        // Its breakpoints go first: they name its views (the host forgets them with the job).
        p->removeAllBreaks(1);
        xchanged = p.get();
        notifyObservers(programRemoved);
        xchanged = nullptr;
        // Runs after the event, so during it the current program may still be the one leaving; the
        // pointers must be cleared before p is destroyed.
        if (xcurrent == p.get()) xcurrent = nullptr;
        if (xmain == p.get()) xmain = nullptr;
    }
}

// Writes a report and goes on; it does not throw. The rule tested is that a job without programs
// has no current one.
void JobInDebug::coherenceCheck(long line) const {
    if (xprograms.empty() && xcurrent)
        dbgmodel::writeCoherenceReport("JobInDebug::coherenceCheck()", "xcurrentProgram == NULL",
                                       "jobindebug", line);
}

void JobInDebug::noPrograms(long line) const {
    throw NoItemsEcp("programs", "job", name(), __FILE__, line);
}

Prog* JobInDebug::changedProgram() const { return xchanged; }
Prog* JobInDebug::currentProg() const { return xcurrent; }
Prog* JobInDebug::findMain() const { return xmain; }

Thread* JobInDebug::currentThread() const { return xthread.get(); }

std::unique_ptr<ProgList> JobInDebug::listPrograms() const {
    if (xprograms.empty()) return nullptr;
    auto out = std::make_unique<ProgList>(xprograms.begin(), xprograms.end());
    // A null closes the list, so two programs give three entries. A job without programs gets a
    // null list instead of one holding just the end mark.
    out->push_back(nullptr);
    return out;
}

Program* JobInDebug::currentProgram() const {
    // Throws where currentProg() would return null; use that one when having no current program is
    // acceptable.
    if (!xcurrent) noPrograms(__LINE__);
    return xcurrent;
}

// Throws rather than returning an empty list. The reference is to the live list, so code that adds
// or removes programs while walking it needs a copy.
const PointerList<Program>& JobInDebug::programs() const {
    if (xprograms.empty()) noPrograms(__LINE__);
    return xprograms;
}

Program* JobInDebug::findProgram(const SimpleName& library, const SimpleName& program,
                                 const SimpleName& type) const {
    const PointerList<Program>& all = programs();
    // "*", "*LIBL", an empty name or one starting with a blank matches any library; the first
    // program added with that name and type then wins.
    const bool anyLibrary = library == SimpleName("*") || library == SimpleName("*LIBL") ||
                            library.str().empty() || library.str()[0] == ' ';
    for (Program* p : all)
        if (p->name() == program && (anyLibrary || p->library() == library) && p->type() == type) return p;
    std::string what = library.str() + "/" + program.str() + " " + type.str();
    throw NoSuchItemEcp("program", what.c_str(), __FILE__, __LINE__);
}

// Looks at the name alone and returns null for no match, but still raises NoItemsEcp, through
// programs(), when the job has no programs.
Program* JobInDebug::findProgram(const SimpleName& program) const {
    for (Program* p : programs())
        if (p->name() == program) return p;
    return nullptr;
}

void JobInDebug::addProgram(std::unique_ptr<Program> program) {
    notifyObservers(startingProgramAdd);
    try {
        // Done before the program is listed: if it throws, the lists are untouched and the
        // unique_ptr destroys the program once observers have heard of the failure.
        program->debug();
    } catch (...) {
        notifyObservers(programAddFailed);
        throw;
    }
    xchanged = program.get();
    // The plain pointer is taken before the move empties the unique_ptr; both lists grow at the
    // end and so keep matching indexes.
    xprograms.push_back(program.get());
    xowned.push_back(std::move(program));
    notifyObservers(programAdded);
}

Program* JobInDebug::findOrAdd(const SimpleName& library, const SimpleName& requestedLibrary,
                               const SimpleName& program, unsigned char& existed, bool service,
                               bool debug) {
    const SimpleName& type = service ? srvpgmType() : programType();
    Program* found = nullptr;
    // An empty job would make findProgram raise NoItemsEcp, which the handler below does not
    // catch.
    if (!xprograms.empty()) {
        try {
            found = findProgram(library, program, type);
        } catch (const NoSuchItemEcp&) {
        }
    }
    if (found) {
        existed = 1;
        // A program added anew gets this from addProgram; one found has to be named here, and just
        // when it is to become current.
        if (debug) xchanged = found;
    } else {
        std::unique_ptr<Program> p =
            service ? std::make_unique<Program>(library, requestedLibrary, program, this, 1)
                    : std::make_unique<MoxProgram>(library, requestedLibrary, program, this);
        // findProgram compares types, so the program must carry *SRVPGM for the next service
        // request to find it instead of adding it twice.
        if (service) p->setType(srvpgmType());
        // Taken before ownership moves into addProgram.
        found = p.get();
        addProgram(std::move(p));
        existed = 0;
    }
    // This is what separates debugging from adding: a plain add leaves the current program as it
    // was.
    if (debug) {
        xcurrent = found;
        notifyObservers(currentProgramChanged);
    }
    return found;
}

Program* JobInDebug::addProgram(const SimpleName& library, const SimpleName& requestedLibrary,
                                const SimpleName& program, unsigned char& existed) {
    // The last two arguments are service and debug; the four public variants differ in these
    // alone.
    return findOrAdd(library, requestedLibrary, program, existed, false, false);
}

Program* JobInDebug::addServiceProgram(const SimpleName& library, const SimpleName& requestedLibrary,
                                       const SimpleName& program, unsigned char& existed) {
    return findOrAdd(library, requestedLibrary, program, existed, true, false);
}

Program* JobInDebug::debugProgram(const SimpleName& library, const SimpleName& requestedLibrary,
                                  const SimpleName& program, unsigned char& existed) {
    return findOrAdd(library, requestedLibrary, program, existed, false, true);
}

Program* JobInDebug::debugServiceProgram(const SimpleName& library,
                                         const SimpleName& requestedLibrary,
                                         const SimpleName& program, unsigned char& existed) {
    return findOrAdd(library, requestedLibrary, program, existed, true, true);
}

void JobInDebug::setCurrentProgram(Program* program) {
    // The pointer is stored without a look at the list, so the caller must pass a program of this
    // job.
    xcurrent = xchanged = program;
    notifyObservers(currentProgramChanged);
}

namespace {
// requested keeps the library as asked for, library the one that the search ends with.
struct Resolved {
    SimpleName library, requested, program;
};
Resolved resolve(JobInDebug& job, const char* library, const char* program, Process::pgmType type) {
    Resolved r;
    r.program = SimpleName(program ? program : "");
    r.requested = library ? SimpleName(library) : SimpleName("*LIBL");
    r.library = r.requested;
    // Only these two special names cost a host call. For a null library and program PAY, if the
    // host answers PROD, requested stays *LIBL and library becomes PROD.
    if (r.requested == SimpleName("*LIBL") || r.requested == SimpleName("*CURLIB"))
        r.library = SimpleName(job.hostMachine()->resolveLibrary(
            job.jobName(), job.user(), job.number(), r.requested, r.program,
            type == Process::serviceProgram ? "*SRVPGM" : "*PGM"));
    return r;
}
}  // namespace

Prog* JobInDebug::addProgram(const char* library, const char* program, pgmType type,
                             unsigned char& existed) {
    Resolved r = resolve(*this, library, program, type);
    // A local flag, so the caller's existed is written only when the request succeeds.
    unsigned char flag = 0;
    Program* p = type == serviceProgram ? addServiceProgram(r.library, r.requested, r.program, flag)
                                        : addProgram(r.library, r.requested, r.program, flag);
    existed = flag;
    return p;
}

Prog* JobInDebug::debugProgram(const char* library, const char* program, pgmType type,
                               unsigned char& existed) {
    coherenceCheck(__LINE__);
    Resolved r = resolve(*this, library, program, type);
    unsigned char flag = 0;
    if (type == serviceProgram)
        debugServiceProgram(r.library, r.requested, r.program, flag);
    else
        debugProgram(r.library, r.requested, r.program, flag);
    // findOrAdd has just made the program current, whether it was found or new.
    Program* p = xcurrent;
    if (type == mainProgram) {
        if (!p->isDebuggable()) {
            std::string text = upToBlank(r.library) + "/" + upToBlank(r.program);
            // removeProgram destroys p, so forget must follow it and may only compare the address.
            // Together they move the current program on to the first one left.
            removeProgram(p);
            forget(p);
            throw NoDebugDataEcp(text.c_str(), __FILE__, __LINE__);
        }
        // Set before the host is asked for the end-of-program notice; if the host refuses, forget
        // clears it again.
        xmain = p;
        try {
            hostMachine()->boundProgramTermNotify(r.library, r.program, 1);
        } catch (const BackendErrorEcp&) {
            removeProgram(p);
            forget(p);
            throw;
        }
    }
    existed = flag;
    coherenceCheck(__LINE__);
    return p;
}

// Called after the program has been destroyed: gone is compared and must not be dereferenced.
// Current and changed fall back to the first program left, main to none.
void JobInDebug::forget(const Program* gone) {
    Program* first = xprograms.empty() ? nullptr : xprograms.front();
    if (xcurrent == gone) xcurrent = first;
    if (xchanged == gone) xchanged = first;
    if (xmain == gone) xmain = nullptr;
}

void JobInDebug::removeAllBreaks(unsigned char keepHost) {
    // Runs before the check for programs, so unbound watches go even when the call then raises
    // NoItemsEcp.
    BreakpointManager::removeAllUnqualified();
    if (xprograms.empty()) noPrograms(__LINE__);
    for (Program* p : PointerList<Program>(xprograms)) p->removeAllBreaks(keepHost);
}

void JobInDebug::removeProgram(Program* program) {
    coherenceCheck(__LINE__);
    if (xprograms.empty()) noPrograms(__LINE__);
    // This iterator is used until the erase below, so the events and the removal of breakpoints in
    // between must leave xprograms unchanged.
    auto at = std::find(xprograms.begin(), xprograms.end(), program);
    if (at == xprograms.end()) return;
    xchanged = program;
    notifyObservers(startingProgramRemove);
    // The breakpoints name its views: they go with it, on the host too.
    program->removeAllBreaks(0);
    // Sent while the program is still listed and alive, so observers can read it; the destructor,
    // in contrast, takes it off the lists first.
    notifyObservers(programRemoved);
    // The host forgets the program's registered views.
    if (const OwnedList<Module>* modules = program->modules())
        for (const auto& m : *modules)
            for (const auto& v : m->views())
                if (v->inDebug()) hostMachine()->removeDebugView(*v);
    // Computed before the erase makes the iterator invalid; the third program has index 2 in both
    // lists.
    std::size_t index = static_cast<std::size_t>(at - xprograms.begin());
    xprograms.erase(at);
    // Moved out so that the program is destroyed last, when neither list holds it any more.
    std::unique_ptr<Program> gone = std::move(xowned[index]);
    xowned.erase(xowned.begin() + static_cast<long>(index));
    // The changed program never names a destroyed one.
    if (xchanged == program) xchanged = nullptr;
    // With programs left, xcurrent and xmain are not touched here, so the caller must reset them
    // if they named this one. With none left, program ids start again at 1.
    if (xprograms.empty()) {
        xcurrent = nullptr;
        xmain = nullptr;
        xnextProgramId = 1;
    }
    gone.reset();
    coherenceCheck(__LINE__);
}

// Returns 0 when removed, 1 for the main program and 2 for the one the thread is stopped in; those
// two stay. An unknown id raises NoSuchItemEcp.
int JobInDebug::undebugProgram(unsigned long programId) {
    coherenceCheck(__LINE__);
    Program* found = nullptr;
    for (Program* p : xprograms)
        if (p->identifier() == programId) found = p;
    if (!found) throw NoSuchItemEcp("program ID", std::to_string(programId).c_str(), __FILE__, __LINE__);
    // The program the thread stands in stays; after the program's end the thread stands nowhere.
    const unsigned char state = xthread->state();
    if (state != Thread::running && state != Thread::ended) {
        MoxFrame* stop = xthread->stoppedAt();
        if (stop && samePrograms(found, stop->module()->program())) return 2;
    }
    if (samePrograms(found, xmain)) return 1;
    // Has to be worked out before the removal, which destroys found.
    bool wasCurrent = samePrograms(found, xcurrent);
    removeProgram(found);
    if (wasCurrent) {
        Program* first = xprograms.empty() ? nullptr : xprograms.front();
        // With A, B and C listed and B current, removing B makes A current. If another program was
        // current, it stays so and no event is sent.
        xcurrent = xchanged = first;
        if (!first) xmain = nullptr;
        notifyObservers(currentProgramChanged);
    }
    coherenceCheck(__LINE__);
    return 0;
}

void JobInDebug::setUpdateProductionFiles(unsigned char update) const {
    hostMachine()->setDebugAttribute(SimpleName("*UPDPROD"), SimpleName(update ? "*YES" : "*NO"));
}

Mod* JobInDebug::findMod(unsigned long moduleId) const {
    // An id is an index into xmodules. Zero, an id beyond the end and a revoked id all give null.
    if (moduleId == 0 || moduleId >= xmodules.size()) return nullptr;
    return const_cast<Mod*>(xmodules[moduleId]);
}

// The id is the index of the new last slot. Revoked slots are not filled again, so an old id
// cannot come to mean another module of this job.
unsigned long JobInDebug::grantUniqueModID(const Mod* module) {
    xmodules.push_back(module);
    return xmodules.size() - 1;
}

// The slot is emptied, not erased, because erasing would shift the ids of the modules after it.
void JobInDebug::revokeModID(unsigned long moduleId) {
    // Only granted ids come back; any other changes nothing.
    if (moduleId > 0 && moduleId < xmodules.size()) xmodules[moduleId] = nullptr;
}

// Gives the value before counting on, so the first program after removeProgram has reset the
// counter gets id 1.
unsigned long JobInDebug::assignProgID() { return xnextProgramId++; }

// Counts first and returns the new value; removeProgram does not restart these ids as it does the
// program ids.
unsigned long JobInDebug::grantUniqueEntryId() { return ++xlastEntryId; }

// Members of the host machine that stand on the job in debug.

JobInDebug* KarnMachine::currentJob() const {
    if (!connected()) throw ConnectionEcp(314, name(), __FILE__, __LINE__);
    if (!jobInDebug()) throw NoItemsEcp("jobs", "debug", "mode", __FILE__, __LINE__);
    // The cast relies on the machine's debug job being a JobInDebug; the two checks above separate
    // a lost connection from having no job in debug.
    return static_cast<JobInDebug*>(jobInDebug());
}

void KarnMachine::continueStarted(MoxThread* thread) {
    // A null thread is allowed and does nothing.
    if (thread) thread->continueStarted();
}
