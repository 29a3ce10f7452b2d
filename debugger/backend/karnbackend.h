#pragma once
// The concrete host machine: it reaches the host debug server over the transport. connect has
// the host's router start a debug server for the logon user and accepts its service and
// interrupt lines; every request operation then sends one numbered host procedure call on the
// current line and waits for the reply of the same number ("SuccessCallback" or
// "FailureCallback"). The service line is current while the program runs, the interrupt line
// while it is stopped.
//
// Waits the host could otherwise hold for ever are bounded (waitBounds): the reply of a
// request, the router's handshake, the host's connection to each line and the close of both
// lines at disconnect. A bound that passes reports connectionDropped and raises ConnectionEcp.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"
#include "transport/r7ksker.h"
#include "transport/r7ksockm.h"
#include "transport/r7ksupp.h"

class SharedMemory;

class KarnBackend : public KarnMachine {
public:
    enum RequestKind : std::int32_t {
        kindNone = 0,
        kindContinue = 1,
        kindCallStack = 2,
        kindListJobs = 3,
        kindStartRemoteDebug = 4,
        kindEndRemoteDebug = 5,
        kindPing = 6,
        kindResolveLibrary = 7,
        kindEndSourceDebug = 11,
        kindRetrieveDebugAttribute = 12,
        kindSetDebugAttribute = 13,
        kindRegisterDebugView = 15,
        kindRemoveDebugView = 16,
        kindRetrieveViewText = 18,
        kindMapViewPosition = 19,
        kindSubmitDebugCommand = 20,
        kindRetrievePgmInfo = 22,
        kindSetWatch = 64,
        kindClearWatch = 65,
        kindClearAllWatches = 66,
        kindAddBreakpoint = 60,
        kindEvaluateExpr = 61,
        kindChangeVariable = 62,
        kindStackHeadings = 63,
        kindRetrieveViewLineInfo = 23,
        kindRetrieveViewFile = 24,
        kindBndPgmTermNotify = 25,
        kindRetrieveStmtView = 26,
        kindStep = 27,
        kindRemoveAllBreakpoints = 28,
        kindRemoveBreakpoint = 29,
        kindConnectComplete = 30,
        kindMessage = 31,
        kindUnmonitoredExceptionStop = 32,
        kindExecutionStop = 33,
        kindBoundProgramEnded = 34,
        kindShutDown = 35,
        kindWatchStop = 36,
        kindInterrupted = 44
    };
    // Index of each host procedure in a line's table of handles.
    enum Procedure : int {
        procPing = 0, procCallStack, procListJobs, procEndSourceDebug, procIsMoxPgmType,
        procRetrievePgmInfo, procBndPgmTermNotify, procResolveLibrary, procSetDebugAttribute,
        procRetrieveDebugAttribute, procRetrieveModuleViews, procRegisterDebugView,
        procRemoveDebugView, procRetrieveStoppedPosition, procRetrieveViewText,
        procRetrieveStmtView, procRetrieveViewFile, procMapViewPosition, procSubmitDebugCommand,
        procRetrieveViewLineInformation, procStep, procRemoveAllBreakpoints, procRemoveBreakpoint,
        procAddBreakpoint, procEvaluateExpr, procChangeVariable, procStackHeadings, procSetWatch,
        procClearWatch, procClearAllWatches, procCount
    };
    struct Line {
        sker* transport = nullptr;
        sker_proc_import* handle[procCount] = {};
    };
    struct WaitBounds {
        int replyMs = 120000;   // the reply of one request
        int lineMs = 30000;     // the router's next call; the host's connection to a line
        int passMs = 1000;      // one pass of ping's and disconnect's loops
        int closePasses = 10;   // disconnect's passes before it gives the lines up
        int stopMs = -1;        // a wait for the program's next stop; -1: none (it runs)
    };
    static const WaitBounds& waitBounds();
    static void setWaitBounds(const WaitBounds& bounds);

    static constexpr const char* clientVersion = "3.3.7";

    // The call stack rows that come with a stop (or a CallStack reply).
    using StackEntries = std::vector<StackEntry_T>;

    explicit KarnBackend(const char* hostName);
    // Ends debugging and disconnects; lets no exception out.
    ~KarnBackend() override;
    // Ends the debugging of the job in debug, if any, on the host when it can still be told;
    // the job goes either way. Lets no exception out.
    void endJob() noexcept;

    const char* className() const override { return "KarnBackend"; }

    // ---- Machine ---------------------------------------------------------------------------
    void connect() override;
    void disconnect() override;
    bool ping() override;
    std::uint32_t SupportedServerFunctions() const override;
    void debugProcess(Process* process) override;
    void undebugProcess(Process* process) override;

