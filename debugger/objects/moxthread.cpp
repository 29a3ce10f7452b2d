/*
 * Carries the state of the debugged thread from run request to stop and back. Run operations check
 * the state and pass the request to the machine, whose notifications then record each stop. Stops
 * reported as a statement position go through statementStop(), those reported in a given view
 * through viewStop(), and both leave a MoxFrame that holds a statement-view position. The state
 * reads refreshed while observers hear of a stop and takes the stop's own value afterwards.
 * continueStarted() destroys the stop frame, so a pointer from stoppedAt() must not be kept beyond
 * it.
 */
#include "objects/moxthread.h"

#include <string>

#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"
#include "objects/breakpoint.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/program.h"
#include "views/view.h"

namespace {
// A name up to its first blank, at most `most` characters.
std::string upToBlank(const char* text, std::size_t most = 10) {
    std::string s(text ? text : "");
    // Without a blank, find() gives npos and the limit decides; "ABC" padded to ten characters is
    // cut at 3.
    s = s.substr(0, std::min(most, s.find(' ')));
    return s;
}
}  // namespace

// ---- the stop frame -----------------------------------------------------------------------

MoxFrame::MoxFrame(MoxThread* thread, Module* module, std::unique_ptr<SourcePosition> stop, std::string text)
    : xthread(thread), xmodule(module), xstop(std::move(stop)), xtext(std::move(text)) {}

// A frame that carries a text has no position to show, so callers must expect null. Otherwise the
// stop is mapped on each call into the module's current view, and the result is overwritten by the
// next call.
const Position* MoxFrame::position() const {
    if (!xtext.empty()) return nullptr;
    View* statements = const_cast<View*>(static_cast<const View*>(xmodule->statementView()));
    xviewPosition = xmodule->mapViewToView(statements, static_cast<View*>(xmodule->currentModView()), *xstop);
    return &xviewPosition;
}

// Built on the first call and then kept, so the line and view type in it are those of the view
// that was current at that moment. Without a text the form is "LIB/PGM MOD:12 TYPE view"; with
// one, the text and the statement line come first.
const char* MoxFrame::name() const {
    if (!xname.empty()) return xname.c_str();
    const Program* program = xmodule->program();
    std::string printed = upToBlank(program->library().text()) + "/" + upToBlank(program->name().text()) + " " +
                          upToBlank(xmodule->name()) + ":";
    if (xtext.empty()) {
        const Position* p = position();
        xname = printed + std::to_string(p->line(0)) + " " +
                upToBlank(static_cast<View*>(xmodule->currentModView())->typeName().text()) + " view";
    } else {
        xname = xtext + " " + std::to_string(xstop->line(0)) + " " + printed;
    }
    return xname.c_str();
}

ModView* MoxFrame::view() const {
    // The refreshed state is let through, unlike in isStopped(), so observers can ask for the view
    // while a stop is being recorded.
    unsigned char s = xthread->state();
    if (s == Thread::running || s == Thread::ended)
        throw NoItemsEcp("jobs", "a stopped", "state", __FILE__, __LINE__);
    return xmodule->currentModView();
}

// ---- the thread ---------------------------------------------------------------------------

MoxThread::~MoxThread() { notifyObservers(-1); }

KarnMachine* MoxThread::machine() const { return xjob->hostMachine(); }

Process* MoxThread::process() const { return xjob; }

const char* MoxThread::jobName() const { return xjob ? xjob->name() : ""; }

void MoxThread::wrongState(const char* text) const {
    throw AlreadyIsEcp("job", jobName(), text, __FILE__, __LINE__);
}

bool MoxThread::isStopped() const {
    return xstate != Thread::running && xstate != Thread::refreshed && xstate != Thread::ended;
}

void MoxThread::continu() {
    if (!isStopped()) wrongState("running or has ended");
    machine()->continu(this, true);
}

void MoxThread::run() {
    xexecutionMode = 0;
    continu();
}

void MoxThread::stepInto(ModView* view, int count) {
    // Checked here as well as in continu(), so that a refused step neither changes the execution
    // mode nor sends a step command that no resume would follow.
    if (!isStopped()) wrongState("running or has ended");
    xexecutionMode = 1;
    machine()->stepCommand(view, static_cast<unsigned long>(count), KarnMachine::into);
    continu();
}

void MoxThread::stepOver(ModView* view, int count) {
    if (!isStopped()) wrongState("running or has ended");
    xexecutionMode = 1;
    machine()->stepCommand(view, static_cast<unsigned long>(count), KarnMachine::over);
    continu();
}

// Only sends the step request; the program is not resumed here, and the state is not checked.
void MoxThread::stepIntoDelayedWait() {
    xexecutionMode = 1;
    Program* program = xjob->currentProgram();
    Module* module = program ? program->currentModule() : nullptr;
    if (!module) throw NoItemsEcp("modules", "program", program ? program->name().text() : "", __FILE__, __LINE__);
    machine()->stepCommand(module->currentModView(), 1, KarnMachine::into);
}

