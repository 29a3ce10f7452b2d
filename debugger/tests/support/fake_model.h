#pragma once
// An in-memory debugger model for tests: every abstract class of the model, implemented over
// plain data that a test sets up, with the events the real back end fires, so that commands of
// the request engine can be run without a host.
//
// Use, with a debugger of the test's own:
//   DebuggerUserInterface ui;
//   fake::FakeDebugger dbg(&ui);
//   const char* args[] = {"vantdbg", "SYS1"};
//   dbg.parseArgs(2, args);                          // makes machine SYS1
//   dbg.start();                                     // connects: events 0 and 1
//   fake::FakeMachine& m = dbg.fakeMachine();
//   m.addJob("QPADEV0001", "DEV", 123456);           // listed by listProcesses
//   m.catalogue("MYLIB", "PGM1") = fake::program({fake::module("MOD1",
//       {fake::view(ModView::textView, {fake::file("/src/m.c", {"line 1", "line 2"})})},
//       {fake::entry("main", 1, 2, true)}, true)});  // what debugProgram and addProgram find
//   fake::FakeProcess& job = m.debugJob("QPADEV0001", "DEV", 123456);  // or debugProcess
//   job.debugProgram("MYLIB", "PGM1", Process::mainProgram, existed);
//   job.fakeThread().script(fake::stopAt(Thread::stoppedAtBreak, 2));   // the next stop
//
// With the debugger that the engine makes itself through Debugger::create:
//   fake::setOnCreate([&](fake::FakeDebugger& d) { made = &d; return true; });
//   fake::setOnMachine([](fake::FakeMachine& m) { m.addJob(...); m.catalogue(...) = ...; });
// The machine hook runs for every machine made (parseArgs makes one for its host), before the
// engine connects it. Call fake::reset() in the fixture's TearDown.
//
// The statics that the request engine calls directly (Debugger::create, Evaluator::createCurrent,
// createLocal, evaluateList, localVarsString, Stack::getColumnHeadings, numberColumns) are given
// here as weak definitions: a test program that links the real back end gets the real ones.
// Without a script a step stops at the next line (the first stop of a new job: the start of the
// main entry) and a run stops at the next enabled breakpoint after the stop, in the stop's view,
// whose hit frequency says stop; past the view's last line the program ends.
//
// Every failure is the model's own exception, with the texts the back end gives.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/model.h"