    // ---- logon -----------------------------------------------------------------------------
    SharedMemory* logonCache() override { return xlogonCache.get(); }

    // ---- requests --------------------------------------------------------------------------
    void continu(MoxThread* thread, bool wait) override;
    std::unique_ptr<JobList> listJobs(const SimpleName& jobName, const SimpleName& userName,
                                      const JobNumber& number, const JobStatus& status) override;
    void endRemoteDebug() override;
    void startRemoteDebug(const SimpleName& jobName, const JobNumber& number,
                          const SimpleName& userName) override;
    std::string resolveLibrary(const SimpleName& jobName, const SimpleName& userName,
                               const JobNumber& number, const SimpleName& library,
                               const SimpleName& program, const char* objectType) override;
    ShortMatBPgm_T* retrievePgmInfo(const SimpleName& program, const SimpleName& library,
                                    const SimpleName& type) override;
    void setDebugAttribute(const SimpleName& attribute, const SimpleName& value) override;
    SubmitResult submitDebugCommand(const ModView* view, const std::string& command) override;
    const WatchReply& addWatch(const ModView* view, const SourcePosition& position,
                               const char* expression, long length) override;
    SimpleName retrieveDebugAttribute(const SimpleName& attribute) override;
    void boundProgramTermNotify(const SimpleName& library, const SimpleName& program,
                                long notify) override;
    bool IsMoxPgmType(const SimpleName&, const SimpleName&) override { return true; }
    void addBreakpoint(const ModView* view, const SourcePosition& position) override;
    void removeBreakpoint(const ModView* view, const SourcePosition& position) override;
    void removeAllBreakpoints(const ModView* view) override;
    void removeWatch(const ModView* view, long watchNumber) override;
    void removeAllWatches(const ModView* view) override;
    void stepCommand(const ModView* view, unsigned long count, StepType type) override;
    void waitOnStop(MoxThread* thread) override;
    std::optional<std::string> unmonMessageID() const override;
    std::optional<std::string> unmonMessageText() const override;
    void callStack() override;
    std::vector<std::string> stackHeadings() override;
    int stopState() const { return xstopState; }
    std::unique_ptr<ViewInDebug> registerDebugView(const View& view) override;
    std::unique_ptr<ViewLineInfo> retrieveViewLineInfo(const View& view, long firstLine,
                                                       long lineCount) override;
    std::unique_ptr<ViewFile> retrieveViewFile(View& view) override;
    std::unique_ptr<StmtView> retrieveStmtView(View& view) override;
    TE_TEXT_BUFFER_T* retrieveViewText(const View& view, long startLine, long numberOfLines,
                                       long lineLength) override;
    void removeDebugView(const View& view) override;
    std::vector<std::unique_ptr<SourcePosition>> mapViewPosition(
        const View& from, const SourcePosition& position, unsigned long targetCount,
        const View* const* targets) override;
    // Checks every listed evaluator (a registered view, a position with a line) before the
    // call goes out; replies of an evaluation the host broke off are never taken by the next.
    void evaluateExpr(unsigned flag) override;
    void changeVariable(const char* name, const char* value, int dataType,
                        MoxCEvaluator& evaluator) override;

    // ---- connection helpers, public for their tests ------------------------------------------
    // "TCP:<port>:<dotted address>" of the host's router; VQDRNDBGPORT gives the port (3001).
    static std::string wellKnownAddress(const std::string& hostName, unsigned char unused = 0);
    static unsigned codepage_map(unsigned codePage);
    const std::string& serverVersion() const { return xserverVersion; }
    bool interruptLineCurrent() const { return xcurrentLine == &xinterruptLine; }
    bool endingDebug() const { return xendingDebug; }
    // The trace hook of transport failures; does nothing.
    static void DumpSKERMsg(seed* raised, const char* request);

    // Exported procedures of the lines (context: the back end).
    static int successCallback(void* backend, sker* line);
    static int failureCallback(void* backend, sker* line);
    static int Message(void* backend, sker* line);
    static int ConnectionComplete(void* backend, sker* line);
    static int exchangeAttrs(void* backend, sker* line);
    static int signonComplete(void* backend, sker* line);
    static int open_hdlr(void* backend, sker* line);
    static int close_hdlr(void* backend, sker* line);
    static int router_close(void* backend, sker* line);
    static int executionStop(void* backend, sker* line);
    static int watchStop(void* backend, sker* line);
    static int unmonitoredExceptionStop(void* backend, sker* line);
    static int boundProgramEnded(void* backend, sker* line);
    static void serviceServer(__file* input, void* backend);
    static void serviceInterrupt(__file* input, void* backend);

private:
    void logonStep();
    void windowStep();
    void runLogonWindow();
    void storeLogon();
    void makeLines();
    void ImportsAndExports();
    int connect_To_Router(const std::string& hostName);
    bool acceptLine(Line& line, bool& closedFlag);
    void registerLines();
    // Closes, unregisters and destroys both lines (a failed or refused connection, disconnect).
    void dropLines();
    sker* newRouterLine();
    void retireRouterLine();

