// Event tables of the model classes and the little behaviour the abstract classes have.
#include "model/breaks.h"
#include "model/debugger.h"
#include "model/evaluator.h"
#include "model/module.h"
#include "model/thread.h"

#define DBG_EVENT_NAMES(Cls, destroyedName, ...)                                          \
    const char* Cls::eventName(long event) const {                                        \
        static const char* const names[] = {__VA_ARGS__};                                 \
        return tableEventName(event, names, sizeof names / sizeof names[0], destroyedName, \
                              "Unknown " #Cls " Event value");                            \
    }

DBG_EVENT_NAMES(Debugger, "destroyed", "machineAdded", "machineRemoved")
DBG_EVENT_NAMES(Machine, "destroyed", "startingConnect", "connectCompleted",
                "startingDisconnect", "disconnectCompleted", "connectionDropped",
                "processAdded", "processRemoved")
DBG_EVENT_NAMES(Process, "destroyed", "currentProgramChanged", "programAdded",
                "programRemoved", "startingProgramAdd", "startingProgramRemove",
                "programAddFailed", "programRemoveFailed", "currentThreadChanged")
DBG_EVENT_NAMES(Prog, "destroyed", "currentModuleChanged", "startingModuleAdd", "moduleAdded",
                "moduleAddFailed", "startingModuleRemove", "moduleRemoved",
                "moduleRemoveFailed")
DBG_EVENT_NAMES(Mod, "destroyed", "currentViewChanged")
DBG_EVENT_NAMES(ModView, "destroyed", "currentPositionChanged")
DBG_EVENT_NAMES(Thread, "destroyed", "running", "stoppedAtBreak", "stoppedAtBreakFailure",
                "stoppedAtStepCompletion", "stoppedAtException", "halted", "refreshed",
                "currentFrameChanged", "ended", "runToSuccessful", "stoppedAtWatch",
                "stoppedAtWatchFailure", "stoppedAtEntry", "stoppedAtExit", "stoppedAtCall",
                "stoppedAtLabel")
DBG_EVENT_NAMES(Frame, "destroyed", "refreshed")
DBG_EVENT_NAMES(BreakManager, "destroyed", "added", "deleted", "enabled", "disabled",
                "changed", "currentBreakChanged")
DBG_EVENT_NAMES(Evaluator, "evaluatorDestroyed", "evaluationCompleted")

bool DebuggerUserInterface::quitPlease() {
    notifyObservers(0);
    return true;
}

const char* const* ModView::viewTypeNames() {
    static const char* const names[] = {"*Text", "*Listing", "*Statement"};
    return names;
}

unsigned long ModView::mapViewLineToSourceLine(unsigned long) const { return 0; }
bool ModView::inDebug() const { return false; }
Entry* Mod::mapPositionToEntry(const Position*, const ModView*) { return nullptr; }

int Frame::headingCount_ = 0;
const char* const* Frame::headings_ = nullptr;

int Frame::setColumnHeadings(int count, const char* const* headings) {
    headingCount_ = count;
    headings_ = headings;
    return 0;
}
int Frame::columnHeadingCount() { return headingCount_; }
const char* const* Frame::columnHeadings() { return headings_; }

bool BreakFrequency::stopsAt(const BreakFrequency& f, std::uint32_t n) {
    std::uint32_t from = f.from(), every = f.every(), to = f.to();
    if (n == from) return true;
    if (n <= from || every == 0) return false;
    if (to != 0 && n > to) return false;
    return (n - from) % every == 0;
}

int BreakManager::frequencyResult(std::uint32_t from, std::uint32_t every, std::uint32_t to) {
    if (from == 0) return 1;
    if (to != 0 && to < from) return 3;
    if (every != 0) return 0;
    return 2;
}