namespace fake {

class FakeDebugger;
class FakeMachine;
class FakeProcess;
class FakeProg;
class FakeMod;
class FakeView;
class FakeFile;
class FakeEntry;
class FakeThread;
class FakeStack;
class FakeFrame;
class FakeBreakManager;
class FakeBreak;

// Records every notification it receives, in order.
class EventRecorder : public Watchable {
public:
    struct Seen {
        Watchable* source;
        long event;
        bool operator==(const Seen& o) const { return source == o.source && event == o.event; }
    };
    void observedChanged(Watchable* source, long event) override {
        seen.push_back({source, event});
        if (onEvent) onEvent(source, event);
    }
    std::vector<long> events() const {
        std::vector<long> e;
        for (const Seen& s : seen) e.push_back(s.event);
        return e;
    }
    void clear() { seen.clear(); }
    std::vector<Seen> seen;
    std::function<void(Watchable*, long)> onEvent;
};

// ---- descriptions a test fills in ------------------------------------------------------------

struct FileDesc {
    std::string fullName;                // path and name, e.g. "/src/PGM1.RPG"
    std::vector<std::string> lines;      // the file's text, line 1 first
    std::vector<bool> executable;        // per line; missing entries count as executable
    bool include = false;
    bool overridable = true;
};

struct ViewDesc {
    int type = ModView::textView;        // 1 text, 2 listing, 3 statement
    std::vector<FileDesc> files;         // the view's lines are the files' lines in order
    bool inDebug = true;                 // live (registered with the host)
};

struct EntryDesc {
    std::string name;
    std::string procedureName;           // empty: the name
    long startLine = 0;                  // view line in the module's current view, 0 unknown
    long endLine = 0;
    bool main = false;
};

struct ModDesc {
    std::string name;
    bool main = false;
    bool debuggable = true;
    int language = 0;
    std::vector<ViewDesc> views;         // view numbers 1, 2, ... in this order
    std::vector<EntryDesc> entries;
};

struct ProgDesc {
    std::vector<ModDesc> modules;
    bool debugData = true;               // false: debugProgram raises NoDebugDataEcp
    bool opm = false;
    // Set: addProgram and debugProgram raise BackendErrorEcp with this host message id and
    // the identifier 330 (program information refused).
    std::optional<std::string> refuseWithMsgId;
};

// Short builders of the descriptions above.
inline FileDesc file(std::string fullName, std::vector<std::string> lines) {
    FileDesc f;
    f.fullName = std::move(fullName);
    f.lines = std::move(lines);
    return f;
}
inline ViewDesc view(int type, std::vector<FileDesc> files) {
    ViewDesc v;
    v.type = type;
    v.files = std::move(files);
    return v;
}
inline EntryDesc entry(std::string name, long startLine, long endLine, bool main = false) {
    EntryDesc e;
    e.name = std::move(name);
    e.startLine = startLine;
    e.endLine = endLine;
    e.main = main;
    return e;
}
inline ModDesc module(std::string name, std::vector<ViewDesc> views,
                      std::vector<EntryDesc> entries = {}, bool main = false) {
    ModDesc m;
    m.name = std::move(name);
    m.views = std::move(views);
    m.entries = std::move(entries);
    m.main = main;
    return m;
}
inline ProgDesc program(std::vector<ModDesc> modules) {
    ProgDesc p;
    p.modules = std::move(modules);
    return p;
}
// What the thread does on its next run, step or runTo.
struct Stop {
    unsigned char state = Thread::stoppedAtStepCompletion;  // a stop state, or Thread::ended
    std::string module;                  // module of the stop (empty: the current module)
    long line = 0;                       // view line in the module's current view (0: next line)
    long watchNumber = 0;                // for stoppedAtWatch
    std::string messageId, messageText;  // for stoppedAtException
    // Instead of stopping, the run raises this (e.g. a ConnectionEcp or ProgramEndedEcp).
    std::function<void()> raise;
};

inline Stop stopAt(unsigned char state, long line, std::string module = {}) {
    Stop s;
    s.state = state;
    s.line = line;
    s.module = std::move(module);
    return s;
}
// The program ends at the next run or step.
inline Stop programEnd() {
    Stop s;
    s.state = Thread::ended;
    return s;
}
// The next run or step fails: raise throws the back end's exception (the thread stays running,
// as after a lost stop report).
inline Stop failing(std::function<void()> raise) {
    Stop s;
    s.raise = std::move(raise);
    return s;
}

// ---- the model -------------------------------------------------------------------------------

class FakeFrequency : public BreakFrequency {
public:
    FakeFrequency(std::uint32_t f, std::uint32_t e, std::uint32_t t) : from_(f), every_(e), to_(t) {}
    std::uint32_t from() const override { return from_; }
    std::uint32_t every() const override { return every_; }
    std::uint32_t to() const override { return to_; }

private:
    std::uint32_t from_, every_, to_;
};

class FakeFile : public File {
public:
    FakeFile(FakeView* view, unsigned long id, FileDesc desc, long firstViewLine);
    ~FakeFile() override;
    const char* fullName() const override { return desc_.fullName.c_str(); }
    const char* name() const override { return name_.c_str(); }
    const char* path() const override { return path_.c_str(); }
    long longestLineLength() const override;
    std::unique_ptr<Position> startingLineNumber() const override;
    std::unique_ptr<Position> endingLineNumber() const override;
    std::optional<std::string> line(const Position* position, long& length,
                                    unsigned char& flag) override;
    unsigned long viewIdentifier() const override { return id_; }
    unsigned long modIdentifier() const override;
    bool isInclude() const override { return desc_.include; }
    bool isOverridable() const override { return desc_.overridable; }
    void override(const char* fileName) override;
    int verify() override;
    int status() const override { return status_; }
    int whyVerifyFailed() const override { return why_; }
    std::unique_ptr<Position> searchForward(const Position* start, long lineCount,
                                            const char* text, bool caseSensitive) override;