void MoxThread::waitForStop() {
    if (xstate != Thread::running) wrongState("Already is stopped");
    machine()->waitOnStop(this);
}

MoxFrame* MoxThread::stoppedAt() const {
    if (!isStopped()) wrongState("running or has ended");
    return xstopFrame.get();
}

// Gives 0 when the last stop was not at a watch, since the other stops reset the number.
long MoxThread::stoppedAtWatchNumber() const {
    if (!isStopped()) wrongState("running or has ended");
    return xstopNumber;
}

// The frame is not owned. The choice lasts until the program resumes or the next stop puts its own
// frame here.
void MoxThread::debugFrame(Frame* frame) {
    xcurrentFrame = frame;
    notifyObservers(Thread::currentFrameChanged);
}

std::optional<std::string> MoxThread::unmonMessageID() const {
    if (xstate != Thread::stoppedAtException) wrongState("running or has ended");
    return machine()->unmonMessageID();
}

std::optional<std::string> MoxThread::unmonMessageText() const {
    if (xstate != Thread::stoppedAtException) wrongState("running or has ended");
    return machine()->unmonMessageText();
}

void MoxThread::continueStarted() {
    // Observers of running still find the last stop.
    notifyObservers(Thread::running);
    xstopFrame.reset();
    // The current frame may be the stop frame just destroyed, so it must not outlive it.
    xcurrentFrame = nullptr;
    xbreak = nullptr;
    xstate = Thread::running;
}

// Records a stop given as a statement position, for exceptions and completed steps. The position
// is owned from the first line on, so it is freed even if a later step throws.
void MoxThread::statementStop(unsigned char event, Module* module, SourcePosition* position) {
    std::unique_ptr<SourcePosition> stop(position);
    xstate = Thread::refreshed;
    Program* program = xjob->currentProgram();
    program->debugModule(SimpleName(module->name()));
    Module* m = program->currentModule();
    // The module is moved to the stop before the position is handed to the frame; afterwards stop
    // is null.
    m->move(static_cast<const View*>(m->statementView()), *stop);
    xstopFrame = std::make_unique<MoxFrame>(this, m, std::move(stop));
    xcurrentFrame = xstopFrame.get();
    xbreak = nullptr;
    notifyObservers(event);
    // Set only after the observers return: until then isStopped() is false, so an observer that
    // tries to run or step gets AlreadyIsEcp, while currentFrame() already gives the new frame.
    xstate = event;
    xstopNumber = 0;
}

void MoxThread::viewStop(unsigned char event, Breakpoint* brk, const ModView* view, const SourcePosition& p,
                         long stopNumber) {
    const View* v = static_cast<const View*>(view);
    // The module of the view the stop names: a watch stops wherever its storage changes.
    Module* m = dynamic_cast<Module*>(v->mod());
    // The frame needs a statement-view position, whatever view the stop was reported in. Mapping
    // it before the state changes means that an exception here leaves the thread's record
    // untouched.
    auto stop = std::make_unique<SourcePosition>(
        m->mapViewToView(v, static_cast<const View*>(m->statementView()), p));
    xstate = Thread::refreshed;
    xjob->currentProgram()->debugModule(SimpleName(m->name()));
    m->debugView(v->typeName());
    // The module moves to the position in the reported view, not to the mapped one, which is for
    // the frame.
    m->move(v, p);
    xstopFrame = std::make_unique<MoxFrame>(this, m, std::move(stop));
    xcurrentFrame = xstopFrame.get();
    xbreak = brk;
    notifyObservers(event);
    xstate = event;
    xstopNumber = stopNumber;
}

void MoxThread::unmonitoredExceptionHit(Module* module, SourcePosition* position) {
    statementStop(Thread::stoppedAtException, module, position);
}

void MoxThread::stepCompleted(Module* module, SourcePosition* position) {
    statementStop(Thread::stoppedAtStepCompletion, module, position);
}

void MoxThread::breakpointHit(Breakpoint* b) {
    viewStop(Thread::stoppedAtBreak, b, b->view(), b->position(), 0);
}

void MoxThread::breakConditionFailure(Breakpoint* b) {
    viewStop(Thread::stoppedAtBreakFailure, b, b->view(), b->position(), 0);
}

// The place comes from the caller, as a watch is not tied to one line the way breakpointHit()
// takes the breakpoint's own view and position. The watch number is kept for
// stoppedAtWatchNumber().
void MoxThread::watchHit(Breakpoint* watch, const ModView* view, const SourcePosition& position) {
    viewStop(Thread::stoppedAtWatch, watch, view, position, watch->watchNumber());
}

void MoxThread::watchExpressionFailure(Breakpoint* watch, const ModView* view, const SourcePosition& position) {
    viewStop(Thread::stoppedAtWatchFailure, watch, view, position, watch->watchNumber());
}

// Once ended, isStopped() stays false, so later run and step calls throw. Observers are told
// before the state takes that value, as with a stop.
void MoxThread::boundpgmEnded() {
    xstate = Thread::refreshed;
    notifyObservers(Thread::ended);
    xstate = Thread::ended;
}
