/*
 * Keeps the host's call stack as a list of frames, oldest first, and resolves a frame to a module
 * and statement line on request. enable() creates the list and asks the machine for the stack;
 * buildFrameList() merges a reply into it and ignores one that comes while the stack is disabled.
 * A frame starts with names and numbers alone, and position() and view() throw until
 * makeViewable() has succeeded. The column headings and the buffer for built column texts are
 * shared by all frames.
 */
#include "objects/moxstack.h"

#include <string>
#include <vector>

#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/moxentry.h"
#include "objects/moxthread.h"
#include "objects/program.h"
#include "views/moxfile.h"
#include "views/textbuffer.h"
#include "views/view.h"

namespace {
// The headings of the host's reply, in its order, and the column table over them.
std::vector<std::string>& headingTexts() {
    // Owns the heading strings that g_columnTable points into, so replacing these texts means the
    // table has to be filled again.
    static std::vector<std::string> texts;
    return texts;
}
const char* g_columnTable[8] = {};
// The host heading each column shows.
constexpr int kHostHeading[8] = {0, 6, 2, 7, 3, 4, 5, 1};
// One text for the columns that are built: a caller copies it before asking for the next.
std::string g_column;
}  // namespace

// ---- frames ---------------------------------------------------------------------------------

MoxStackFrame::MoxStackFrame(unsigned long level, unsigned long hostKey, const SimpleName& library,
                             const SimpleName& program, unsigned char programType, const SimpleName& module,
                             std::string procedure, unsigned long statement, unsigned long entryId,
                             KarnMachine* machine)
    : xlevel(level), xhostKey(hostKey), xlibrary(library), xprogram(program), xprogramType(programType),
      xmodule_name(module), xprocedure(std::move(procedure)), xstatement(statement), xentryId(entryId),
      xmachine(machine) {
    // The names keep their ten characters: the columns of a list of frames line up.
    xname = std::string(xlibrary.text()) + "/" + xprogram.text() + ":" + xmodule_name.text() + "/" + xprocedure +
            ":" + std::to_string(xstatement);
}

// The statement position is mapped anew on each call, so the result follows a change of the
// module's current view. The pointer leads to a member that the next call overwrites.
const Position* MoxStackFrame::position() const {
    if (!xmodule) throw NoSuchItemEcp("position", xname.c_str(), __FILE__, __LINE__);
    View* statements = const_cast<View*>(static_cast<const View*>(xmodule->statementView()));
    xviewPosition =
        xmodule->mapViewToView(statements, static_cast<View*>(xmodule->currentModView()), xstatementPosition);
    return &xviewPosition;
}

ModView* MoxStackFrame::view() const {
    if (!xmodule) throw NoSuchItemEcp("view", xname.c_str(), __FILE__, __LINE__);
    return xmodule->currentModView();
}

// Adds the program to the job if need be, then finds the module, the entry and the statement's
// position. xmodule is set last: it is what isViewable() tests, so a failure at any step leaves
// the frame not viewable and a later call starts over.
bool MoxStackFrame::makeViewable() {
    if (xmodule) return true;
    JobInDebug* job = xmachine->currentJob();
    const bool service = xprogramType == 2;
    try {
        unsigned char existed = 0;
        if (service)
            job->addServiceProgram(xlibrary, xlibrary, xprogram, existed);
        else
            job->addProgram(xlibrary, xlibrary, xprogram, existed);
    } catch (const std::exception&) {
        return false;
    }
    Program* program = job->findProgram(xlibrary, xprogram, SimpleName(service ? "*SRVPGM" : "*PGM"));
    if (!program) return false;
    Module* module = program->findModule(xmodule_name);
    if (!module || !module->isDebuggable()) return false;
    module->registerAllViews();
    try {
        View* statements = const_cast<View*>(static_cast<const View*>(module->statementView()));
        auto files = statements->listFiles();
        MoxFile* first = files && !files->empty() ? dynamic_cast<MoxFile*>(files->front()) : nullptr;
        ViewTextStatement* text = first ? first->getViewTextStatement() : nullptr;
        MoxEntry* entry = module->GetEntryFromDictId(static_cast<long>(xentryId));
        if (!text || !entry) return false;
        // The host gives a statement number within an entry, not a view line; this search turns
        // the pair into the position that position() maps later.
        auto at = text->searchForStmtNumber(*entry, static_cast<long>(xentryId), xstatement);
        if (!at) return false;
        xstatementPosition = *at;
    } catch (const std::exception&) {
        return false;
    }
    xmodule = module;
    return true;
}