    long firstViewLine() const { return first_; }
    long lineCount() const { return static_cast<long>(desc_.lines.size()); }
    bool executable(long fileLine) const;
    // Make verify() fail with this reason (0: succeed).
    void failVerify(int why) { failWhy_ = why; }
    // Local file names that override() cannot find: pointing the file at one fails its
    // verification at once with reason 1 and keeps the old name.
    std::vector<std::string> missingNames;
    // The names override() was given, in order.
    std::vector<std::string> overrides;

private:
    FakeView* view_;
    unsigned long id_;
    FileDesc desc_;
    std::string name_, path_;
    long first_;
    int status_ = File::notVerified, why_ = 0, failWhy_ = 0;
};

class FakeView : public ModView {
public:
    FakeView(FakeMod* mod, unsigned long id, const ViewDesc& desc);
    ~FakeView() override;
    void changePosition(const Position* position) override;
    const Position* currentPosition() const override { return &current_; }
    std::unique_ptr<Position> getPosition(unsigned long fileId, long line,
                                          long column) const override;
    std::unique_ptr<Position> getPosition(const File* file, long line, long column) const override;
    Mod* mod() const override;
    const char* name() const override { return name_.c_str(); }
    std::unique_ptr<FileList> listFiles() const override;
    File* findFile(unsigned long fileId) const override;
    int longestLineLabelLength() const override { return 6; }
    int viewType() const override;
    unsigned long identifier() const override { return id_; }
    File* mapPositionToFile(const Position* position) const override;
    Entry* mapPositionToEntry(const Position* position) override;
    unsigned long mapViewLineToSourceLine(unsigned long viewLine) const override;
    bool inDebug() const override { return inDebug_; }

    void setInDebug(bool on) { inDebug_ = on; }
    // Moves the current position; fires currentPositionChanged.
    void moveTo(long viewLine, long column = 1);
    long numberOfLines() const;
    FakeMod& fakeMod() const { return *mod_; }
    FakeFile& fakeFile(std::size_t i) const { return *files_.at(i); }
    // Counts calls of mapViewLineToSourceLine (to see the position's cache at work).
    mutable int mapCalls = 0;

private:
    FakeMod* mod_;
    unsigned long id_;
    int type_;
    std::string name_;
    bool inDebug_;
    OwnedList<FakeFile> files_;
    SourcePosition current_;
};

class FakeEntry : public Entry {
public:
    FakeEntry(FakeMod* mod, long processId, EntryDesc desc);
    const char* name() const override { return desc_.name.c_str(); }
    const char* procedureName() const override { return procName_.c_str(); }
    const char* mangledName() const override { return desc_.name.c_str(); }
    std::unique_ptr<Position> startingPosition(const ModView* view) override;
    std::unique_ptr<Position> endingPosition(const ModView* view) override;
    unsigned long modIdentifier() const override;
    long processIdentifier() const override { return processId_; }
    Mod* mod() const override;
    bool isMain() const override { return desc_.main; }
    const EntryDesc& desc() const { return desc_; }

private:
    FakeMod* mod_;
    long processId_;
    EntryDesc desc_;
    std::string procName_;
};

class FakeMod : public Mod {
public:
    FakeMod(FakeProg* prog, unsigned long id, const ModDesc& desc);
    ~FakeMod() override;
    std::unique_ptr<BreakList> listBreaks() const override;
    const char* name() const override { return name_.c_str(); }
    bool main() const override { return desc_.main; }
    Prog* prog() const override;
    ModView* currentModView() const override { return current_; }
    void debugView(ModView* view) override;
    std::unique_ptr<ViewList> listViews() const override;
    std::unique_ptr<Position> mapViewPosition(const ModView* from, const ModView* to,
                                              const Position* position) override;
    std::unique_ptr<EntryList> listEntries() const override;
    Entry* findMain() const override;
    unsigned long identifier() const override { return id_; }
    bool isDebuggable() const override { return desc_.debuggable; }
    ModView* findView(unsigned long viewId) const override;
    File* findFile(unsigned long fileId) const override;
    int language() const override { return desc_.language; }

