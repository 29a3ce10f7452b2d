#pragma once
// The host machine: one Karn host known by its name, with the logon user and password, the
// connected flag and at most one job in debug. It declares the request API through which the
// job, its programs and breakpoints talk to the host; the concrete back end (KarnBackend)
// implements every request. What does not depend on the transport lives here: the connected
// state and its events, the logon values and the list of host jobs offered as processes. Putting
// a job into debug and interpreting a host stop stand on the debug objects and are defined with
// the back end.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/jobnumber.h"
#include "hostapi/jobstatus.h"
#include "hostapi/submitresult.h"
#include "model/debugger.h"
#include "model/simple_name.h"
#include "transport/logon/logon_machine.h"

class Job;
class JobInDebug;
class MoxThread;
class Program;
class Breakpoint;
class SourcePosition;
struct ShortMatBPgm_T;
struct TE_TEXT_BUFFER_T;
class View;
class ViewInDebug;
class ViewLineInfo;
class ViewFile;
class StmtView;
class MoxCEvaluator;

using JobList = OwnedList<Job>;

class KarnMachine : public Machine, public LogonMachine {
public:
    enum StopReason : unsigned char {
        stopUnmonitoredException = 0,
        stopBreakpoint = 1,
        stopStepCompleted = 2,
        stopBreakConditionFailure = 3,
        stopWatch = 5,
        stopWatchExpressionFailure = 6
    };
    enum StepType : int { into = 0, over = 1 };

    // An empty name fails the coherence check (InternalErrorException).
    explicit KarnMachine(const char* hostName);
    ~KarnMachine() override;
    KarnMachine(const KarnMachine&) = delete;
    KarnMachine& operator=(const KarnMachine&) = delete;

    const char* className() const override { return "KarnMachine"; }

    // ---- Machine -------------------------------------------------------------------------
    bool connected() const override { return xconnected; }
    // Not offered by the host: UnimplementedEcp.
    std::unique_ptr<ModList> listModules(const char* qualifier) override;
    std::unique_ptr<ProgList> listPrograms(const char* qualifier) override;
    const char* name() const override { return xhostName.c_str(); }
    Process* currentProcess() const override;
    // The active jobs of the host (ListJobs for "*ALL" of every kind), in the host's order,
    // then a null entry.
    std::unique_ptr<ProcessList> listProcesses() override;

    // ---- logon values ----------------------------------------------------------------------
    void setName(const char* host) override;
    const char* user() const { return xuser.c_str(); }
    void setUser(const char* user) override { xuser = user ? user : ""; }
    // The password serves the logon only; it is wiped when replaced and when the logon is done.
    const char* password() const { return xpassword.c_str(); }
    void setPassword(const char* password) override;
    void wipePassword();
    // Upper-cased, then cut or blank-padded to the length.
    void setUserLen(const int length) override;
    void setPasswordLen(const int length) override;

    // ---- state -----------------------------------------------------------------------------
    bool jobIsInDebug() const { return xjobInDebug != nullptr; }
    // 1 sets connected, 3 and 4 clear it, any other leaves it; then tells the observers.
    void stateChangedTo(long event);
    void stepStarted(MoxThread*) {}
    bool stopNotReported() const { return xstopNotReported; }
    void clearStopNotReported() { xstopNotReported = false; }

    // ---- defined with the debug objects (the job in debug is one of them) -------------------
    // The job in debug: ConnectionEcp 314 while not connected, NoItemsEcp without a job.
    JobInDebug* currentJob() const;
    // The thread's running notification when the program is resumed.
    void continueStarted(MoxThread* thread);

    // ---- defined with the back end: putting a job into debug and the stop interpretation ---
    void debugJob(const SimpleName& jobName, const SimpleName& user, const JobNumber& number);
    void unDebugJob();
    // The stop of a program of the job in debug: which breakpoint or watch stopped, whether its
    // hit frequency stops this time, and what the thread is told.
    void handleStop(MoxThread* thread, Program* program, const SimpleName& moduleName,
                    unsigned char reason, const long* statements, int statementCount,
                    long watchNumber);
    void pgmEnded(MoxThread* thread);
    // The stopped program, found in the job or put into debug, made current, its module's views
    // registered.
    Program* stoppedAt(MoxThread* thread, const SimpleName& library, const SimpleName& program,
                       const SimpleName& type, const SimpleName& moduleName);