// Columns count from 1. The procedure and type texts are returned directly; the others are built
// in the shared g_column, so the next such call for any frame replaces them. Statement 0 shows as
// an empty text, and an unknown program type or column gives null.
const char* MoxStackFrame::columnData(int column) const {
    switch (column) {
        case 1: g_column = std::to_string(xlevel); break;
        case 2: g_column = xlibrary.text(); break;
        case 3: g_column = xprogram.text(); break;
        case 4: g_column = xmodule_name.text(); break;
        case 5: return xprocedure.c_str();
        case 6: g_column = xstatement ? std::to_string(xstatement) : std::string(); break;
        case 7: {
            static const char* const kTypes[] = {"OPM", "MOX", "SRVPGM"};
            return xprogramType < 3 ? kTypes[xprogramType] : nullptr;
        }
        case 8: g_column = std::to_string(xhostKey); break;
        default: return nullptr;
    }
    return g_column.c_str();
}

// Reorders the host's headings into column order: column 2 (c = 1) takes host text 6, and column 8
// takes host text 1. A heading the reply lacks becomes an empty text rather than a pointer past
// the end. The table is refilled right after the texts are replaced, since its old pointers die
// with the old strings.
void MoxStackFrame::retrieveColumnHeadings(KarnMachine& machine) {
    std::vector<std::string> reply = machine.stackHeadings();
    std::vector<std::string>& texts = headingTexts();
    texts = std::move(reply);
    const int count = static_cast<int>(std::min<std::size_t>(texts.size(), 8));
    for (int c = 0; c < 8; ++c) {
        const int k = kHostHeading[c];
        g_columnTable[c] = k < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(k)].c_str() : "";
    }
    Frame::setColumnHeadings(count, g_columnTable);
}

const std::vector<std::string>& MoxStackFrame::stackHeadings() { return headingTexts(); }

// ---- the stack ------------------------------------------------------------------------------

MoxStack::~MoxStack() {
    releaseFrames();
    notifyObservers(-1);
}

// Takes over the thread alone. The other stack's frames are not copied, so enable() must be called
// before this one holds any.
MoxStack& MoxStack::operator=(const MoxStack& other) {
    if (this == &other) return *this;
    releaseFrames();
    xframes.reset();
    xenabled = 0;
    xchangedCount = 0;
    xthread = other.xthread;
    return *this;
}

// The list is the caller's, but the frames in it still belong to the stack: they end when a reply
// replaces them or the stack is disabled.
std::unique_ptr<FrameList> MoxStack::listFrames() const {
    if (!xframes) throw NoSuchItemEcp("call stack", "call stack", __FILE__, __LINE__);
    auto list = std::make_unique<FrameList>();
    list->reserve(xframes->size());
    for (const auto& f : *xframes) list->push_back(f.get());
    return list;
}

int MoxStack::countTotalFrames() const { return xframes ? static_cast<int>(xframes->size()) : 0; }

void MoxStack::enable() {
    if (xenabled) return;
    // The flag and the list must be in place before the request, because buildFrameList() discards
    // a reply that finds either missing.
    xenabled = 1;
    xframes = std::make_unique<OwnedList<MoxStackFrame>>();
    xframes->reserve(10);
    xthread->job()->hostMachine()->callStack();
}

void MoxStack::disable() {
    if (!xenabled) return;
    releaseFrames();
    xframes.reset();
    xenabled = 0;
    xchangedCount = 0;
}

// With levels 1 to 5 held, a reply of two frames starting at level 4 erases from index 3 on, keeps
// levels 1 to 3 and appends the two, so five are held and the changed count is 2. An empty reply
// changes neither the frames nor the count.
void MoxStack::buildFrameList(OwnedList<MoxStackFrame> frames) {
    if (!xenabled || !xframes || frames.empty()) return;
    const unsigned long first = frames.front()->level();
    // Level 0 has no index: first - 1 would wrap round, as the level is unsigned.
    if (first == 0) throw InternalErrorException("stack frame level > 0", __FILE__, __LINE__);
    if (first <= xframes->size()) xframes->erase(xframes->begin() + static_cast<long>(first - 1), xframes->end());
    xchangedCount = static_cast<int>(frames.size());
    for (auto& f : frames) xframes->push_back(std::move(f));
}

MoxStackFrame* MoxStack::getYoungestFrame() const {
    return xframes && !xframes->empty() ? xframes->back().get() : nullptr;
}

// Destroys the frames but keeps the empty list, so an enabled stack stays ready for the next
// reply.
void MoxStack::releaseFrames() {
    if (xframes) xframes->clear();
}