    FakeProg& fakeProg() const { return *prog_; }
    FakeView& fakeView(std::size_t i) const { return *views_.at(i); }
    const OwnedList<FakeEntry>& entries() const { return entries_; }

private:
    FakeProg* prog_;
    unsigned long id_;
    ModDesc desc_;
    std::string name_;
    OwnedList<FakeView> views_;
    OwnedList<FakeEntry> entries_;
    ModView* current_ = nullptr;
};

class FakeProg : public Prog {
public:
    FakeProg(FakeProcess* process, unsigned long id, const std::string& library,
             const std::string& program, int type, const ProgDesc& desc);
    ~FakeProg() override;
    std::unique_ptr<EntryList> listFunctions() const override { return nullptr; }
    const char* fullName() const override { return fullName_.c_str(); }
    const char* qualifiedName() const override { return qualifiedName_.c_str(); }
    Process* process() const override;
    void addModule(const char*) override {}
    Mod* changedModule() const override { return changed_; }
    Mod* currentMod() const override { return current_; }
    void debugModule(const char* moduleName) override;
    Mod* getModule(const char* moduleName) const override;
    std::unique_ptr<ModList> listModules() const override;
    void undebugModule(Mod*) override {}
    unsigned long identifier() const override { return id_; }
    bool isDebuggable() const override { return true; }
    int modCount() const override { return static_cast<int>(mods_.size()); }
    Mod* findMod(unsigned long moduleId) const override;
    Mod* findMain() const override;
    bool isOPM() const override { return desc_.opm; }

    FakeProcess& fakeProcess() const { return *process_; }
    FakeMod& fakeMod(std::size_t i) const { return *mods_.at(i); }
    const std::string& library() const { return library_; }
    const std::string& program() const { return program_; }
    int type() const { return type_; }

private:
    FakeProcess* process_;
    unsigned long id_;
    std::string library_, program_;
    int type_;
    ProgDesc desc_;
    std::string fullName_, qualifiedName_;
    OwnedList<FakeMod> mods_;
    Mod* current_ = nullptr;
    Mod* changed_ = nullptr;
};

class FakeFrame : public Frame {
public:
    FakeFrame(std::string name, FakeView* view, long line, std::vector<std::string> columns);
    const char* name() const override { return name_.c_str(); }
    const Position* position() const override { return view_ ? &position_ : nullptr; }
    ModView* view() const override { return view_; }
    bool isViewable() const override { return view_ != nullptr; }
    bool makeViewable() override { return view_ != nullptr; }
    const char* columnData(int column) const override;

private:
    std::string name_;
    FakeView* view_;
    SourcePosition position_;
    std::vector<std::string> columns_;
};

class FakeStack : public Stack {
public:
    std::unique_ptr<FrameList> listFrames() const override;
    int countTotalFrames() const override;
    int countChangedFrames() const override { return enabled_ ? changed_ : 0; }
    void enable() override;
    void disable() override;
    bool isEnabled() const override { return enabled_; }

    // The frames of the next stops (newest first); kept while the stack is enabled.
    void setFrames(std::vector<std::unique_ptr<FakeFrame>> frames);
    int changed_ = 0;

private:
    bool enabled_ = false;
    OwnedList<FakeFrame> frames_;
};

class FakeThread : public Thread {
public:
    explicit FakeThread(FakeProcess* process, long id = 1);
    ~FakeThread() override;
    void continu() override;
    long identifier() const override { return id_; }
    Process* process() const override;
    int runTo(ModView* view, const Position* position) override;
    unsigned char state() const override { return state_; }
    std::optional<std::string> unmonMessageID() const override { return msgId_; }
    std::optional<std::string> unmonMessageText() const override { return msgText_; }
    void stepInto(ModView* view, int count) override;
    void stepIntoDelayedWait() override;
    void stepOver(ModView* view, int count) override;
    void run() override;
    void waitForStop() override;
    Stack* getStack() override { return &stack_; }
    Frame* currentFrame() const override { return current_; }
    void debugFrame(Frame* frame) override;
    Frame* stoppedAt() override;
    long stoppedAtWatchNumber() override;
    int executionMode() const override { return mode_; }

    // The next stops, taken one per run, step or runTo; with none scripted a step stops at the
    // next line of the current view and a run at the next breakpoint that stops (else the
    // program ends).
    void script(Stop stop) { stops_.push_back(std::move(stop)); }
    // Sets the state without running (as the back end's stop handling does), firing its event.
    void setState(unsigned char state, bool notify = true);
    FakeStack& fakeStack() { return stack_; }
    // Where the last stop was: the view and line in it.
    FakeView* stopView() const { return stopView_; }
    long stopLine() const { return stopLine_; }
    // How many run and step operations reached the thread.
    int resumes = 0;

private:
    void refuseUnlessStopped();
    void resume(int mode, std::optional<long> runToLine);
    // Where a run without a script stops: the next enabled breakpoint on its way whose
    // frequency says stop; none: the program ends.
    std::optional<Stop> nextBreakStop();