    // One request: the connection check, the call under a trap frame, the wait and the check
    // of a failure reply.
    template <class Send>
    void request(const char* operation, RequestKind kind, Send&& send);
    template <class Send>
    void sendRequest(const char* operation, RequestKind kind, Send&& send);
    template <class Read>
    void readReply(const char* operation, Read&& read);
    void wait_for_Response();
    void raiseIfFailed(std::uint16_t id = 308);
    // The discipline's steps for members defined apart from the templates: the call on the
    // current line, and the reading of the rest of a reply.
    void sendCall(const char* operation, RequestKind kind, const std::function<void(sker*)>& send);
    void readCall(const char* operation, const std::function<void(sker*)>& read);
    void checkConnected() const;
    // Serves one incoming datum of a line once input is waiting, at most `ms`; false when
    // nothing came in time.
    static bool serveWithin(sker* line, int ms, bool nowait);
    std::string readText(sker* line);

    static void readStackEntries(sker* line, StackEntries& entries);
    // The eight heading texts of a StackHeadings reply, in the ANSI code page.
    static void readHeadings(sker* line, std::vector<std::string>& headings);
    static void freeStackEntries(StackEntries& entries);
    // The rows of a stop, freed however its handling ends.
    struct HeldStack {
        StackEntries rows;
        HeldStack() = default;
        HeldStack(const HeldStack&) = delete;
        HeldStack& operator=(const HeldStack&) = delete;
        ~HeldStack() { freeStackEntries(rows); }
    };
    void processStackEntries(const StackEntries& entries);
    // The stack-enabled flag and the youngest frame's host key of the thread's stack.
    static std::pair<std::int32_t, std::int32_t> stackValues(const MoxThread* thread);
    // Sends Continue with the thread's values and takes the reply; the service line is current
    // afterwards.
    void resume(std::int32_t stackFlag, std::int32_t hostKey);
    // Handles a stop of the running program (Execution_Stop and Watch_Stop of kind 1).
    void handleProgramStop(const char* names, unsigned char reason, const std::int32_t* lines, int count,
                           std::int32_t statement, std::int32_t textLine, std::int32_t listingLine,
                           const StackEntries& entries, long watchNumber);

    std::unique_ptr<SharedMemory> xlogonCache;
    bool xrouterClosed = false;
    __file xserviceInput{-1}, xinterruptInput{-1};
    bool xinputsRegistered = false;
    sker_proc_import* xshutDown = nullptr;
    sker_proc_import* xstartRemoteDebug = nullptr;
    sker_proc_import* xendRemoteDebug = nullptr;
    sker_proc_import* xcontinueHandle = nullptr;
    bool xserviceClosed = true, xinterruptClosed = true;
    Line xserviceLine, xinterruptLine;
    Line* xcurrentLine = &xserviceLine;
    _R7K_EXPANDED_ERROR_CODE* xerrorCode = nullptr;
    int xstopState = 0;
    bool xendingDebug = false;
    std::string xserverVersion;
    std::int32_t xexpectedKind = kindNone;
    std::int32_t xreceivedKind = kindNone;
    // While a stop handler's own requests run nested in the wait of another request: that
    // request's kind, and whether its reply came meanwhile (kept for it, not dropped).
    std::int32_t xouterKind = kindNone;
    bool xouterArrived = false;
    bool xouterFailed = false;
    friend struct OuterAwait;
    struct Reply {
        TE_JOBL_T* jobs = nullptr;
        ShortMatBPgm_T* pgmInfo = nullptr;
        TE_RESULT_BUFFER_T* results = nullptr;
        char name[TE_NAME_LEN + 1] = {};
        StackEntries stack;
        std::vector<std::string> headings;
    } xreply;
    bool xreplyFailed = false, xreplyReceived = false;
    std::string xserviceLocation, xinterruptLocation;
    bool xsignonReceived = false, xsignonDone = false, xsignedOn = false;
    bool xattrsReceived = false;
    bool xcredentialsKnown = false;
    std::string xrouterLocation;
    sker* xrouter = nullptr;
    std::uint32_t xrouterAddress = 0;
    WatchReply xwatchReply;  // network order: the only peer the lines accept
    // Replies of an evaluation may still come after the one the host refused or a stop broke
    // in: the next evaluation first lets a ping's reply pass them on the line.
    bool xevaluationDebris = false;
    PROGRAM_MESSAGE_DATA_T* xmessageData = nullptr;  // the last unmonitored exception's message
};
