#include "objects/module.h"

#include "hostapi/compilerid.h"
#include "model/dbg_exception.h"
#include "model/position.h"
#include "objects/breakpoint.h"
#include "objects/jobindebug.h"
#include "objects/moxentry.h"
#include "objects/program.h"
#include "views/view.h"

namespace {
JobInDebug* jobOf(const Program* p) { return p ? p->job() : nullptr; }
}  // namespace

MoxEntry::MoxEntry(Module* module, std::string name, long dictionaryId, bool isMain,
                   std::string mangled, std::string procedure, unsigned long identifier)
    : xmodule(module), xname(std::move(name)), xdictionaryId(dictionaryId), xmain(isMain),
      xmangledName(std::move(mangled)), xprocedureName(std::move(procedure)), xidentifier(identifier) {}

unsigned long MoxEntry::modIdentifier() const { return xmodule->identifier(); }

long MoxEntry::processIdentifier() const {
    JobInDebug* job = jobOf(xmodule->program());
    return job ? job->identifier() : 0;
}

Mod* MoxEntry::mod() const { return xmodule; }

Module::Module(const SimpleName& name, bool isMain, bool debuggable, long viewCount,
               long procedureCount, Program* program)
    : xname(name), xmain(isMain), xdebuggable(debuggable), xprogram(program) {
    if (viewCount > 0) xviews.reserve(static_cast<std::size_t>(viewCount));
    if (procedureCount > 0) xentries.reserve(static_cast<std::size_t>(procedureCount));
    if (JobInDebug* job = jobOf(program)) xidentifier = job->grantUniqueModID(this);
}

Module::~Module() {
    if (JobInDebug* job = jobOf(xprogram))
        if (xidentifier) job->revokeModID(xidentifier);
}

std::unique_ptr<BreakList> Module::listBreaks() const { return std::make_unique<BreakList>(); }

Prog* Module::prog() const { return xprogram; }

void Module::debugView(ModView* view) {
    xcurrentView = view;
    notifyObservers(currentViewChanged);
}

std::unique_ptr<ViewList> Module::listViews() const {
    auto out = std::make_unique<ViewList>();
    for (const auto& v : xviews) out->push_back(v.get());
    return out;
}

std::unique_ptr<Position> Module::mapViewPosition(const ModView*, const ModView*, const Position*) {
    throw UnimplementedEcp("Module::mapViewPosition method", __FILE__, __LINE__);
}

std::unique_ptr<EntryList> Module::listEntries() const {
    auto out = std::make_unique<EntryList>();
    for (const auto& e : xentries) out->push_back(e.get());
    return out;
}

Entry* Module::findMain() const {
    for (const auto& e : xentries)
        if (e->isMain()) return e.get();
    return nullptr;
}

ModView* Module::findView(unsigned long viewId) const {
    for (const auto& v : xviews)
        if (v->identifier() == viewId && viewId != 0) return v.get();
    return nullptr;
}

File* Module::findFile(unsigned long) const { return nullptr; }

void Module::registerLanguage(unsigned char compilerType) {
    xlanguage = CompilerID::language(static_cast<CompilerID::compilerType>(compilerType));
}

MoxEntry* Module::addEntry(const char* name, long length, long dictionaryId, bool isMain) {
    std::string n(name, static_cast<std::size_t>(length > 0 ? length : 0));
    return addEntry(n.c_str(), length, dictionaryId, isMain, n.c_str(), n.c_str());
}

MoxEntry* Module::addEntry(const char* name, long length, long dictionaryId, bool isMain,
                           const char* mangledName, const char* procedureName) {
    JobInDebug* job = jobOf(xprogram);
    unsigned long id = job ? job->grantUniqueEntryId() : 0;
    std::string n(name, static_cast<std::size_t>(length > 0 ? length : 0));
    xentries.push_back(std::make_unique<MoxEntry>(this, n, dictionaryId, isMain, mangledName,
                                                  procedureName, id));
    return xentries.back().get();
}

bool Module::alreadyAddedView(const SimpleName& viewType) const {
    for (const auto& v : xviews)
        if (v->typeName() == viewType) return true;
    return false;
}

void Module::addView(std::unique_ptr<View> view) { xviews.push_back(std::move(view)); }

void Module::setDefaultView() {
    if (!xviews.empty()) xcurrentView = xviews.front().get();
}

const ModView* Module::statementView() const {
    for (const auto& v : xviews)
        if (v->viewType() == ModView::statementView) return v.get();
    return nullptr;
}

Breakpoint* Module::findBreakpoint(const SourcePosition& position, const ModView* view) const {
    for (Breakpoint* b : Breakpoint::breakList())
        if (!b->isWatch() && b->module() == this && b->view() == view &&
            SourcePosition::match(b->position(), position))
            return b;
    throw NoSuchItemEcp("breakpoint", xname.text(), __FILE__, __LINE__);
}