    FakeProcess* process_;
    long id_;
    unsigned char state_ = Thread::running;
    int mode_ = 0;
    std::optional<std::string> msgId_, msgText_;
    std::deque<Stop> stops_;
    FakeStack stack_;
    std::unique_ptr<FakeFrame> stopFrame_;
    Frame* current_ = nullptr;
    FakeView* stopView_ = nullptr;
    long stopLine_ = 0;
    long watchNumber_ = 0;
    bool pending_ = false;  // stepIntoDelayedWait started a step
};

class FakeProcess : public Process {
public:
    FakeProcess(FakeMachine* machine, std::string name, std::string user, long number,
                bool inDebug);
    ~FakeProcess() override;
    long identifier() const override { return number_; }
    Machine* mashine() const override;
    const char* name() const override { return name_.c_str(); }
    const char* userName() const override { return user_.c_str(); }
    Prog* addProgram(const char* library, const char* program, pgmType type,
                     unsigned char& existed) override;
    Prog* changedProgram() const override;
    Prog* currentProg() const override;
    Prog* debugProgram(const char* library, const char* program, pgmType type,
                       unsigned char& existed) override;
    std::unique_ptr<ProgList> listPrograms() const override;
    int undebugProgram(unsigned long programId) override;
    Thread* currentThread() const override;
    void debugThread(Thread*) override { requireInDebug(); }
    Thread* findThread(long) const override;
    std::unique_ptr<ThreadList> listThreads() const override;
    Mod* findMod(unsigned long moduleId) const override;
    Prog* findMain() const override;
    const char* applicationTimeStamp() const override { return timeStamp_.c_str(); }

    bool inDebug() const { return inDebug_; }
    FakeThread& fakeThread() { return *thread_; }
    FakeProg& fakeProg(std::size_t i) const { return *progs_.at(i); }
    std::size_t progCount() const { return progs_.size(); }
    FakeMachine& fakeMachine() const { return *machine_; }
    void setTimeStamp(std::string ts) { timeStamp_ = std::move(ts); }
    // Identifiers granted to modules (from 1, never reused) and to entries (from 1).
    unsigned long nextModId() const { return modIds_.size(); }
    unsigned long grantModId(Mod* mod);
    long grantEntryId() { return ++entryIds_; }
    // Gives up a program and its modules, as undebugProgram does, without the checks.
    void removeProgram(FakeProg* prog);

private:
    void requireInDebug() const;
    Prog* add(const char* library, const char* program, int type, unsigned char& existed,
              bool prepare);

    FakeMachine* machine_;
    std::string name_, user_;
    long number_;
    bool inDebug_;
    std::string timeStamp_;
    OwnedList<FakeProg> progs_;  // null until a program is added
    bool hasProgList_ = false;
    bool ending_ = false;
    Prog* current_ = nullptr;
    Prog* changed_ = nullptr;
    Prog* main_ = nullptr;
    std::unique_ptr<FakeThread> thread_;
    PointerList<Mod> modIds_{nullptr};  // identifier i at place i
    unsigned long progIds_ = 0;
    long entryIds_ = 0;
};

class FakeMachine : public Machine {
public:
    FakeMachine(FakeDebugger* debugger, std::string name);
    ~FakeMachine() override;
    void connect() override;
    bool connected() const override { return connected_; }
    void disconnect() override;
    std::unique_ptr<ModList> listModules(const char*) override;
    std::unique_ptr<ProgList> listPrograms(const char*) override;
    const char* name() const override { return name_.c_str(); }
    bool ping() override { return connected_; }
    std::uint32_t SupportedServerFunctions() const override { return functions_; }
    Process* currentProcess() const override { return job_.get(); }
    void debugProcess(Process* process) override;
    std::unique_ptr<ProcessList> listProcesses() override;
    void undebugProcess(Process* process) override;