    // ---- the request API -------------------------------------------------------------------
    // Resumes the thread's program ("Continue"); with wait false the member returns once the
    // request is sent.
    virtual void continu(MoxThread* thread, bool wait) = 0;
    virtual std::unique_ptr<JobList> listJobs(const SimpleName& jobName, const SimpleName& userName,
                                              const JobNumber& number, const JobStatus& status) = 0;
    virtual void endRemoteDebug() = 0;
    virtual void startRemoteDebug(const SimpleName& jobName, const JobNumber& number,
                                  const SimpleName& userName) = 0;
    // The resolved library of the program.
    virtual std::string resolveLibrary(const SimpleName& jobName, const SimpleName& userName,
                                       const JobNumber& number, const SimpleName& library,
                                       const SimpleName& program, const char* objectType) = 0;
    // The program information block of the program (the caller frees it with free); a refusal
    // with "CPFAC08" raises BackendErrorEcp 330, any other 308.
    virtual ShortMatBPgm_T* retrievePgmInfo(const SimpleName& program, const SimpleName& library,
                                            const SimpleName& type) = 0;
    virtual void setDebugAttribute(const SimpleName& attribute, const SimpleName& value) = 0;
    // The results block of a host debug command for the view (the caller frees it).
    virtual SubmitResult submitDebugCommand(const ModView* view, const std::string& command) = 0;
    struct WatchReply {
        std::int32_t watchNumber = 0, length = 0, status = 0;
        std::string address;
    };
    // Sets a watch on the host (the interrupt line only: while the program is stopped).
    virtual const WatchReply& addWatch(const ModView* view, const SourcePosition& position,
                                       const char* expression, long length) = 0;
    virtual SimpleName retrieveDebugAttribute(const SimpleName& attribute) = 0;
    virtual void boundProgramTermNotify(const SimpleName& library, const SimpleName& program,
                                        long notify) = 0;
    virtual bool IsMoxPgmType(const SimpleName& library, const SimpleName& program) = 0;
    // Sets a line breakpoint at the first line and column of the position (no condition).
    virtual void addBreakpoint(const ModView* view, const SourcePosition& position) = 0;
    // Takes a breakpoint (a watch) off the host.
    virtual void removeBreakpoint(const ModView* view, const SourcePosition& position) = 0;
    // Clears every breakpoint of the view on the host.
    virtual void removeAllBreakpoints(const ModView* view) = 0;
    virtual void removeWatch(const ModView* view, long watchNumber) = 0;
    // Clears every watch on the host (the view names the compiler); UnimplementedEcp without a host.
    virtual void removeAllWatches(const ModView* view);
    // Starts a step of the program on the host ("QteStep"); the stop comes as an event.
    virtual void stepCommand(const ModView* view, unsigned long count, StepType type) = 0;
    // Waits for the next stop (or the end) of the running program.
    virtual void waitOnStop(MoxThread* thread) = 0;
    // The message of the last unmonitored exception; none before one.
    virtual std::optional<std::string> unmonMessageID() const = 0;
    virtual std::optional<std::string> unmonMessageText() const = 0;
    // The call stack of the job's current thread ("CallStack"), built into its stack; and the
    // eight headings of the stack's columns, in the host's order ("StackHeadings"). A machine
    // without a host raises UnimplementedEcp.
    virtual void callStack();
    virtual std::vector<std::string> stackHeadings();
    // The machine made last and not yet destroyed; null when there is none.
    static KarnMachine* current() { return _xcurrent; }

    // ---- view requests: the view's host id, NotInDebugEcp for a view not registered --------
    // Registers the view of its module's program with the host.
    virtual std::unique_ptr<ViewInDebug> registerDebugView(const View& view) = 0;
    // The executable-line table from the first line; a count of -1 asks for every line.
    virtual std::unique_ptr<ViewLineInfo> retrieveViewLineInfo(const View& view, long firstLine,
                                                               long lineCount) = 0;
    // The file table, made with the view's executable-line table (fetched when needed).
    virtual std::unique_ptr<ViewFile> retrieveViewFile(View& view) = 0;
    // The statement ranges of the procedures of a statement view.
    virtual std::unique_ptr<StmtView> retrieveStmtView(View& view) = 0;
    // A window of the view's text, converted to the ANSI code page; the caller frees the block
    // with free.
    virtual TE_TEXT_BUFFER_T* retrieveViewText(const View& view, long startLine, long numberOfLines,
                                               long lineLength) = 0;
    virtual void removeDebugView(const View& view) = 0;
    // The position in each target view, in their order. A reply with fewer positions than
    // targets raises BackendErrorEcp.
    virtual std::vector<std::unique_ptr<SourcePosition>> mapViewPosition(
        const View& from, const SourcePosition& position, unsigned long targetCount,
        const View* const* targets) = 0;

    // ---- evaluation (the interrupt line only: while the program is stopped) ----------------
    // Every evaluator of the evaluator list in one host call, each given its result in list
    // order; the first refusal clears that evaluator's results and raises BackendErrorEcp 308,
    // the later ones keep theirs. A machine without a host raises UnimplementedEcp.
    virtual void evaluateExpr(unsigned flag);
    // Gives the item of that internal name a new value (converted to the host's code page on a
    // copy); a refusal leaves the host's explanation with the evaluator and raises 308.
    virtual void changeVariable(const char* name, const char* value, int dataType,
                                MoxCEvaluator& evaluator);

    void coherenceCheck(const char* file, long line) const;

protected:
    // The job in debug (a JobInDebug), owned by the machine.
    Job* jobInDebug() const { return xjobInDebug; }
    void setJobInDebug(Job* job) { xjobInDebug = job; }
    void setStopNotReported(bool on) { xstopNotReported = on; }

private:
    std::string xhostName;
    std::string xuser;
    std::string xpassword;
    bool xconnected = false;
    Job* xjobInDebug = nullptr;
    bool xstopNotReported = false;
    static KarnMachine* _xcurrent;
};
