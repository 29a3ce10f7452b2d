/*
 * Holds a program's modules and its current one, and answers lookups by name, by id or for the
 * main module. debug() fetches the host's block, has PgmInfo build the modules and hands them to
 * setModules, which stores them and lets setCurrentMod choose. Until then xmodules is null, so the
 * listing queries answer as for an empty program, while findModule raises. The program owns the
 * modules; the pointers it gives out, xcurrentModule included, are borrowed from that list.
 */
#include "objects/program.h"

#include <cstdlib>
#include <vector>

#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"
#include "objects/breakpoint.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/pgminfo.h"

namespace {
// "MYLIB     " gives "MYLIB". Without a blank, find answers npos and substr keeps the whole text.
std::string upToBlank(const SimpleName& n) {
    const std::string& s = n.str();
    return s.substr(0, s.find(' '));
}
}  // namespace

Program::Program(const SimpleName& library, const SimpleName& requestedLibrary,
                 const SimpleName& name, JobInDebug* job, unsigned char environment)
    : xtype("*PGM"), xname(name), xlibrary(library), xrequestedLibrary(requestedLibrary), xjob(job),
      xenvironment(environment) {
    if (job) xidentifier = job->assignProgID();
}

Program::~Program() {
    // Each module gives its id back to the job.
    xmodules.reset();
}

const char* Program::fullName() const {
    // Built on the first call and kept, so a setType must come before that call to show in the
    // text.
    if (xfullName.empty()) xfullName = xtype.str() + upToBlank(xlibrary) + "/" + upToBlank(xname);
    return xfullName.c_str();
}

const char* Program::qualifiedName() const {
    if (xqualifiedName.empty()) xqualifiedName = upToBlank(xrequestedLibrary) + "/" + upToBlank(xname);
    return xqualifiedName.c_str();
}

Process* Program::process() const { return xjob; }

Mod* Program::currentMod() const { return xcurrentModule; }

void Program::debugModule(const char* moduleName) { debugModule(SimpleName(moduleName)); }

void Program::debugModule(const SimpleName& moduleName) {
    // findModule raises for an unknown name before the assignment, so the current module stays and
    // no observer is told.
    xcurrentModule = findModule(moduleName);
    notifyObservers(currentModuleChanged);
}

Mod* Program::getModule(const char* moduleName) const { return findModule(SimpleName(moduleName)); }

std::unique_ptr<ModList> Program::listModules() const {
    auto out = std::make_unique<ModList>();
    if (xmodules)
        for (const auto& m : *xmodules) out->push_back(m.get());
    out->push_back(nullptr);
    return out;
}

bool Program::isDebuggable() const {
    if (!xmodules) return false;
    for (const auto& m : *xmodules)
        if (m->isDebuggable()) return true;
    return false;
}

int Program::modCount() const { return xmodules ? static_cast<int>(xmodules->size()) : 0; }

// The id is resolved by the job, not in xmodules; without a job nothing is found.
Mod* Program::findMod(unsigned long moduleId) const { return xjob ? xjob->findMod(moduleId) : nullptr; }

Mod* Program::findMain() const {
    if (xmodules)
        for (const auto& m : *xmodules)
            if (m->main()) return m.get();
    return nullptr;
}

Module* Program::findModule(const SimpleName& name) const {
    if (xmodules)
        for (const auto& m : *xmodules)
            if (m->moduleName() == name) return m.get();
    throw NoSuchItemEcp("module", name.text(), __FILE__, __LINE__);
}

// Needs a job, because the request goes through its host machine.
void Program::debug() {
    if (xmodules) throw AlreadyIsEcp("program", xname.text(), "in debug", __FILE__, __LINE__);
    ShortMatBPgm_T* block = xjob->hostMachine()->retrievePgmInfo(xname, xlibrary, xtype);
    PgmInfo info(block, this);
    std::unique_ptr<OwnedList<Module>> modules;
    try {
        modules = info.modules();
    } catch (...) {
        // The block belongs to this method, as PgmInfo does not free it, so it is released on the
        // failing path as well as on the normal one.
        std::free(block);
        throw;
    }
    std::free(block);
    // isOPM() reads only a flag that modules() has settled, so it may be asked after the block is
    // freed.
    setModules(std::move(modules), info.isOPM());
}

void Program::removeAllBreaks(unsigned char keepHost) {
    if (!xmodules) return;
    bool sent = false;
    for (const auto& m : *xmodules)
        for (Breakpoint* b : m->breakpoints()) {
            // The host is asked before the breakpoint is removed, because the request needs its
            // view. Inactive breakpoints cause no request, but are removed like the others.
            if (!keepHost && !sent && b->xactive) {
                xjob->hostMachine()->removeAllBreakpoints(b->view());
                sent = true;
            }
            Breakpoint::remove(b);
        }
}

void Program::setModules(std::unique_ptr<OwnedList<Module>> modules, bool isOPM) {
    xmodules = std::move(modules);
    xisOPM = isOPM;
    setCurrentMod();
}

void Program::setCurrentMod() {
    if (xmodules->empty()) throw NoItemsEcp("modules with debug", "program", xname.text(), __FILE__, __LINE__);
    // Without a debuggable module there is no current one, and observers are not notified.
    if (!isDebuggable()) return;
    Module* chosen = nullptr;
    // A debuggable main module wins, wherever it stands; otherwise the first debuggable one is
    // taken. With A debuggable and B main, B is chosen if it is debuggable too, else A.
    for (const auto& m : *xmodules)
        if (m->main() && m->isDebuggable()) {
            chosen = m.get();
            break;
        }
    if (!chosen)
        for (const auto& m : *xmodules)
            if (m->isDebuggable()) {
                chosen = m.get();
                break;
            }
    xcurrentModule = chosen;
    // The module that becomes current registers its current view with the host.
    if (chosen && chosen->currentModView()) chosen->debug();
    // Observers are told last, when the new current module is already in place and registered.
    notifyObservers(currentModuleChanged);
}