    // Test set-up.
    void addJob(const std::string& name, const std::string& user, long number);
    ProgDesc& catalogue(const std::string& library, const std::string& program);
    const ProgDesc* findInCatalogue(const std::string& library, const std::string& program) const;
    // The catalogue's library of a program (for a program named without a library).
    std::string libraryOf(const std::string& program) const;
    // Puts a job into debug directly (as debugProcess of a listed job does).
    FakeProcess& debugJob(const std::string& name, const std::string& user, long number);
    FakeProcess* fakeProcess() const { return job_.get(); }
    void setSupportedServerFunctions(std::uint32_t f) { functions_ = f; }
    // Called with every job that debugProcess puts into debug, before it is announced (to
    // script its thread or set its time stamp).
    std::function<void(FakeProcess&)> onDebug;
    // Set: connect() raises ConnectionEcp of this kind after firing startingConnect.
    std::optional<int> refuseConnect;
    // Drops the connection as a broken line does: fires connectionDropped.
    void dropConnection();
    // Requests that need the host raise ConnectionEcp 314 while not connected.
    void requireConnection() const;
    FakeDebugger& fakeDebugger() const { return *debugger_; }

private:
    struct JobDesc {
        std::string name, user;
        long number;
    };
    FakeDebugger* debugger_;
    std::string name_;
    bool connected_ = false;
    std::uint32_t functions_ = 0xF8000000u;
    std::vector<JobDesc> jobs_;
    std::map<std::pair<std::string, std::string>, ProgDesc> catalogue_;
    std::unique_ptr<FakeProcess> job_;
};

class FakeBreak : public Break {
public:
    FakeBreak(FakeBreakManager* manager, long id, unsigned char type, FakeView* view,
              const Position* position, const char* condition, const BreakFrequency* frequency,
              const char* expression, long length, long watchNumber);
    bool abled() const override { return enabled_; }
    void disable() override;
    void enable() override;
    long identifier() const override { return id_; }
    const char* name() const override { return name_.c_str(); }
    BreakManager* manager() const override;
    ModView* modView() const override { return view_; }
    const Position* pos() const override { return hasPos_ ? &pos_ : nullptr; }
    const char* trigger() const override { return trigger_ ? trigger_->c_str() : nullptr; }
    const BreakFrequency* frequency() const override { return &frequency_; }
    unsigned char type() const override { return type_; }
    const char* watchExpression() const override { return expression_.c_str(); }
    long watchAddress() const override { return address_; }
    long watchLength() const override { return length_; }
    int change(const Position* position, ModView* view, const char* condition,
               const BreakFrequency* frequency) override;
    int changeWatch(const char* expression, long length,
                    const BreakFrequency* frequency) override;

    long watchNumber() const { return watchNumber_; }
    // Counts the hits and answers whether this one stops (the frequency's rule).
    bool hit() { return BreakFrequency::stopsAt(frequency_, ++hits_); }

    // Set: the next change or changeWatch is refused by the "host" with this result.
    std::optional<int> refuseChange;

private:
    static FakeFrequency copyOf(const BreakFrequency* f);
    FakeBreakManager* manager_;
    long id_;
    unsigned char type_;
    FakeView* view_;
    SourcePosition pos_;
    bool hasPos_;
    std::optional<std::string> trigger_;
    FakeFrequency frequency_;
    std::string expression_;
    long length_;
    long address_;
    long watchNumber_;
    bool enabled_ = true;
    std::string name_;
    std::uint32_t hits_ = 0;
};

class FakeBreakManager : public BreakManager {
public:
    ~FakeBreakManager() override;
    Break* add(int& result, const Position* position, ModView* view, const char* condition,
               const BreakFrequency* frequency) override;
    Break* addWatch(int& result, ModView* view, const Position* position, const char* expression,
                    long length, const BreakFrequency* frequency) override;
    Break* addWatch(int& result, const char* expression, long length,
                    const BreakFrequency* frequency) override;
    Break* changedBreak() const override { return changed_; }
    Break* currentBreak() const override { return current_; }
    void debugBreak(Break* brk) override;
    Break* find(long identifier) const override;
    Break* find(const ModView* view, const Position* position) const override;
    Break* findWatch(long watchNumber) const override;
    void remove(long identifier) override;
    void remove(Break* brk) override;
    void removeAll() override;
    void enableAll() override;
    void disableAll() override;
    std::unique_ptr<BreakFrequency> createFrequency(int& result, std::uint32_t from,
                                                    std::uint32_t every,
                                                    std::uint32_t to) override;

    // Fires an event for a break, after making it the changed break (as the manager does).
    void announce(Break* brk, long event);
    std::size_t count() const { return breaks_.size(); }
    std::unique_ptr<BreakList> breaksIn(const Mod* mod) const;
    // Set: addWatch raises BackendErrorEcp with this host message id.
    std::optional<std::string> refuseWatch;

private:
    OwnedList<FakeBreak> breaks_;
    Break* changed_ = nullptr;
    Break* current_ = nullptr;
    long nextId_ = 1;
    long nextWatch_ = 1;
};

class FakeDebugger : public Debugger {
public:
    explicit FakeDebugger(DebuggerUserInterface* ui);
    ~FakeDebugger() override;
    bool parseArgs(int argc, const char* const* argv) override;
    bool start() override;
    BreakManager* breakManager() override;
    const char* name() const override { return "BRUNNET"; }
    DebuggerUserInterface* userInterface() const override { return ui_; }
    const char* version() const override { return "2.0.1"; }
    void addMachine(Machine* machine) override;
    Machine* currentMachine() const override { return machine_.get(); }
    int removeMachine(const char* machineName) override;

    FakeMachine& fakeMachine() const { return *machine_; }
    FakeBreakManager& fakeBreakManager();
    // The arguments parseArgs was given last.
    std::vector<std::string> lastArgs;
    // Set: parseArgs answers false (bad usage) without making a machine.
    bool refuseArgs = false;
    // Set: start() answers false (could not start) without connecting.
    bool failStart = false;
    // Makes and adds a machine of that name (as parseArgs does for its last argument).
    FakeMachine& makeMachine(const std::string& host);

private:
    DebuggerUserInterface* ui_;
    std::unique_ptr<FakeMachine> machine_;
    std::unique_ptr<FakeBreakManager> manager_;
    bool dontConnect_ = false;
};

// ---- evaluation ------------------------------------------------------------------------------

// How an expression evaluates: a builder of the result tree, or a failure.
struct Evaluation {
    std::function<void(ExpressionTree&)> build;
    std::optional<std::string> refuseWithMsgId{};  // evaluateList raises BackendErrorEcp
};

class FakeEvaluator : public Evaluator {
public:
    FakeEvaluator(std::string expression, const ModView* view, std::optional<SourcePosition> at);
    ~FakeEvaluator() override;
    void setDataTypeRepresentations(const long* representations) override;
    void evaluate() override;
    ExpressionTree* tree() const override;
    const char* expression() const override { return expression_.c_str(); }
    const char* failedEditString() const override;
    int languageType() const override { return 0; }
    bool belongsToProg(unsigned long programId) const override;
    bool belongsToProg(const Prog* program) const override;

    // Builds the tree from the registered evaluation; fires evaluationCompleted.
    void complete();
    const long* representations() const { return reps_; }
    const ModView* view() const { return view_; }

private:
    std::string expression_;
    const ModView* view_;
    std::optional<SourcePosition> at_;
    std::unique_ptr<ExpressionTree> tree_;
    long reps_[10] = {};
};

// A pointer node whose dereference text is built from its name, as the back end builds it from
// the node's full expression text.
class FakePointerNode : public ExpressionTree::pointerSubExpression {
public:
    using ExpressionTree::pointerSubExpression::pointerSubExpression;
    std::optional<std::string> derefExpression() const override {
        return "(*(" + std::string(name()) + "))";
    }
};

// Registers what an expression evaluates to (by its exact text).
void setEvaluation(const std::string& expression, Evaluation evaluation);
// Forgets every registered evaluation, pending evaluator, hook and the column headings.
void reset();
// Called by the weak Debugger::create with the debugger it made (to fill it in), or, when
// it returns false, the factory answers null.
void setOnCreate(std::function<bool(FakeDebugger&)> hook);
// Called with every machine the fake debugger makes (to set up its jobs and catalogue).
void setOnMachine(std::function<void(FakeMachine&)> hook);
// The stack column headings that Stack::getColumnHeadings answers.
void setColumnHeadings(std::vector<std::string> headings);
// Evaluators scheduled and not yet served by evaluateList.
std::size_t pendingEvaluations();

// Builders for host names as the back end holds them (ten characters, blank-padded).
inline std::string hostName(const std::string& name) { return SimpleName(name).str(); }

}  // namespace fake
