/*
 * Carries the debugger's requests to the host and brings its stop events back, over two
 * connections that the host opens to listening lines made here. connect signs on through a
 * short-lived router line, waits for both lines and compares the major version numbers. From then
 * on a request notes the reply kind it awaits, goes out on xcurrentLine and waits in
 * socketMgr.interact, during which the exported callbacks fill xreply, xerrorCode and the reply
 * flags. A stop event makes the interrupt line current and sets xstopState; resuming the program
 * makes the service line current again. There is one expected kind at a time, so a stop handler
 * that makes requests of its own has to save and restore it.
 */
#include "backend/karnbackend.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cxxabi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "hostapi/job.h"
#include "model/os_defs.h"
#include "objects/breakpoint.h"
#include "objects/jobindebug.h"
#include "objects/moxentry.h"
#include "objects/moxstack.h"
#include "objects/moxthread.h"
#include "platform/system/codepage.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "requests/e_brenta_cooperative_debugger.h"
#include "transport/logon/logon_window.h"
#include "transport/logon/shared_memory.h"
#include "transport/process_end.h"
#include "transport/r7knetin.h"
#include "transport/r7knetst.h"
#include "objects/module.h"
#include "objects/program.h"
#include "views/stmtview.h"
#include "views/view.h"
#include "views/viewfile.h"
#include "views/viewindebug.h"
#include "views/viewlineinfo.h"

namespace {
// Shared by all back ends of the process. The loops on lineMs, passMs and stopMs read the value
// anew for each pass, so a change reaches a wait that is already running; replyMs is read once,
// when the deadline of a reply is fixed.
KarnBackend::WaitBounds g_bounds;

// The number before the first dot of clientVersion. connect sets it before the router handshake
// and compares it with the server's number once ConnectComplete has arrived.
long currentMajor = 0;
// The router line's handles of its two procedures, replaced with each router line.
sker_proc_import* ConnectServer_import = nullptr;
sker_proc_import* StartServer_import = nullptr;

// The order is that of the proc constants: ImportsAndExports takes the same index for the name and
// for the handle, so an entry out of place would make one request call another procedure.
const char* const kProcedureNames[KarnBackend::procCount] = {
    "Ping", "CallStack", "ListJobs", "EndSourceDebug", "IsMoxPgmType", "R7KRetrievePgmInfo",
    "BndPgmTermNotify", "ResolveLibrary", "QteSetDebugAttribute", "QteRetrieveDebugAttribute",
    "QteRetrieveModuleViews", "QteRegisterDebugView", "QteRemoveDebugView",
    "QteRetrieveStoppedPosition", "QteRetrieveViewText", "QteRetrieveStmtView",
    "QteRetrieveViewFile", "QteMapViewPosition", "QteSubmitDebugCommand",
    "QteRetrieveViewLineInformation", "QteStep", "QteRemoveAllBreakpoints", "QteRemoveBreakpoint",
    "QteAddBreakpoint", "EvaluateExpr", "ChangeVariable", "StackHeadings", "SetWatch",
    "ClearWatch", "ClearAllWatches"};

// These procedures are imported on the interrupt line alone, so their handles exist only there and
// the requests need the program to stand at a stop.
bool interruptOnly(int proc) {
    return proc == KarnBackend::procEvaluateExpr || proc == KarnBackend::procChangeVariable ||
           proc == KarnBackend::procSetWatch || proc == KarnBackend::procClearWatch ||
           proc == KarnBackend::procClearAllWatches;
}

// The kinds whose failure reply carries an expanded error code.
bool carriesErrorCode(std::int32_t k) {
    // Decides whether failureCallback reads on after the kind. Kind 6, 8 or 21, for example, gives
    // false: nothing more is read and xerrorCode stays as an earlier failure left it, which is why
    // resume builds a block of its own.
    return (k >= 2 && k <= 5) || k == 7 || (k >= 9 && k <= 20) || (k >= 22 && k <= 29) ||
           k == 48 || (k >= 60 && k <= 66);
}

// Works because the handlers are registered with this as a KarnBackend pointer. The class has
// several bases, so a pointer to one of them passed as void* would come back wrong.
KarnBackend* self(void* backend) { return static_cast<KarnBackend*>(backend); }

// The volatile writes keep the compiler from dropping the loop, which it otherwise may do for a
// buffer that nobody reads afterwards.
void wipe(char* p, std::size_t n) {
    volatile char* v = p;
    for (std::size_t i = 0; i < n; ++i) v[i] = 0;
}

// The socket a line is read on: its connection once open, else its listening terminus.
int socketOf(sker* line) {
    ctn_pd* p = line->line()->pdata();
    return line->pdata()->open ? p->connection_socket : p->terminus_socket;
}

MessageHandler& messages() { return E_BrentaCooperativeDebugger::message_handler(); }

// Message box styles: OK button, movable, with the error or warning icon.
constexpr unsigned errorBox = 0x10 | 0x1000;
constexpr unsigned warningBox = 0x30 | 0x1000;

// Copies the host's block into the form the exceptions take. A null block gives a default
// HostErrorBlock, so raiseIfFailed also works when no error block could be built; a text that is
// null is left at its default.
HostErrorBlock hostError(const _R7K_EXPANDED_ERROR_CODE* e) {
    HostErrorBlock b;
    if (!e) return b;
    std::memcpy(b.code, &e->ErrorCode, sizeof b.code);
    if (e->MessageText) b.messageText = e->MessageText;
    if (e->SecondText) b.secondText = e->SecondText;
    return b;
}

// A local address from which the host can reach a line: loopback for a host on loopback, else
// the address the system routes towards the host from.
std::string localAddressFacing(std::uint32_t hostAddress) {
    // The address comes in network order. After ntohl its first byte is on top: 0x7F000001 shifted
    // right by 24 gives 127, so the whole 127 block counts as loopback.
    if ((ntohl(hostAddress) >> 24) == 127) return "127.0.0.1";
    // Connecting a datagram socket sends nothing; it only makes the system choose a route and with
    // it a local address, which getsockname then reads. The port merely has to be filled in.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "127.0.0.1";
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = hostAddress;
    sockaddr_in me{};
    socklen_t len = sizeof me;
    // Stays the answer when connecting, reading the name or formatting it fails.
    std::string out = "127.0.0.1";
    char text[INET_ADDRSTRLEN];
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len) == 0 &&
        inet_ntop(AF_INET, &me.sin_addr, text, sizeof text))
        out = text;
    ::close(fd);
    return out;
}

// The host's address by name, else as a dotted address; false when neither.
bool resolveHost(const std::string& host, in_addr& out) {
    // Limiting the lookup to IPv4 is what makes the cast to sockaddr_in below correct. Only the
    // first address found is used.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found) {
        out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
        return true;
    }
    // Reached when the lookup fails. The result is in network order, as from the lookup, so
    // callers can store or compare either without converting.
    return inet_aton(host.c_str(), &out) != 0;
}
}  // namespace

const KarnBackend::WaitBounds& KarnBackend::waitBounds() { return g_bounds; }
void KarnBackend::setWaitBounds(const WaitBounds& bounds) { g_bounds = bounds; }

// Receives the trapped transport error and the name of the operation, and does nothing with them.
// Callers change the state, set flags or throw on their own and must not count on this call for
// that.
void KarnBackend::DumpSKERMsg(seed*, const char*) {}

KarnBackend::KarnBackend(const char* hostName) : KarnMachine(hostName) {}

// The order matters: the job is ended first, while the lines still stand, then the host is told,
// then the lines go, and last the reply buffers that the callbacks fill.
KarnBackend::~KarnBackend() {
    // The engine deletes the back end at its end: nothing may escape from here.
    endJob();
    try {
        if (connected()) disconnect();
    } catch (...) {
    }
    // Needed as well as disconnect, which may not have run or may have thrown before its own
    // dropLines. Calling it twice does no harm, since it clears what it destroys.
    try {
        dropLines();
    } catch (...) {
    }
    // Replies that a request has handed to its caller were set to null in xreply, so only those
    // nobody collected are freed here.
    std::free(xreply.jobs);
    std::free(xreply.pgmInfo);
    std::free(xreply.results);
    freeStackEntries(xreply.stack);
    std::free(xmessageData);
    Free_R7K_EXPANDED_ERROR_CODE(xerrorCode);
    wipePassword();
}

// Errors while undebugging are swallowed, because the destructor calls this and must go on to the
// lines and buffers.
void KarnBackend::endJob() noexcept {
    try {
        if (jobIsInDebug()) unDebugJob();
    } catch (...) {
    }
    // A job the host could no longer be told about (the lines are gone) still goes.
    delete jobInDebug();
    // Without this the machine would keep a pointer to the deleted job.
    setJobInDebug(nullptr);
}

// ---- logon --------------------------------------------------------------------------------

void KarnBackend::runLogonWindow() {
    // The window gets a thread of its own, but the join makes the call block until it is done, so
    // the caller can read user and password right after. The cast to LogonMachine comes before the
    // one to void*, because a void pointer loses the offset between a class and its base.
    std::thread window(logon, static_cast<void*>(static_cast<LogonMachine*>(this)));
    window.join();
}

// Asks the user, then compares the entry with the cache. A different user for the same host ends
// the process after a message; an equal entry sets xcredentialsKnown, so that storeLogon does not
// write it again. With other results the flag stays false and the entry is stored once the host
// has accepted it.
void KarnBackend::windowStep() {
    runLogonWindow();
    if (!xlogonCache->isOpen()) return;
    // One byte more than the cache's field, so a value that fills the field still has its
    // terminator; a longer one is cut.
    char user[SharedMemory::UserSize + 1] = {}, password[SharedMemory::PasswordSize + 1] = {};
    std::snprintf(user, sizeof user, "%s", this->user());
    std::snprintf(password, sizeof password, "%s", this->password());
    int r = xlogonCache->SharedMemHostSearch(name(), user, password, 1);
    // Wiped before the result is looked at, so the copy is gone on each path, including the one
    // that ends the process.
    wipe(password, sizeof password);
    if (r == SharedMemory::SHM_USER_DIFFERS) {
        messages().show(142, nullptr, warningBox, name(), name());
        endProcess(0);
    } else if (r == SharedMemory::SHM_ALL_EQUAL) {
        xcredentialsKnown = true;
        setUserLen(10);
        setPasswordLen(10);
    }
}

// Finds user and password in one of three ways: without a cache it shows the window and starts the
// program that keeps one, with an entry for the host it takes that entry, and otherwise it shows
// the window with the cache open. It starts by clearing the sign-on flags, since connect calls it
// again after a refused sign-on.
void KarnBackend::logonStep() {
    xlogonCache = std::make_unique<SharedMemory>();
    xsignedOn = false;
    xcredentialsKnown = false;
    bool opened = xlogonCache->SharedMemOpen() == SharedMemory::SHM_DONE;
    if (!opened) {
        runLogonWindow();
        // The cache is kept by a program of its own, started with an argument vector.
        platform::system::Process keeper = platform::system::Process::start(
            platform::system::programDirectory() + "/dbgsignoff", {"STRSHRDMEMPROC"});
        // A keeper that does not start is only reported: the logon goes on with what the user
        // typed.
        if (!keeper.started()) messages().show(136, nullptr, errorBox, "dbgsignoff.EXE:", "PATH");
        return;
    }
    char host[SharedMemory::HostSize] = {};
    char user[SharedMemory::UserSize] = {}, password[SharedMemory::PasswordSize] = {};
    bool found = false;
    // With this name the machine has no host of its own yet: it takes the cache's current host and
    // then bears that host's name. Other names are searched for as they stand.
    if (std::strcmp(name(), "SLASHEEMP") == 0) {
        found = xlogonCache->SharedMemCurrentHost(host, user, password) == SharedMemory::SHM_DONE;
        if (found) setName(host);
    } else {
        found = xlogonCache->SharedMemHostSearch(name(), user, password, 0) ==
                SharedMemory::SHM_HOST_COPIED;
    }
    // The credentials come from the cache, so no window is shown and storeLogon has nothing to
    // write.
    if (found) {
        xcredentialsKnown = true;
        setUser(user);
        setPassword(password);
        setUserLen(10);
        setPasswordLen(10);
    }
    wipe(password, sizeof password);
    // Has to come before the close, because windowStep searches the open cache.
    if (!found) windowStep();
    xlogonCache->SharedMemClose();
}

// Called only after the host has accepted the sign-on, so refused credentials never reach the
// cache. Failing to open or write it leads to a message, not an exception: the connection itself
// stands.
void KarnBackend::storeLogon() {
    if (!xcredentialsKnown) {
        // logonStep closed the cache at its end, so it is opened anew for the write.
        if (xlogonCache->SharedMemOpen() != SharedMemory::SHM_DONE) {
            messages().show(137, nullptr, errorBox);
        } else {
            if (xlogonCache->SharedMemWrite(name(), user(), password()) != 0)
                messages().show(138, nullptr, warningBox);
            xlogonCache->SharedMemClose();
        }
    }
    xlogonCache.reset();
    // Signed on and stored: the password has served its purpose.
    wipePassword();
}

// ---- connect --------------------------------------------------------------------------------

std::string KarnBackend::wellKnownAddress(const std::string& hostName, unsigned char) {
    // Builds the router's location from the host's name. With no port variable set the result is
    // "TCP:3001:" followed by the dotted address; a host that cannot be resolved is refused before
    // a line is made.
    in_addr address{};
    if (!resolveHost(hostName, address)) throw ConnectionEcp(315, hostName.c_str(), __FILE__, __LINE__);
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, dotted, sizeof dotted);
    // The variable's text goes into the location unchecked by this function, so it has to be a
    // port the transport understands.
    std::string port = OSDefs::varDefined("VQDRNDBGPORT") ? OSDefs::getVarValue("VQDRNDBGPORT") : "3001";
    return "TCP:" + port + ":" + dotted;
}

// Gives the code page number that is sent to the host at sign-on. Two numbers change, 949 to 934
// and 950 to 938, two stay, and everything else becomes 850: a workstation on 1252 reports 850.
unsigned KarnBackend::codepage_map(unsigned codePage) {
    switch (codePage) {
        case 932: return 932;
        case 936: return 936;
        case 949: return 934;
        case 950: return 938;
        default: return 850;
    }
}

// Runs when a peer connects to a listening line; returning 0 turns it away. The closed flag is
// cleared only for an accepted peer, and acceptLine judges success by that flag.
int KarnBackend::open_hdlr(void* backend, sker* line) {
    KarnBackend* b = self(backend);
    // Only the router's host may take a line; on loopback the transport has checked the user.
    const sockaddr_in& peer = line->line()->pdata()->foreign_addr;
    // Both addresses are in network order and compare as they are. connect sets xrouterAddress
    // before makeLines, so it is in place when the host calls.
    if (b->xrouterAddress && peer.sin_addr.s_addr != b->xrouterAddress) return 0;
    if (line == b->xserviceLine.transport) b->xserviceClosed = false;
    if (line == b->xinterruptLine.transport) b->xinterruptClosed = false;
    return 1;
}

// Only notes the close. It can run while the line is being served, so destroying the line is left
// to dropLines; disconnect waits for these two flags.
int KarnBackend::close_hdlr(void* backend, sker* line) {
    KarnBackend* b = self(backend);
    if (line == b->xserviceLine.transport) b->xserviceClosed = true;
    if (line == b->xinterruptLine.transport) b->xinterruptClosed = true;
    return 1;
}

// Ends the wait in retireRouterLine, which then destroys the line.
int KarnBackend::router_close(void* backend, sker*) {
    self(backend)->xrouterClosed = true;
    return 0;
}

// Makes the two lines the host will connect to. If one cannot be made, the exception leaves the
// other in place, and connect clears up with dropLines.
void KarnBackend::makeLines() {
    // The port field between the colons is left empty; the location read back at the end is what
    // the host is told.
    std::string where = "TCP::" + localAddressFacing(xrouterAddress);
    for (Line* l : {&xserviceLine, &xinterruptLine}) {
        l->transport = sker_create(where.c_str());
        if (!l->transport) throw ConnectionEcp(319, name(), __FILE__, __LINE__);
        l->transport->go()->set_open_handler(l->transport, open_hdlr, this);
        l->transport->go()->set_close_handler(l->transport, close_hdlr, this);
    }
    // Comes before the lines listen, so the host cannot find a line without its procedures.
    ImportsAndExports();
    // Listening from the start lets the kernel hold the host's connection until the line takes
    // it (the transport's accept, which listens too, comes after the router's handshake).
    for (Line* l : {&xserviceLine, &xinterruptLine}) ::listen(l->transport->line()->pdata()->terminus_socket, 5);
    // connect_To_Router sends these two texts with the request for the debug server; they are how
    // the host learns where to connect.
    xserviceLocation = xserviceLine.transport->go()->location(xserviceLine.transport);
    xinterruptLocation = xinterruptLine.transport->go()->location(xinterruptLine.transport);
}

// Both lines export the reply callbacks, because a request may go out on either and is answered
// there. Stop events are exported on the interrupt line alone and ConnectComplete on the service
// line alone. The names are what the host calls, so they cannot be changed on this side only.
void KarnBackend::ImportsAndExports() {
    sker* s = xserviceLine.transport;
    sker* i = xinterruptLine.transport;
    s->go()->export_proc(s, "SuccessCallback", successCallback, this);
    s->go()->export_proc(s, "FailureCallback", failureCallback, this);
    s->go()->export_proc(s, "Message", Message, this);
    s->go()->export_proc(s, "ConnectComplete", ConnectionComplete, this);
    i->go()->export_proc(i, "SuccessCallback", successCallback, this);
    i->go()->export_proc(i, "FailureCallback", failureCallback, this);
    i->go()->export_proc(i, "Message", Message, this);
    i->go()->export_proc(i, "Execution_Stop", executionStop, this);
    i->go()->export_proc(i, "Watch_Stop", watchStop, this);
    i->go()->export_proc(i, "UnMonitored_Exception_Stop", unmonitoredExceptionStop, this);
    i->go()->export_proc(i, "Bound_Program_Ended", boundProgramEnded, this);
    // Bound on one line only, as are the next three on the service line. That is why resume,
    // startRemoteDebug, endRemoteDebug and disconnect name their line instead of using
    // xcurrentLine for the send.
    xcontinueHandle = i->go()->import_proc(i, "Continue");
    xshutDown = s->go()->import_proc(s, "Shut_Down");
    xstartRemoteDebug = s->go()->import_proc(s, "StartRemoteDebug");
    xendRemoteDebug = s->go()->import_proc(s, "EndRemoteDebug");
    // A handle belongs to the line it was imported on. Requests therefore take both the transport
    // and the handle from xcurrentLine.
    for (int p = 0; p < procCount; ++p) {
        if (!interruptOnly(p)) xserviceLine.handle[p] = s->go()->import_proc(s, kProcedureNames[p]);
        xinterruptLine.handle[p] = i->go()->import_proc(i, kProcedureNames[p]);
    }
}

// Serves the line once if input comes within the given milliseconds. False means that the time ran
// out or the poll failed, and that nothing was served.
bool KarnBackend::serveWithin(sker* line, int ms, bool nowait) {
    pollfd p{socketOf(line), POLLIN, 0};
    int r = 1;
    // Input the transport has already taken off the socket would not wake the poll, so with such
    // input the poll is skipped and the line served at once.
    if (ctn_buffered_input(p.fd) == 0) {
        // A signal restarts the wait with its full length, so the bound holds for each
        // uninterrupted wait.
        do r = ::poll(&p, 1, ms);
        while (r < 0 && errno == EINTR);
    }
    if (r != 1) return false;
    line->go()->service_exports(line, nowait ? 1 : 0);
    return true;
}

// Opens one router line and binds its procedures. Trapped errors are left to connect_To_Router,
// which calls this inside a trap; null means that no line could be made.
sker* KarnBackend::newRouterLine() {
    sker* r = sker_create("TCP");
    if (!r) return nullptr;
    // Stored before the open, so that retireRouterLine finds and destroys the line even when
    // opening it fails.
    xrouter = r;
    r->go()->open(r, xrouterLocation.c_str());
    r->go()->set_close_handler(r, router_close, this);
    // The close of an earlier router line leaves the flag true, and the wait in retireRouterLine
    // would then end before this line is closed.
    xrouterClosed = false;
    StartServer_import = r->go()->import_proc(r, "Start_MOX_Debugger_Server");
    ConnectServer_import = r->go()->import_proc(r, "Connect");
    r->go()->export_proc(r, "ExchangeAttr", exchangeAttrs, this);
    r->go()->export_proc(r, "SignonComplete", signonComplete, this);
    return r;
}

// Closes the router line and destroys it once the host has answered the close. Never called
// inside a serve of that line: the callbacks only note what arrived.
void KarnBackend::retireRouterLine() {
    // Does nothing without a router line, so the error paths can call it whether or not one was
    // made.
    if (!xrouter) return;
    sker* r = xrouter;
    // Taken out first: whatever happens during the close, a second call will not destroy the same
    // line again.
    xrouter = nullptr;
    seed* t = SEED_TRAPPED({
        r->go()->close(r);
        while (!xrouterClosed)
            if (!serveWithin(r, g_bounds.lineMs, false)) break;
    });
    // A close that fails is no error for the caller; the line is destroyed either way.
    if (t) DumpSKERMsg(t, "connect_To_Router");
    r->go_->destroy(r);
}

// The string and the number are read only to take them off the line; what counts is that the
// answer came. After an unreadable answer the flag stays false, and connect_To_Router fails when
// its wait runs out.
int KarnBackend::exchangeAttrs(void* backend, sker* line) {
    KarnBackend* b = self(backend);
    char* text = nullptr;
    int32_t number = 0;
    seed* t = SEED_TRAPPED({
        line->go()->get_params(line, 0, nullptr, netstr_create_by_addr(&text),
                               netint_create_by_addr(&number), nullptr);
    });
    // Freed ahead of the check, because the string may have been read before the number failed.
    std::free(text);
    if (t) {
        DumpSKERMsg(t, "exchangeAttrs");
        return 1;
    }
    b->xattrsReceived = true;
    return 0;
}

// Keeps two facts apart: xsignonReceived says that an answer came, xsignedOn that it was nonzero.
// A refusal thus ends the wait normally, and connect asks the user again instead of reporting a
// broken connection.
int KarnBackend::signonComplete(void* backend, sker* line) {
    KarnBackend* b = self(backend);
    int32_t result = 0;
    seed* t = SEED_TRAPPED({
        line->go()->get_params(line, 0, nullptr, netint_create_by_addr(&result), nullptr);
    });
    if (t) {
        DumpSKERMsg(t, "signonComplete");
        return 1;
    }
    b->xsignonReceived = true;
    if (result) b->xsignedOn = true;
    return 0;
}

// Gives 0 once the host has answered the sign-on, whether it accepted or refused, and 1001 when a
// line fails or stays silent for lineMs. The caller has to look at xsignedOn for the outcome.
int KarnBackend::connect_To_Router(const std::string&) {
    xattrsReceived = xsignonReceived = xsignonDone = false;
    bool failed = false;
    seed* t = SEED_TRAPPED({
        if (!newRouterLine()) {
            // The return leaves only the trapped block, not the method, so the failure is carried
            // out in this flag.
            failed = true;
            return;
        }
        xrouter->go()->send_proccall(xrouter, ConnectServer_import, 0,
                                     nullptr, netstr_create_by_val(clientVersion), nullptr);
        // The host answers with ExchangeAttr; the first router line then makes way for a second
        // one, on which the debug server is asked for.
        while (!xattrsReceived)
            if (!serveWithin(xrouter, g_bounds.lineMs, false)) {
                failed = true;
                return;
            }
    });
    // A trapped error and a silent host end alike; the line has to be retired before leaving,
    // because nothing else destroys it.
    if (t || failed) {
        if (t) DumpSKERMsg(t, "connect_To_Router");
        retireRouterLine();
        return 1001;
    }
    retireRouterLine();
    // The second line asks for the debug server. It sends the locations of the two listening
    // lines, then user, password and code page in that order, and waits for signonComplete
    // whatever its result.
    t = SEED_TRAPPED({
        if (!newRouterLine()) {
            failed = true;
            return;
        }
        sker* r = xrouter;
        std::int32_t codePage =
            static_cast<std::int32_t>(codepage_map(static_cast<unsigned>(platform::system::workstationCodePage())));
        r->go()->send_proccall(r, StartServer_import, 0, nullptr,
                               netint_create_by_val(5), netstr_create_by_val(xserviceLocation.c_str()),
                               netstr_create_by_val(xinterruptLocation.c_str()), nullptr);
        Write_TE_NAME_T(r, user());
        Write_TE_NAME_T(r, password());
        r->go()->send_args(r, 0, nullptr, netint_create_by_val(codePage), nullptr);
        while (!xsignonReceived)
            if (!serveWithin(r, g_bounds.lineMs, false)) {
                failed = true;
                return;
            }
    });
    if (t) DumpSKERMsg(t, "exchangeAttrs");
    retireRouterLine();
    if (t || failed) return 1001;
    // Reached only when the exchange ran to its end; the start of the method clears it for each
    // try.
    xsignonDone = true;
    return 0;
}

// Waits once, for up to lineMs, for the host to connect. It goes by the flag rather than by
// whether something was served, because open_hdlr clears the flag only for a peer it accepts.
bool KarnBackend::acceptLine(Line& line, bool& closedFlag) {
    // The terminus listens (makeLines), so that the wait below sees the host's connection.
    seed* t = SEED_TRAPPED({ serveWithin(line.transport, g_bounds.lineMs, false); });
    if (t) DumpSKERMsg(t, "connect");
    return !t && !closedFlag;
}

// Puts both lines under socketMgr, whose interact then calls serviceServer or serviceInterrupt
// when input arrives.
void KarnBackend::registerLines() {
    // The connection socket is there only once the host's connection was taken, so both acceptLine
    // calls have to come first.
    xserviceInput.fileno = xserviceLine.transport->line()->pdata()->connection_socket;
    xinterruptInput.fileno = xinterruptLine.transport->line()->pdata()->connection_socket;
    socketMgr.registerInputHandler(&xserviceInput, serviceServer, this);
    socketMgr.registerInputHandler(&xinterruptInput, serviceInterrupt, this);
    // Tells dropLines that there are handlers to take back; before this point there are none.
    xinputsRegistered = true;
}

// Returns to the unconnected state from any point of connect or disconnect, and may be called
// repeatedly.
void KarnBackend::dropLines() {
    // The handlers go before the lines: otherwise socketMgr would still hold sockets and handlers
    // of lines that no longer exist.
    if (xinputsRegistered) {
        socketMgr.unregisterInputHandler(&xserviceInput);
        socketMgr.unregisterInputHandler(&xinterruptInput);
        xinputsRegistered = false;
    }
    for (Line* l : {&xinterruptLine, &xserviceLine}) {
        if (l->transport) {
            sker* s = l->transport;
            // Cleared before the line is destroyed, so a close handler running meanwhile matches
            // neither line and changes no flag.
            l->transport = nullptr;
            s->go_->destroy(s);
        }
        *l = Line{};
    }
    // Closed is the resting state of both flags; only an accepted peer clears them. The current
    // line is the service line again, although it has no transport until the next connect.
    xserviceClosed = xinterruptClosed = true;
    xcurrentLine = &xserviceLine;
}

// Signs on, takes the host's two connections and checks the server. The loop repeats only after a
// refused sign-on; other failures drop what was made and throw. The state changes mark how far it
// came.
void KarnBackend::connect() {
    for (;;) {
        logonStep();
        // The logon cache is released here and on the later failures up to the sign-on, so no
        // failed connect leaves it held.
        if (connected()) {
            xlogonCache.reset();
            throw ConnectionEcp(310, name(), __FILE__, __LINE__);
        }
        // A job still in debug belongs to an earlier connection and is ended before new lines are
        // made.
        if (jobIsInDebug()) unDebugJob();
        xserverVersion.clear();
        xserviceClosed = xinterruptClosed = true;
        stateChangedTo(startingConnect);

        in_addr router{};
        xrouterAddress = 0;
        try {
            // Throws for a host that cannot be resolved. The address is then resolved once more in
            // binary form, which open_hdlr and localAddressFacing need.
            xrouterLocation = wellKnownAddress(name());
            resolveHost(name(), router);
            xrouterAddress = router.s_addr;
        } catch (...) {
            xlogonCache.reset();
            throw;
        }
        seed* t = nullptr;
        try {
            t = SEED_TRAPPED({ makeLines(); });
        } catch (const ConnectionEcp&) {
            // Only a marker that something failed, so that both kinds of failure take the path
            // below. It is compared with null and must not be used as a pointer.
            t = reinterpret_cast<seed*>(1);
        }
        if (t) {
            dropLines();
            xlogonCache.reset();
            stateChangedTo(connectionDropped);
            throw ConnectionEcp(319, name(), __FILE__, __LINE__);
        }
        std::string version = clientVersion;
        // For "3.2" the part before the dot is "3", giving 3. The number is compared with the
        // server's at the end of connect.
        currentMajor = std::strtol(version.substr(0, version.find('.')).c_str(), nullptr, 10);

        if (connect_To_Router(name()) != 0) {
            dropLines();
            xlogonCache.reset();
            stateChangedTo(disconnectCompleted);
            throw ConnectionEcp(313, name(), __FILE__, __LINE__);
        }
        if (!xsignedOn) {
            messages().show(131, nullptr, errorBox);
            // With the name replaced, the next logonStep does not look up the refused host again
            // and so does not pick the same cached password.
            setName("EMPTYHOST");
            // A refused sign-on leaves no listening line behind.
            dropLines();
            continue;
        }
        storeLogon();
        break;
    }

    // The interrupt line is taken first. If it does not come, the service line is not waited for,
    // which spares a second lineMs.
    bool interruptOpen = acceptLine(xinterruptLine, xinterruptClosed);
    bool serviceOpen = interruptOpen && acceptLine(xserviceLine, xserviceClosed);
    // The flags are looked at again because a line that was accepted may have been closed by the
    // time the other one came.
    if (!interruptOpen || !serviceOpen || xserviceClosed || xinterruptClosed) {
        dropLines();
        stateChangedTo(disconnectCompleted);
        throw ConnectionEcp(311, name(), __FILE__, __LINE__);
    }
    registerLines();
    xcurrentLine = &xserviceLine;
    // The host sends ConnectComplete unasked, so the wait is prepared by hand where sendRequest
    // would do it for a request.
    xexpectedKind = kindConnectComplete;
    xreplyReceived = false;
    xreplyFailed = false;
    try {
        wait_for_Response();
    } catch (...) {
        // A wait that runs out has already set the state to dropped; only the lines are left to
        // clear.
        dropLines();
        throw;
    }
    if (xreplyFailed) {
        dropLines();
        stateChangedTo(disconnectCompleted);
        throw ConnectionEcp(313, name(), __FILE__, __LINE__);
    }
    // For a server at "3.3.7" this is "3". Without a dot the whole text is taken, and an empty
    // text gives 0.
    std::string major = xserverVersion.substr(0, xserverVersion.find('.'));
    long serverMajor = std::strtol(major.c_str(), nullptr, 10);
    if (serverMajor != currentMajor) {
        // A server of another major version is not spoken to: its lines go.
        dropLines();
        stateChangedTo(disconnectCompleted);
        throw ConnectionEcp(318, name(), __FILE__, __LINE__);
    }
    stateChangedTo(connectCompleted);
    xcurrentLine = &xserviceLine;
    // The values are 0 for a running program, 1 for one that stands and 2 for one that has ended.
    // The loops in continu and waitOnStop run while it is 0.
    xstopState = 1;
}

// ---- callbacks ------------------------------------------------------------------------------

namespace {
// Replaces the block with one made on this side, so that a failure the host did not describe still
// reaches the user with a code and a text. If memory runs out the block is null, which hostError
// accepts.
void interruptedError(_R7K_EXPANDED_ERROR_CODE*& block, const char* text) {
    Free_R7K_EXPANDED_ERROR_CODE(block);
    block = nullptr;
    TE_ERROR_CODE_T* code = nullptr;
    Build_TE_ERROR_CODE(&code, "R7K0011", text);
    block = static_cast<_R7K_EXPANDED_ERROR_CODE*>(std::calloc(1, sizeof *block));
    if (!block) {
        std::free(code);
        return;
    }
    std::memcpy(&block->ErrorCode, code, sizeof *code);
    std::free(code);
    Build_R7K_EXPANDED_ERROR_CODE(&block);
}
}  // namespace

// Reads the reply's kind and, for the kinds listed, its data into xreply. It runs inside the wait
// for that reply. Setting xreceivedKind to the expected kind is what ends the wait, so a reply
// that fits no request has to put it back to kindNone.
int KarnBackend::successCallback(void* backend, sker* line) {
    KarnBackend* b = self(backend);
    bool dropped = false, outer = false;
    seed* t = SEED_TRAPPED({
        line->go()->get_params(line, 0, nullptr, netint_create_by_addr(&b->xreceivedKind), nullptr);
        if (b->xreceivedKind != b->xexpectedKind) {
            // The reply of the request a stop handler's requests are nested in is kept for it.
            outer = b->xouterKind != kindNone && b->xreceivedKind == b->xouterKind;
            // The outer request's reply is read in full like an awaited one; leaving its data on
            // the line would spoil the next read.
            if (!outer) {
                dropped = true;
                return;
            }
        }
        switch (b->xreceivedKind) {
            case kindListJobs:
                // Frees a list that arrived earlier and that nobody collected.
                std::free(b->xreply.jobs);
                b->xreply.jobs = nullptr;
                Read_TE_JOBL_T(line, &b->xreply.jobs);
                break;
            case kindSubmitDebugCommand:
                b->xreply.results = nullptr;
                Read_TE_RESULT_BUFFER_T(line, &b->xreply.results);
                break;
            case kindRetrievePgmInfo:
                std::free(b->xreply.pgmInfo);
                b->xreply.pgmInfo = nullptr;
                ReadShortMatBPgm_T(line, &b->xreply.pgmInfo);
                break;
            case kindCallStack:
                // readStackEntries appends, so rows of an earlier reply have to go first, together
                // with their procedure names.
                freeStackEntries(b->xreply.stack);
                readStackEntries(line, b->xreply.stack);
                break;
            case kindStackHeadings:
                readHeadings(line, b->xreply.headings);
                break;
            case kindRetrieveDebugAttribute: {
                char* field = b->xreply.name;
                Read_TE_NAME_T(line, &field);
                // The field comes without a terminator, so the extra byte at its end is set here.
                b->xreply.name[TE_NAME_LEN] = '\0';
                break;
            }
            // Data of other kinds stays on the line, and the request reads it itself after the
            // wait, through readReply or readText.
            default:
                break;
        }
    });
    // The kind is reset so that the wait goes on for the reply it really expects.
    if (dropped) {
        b->xreceivedKind = kindNone;
        return 1;
    }
    // Noted for OuterAwait, which hands it to the interrupted request when the stop handler ends.
    // The nested request keeps waiting for its own reply.
    if (outer && !t) {
        b->xouterArrived = true;
        b->xreceivedKind = kindNone;
        return 0;
    }
    // An unreadable reply is turned into a failed one with its own error block, so the requester
    // gets an exception, not half-read data.
    if (t) {
        DumpSKERMsg(t, "successCallback");
        interruptedError(b->xerrorCode, "Operation Interrupted");
        b->xreplyFailed = b->xreplyReceived = true;
        return 1;
    }
    b->xreplyReceived = true;
    b->xreplyFailed = false;
    return 0;
}

// The counterpart of successCallback, with the same treatment of late and outer replies. In place
// of data it reads an error block, and only for the kinds that carry one.
int KarnBackend::failureCallback(void* backend, sker* line) {
    KarnBackend* b = self(backend);
    bool dropped = false, outer = false;
    seed* t = SEED_TRAPPED({
        line->go()->get_params(line, 0, nullptr, netint_create_by_addr(&b->xreceivedKind), nullptr);
        if (b->xreceivedKind != b->xexpectedKind) {
            outer = b->xouterKind != kindNone && b->xreceivedKind == b->xouterKind;
            if (!outer) {
                dropped = true;
                return;
            }
        }
        if (carriesErrorCode(b->xreceivedKind)) {
            // One block is held at a time: the earlier one is freed, so xerrorCode describes the
            // latest failure that carried a block.
            Free_R7K_EXPANDED_ERROR_CODE(b->xerrorCode);
            b->xerrorCode = nullptr;
            Read_R7K_EXPANDED_ERROR_CODE(line, &b->xerrorCode);
        }
    });
    if (dropped) {
        b->xreceivedKind = kindNone;
        return 1;
    }
    if (outer) {
        if (t) interruptedError(b->xerrorCode, "Operation Interrupted");
        // Both flags are kept apart from those of the nested request. The outer request raises the
        // error when it resumes its wait.
        b->xouterArrived = b->xouterFailed = true;
        b->xreceivedKind = kindNone;
        return t ? 1 : 0;
    }
    if (t) {
        DumpSKERMsg(t, "failureCallback");
        interruptedError(b->xerrorCode, "Operation Interrupted");
    }
    // The wait itself ends through the kind; xreplyFailed is what raiseIfFailed looks at
    // afterwards.
    b->xreplyFailed = b->xreplyReceived = true;
    return t ? 1 : 0;
}

// Takes the text off the line and drops it. No request awaits kindMessage, so a wait that sees it
// simply goes on.
int KarnBackend::Message(void* backend, sker* line) {
    KarnBackend* b = self(backend);
    char* text = nullptr;
    seed* t = SEED_TRAPPED({ line->go()->get_params(line, 0, nullptr, netstr_create_by_addr(&text), nullptr); });
    std::free(text);
    if (t) {
        DumpSKERMsg(t, "Message");
        interruptedError(b->xerrorCode, "Skerrow trap activated in Message call");
        b->xreplyFailed = b->xreplyReceived = true;
        return 1;
    }
    b->xreceivedKind = kindMessage;
    return 0;
}

// Stores the server's version text, which SupportedServerFunctions and the major number check go
// by, and ends the wait that connect prepared.
int KarnBackend::ConnectionComplete(void* backend, sker* line) {
    KarnBackend* b = self(backend);
    char* text = nullptr;
    seed* t = SEED_TRAPPED({ line->go()->get_params(line, 0, nullptr, netstr_create_by_addr(&text), nullptr); });
    if (t) {
        std::free(text);
        DumpSKERMsg(t, "ConnectionComplete");
        interruptedError(b->xerrorCode, "Skerrow trap activated in ConnectionComplete");
        b->xreplyFailed = b->xreplyReceived = true;
        return 1;
    }
    b->xserverVersion = text ? text : "";
    std::free(text);
    b->xreceivedKind = kindConnectComplete;
    b->xreplyReceived = true;
    b->xreplyFailed = false;
    return 0;
}

// Called by socketMgr when the service line has input; the callbacks above run from here. The
// exception passes through interact to whoever is waiting, and the state is changed first so that
// it is right when it gets there.
void KarnBackend::serviceServer(__file*, void* backend) {
    KarnBackend* b = self(backend);
    sker* s = b->xserviceLine.transport;
    seed* t = SEED_TRAPPED({ s->go()->service_exports(s, 0); });
    if (t) {
        b->stateChangedTo(connectionDropped);
        DumpSKERMsg(t, "serviceServer");
        throw ConnectionEcp(317, b->name(), __FILE__, __LINE__);
    }
}

// Does the same for the interrupt line, with an error number of its own. Stop events come in here,
// so the requests a stop handler makes run nested inside this call.
void KarnBackend::serviceInterrupt(__file*, void* backend) {
    KarnBackend* b = self(backend);
    sker* s = b->xinterruptLine.transport;
    seed* t = SEED_TRAPPED({ s->go()->service_exports(s, 0); });
    if (t) {
        b->stateChangedTo(connectionDropped);
        DumpSKERMsg(t, "serviceInterrupt");
        throw ConnectionEcp(316, b->name(), __FILE__, __LINE__);
    }
}

// ---- the request discipline ---------------------------------------------------------------

void KarnBackend::checkConnected() const {
    // Comes ahead of a use of the lines, because their transports are null while there is no
    // connection.
    if (!connected()) throw ConnectionEcp(314, name(), __FILE__, __LINE__);
}

// Lets socketMgr deliver callbacks until the expected kind arrives. Returning means that a reply
// came, not that it was a success: the caller looks at xreplyFailed.
void KarnBackend::wait_for_Response() {
    // Clears the kind of the previous exchange, which could equal the one now awaited and end the
    // wait at once.
    xreceivedKind = kindNone;
    if (xexpectedKind == kindNone) return;
    using clock = std::chrono::steady_clock;
    // One deadline covers the whole wait, so messages and dropped replies arriving meanwhile do
    // not prolong it.
    auto deadline = clock::now() + std::chrono::milliseconds(g_bounds.replyMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0 || socketMgr.interact(1, static_cast<int>(left)) < 0) {
            // The host has not answered within the bound: the connection counts as lost.
            stateChangedTo(connectionDropped);
            throw ConnectionEcp(319, name(), __FILE__, __LINE__);
        }
        // The program stopped while the request was waiting: the handler has already dealt with
        // the stop, and the exception tells the requester that its reply did not come first. A
        // watch stop is not among these kinds, so the wait goes on after it.
        if (xreceivedKind == kindUnmonitoredExceptionStop || xreceivedKind == kindExecutionStop ||
            xreceivedKind == kindInterrupted)
            throw InterruptEcp(__FILE__, __LINE__);
        if (xreceivedKind == kindBoundProgramEnded) throw ProgramEndedEcp(__FILE__, __LINE__);
        if (xreceivedKind == xexpectedKind) return;
    }
}

// Returns without effect after a successful reply. The number passed in selects the message of the
// exception, and the host's own code and text go along in the block.
void KarnBackend::raiseIfFailed(std::uint16_t id) {
    if (!xreplyFailed) return;
    HostErrorBlock block = hostError(xerrorCode);
    throw BackendErrorEcp(&block, this, __FILE__, __LINE__, id);
}

// Only sends; waiting and raising are the caller's part. The methods that treat a stop or a
// failure in their own way use this directly, the others go through request.
template <class Send>
void KarnBackend::sendRequest(const char* operation, RequestKind kind, Send&& send) {
    checkConnected();
    // Noted before the send, because the callbacks compare with it as soon as input is served.
    xexpectedKind = kind;
    xreplyReceived = false;
    xreplyFailed = false;
    // The reply comes on the line the request goes out on: it is served first, ahead of a stop
    // event the host sends at the same time on the other line.
    if (xcurrentLine->transport) socketMgr.setPreferred(socketOf(xcurrentLine->transport));
    // A send that fails leaves the line in an unknown position, so the connection is given up at
    // once instead of tried again.
    seed* t = SEED_TRAPPED({ send(); });
    if (t) {
        DumpSKERMsg(t, operation);
        stateChangedTo(connectionDropped);
        throw ConnectionEcp(319, name(), __FILE__, __LINE__);
    }
}

// The usual full exchange: send, wait, raise. After it returns, data not read by successCallback
// still stands on the line and has to be read before the next request.
template <class Send>
void KarnBackend::request(const char* operation, RequestKind kind, Send&& send) {
    sendRequest(operation, kind, std::forward<Send>(send));
    wait_for_Response();
    raiseIfFailed();
}

// Reads the one string that follows a success reply. It has to be given the line the request went
// out on, since the reply's data stands there.
std::string KarnBackend::readText(sker* line) {
    char* text = nullptr;
    seed* t = SEED_TRAPPED({ line->go()->get_params(line, 0, nullptr, netstr_create_by_addr(&text), nullptr); });
    std::string out = text ? text : "";
    std::free(text);
    if (t) {
        DumpSKERMsg(t, "readText");
        stateChangedTo(connectionDropped);
        throw ConnectionEcp(319, name(), __FILE__, __LINE__);
    }
    return out;
}

// ---- requests -----------------------------------------------------------------------------

std::unique_ptr<JobList> KarnBackend::listJobs(const SimpleName& jobName, const SimpleName& userName,
                                               const JobNumber& number, const JobStatus& status) {
    // The three parts are joined without separators, so their places depend on the width of each
    // part. The result is padded with blanks or cut to JOB_NAME_LEN.
    std::string qualified = jobName.str() + userName.str() + number.str();
    qualified.resize(JOB_NAME_LEN, ' ');
    sker* s = xcurrentLine->transport;
    request("listJobs", kindListJobs, [&] {
        // The call carries no arguments of its own; the fixed-width fields follow as separate
        // writes, in the order the host reads them.
        s->go()->send_proccall(s, xcurrentLine->handle[procListJobs], 0, nullptr, nullptr);
        Write_JOB_NAME(s, qualified.c_str());
        Write_TE_NAME_T(s, status.text());
    });
    auto list = std::make_unique<JobList>();
    TE_JOBL_T* jobs = xreply.jobs;
    // Taken out of xreply, so that neither the next reply nor the destructor frees it a second
    // time.
    xreply.jobs = nullptr;
    if (jobs) {
        for (int i = 0; i < jobs->NumberOfJobs; ++i) {
            TE_JOBL_ENTRY_T* e = TE_JOBL_entry(jobs, i);
            // The fields of an entry have a fixed width and need not be terminated, hence the
            // explicit lengths. The jobs hold copies, so the block can be freed after the loop.
            list->push_back(std::make_unique<Job>(SimpleName::fromField(e->JobName),
                                                  SimpleName::fromField(e->UserName),
                                                  JobNumber(std::string(e->JobNumber, TE_JOB_NUM_LEN).c_str()),
                                                  JobStatus(std::string(e->JobStatus, TE_NAME_LEN).c_str()),
                                                  this));
        }
        std::free(jobs);
    }
    return list;
}

// Does not use wait_for_Response: a host that stays silent gives false here, while there it would
// count as a lost connection. Only a transport error throws.
bool KarnBackend::ping() {
    checkConnected();
    sker* s = xcurrentLine->transport;
    xexpectedKind = kindPing;
    xreplyReceived = false;
    xreplyFailed = false;
    seed* t = SEED_TRAPPED({
        s->go()->send_proccall(s, xcurrentLine->handle[procPing], 0, nullptr, nullptr);
        for (int pass = 0; pass < 5 && !xreplyReceived; ++pass) {
            // Each pass waits up to passMs and prints one mark. With a passMs of 200 a silent host
            // costs 5 times 200 milliseconds, one second in all.
            serveWithin(s, g_bounds.passMs, true);
            std::fputs("#", stdout);
            std::fflush(stdout);
        }
    });
    std::fputs("\n", stdout);
    std::fflush(stdout);
    if (t) {
        DumpSKERMsg(t, "ping");
        stateChangedTo(connectionDropped);
        throw ConnectionEcp(319, name(), __FILE__, __LINE__);
    }
    return xreplyReceived && !xreplyFailed;
}

void KarnBackend::boundProgramTermNotify(const SimpleName& library, const SimpleName& program,
                                         long notify) {
    // A nonzero notify asks the host to report the end of the given program; endRemoteDebug sends
    // 0 with empty names to take that back.
    sker* s = xcurrentLine->transport;
    request("boundProgramTermNotify", kindBndPgmTermNotify, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procBndPgmTermNotify], 0, nullptr,
                               netint_create_by_val(static_cast<std::int32_t>(notify)),
                               netstr_create_by_val(library.text()),
                               netstr_create_by_val(program.text()), nullptr);
    });
    // With 0 no data follows. Otherwise a time stamp does, and it has to be read even without a
    // job to give it to, or the next read would find it.
    if (notify == 0) return;
    std::string stamp = readText(s);
    if (jobIsInDebug()) jobInDebug()->setStartPgmTimeStamp(stamp.c_str());
}

// Ends debugging in four steps: the notification is switched off, source debugging ended, a
// program that stands is let go, and the service line told to end. A stop or program end that
// comes in between is swallowed, since it must not keep the rest from running.
void KarnBackend::endRemoteDebug() {
    checkConnected();
    try {
        boundProgramTermNotify(SimpleName(), SimpleName(), 0);
    } catch (const ProgramEndedEcp&) {
    } catch (const InterruptEcp&) {
    }
    sker* s = xcurrentLine->transport;
    sendRequest("endRemoteDebug", kindEndSourceDebug, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procEndSourceDebug], 0, nullptr, nullptr);
    });
    // The wait may end with a stop in place of the reply. xreplyFailed is then still false from
    // the send, so raiseIfFailed lets the ending go on.
    try {
        wait_for_Response();
    } catch (const ProgramEndedEcp&) {
    } catch (const InterruptEcp&) {
    }
    raiseIfFailed();
    // Set only while this ends debugging: a failure on the way out must not leave the
    // exceptions of a later session resumed unseen.
    struct Ending {
        bool& flag;
        ~Ending() { flag = false; }
    } ending{xendingDebug};
    // The interrupt line is current while the program stands at a stop. Without the continue it
    // would stay there after debugging has ended.
    if (interruptLineCurrent()) {
        // Makes unmonitoredExceptionStop resume the program by itself, since the caller no longer
        // waits for stops.
        xendingDebug = true;
        try {
            continu(currentJob()->moxThread(), false);
        } catch (const ProgramEndedEcp&) {
        } catch (const InterruptEcp&) {
        }
    }
    // Chosen by name, because EndRemoteDebug was imported on the service line only.
    sker* service = xserviceLine.transport;
    request("endRemoteDebug", kindEndRemoteDebug, [&] {
        service->go()->send_proccall(service, xendRemoteDebug, 0, nullptr, nullptr);
    });
}

void KarnBackend::startRemoteDebug(const SimpleName& jobName, const JobNumber& number,
                                   const SimpleName& userName) {
    std::string production = OSDefs::getVarValue("VQDRNUPRD");
    // "n" or "N" becomes *NO and "y" or "Y" becomes *YES; an unset variable or any other text
    // sends an empty string. Whole words such as "yes" are not recognised.
    const char* value = production == "n" || production == "N"   ? "*NO"
                        : production == "y" || production == "Y" ? "*YES"
                                                                 : "";
    sker* service = xserviceLine.transport;
    request("startRemoteDebug", kindStartRemoteDebug, [&] {
        service->go()->send_proccall(service, xstartRemoteDebug, 0, nullptr,
                                     netstr_create_by_val(jobName.text()),
                                     netstr_create_by_val(userName.text()),
                                     netstr_create_by_val(number.text()), netstr_create_by_val(value),
                                     nullptr);
    });
}

std::string KarnBackend::resolveLibrary(const SimpleName& jobName, const SimpleName& userName,
                                        const JobNumber& number, const SimpleName& library,
                                        const SimpleName& program, const char* objectType) {
    sker* s = xcurrentLine->transport;
    // Sends the job, the library, the program and the type as strings; a null type goes out as an
    // empty one. The answer is a single text, read after the success reply.
    request("resolveLibrary", kindResolveLibrary, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procResolveLibrary], 0, nullptr,
                               netstr_create_by_val(jobName.text()), netstr_create_by_val(userName.text()),
                               netstr_create_by_val(number.text()), netstr_create_by_val(library.text()),
                               netstr_create_by_val(program.text()),
                               netstr_create_by_val(objectType ? objectType : ""), nullptr);
    });
    return readText(s);
}

ShortMatBPgm_T* KarnBackend::retrievePgmInfo(const SimpleName& program, const SimpleName& library,
                                             const SimpleName& type) {
    sker* s = xcurrentLine->transport;
    // Waits and checks by itself where request would raise the usual error, because the error
    // number depends on the host's message: CPFAC08 gives 330, others 308.
    sendRequest("retrievePgmInfo", kindRetrievePgmInfo, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procRetrievePgmInfo], 0, nullptr, nullptr);
        Write_TE_NAME_T(s, program.text());
        Write_TE_NAME_T(s, library.text());
        Write_TE_NAME_T(s, type.text());
    });
    wait_for_Response();
    if (xreplyFailed) {
        HostErrorBlock block = hostError(xerrorCode);
        throw BackendErrorEcp(&block, this, __FILE__, __LINE__, block.messageId() == "CPFAC08" ? 330 : 308);
    }
    ShortMatBPgm_T* info = xreply.pgmInfo;
    // Ownership passes to the caller, who frees the block with std::free; it may be null.
    xreply.pgmInfo = nullptr;
    return info;
}

namespace {
// The compiler identifier a view sends with its requests (zeros for a view of no module).
// The host's id of a registered view; 0 for one the host does not know.
// The host id of a registered view: NotInDebugEcp for another, before anything is sent.
std::int32_t registeredId(const ModView* view) {
    // Called before the request is prepared, so a null view leaves the request state and the line
    // untouched. The cast is unchecked: the argument has to be a View.
    if (!view) throw NotInDebugEcp("view", "", __FILE__, __LINE__);
    return static_cast<std::int32_t>(static_cast<const View*>(view)->id());
}

// Commands and watches may come without a registered view and send 0 in that case; steps and
// breakpoints use registeredId instead.
std::int32_t hostViewId(const ModView* view) {
    return view && view->inDebug() ? static_cast<std::int32_t>(static_cast<const View*>(view)->id()) : 0;
}

// The result may consist of zero bytes and is written by its data and fixed length, not as a C
// string. Callers keep it in a local so that the data lives through the send.
std::string compilerOf(const ModView* view) {
    const View* v = dynamic_cast<const View*>(view);
    return v ? v->compilerId().str() : std::string(CompilerID::Length, '\0');
}
}  // namespace

SubmitResult KarnBackend::submitDebugCommand(const ModView* view, const std::string& command) {
    checkConnected();
    // Looks at the first four characters in lower case: "STEP 5" becomes "step" and is treated as
    // the start of a step. The thread is told before the command goes out, because the stop it
    // causes can arrive while the reply is awaited.
    std::string head = command.substr(0, 4);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head == "step") stepStarted(nullptr);
    sker* s = xcurrentLine->transport;
    std::string compiler = compilerOf(view);
    request("submitDebugCommand", kindSubmitDebugCommand, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procSubmitDebugCommand], 0, nullptr,
                               netint_create_by_val(hostViewId(view)),
                               netstr_create_by_val(command.c_str()), nullptr);
        Write_TE_COMPILER_ID_T(s, compiler.data());
    });
    TE_RESULT_BUFFER_T* block = xreply.results;
    // The block now belongs to this call and goes into SubmitResult; xreply must not keep it.
    xreply.results = nullptr;
    return SubmitResult(block);
}

const KarnMachine::WatchReply& KarnBackend::addWatch(const ModView* view, const SourcePosition& position,
                                                     const char* expression, long length) {
    sker* s = xcurrentLine->transport;
    std::string compiler = compilerOf(view);
    // On the service line the procedure has no binding: the send fails as a transport error.
    request("addWatch", kindSetWatch, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procSetWatch], 0, nullptr,
                               netstr_create_by_val(expression ? expression : ""),
                               netint_create_by_val(hostViewId(view)),
                               netint_create_by_val(position.numberOfPositions() ? static_cast<std::int32_t>(position.line(0)) : 0),
                               netint_create_by_val(static_cast<std::int32_t>(length)), nullptr);
        Write_TE_COMPILER_ID_T(s, compiler.data());
    });
    // The watch's number, length, status and address follow the success reply on the same line.
    WatchReply reply;
    char* address = nullptr;
    seed* t = SEED_TRAPPED({
        s->go()->get_params(s, 0, nullptr, netint_create_by_addr(&reply.watchNumber),
                            netint_create_by_addr(&reply.length), netint_create_by_addr(&reply.status),
                            netstr_create_by_addr(&address), nullptr);
    });
    reply.address = address ? address : "";
    std::free(address);
    if (t) {
        DumpSKERMsg(t, "addWatch");
        stateChangedTo(connectionDropped);
        throw ConnectionEcp(319, name(), __FILE__, __LINE__);
    }
    // Kept in a member because the method returns a reference: the reply is valid until the next
    // watch is added.
    xwatchReply = reply;
    // A nonzero status is only shown, not thrown. The reply is returned all the same, so the
    // caller has to look at the status before using the watch number.
    if (reply.status == 1)
        messages().show_task_modal(118, 0x11040);
    else if (reply.status != 0)
        messages().show_task_modal(123, 0x11040);
    return xwatchReply;
}

void KarnBackend::setDebugAttribute(const SimpleName& attribute, const SimpleName& value) {
    sker* s = xcurrentLine->transport;
    request("setDebugAttribute", kindSetDebugAttribute, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procSetDebugAttribute], 0, nullptr, nullptr);
        Write_TE_NAME_T(s, attribute.text());
        Write_TE_NAME_T(s, value.text());
    });
}

SimpleName KarnBackend::retrieveDebugAttribute(const SimpleName& attribute) {
    sker* s = xcurrentLine->transport;
    request("retrieveDebugAttribute", kindRetrieveDebugAttribute, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procRetrieveDebugAttribute], 0, nullptr, nullptr);
        Write_TE_NAME_T(s, attribute.text());
    });
    // successCallback has put the field into xreply.name; it is turned into a SimpleName right
    // away, because the next such reply overwrites it.
    return SimpleName::fromField(xreply.name);
}

// Compares the whole version text, not its order. "3.1" has none of the bits, "3.2" the second
// highest, "3.3.7" the two highest, and any other text, "3.3" as well, the five highest.
std::uint32_t KarnBackend::SupportedServerFunctions() const {
    if (xserverVersion == "3.1") return 0;
    if (xserverVersion == "3.2") return 0x40000000u;
    if (xserverVersion == "3.3.7") return 0xC0000000u;
    return 0xF8000000u;
}



// Bound on the interrupt line only, like the other watch calls, so it needs a program that stands.
// The compiler identifier follows the call as a field of its own.
void KarnBackend::removeWatch(const ModView* view, long watchNumber) {
    sker* s = xcurrentLine->transport;
    std::string compiler = compilerOf(view);
    request("removeWatch", kindClearWatch, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procClearWatch], 0, nullptr,
                               netint_create_by_val(static_cast<std::int32_t>(watchNumber)),
                               netint_create_by_val(hostViewId(view)), nullptr);
        Write_TE_COMPILER_ID_T(s, compiler.data());
    });
}

void KarnBackend::removeAllWatches(const ModView* view) {
    sker* s = xcurrentLine->transport;
    std::string compiler = compilerOf(view);
    request("removeAllWatches", kindClearAllWatches, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procClearAllWatches], 0, nullptr,
                               netint_create_by_val(hostViewId(view)), nullptr);
        Write_TE_COMPILER_ID_T(s, compiler.data());
    });
}

// ---- disconnect ---------------------------------------------------------------------------

void KarnBackend::disconnect() {
    // Lets a standing program go, sends Shut_Down and waits for the host to close both lines.
    // Whether it ends well or with an exception from the closing, the lines are dropped.
    checkConnected();
    stateChangedTo(startingDisconnect);
    if (interruptLineCurrent()) {
        try {
            continu(currentJob()->moxThread(), false);
        } catch (const ProgramEndedEcp&) {
        } catch (const InterruptEcp&) {
        }
    }
    // Shut_Down has no reply that is waited for; the closing of the lines is the answer, so
    // neither request nor wait_for_Response is used.
    xexpectedKind = kindShutDown;
    sker* service = xserviceLine.transport;
    seed* t = SEED_TRAPPED({ service->go()->send_proccall(service, xshutDown, 0, nullptr, nullptr); });
    if (t) {
        DumpSKERMsg(t, "disconnect");
        dropLines();
        stateChangedTo(connectionDropped);
        throw ConnectionEcp(319, name(), __FILE__, __LINE__);
    }
    // The host closes both lines. Each pass waits for input on the lines still open (a pass
    // ends early when some arrives) and serves one datum of each.
    for (int pass = 0; !(xserviceClosed && xinterruptClosed); ++pass) {
        // Bounds the whole wait: with 10 passes of 200 milliseconds a host that never closes is
        // given up after about two seconds.
        if (pass >= g_bounds.closePasses) {
            dropLines();
            stateChangedTo(connectionDropped);
            throw ConnectionEcp(319, name(), __FILE__, __LINE__);
        }
        std::vector<pollfd> fds;
        if (!xserviceClosed) fds.push_back({socketOf(xserviceLine.transport), POLLIN, 0});
        if (!xinterruptClosed) fds.push_back({socketOf(xinterruptLine.transport), POLLIN, 0});
        // Input already held by the transport does not show in the poll. With such input the poll
        // returns at once and the lines are served without delay.
        bool buffered = false;
        for (const pollfd& p : fds) buffered = buffered || ctn_buffered_input(p.fd) > 0;
        ::poll(fds.data(), fds.size(), buffered ? 0 : g_bounds.passMs);
        // Both open lines are served in each pass, whichever had input, so one busy line cannot
        // hold up the close of the other.
        for (auto [line, closed] : {std::pair<Line*, bool*>{&xserviceLine, &xserviceClosed},
                                    std::pair<Line*, bool*>{&xinterruptLine, &xinterruptClosed}}) {
            if (*closed) continue;
            sker* s = line->transport;
            // A line that fails while it is being closed counts as closed: the host may simply
            // have gone first.
            if (SEED_TRAPPED({ s->go()->service_exports(s, 1); })) *closed = true;
        }
    }
    dropLines();
    stateChangedTo(disconnectCompleted);
}

// ---- view requests ------------------------------------------------------------------------

// Reads what follows a success reply; a reply the decoders refuse drops the connection.
template <class Read>
void KarnBackend::readReply(const char* operation, Read&& read) {
    // Reads on the line that is current now, so it has to follow the request directly, before
    // another exchange moves the line on.
    sker* s = xcurrentLine->transport;
    seed* t = SEED_TRAPPED({ read(s); });
    if (t) {
        DumpSKERMsg(t, operation);
        stateChangedTo(connectionDropped);
        throw ConnectionEcp(319, name(), __FILE__, __LINE__);
    }
}

// A form of sendRequest that other files can call, since the template is defined only here. It
// does not wait: the caller still has to call wait_for_Response and raiseIfFailed.
void KarnBackend::sendCall(const char* operation, RequestKind kind, const std::function<void(sker*)>& send) {
    sendRequest(operation, kind, [&] { send(xcurrentLine->transport); });
}

// The same for readReply: it takes the data that follows a success reply and gives up the
// connection when that cannot be read.
void KarnBackend::readCall(const char* operation, const std::function<void(sker*)>& read) {
    readReply(operation, read);
}

std::unique_ptr<ViewInDebug> KarnBackend::registerDebugView(const View& view) {
    // The host finds a view by program, library, type, module and view number, so a view outside a
    // program cannot be registered. This is checked before anything is sent.
    const Module* module = dynamic_cast<const Module*>(view.mod());
    const Program* program = module ? module->program() : nullptr;
    if (!program) throw InternalErrorException("view.module()->program()!=NULL", __FILE__, __LINE__);
    sker* s = xcurrentLine->transport;
    request("registerDebugView", kindRegisterDebugView, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procRegisterDebugView], 0, nullptr, nullptr);
        Write_TE_NAME_T(s, program->name().text());
        Write_TE_NAME_T(s, program->library().text());
        Write_TE_NAME_T(s, program->type().text());
        Write_TE_NAME_T(s, module->moduleName().text());
        s->go()->send_args(s, 0, nullptr, netint_create_by_val(static_cast<std::int32_t>(view.number())), nullptr);
        Write_TE_NAME_T(s, view.typeName().text());
    });
    std::int32_t id = 0, lines = 0;
    // The returned name and time stamp are read only to take them off the line; the id and the
    // line count are what is used.
    char nameField[TE_NAME_LEN + 1] = {}, stamp[14] = {};
    readReply("registerDebugView", [&](sker* line) {
        line->go()->get_params(line, 0, nullptr, netint_create_by_addr(&id), netint_create_by_addr(&lines),
                               nullptr);
        char* n = nameField;
        Read_TE_NAME_T(line, &n);
        char* t = stamp;
        Read_TE_TIMESTAMP_T(line, &t);
    });
    return std::make_unique<ViewInDebug>(view, id, lines, this);
}

std::unique_ptr<ViewLineInfo> KarnBackend::retrieveViewLineInfo(const View& view, long firstLine,
                                                                long lineCount) {
    sker* s = xcurrentLine->transport;
    std::int32_t id = static_cast<std::int32_t>(view.id());
    request("retrieveViewLineInfo", kindRetrieveViewLineInfo, [&] {
        // The format name decides the layout of the rows that come back and has to agree with the
        // reader used below.
        s->go()->send_proccall(s, xcurrentLine->handle[procRetrieveViewLineInformation], 0, nullptr,
                               netint_create_by_val(id), netint_create_by_val(static_cast<std::int32_t>(firstLine)),
                               netint_create_by_val(static_cast<std::int32_t>(lineCount)),
                               netstr_create_by_val("RTVL0100"), nullptr);
    });
    std::int32_t count = 0, length = 0;
    char* block = nullptr;
    readReply("retrieveViewLineInfo", [&](sker* line) {
        line->go()->get_params(line, 0, nullptr, netint_create_by_addr(&count),
                               netint_create_by_addr(&length), nullptr);
        // Multiplied in 64 bits: 70,000 rows of 40,000 bytes make 2,800,000,000, which is more
        // than a 32-bit integer holds, so the limit check would otherwise see a wrong number.
        std::int64_t bytes = std::int64_t(count) * length;
        if (count < 0 || length < 0 || bytes > INT32_MAX) {
            count = 0;
            return;
        }
        Read_TE_RTVL0100_ARRAY_ELEMENT_T(line, &block, static_cast<std::int32_t>(bytes));
    });
    if (count > 0 && !block) {
        // A table the host sized beyond what it may send: nothing of it is used.
        std::free(block);
        throw InternalErrorException("xElement!=NULL", __FILE__, __LINE__);
    }
    return std::make_unique<ViewLineInfo>(firstLine, count, length, count > 0 ? block : nullptr);
}

std::unique_ptr<ViewFile> KarnBackend::retrieveViewFile(View& view) {
    // Fetched before the request is sent. Should this call need the host, its exchange has to be
    // over first, because only one reply is expected at a time.
    ViewLineInfo* lines = view.getViewLineInfo();
    sker* s = xcurrentLine->transport;
    std::int32_t id = static_cast<std::int32_t>(view.id());
    request("retrieveViewFile", kindRetrieveViewFile, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procRetrieveViewFile], 0, nullptr,
                               netstr_create_by_val("RVFN0100"), netint_create_by_val(id), nullptr);
    });
    // Declared outside the read, so that the first block can be freed when reading the second one
    // fails.
    TE_TEXT_DESCRIPTOR_T* descriptors = nullptr;
    TE_FILE_NAME_T* names = nullptr;
    try {
        readReply("retrieveViewFile", [&](sker* line) {
            Read_TE_TEXT_DESCRIPTOR_T(line, &descriptors);
            Read_TE_FILE_NAME_T(line, &names);
        });
    } catch (...) {
        std::free(descriptors);
        std::free(names);
        throw;
    }
    return std::make_unique<ViewFile>(*lines, descriptors, names);
}

std::unique_ptr<StmtView> KarnBackend::retrieveStmtView(View& view) {
    sker* s = xcurrentLine->transport;
    std::int32_t id = static_cast<std::int32_t>(view.id());
    request("retrieveStmtView", kindRetrieveStmtView, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procRetrieveStmtView], 0, nullptr,
                               netint_create_by_val(id), nullptr);
    });
    std::int32_t count = 0;
    // Visible to the handler below, which frees the records when one of them cannot be read.
    StmtViewProcInfo* records = nullptr;
    try {
        readReply("retrieveStmtView", [&](sker* line) {
            line->go()->get_params(line, 0, nullptr, netint_create_by_addr(&count), nullptr);
            // A module has far fewer procedures; a count beyond this is not a reply.
            if (count < 0 || count > 1000000) return;
            // At least one record is allocated, so a module without procedures gets a valid empty
            // table. The zeroed memory keeps records not yet read in a defined state.
            records = static_cast<StmtViewProcInfo*>(std::calloc(count > 0 ? count : 1, sizeof(StmtViewProcInfo)));
            for (std::int32_t i = 0; i < count; ++i) Read_StmtViewProcInfo(line, &records[i]);
        });
    } catch (...) {
        std::free(records);
        throw;
    }
    // The return in the lambda leaves only the reading, with no records made, so the count is
    // tested again here and the bad reply becomes an exception.
    if (count < 0 || count > 1000000)
        throw InternalErrorException("count of procedure ranges", __FILE__, __LINE__);
    return std::make_unique<StmtView>(view, records, count);
}

TE_TEXT_BUFFER_T* KarnBackend::retrieveViewText(const View& view, long startLine, long numberOfLines,
                                                long lineLength) {
    sker* s = xcurrentLine->transport;
    std::int32_t id = static_cast<std::int32_t>(view.id());
    request("retrieveViewText", kindRetrieveViewText, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procRetrieveViewText], 0, nullptr,
                               netint_create_by_val(id), netint_create_by_val(static_cast<std::int32_t>(startLine)),
                               netint_create_by_val(static_cast<std::int32_t>(numberOfLines)),
                               netint_create_by_val(static_cast<std::int32_t>(lineLength)), nullptr);
    });
    TE_TEXT_BUFFER_T* block = nullptr;
    try {
        readReply("retrieveViewText", [&](sker* line) { Read_TE_TEXT_BUFFER_T(line, &block); });
    } catch (...) {
        std::free(block);
        throw;
    }
    // A reply can be a success and still bring no text block; the conversion below needs one.
    if (!block) throw InternalErrorException("TE_TEXT_BUFFER_T!=NULL", __FILE__, __LINE__);
    // The host's code page to the workstation's, in place; the header stays as received.
    std::string text(block->text());
    platform::system::oemToAnsi(text);
    // Written back over the received text, so the conversion must not make it longer than it was.
    std::memcpy(block->text(), text.data(), text.size());
    return block;
}

// After this the host no longer knows the id, so the view must not be used for further requests.
void KarnBackend::removeDebugView(const View& view) {
    sker* s = xcurrentLine->transport;
    std::int32_t id = static_cast<std::int32_t>(view.id());
    request("removeDebugView", kindRemoveDebugView, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procRemoveDebugView], 0, nullptr,
                               netint_create_by_val(id), nullptr);
    });
}

std::vector<std::unique_ptr<SourcePosition>> KarnBackend::mapViewPosition(
    const View& from, const SourcePosition& position, unsigned long targetCount,
    const View* const* targets) {
    sker* s = xcurrentLine->transport;
    std::int32_t id = static_cast<std::int32_t>(from.id());
    // Collected ahead of the send, in the order of the targets, since the answer is matched to
    // them by position.
    std::vector<std::int32_t> targetIds;
    for (unsigned long i = 0; i < targetCount; ++i) targetIds.push_back(static_cast<std::int32_t>(targets[i]->id()));
    std::int32_t line = static_cast<std::int32_t>(position.line(0));
    std::int32_t column = static_cast<std::int32_t>(position.column(0));
    request("mapViewPosition", kindMapViewPosition, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procMapViewPosition], 0, nullptr,
                               netint_create_by_val(id), netint_create_by_val(line),
                               netint_create_by_val(column),
                               netint_create_by_val(static_cast<std::int32_t>(targetCount)), nullptr);
        // The call itself carries only the number of targets; the ids follow one by one, and the
        // two have to agree.
        for (std::int32_t t : targetIds) s->go()->send_args(s, 0, nullptr, netint_create_by_val(t), nullptr);
    });
    TE_MAPP0100_T* block = nullptr;
    try {
        readReply("mapViewPosition", [&](sker* l) { Read_TE_MAPP0100_T(l, &block); });
    } catch (...) {
        std::free(block);
        throw;
    }
    std::unique_ptr<TE_MAPP0100_T, void (*)(void*)> hold(block, std::free);
    // Three targets and two entries, for example, lead to the error below. With no targets a null
    // block is allowed, and the result is empty.
    if (targetCount && (!block || block->Header.EntryCount < 0 ||
                        static_cast<unsigned long>(block->Header.EntryCount) < targetCount)) {
        // One position for each target view or none of them.
        HostErrorBlock error;
        // The code field takes the seven characters without a terminator.
        std::memcpy(error.code, "CPF9898", 7);
        error.messageText = "The host mapped the position into fewer views than were asked for.";
        throw BackendErrorEcp(&error, this, __FILE__, __LINE__);
    }
    std::vector<std::unique_ptr<SourcePosition>> out;
    for (unsigned long i = 0; i < targetCount; ++i) {
        // Entry i belongs to target i; entries beyond the number asked for are ignored.
        const TE_POSITION_ELEMENT_T& e = block->elements()[i];
        out.push_back(std::make_unique<SourcePosition>(targets[i], e.LineNumber, e.ColumnNumber));
    }
    return out;
}

// ---- running, stepping and the stop events ----------------------------------------------------

std::optional<std::string> KarnBackend::unmonMessageID() const {
    // Empty until an unmonitored exception has been received. The field has a fixed width and may
    // be filled to its end, so the length is limited to its size.
    if (!xmessageData) return std::nullopt;
    return std::string(xmessageData->MessageId, strnlen(xmessageData->MessageId, sizeof xmessageData->MessageId));
}

std::optional<std::string> KarnBackend::unmonMessageText() const {
    if (!xmessageData) return std::nullopt;
    return std::string(xmessageData->MessageText,
                       strnlen(xmessageData->MessageText, sizeof xmessageData->MessageText));
}

void KarnBackend::stepCommand(const ModView* view, unsigned long count, StepType type) {
    // Fetched first, so that a null view throws before the request changes any state.
    std::int32_t id = registeredId(view);
    sker* s = xcurrentLine->transport;
    request("stepCommand", kindStep, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procStep], 0, nullptr, netint_create_by_val(id),
                               netint_create_by_val(static_cast<std::int32_t>(count)), nullptr);
        // The names are padded to the ten characters of the field. Any type other than into steps
        // over.
        Write_TE_NAME_T(s, type == into ? "*INTO     " : "*OVER     ");
    });
}

// Tells the host to continue and waits only for its confirmation, not for the next stop. Most of
// it decides which line is current afterwards, depending on how the wait ends.
void KarnBackend::resume(std::int32_t stackFlag, std::int32_t hostKey) {
    sker* s = xinterruptLine.transport;
    Line* before = xcurrentLine;
    // Continue is bound on the interrupt line alone. Making that line current before the send also
    // makes sendRequest serve it first.
    xcurrentLine = &xinterruptLine;
    try {
        sendRequest("continu", kindContinue, [&] {
            s->go()->send_proccall(s, xcontinueHandle, 0, nullptr, netint_create_by_val(stackFlag),
                                   netint_create_by_val(hostKey), nullptr);
        });
        wait_for_Response();
    } catch (const InterruptEcp&) {
        // A stop handled meanwhile keeps the interrupt line current: the program stands.
        if (xstopState != 1) xcurrentLine = &xserviceLine;
        throw;
    } catch (const ProgramEndedEcp&) {
        // Nothing stands at a stop any more, so requests go out on the service line again.
        xcurrentLine = &xserviceLine;
        throw;
    } catch (...) {
        // The program was not resumed as far as is known here, so the line is put back as it was.
        xcurrentLine = before;
        throw;
    }
    if (xreplyFailed) {
        // The program still stands, and requests have to go on using the line they used before.
        xcurrentLine = before;
        // Continue's failure reply carries no error code: an earlier failure's block would
        // describe another request.
        interruptedError(xerrorCode, "The program could not be resumed");
        raiseIfFailed();
    }
    // Reached only when the confirmation came without an InterruptEcp. A stop that overtakes it
    // has set this to 1 already, and the exception keeps that value from being lost.
    xstopState = 0;
    xcurrentLine = &xserviceLine;
}

// Resumes the program and, if asked, waits until it stops or ends. Without the wait, the stop is
// handled by whichever later call serves the interrupt line.
void KarnBackend::continu(MoxThread* thread, bool wait) {
    checkConnected();
    if (jobIsInDebug()) continueStarted(currentJob()->moxThread());
    // Read once, while the thread's stack still describes the stop; a resume after an unreported
    // stop sends the same values again.
    const auto [stackFlag, hostKey] = stackValues(thread);
    // Only a stop of this run can be one to run on past: a mark left by a stop handled while
    // the program stood (a watch message during another request) would resume it a second time.
    clearStopNotReported();
    resume(stackFlag, hostKey);
    if (!wait) return;
    while (xstopState == 0) {
        // A negative bound stands for a wait practically without end: 24 * 3600 * 1000 is
        // 86,400,000 milliseconds, one day. When the time runs out the connection counts as lost.
        int ms = g_bounds.stopMs;
        if (socketMgr.interact(1, ms < 0 ? 24 * 3600 * 1000 : ms) < 0) {
            stateChangedTo(connectionDropped);
            throw ConnectionEcp(319, name(), __FILE__, __LINE__);
        }
        if (stopNotReported()) {
            // A stop the host machine does not report: the program goes on.
            clearStopNotReported();
            // Sets xstopState back to 0, so the loop goes on waiting for a stop that is reported.
            resume(stackFlag, hostKey);
        }
    }
}

// The waiting half of continu, for a program that is already running when this is called: nothing
// is sent first.
void KarnBackend::waitOnStop(MoxThread* thread) {
    checkConnected();
    if (jobIsInDebug()) continueStarted(currentJob()->moxThread());
    clearStopNotReported();
    // A stop from before would end the loop at once, so the state is set to running here, which
    // resume does for continu.
    xstopState = 0;
    while (xstopState == 0) {
        int ms = g_bounds.stopMs;
        if (socketMgr.interact(1, ms < 0 ? 24 * 3600 * 1000 : ms) < 0) {
            stateChangedTo(connectionDropped);
            throw ConnectionEcp(319, name(), __FILE__, __LINE__);
        }
        if (stopNotReported()) {
            // As for a continue: the thread was not told, so the program must not stand there.
            clearStopNotReported();
            // Read at this moment rather than before the loop, because it is needed only when a
            // stop is passed over.
            const auto [stackFlag, hostKey] = stackValues(thread);
            resume(stackFlag, hostKey);
        }
    }
}

void KarnBackend::readStackEntries(sker* line, StackEntries& entries) {
    // Appends the rows that follow on the line. It runs inside a trap of its caller, who also owns
    // the rows when an exception cuts the reading short.
    std::int32_t count = 0;
    line->go()->get_params(line, 0, nullptr, netint_create_by_addr(&count), nullptr);
    // Rows are read one by one: a count the host never sends costs no memory up front.
    if (count < 0 || count > 100000) throw InternalErrorException("0 <= stack entry count <= 100000", __FILE__, __LINE__);
    // Reserves room for at most 1024 rows: a count of 5000 starts with 1024 and grows as rows
    // really arrive.
    entries.reserve(static_cast<std::size_t>(std::min(count, 1024)));
    for (std::int32_t i = 0; i < count; ++i) {
        // The row is in the list before it is read, so a procedure name allocated for a row that
        // then fails is still freed with the list.
        entries.emplace_back();
        ReadStackEntry_T(line, &entries.back());
        if (entries.back().Numbers[0] <= 0) throw InternalErrorException("stack entry level > 0", __FILE__, __LINE__);
    }
}

// The procedure names are allocated separately, so clearing the list alone would lose them.
void KarnBackend::freeStackEntries(StackEntries& entries) {
    for (StackEntry_T& e : entries) {
        std::free(e.ProcedureName);
        e.ProcedureName = nullptr;
    }
    entries.clear();
}

namespace {
// Reads one stop event's datums under a trap: a record the readers refuse is an error of the
// back end, not of the transport.
template <class Read>
void readEvent(const char* event, Read&& read) {
    seed* t = SEED_TRAPPED({ read(); });
    if (t) {
        KarnBackend::DumpSKERMsg(t, event);
        throw InternalErrorException("stop record", __FILE__, __LINE__);
    }
}

// A stop record, zeroed and held before it is read: a reader that refuses the record leaves it
// filled in part.
template <class Record>
std::unique_ptr<Record, void (*)(void*)> heldRecord() {
    std::unique_ptr<Record, void (*)(void*)> hold(static_cast<Record*>(std::calloc(1, sizeof(Record))), std::free);
    if (!hold) throw std::bad_alloc();
    return hold;
}

// The statement, text line and listing line that follow a stop record.
struct StopLines {
    // A line of 0 means that the host named none. With a statement of 0 handleProgramStop enters
    // no line mapping at all.
    std::int32_t statement = 0, textLine = 0, listingLine = 0;
    void read(sker* line) {
        line->go()->get_params(line, 0, nullptr, netint_create_by_addr(&statement), netint_create_by_addr(&textLine),
                               netint_create_by_addr(&listingLine), nullptr);
    }
};

// The order decides when several flags are set: with a '1' at both index 1 and index 2 the stop
// counts as a completed step, not as a breakpoint. Without one of the three the reason is 0xFF.
unsigned char reasonOf(const char* flags) {
    if (flags[2] == '1') return KarnMachine::stopStepCompleted;
    if (flags[1] == '1') return KarnMachine::stopBreakpoint;
    if (flags[3] == '1') return KarnMachine::stopBreakConditionFailure;
    return 0xFF;
}

// Takes a field of fixed width up to its first zero byte, or in full when there is none; blanks at
// its end stay.
std::string field(const char* text, std::size_t n) { return std::string(text, strnlen(text, n)); }
}  // namespace

// Turns a stop record into the model's state: it finds the program and module, stores the known
// line mappings, tells the thread and rebuilds the stack. The names lie one behind the other in
// tens: program, library, type, module.
void KarnBackend::handleProgramStop(const char* names, unsigned char reason, const std::int32_t* lines,
                                    int count, std::int32_t statement, std::int32_t textLine,
                                    std::int32_t listingLine, const StackEntries& entries, long watchNumber) {
    // Done first, because looking up the program may lead to requests, and these have to go out on
    // the interrupt line while the program stands.
    xcurrentLine = &xinterruptLine;
    xstopState = 1;
    SimpleName program(field(names, 10)), library(field(names + 10, 10)), type(field(names + 20, 10)),
        moduleName(field(names + 30, 10));
    MoxThread* thread = currentJob()->moxThread();
    Program* p = stoppedAt(thread, library, program, type, moduleName);
    Module* module = p->findModule(moduleName);
    if (statement != 0) {
        // The host names the lines of the statement: no need to ask it for them again.
        View* statements = const_cast<View*>(static_cast<const View*>(module->statementView()));
        // The statement with column 1 is the key under which the text and listing lines are
        // stored.
        SourcePosition key(statements, statement, 1);
        for (auto [type, line] : {std::pair<const char*, std::int32_t>{"*TEXT", textLine}, {"*LISTING", listingLine}}) {
            if (line == 0) continue;
            View* v = nullptr;
            try {
                v = module->locateView(SimpleName(type));
            } catch (const NoSuchItemEcp&) {
                // A module need not have both views; one it lacks is passed over and does not
                // spoil the stop.
                continue;
            }
            module->addViewMap(statements, v, key, SourcePosition(v, line, 1));
        }
    }
    long statementsLastFirst[STOP_LINE_ENTRIES] = {};
    for (int i = 0; i < count; ++i) statementsLastFirst[i] = lines[count - 1 - i];
    handleStop(thread, p, moduleName, reason, statementsLastFirst, count, watchNumber);
    // For an unreported stop the program goes on at once, so the shown stack is left alone.
    if (!stopNotReported()) processStackEntries(entries);
}

// Reads the whole event before it handles anything: the handling may send requests, and their
// replies come over the same line behind this event's data.
int KarnBackend::executionStop(void* backend, sker* line) {
    KarnBackend* b = self(backend);
    auto hold = heldRecord<PROGRAM_STOP_HANDLER_T>();
    PROGRAM_STOP_HANDLER_T* record = hold.get();
    StopLines stopLines;
    HeldStack entries;
    readEvent("Execution_Stop", [&] {
        Read_PROGRAM_STOP_HANDLER_T(line, &record);
        stopLines.read(line);
        readStackEntries(line, entries.rows);
    });
    // Requests made while handling the stop overwrite the expected kind, so the interrupted
    // request's kind is put back afterwards.
    const std::int32_t kept = b->xexpectedKind;
    b->handleProgramStop(record->ProgramName, reasonOf(record->StopReason), record->LineNumbers,
                         record->NumberOfEntries, stopLines.statement, stopLines.textLine, stopLines.listingLine, entries.rows, 0);
    b->xexpectedKind = kept;
    // Set last, because nested requests change it. It makes an interrupted wait_for_Response throw
    // InterruptEcp.
    b->xreceivedKind = kindExecutionStop;
    return 0;
}

// Marks the request a stop handler interrupted while the handler's own requests run: its reply,
// should it come meanwhile, is kept for it, and the request is answered once the handler ends.
struct OuterAwait {
    // The earlier values are kept so that marks can be nested: an inner stop handler gives the
    // outer one its state back.
    KarnBackend* b;
    std::int32_t kind, before;
    bool arrivedBefore, failedBefore;
    OuterAwait(KarnBackend* backend, std::int32_t awaited)
        : b(backend), kind(awaited), before(backend->xouterKind), arrivedBefore(backend->xouterArrived),
          failedBefore(backend->xouterFailed) {
        // From here successCallback and failureCallback recognise a reply of this kind as the
        // outer one's and keep it. With kindNone no request was waiting and nothing is kept.
        b->xouterKind = awaited;
        b->xouterArrived = b->xouterFailed = false;
    }
    ~OuterAwait() {
        // Replays a reply that came meanwhile, as if it arrived now. The handler must have
        // restored xexpectedKind by then, or the reply is not handed on.
        if (b->xouterArrived && b->xexpectedKind == kind) {
            b->xreceivedKind = kind;
            b->xreplyReceived = true;
            b->xreplyFailed = b->xouterFailed;
        }
        // Restored whether or not a reply came.
        b->xouterKind = before;
        b->xouterArrived = arrivedBefore;
        b->xouterFailed = failedBefore;
    }
};

// Unlike an execution stop this does not interrupt a waiting request: wait_for_Response goes on
// after it, so everything that request relies on is saved and restored here.
int KarnBackend::watchStop(void* backend, sker* line) {
    KarnBackend* b = self(backend);
    auto hold = heldRecord<PROGRAM_STOP_HANDLER_FOR_WATCH_T>();
    PROGRAM_STOP_HANDLER_FOR_WATCH_T* record = hold.get();
    StopLines stopLines;
    HeldStack entries;
    readEvent("Watch_Stop", [&] {
        Read_PROGRAM_STOP_HANDLER_FOR_WATCH_T(line, &record);
        stopLines.read(line);
        readStackEntries(line, entries.rows);
    });
    // Requests the handling makes are nested in the wait of the request they interrupted: it
    // still awaits its own reply afterwards.
    const std::int32_t kept = b->xexpectedKind;
    // Nested requests move the preference to the line they use. The waiting request needs its own
    // line served first again.
    const int preferred = socketMgr.preferred();
    // Destroyed after the last assignment below, so a reply that came meanwhile replaces
    // kindWatchStop and ends the outer wait.
    OuterAwait awaiting(b, kept);
    unsigned char reason = record->WatchKind == 0 ? stopWatch : record->WatchKind == 1 ? stopWatchExpressionFailure : 0xFF;
    const char* names = record->ProgramName;
    // Action 1 is a stop the user sees. Actions 2 and 3 only show a message and mark the stop as
    // not reported, upon which continu or waitOnStop resumes the program.
    switch (record->Action) {
        case 1:
            b->handleProgramStop(names, reason, record->LineNumbers, record->NumberOfEntries, stopLines.statement,
                                 stopLines.textLine, stopLines.listingLine, entries.rows, record->WatchNumber);
            break;
        case 2:
        case 3: {
            // A line number is shown only when exactly one is known; with none or several the
            // message gets a blank.
            std::string at = record->NumberOfEntries == 1 ? std::to_string(record->LineNumbers[0]) : " ";
            Breakpoint* watch = Breakpoint::findWatch(record->WatchNumber);
            // The names without their padding: they stand inside a sentence.
            auto trimmed = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
            // "MAIN" followed by six blanks becomes "MAIN". For a field of blanks the search finds
            // nothing, the position plus one wraps to 0 and the text becomes empty.
            std::string program = trimmed(field(names, 10)), module = trimmed(field(names + 30, 10));
            if (record->Action == 2)
                messages().show(124, watch->watchExpression(), at.c_str(), program.c_str(), module.c_str());
            else
                messages().show(125, watch->watchExpression(), at.c_str(), program.c_str());
            b->setStopNotReported(true);
            break;
        }
        default:
            break;
    }
    b->xexpectedKind = kept;
    socketMgr.setPreferred(preferred);
    b->xreceivedKind = kindWatchStop;
    return 0;
}

// Handles an exception that the program does not catch itself. The message data stays in
// xmessageData for unmonMessageID and unmonMessageText.
int KarnBackend::unmonitoredExceptionStop(void* backend, sker* line) {
    KarnBackend* b = self(backend);
    auto hold = heldRecord<PROGRAM_STOP_HANDLER_T>();
    PROGRAM_STOP_HANDLER_T* record = hold.get();
    HeldStack entries;
    readEvent("UnMonitored_Exception_Stop", [&] {
        Read_PROGRAM_STOP_HANDLER_T(line, &record);
        Read_PROGRAM_MESSAGE_DATA_T(line, &b->xmessageData);
        readStackEntries(line, entries.rows);
    });
    const std::int32_t kept = b->xexpectedKind;
    if (b->xendingDebug) {
        // Debugging is being ended: nothing waits for this stop, and the request it came into
        // still awaits its own reply.
        const int preferred = socketMgr.preferred();
        // Resumes without waiting for a further stop. The continue is a request of its own, which
        // is why the expected kind and the preferred line are put back after it.
        b->continu(b->currentJob()->moxThread(), false);
        b->xexpectedKind = kept;
        socketMgr.setPreferred(preferred);
        return 0;
    }
    // As in handleProgramStop, the line and the state are set before the model is asked for the
    // program.
    b->xcurrentLine = &b->xinterruptLine;
    b->xstopState = 1;
    const char* names = record->ProgramName;
    SimpleName moduleName(field(names + 30, 10));
    MoxThread* thread = b->currentJob()->moxThread();
    Program* p = b->stoppedAt(thread, SimpleName(field(names + 10, 10)), SimpleName(field(names, 10)),
                              SimpleName(field(names + 20, 10)), moduleName);
    long statements[STOP_LINE_ENTRIES] = {};
    // Turned round as in handleProgramStop, so that handleStop sees the same order for each kind
    // of stop.
    for (int i = 0; i < record->NumberOfEntries; ++i) statements[i] = record->LineNumbers[record->NumberOfEntries - 1 - i];
    b->handleStop(thread, p, moduleName, stopUnmonitoredException, statements, record->NumberOfEntries, 0);
    b->processStackEntries(entries.rows);
    b->xexpectedKind = kept;
    // Set after the nested requests, so that the interrupted wait ends with InterruptEcp.
    b->xreceivedKind = kindUnmonitoredExceptionStop;
    return 0;
}

// Carries no data to read. The state 2 ends the loops in continu and waitOnStop, and the kind
// makes a waiting request throw ProgramEndedEcp.
int KarnBackend::boundProgramEnded(void* backend, sker*) {
    KarnBackend* b = self(backend);
    b->xstopState = 2;
    b->pgmEnded(b->currentJob()->moxThread());
    b->xreceivedKind = kindBoundProgramEnded;
    return 0;
}

// ---- breakpoint requests ----------------------------------------------------------------------

void KarnBackend::addBreakpoint(const ModView* view, const SourcePosition& position) {
    // The id is fetched before the send, so a null view changes nothing. Only the first line and
    // column of the position are sent.
    std::int32_t id = registeredId(view);
    sker* s = xcurrentLine->transport;
    request("addBreakpoint", kindAddBreakpoint, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procAddBreakpoint], 0, nullptr, netint_create_by_val(id),
                               netint_create_by_val(static_cast<std::int32_t>(position.line(0))),
                               netint_create_by_val(static_cast<std::int32_t>(position.column(0))), nullptr);
    });
}

void KarnBackend::removeBreakpoint(const ModView* view, const SourcePosition& position) {
    // Has to be given the same view and position as addBreakpoint, since the host gets no other
    // mark of the breakpoint.
    std::int32_t id = registeredId(view);
    sker* s = xcurrentLine->transport;
    request("removeBreakpoint", kindRemoveBreakpoint, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procRemoveBreakpoint], 0, nullptr, netint_create_by_val(id),
                               netint_create_by_val(static_cast<std::int32_t>(position.line(0))),
                               netint_create_by_val(static_cast<std::int32_t>(position.column(0))), nullptr);
    });
}

void KarnBackend::removeAllBreakpoints(const ModView* view) {
    // Sends only the view's id; the host is told no positions.
    std::int32_t id = registeredId(view);
    sker* s = xcurrentLine->transport;
    request("removeAllBreakpoints", kindRemoveAllBreakpoints, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procRemoveAllBreakpoints], 0, nullptr,
                               netint_create_by_val(id), nullptr);
    });
}

// ---- the call stack -------------------------------------------------------------------------

namespace {
// The readable name of a compiler-mangled procedure name; none when it is not one.
std::optional<std::string> demangled(const char* name) {
    // The demangler reports a name that is not mangled through the status. The text it returns is
    // allocated with malloc, hence the copy and the free.
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !text) {
        std::free(text);
        return std::nullopt;
    }
    std::string out(text);
    std::free(text);
    return out;
}

// Brings the raw field into the form of a SimpleName first, so that both sides are compared alike,
// over at most ten characters.
bool sameName(const char* field, const SimpleName& name) {
    return std::strncmp(SimpleName::fromField(field).text(), name.text(), 10) == 0;
}
}  // namespace

// Gives what the host is sent with a continue: whether the stack is enabled, as 1 or 0, and the
// host key of the youngest known frame. Without a thread or stack both are 0, and without frames
// the key is.
std::pair<std::int32_t, std::int32_t> KarnBackend::stackValues(const MoxThread* thread) {
    const MoxStack* stack = thread ? thread->getStack() : nullptr;
    if (!stack) return {0, 0};
    const MoxStackFrame* youngest = stack->getYoungestFrame();
    return {stack->isEnabled() ? 1 : 0, youngest ? static_cast<std::int32_t>(youngest->hostKey()) : 0};
}

void KarnBackend::readHeadings(sker* line, std::vector<std::string>& headings) {
    headings.clear();
    // The reply has exactly eight headings and no count, so all eight have to be read even when
    // some are empty.
    for (int i = 0; i < 8; ++i) {
        char* text = nullptr;
        line->go()->get_params(line, 0, nullptr, netstr_create_by_addr(&text), nullptr);
        std::string h = text ? text : "";
        std::free(text);
        platform::system::oemToAnsi(h);
        headings.push_back(std::move(h));
    }
}

void KarnBackend::callStack() {
    checkConnected();
    MoxThread* thread = currentJob()->moxThread();
    // Only the key matters here; the enabled flag is sent with a continue alone.
    const std::int32_t hostKey = stackValues(thread).second;
    sker* s = xcurrentLine->transport;
    request("CallStack", kindCallStack, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procCallStack], 0, nullptr, netint_create_by_val(hostKey),
                               nullptr);
    });
    HeldStack entries;
    // Moves the rows out of xreply, so that a later reply cannot free them while they are being
    // processed.
    entries.rows.swap(xreply.stack);
    processStackEntries(entries.rows);
}

std::vector<std::string> KarnBackend::stackHeadings() {
    checkConnected();
    sker* s = xcurrentLine->transport;
    request("stackHeadings", kindStackHeadings, [&] {
        s->go()->send_proccall(s, xcurrentLine->handle[procStackHeadings], 0, nullptr, nullptr);
    });
    std::vector<std::string> out;
    // Hands the headings over without copying and leaves xreply empty.
    out.swap(xreply.headings);
    return out;
}

// Builds the thread's frame list from the host's rows. It returns without touching the list when
// there are no rows, the thread is not stopped, the stop has no MoxEntry, or no row fits the stop.
void KarnBackend::processStackEntries(const StackEntries& entries) {
    if (entries.empty()) return;
    MoxThread* thread = currentJob()->moxThread();
    MoxFrame* stop = thread->isStopped() ? thread->stoppedAt() : nullptr;
    if (!stop) return;
    Module* module = stop->module();
    const Program* program = module->program();
    // Finds the procedure that contains the stop; its dictionary id is what the rows are compared
    // with, since names alone do not tell procedures of a module apart.
    Entry* entry = module->mapPositionToEntry(&stop->stopPosition(), module->statementView());
    const MoxEntry* mox = dynamic_cast<const MoxEntry*>(entry);
    if (!mox) return;
    const SimpleName moduleName(module->name());
    std::size_t match = entries.size();
    // Searches from the last row to the first, so with a procedure that appears more than once the
    // highest index wins. The test comes before the decrement takes effect, which keeps the
    // unsigned index from running below 0.
    for (std::size_t i = entries.size(); i-- > 0;) {
        const StackEntry_T& e = entries[i];
        if (sameName(e.LibraryName, program->library()) && sameName(e.ProgramName, program->name()) &&
            sameName(e.ModuleName, moduleName) && e.Numbers[2] == static_cast<std::int32_t>(mox->getDictId())) {
            match = i;
            break;
        }
    }
    if (match == entries.size()) return;
    OwnedList<MoxStackFrame> frames;
    frames.reserve(match + 1);
    // Rows behind the match are left out: with five rows and a match at index 3, the rows 0 to 3
    // become frames and row 4 is dropped.
    for (std::size_t i = 0; i <= match; ++i) {
        const StackEntry_T& e = entries[i];
        std::string procedure = e.ProcedureName ? e.ProcedureName : "";
        // Names are made readable only for rows with a nonzero program kind; if that fails the
        // name stays as received.
        if (e.ProgramKind != 0)
            if (auto readable = demangled(procedure.c_str())) procedure = *readable;
        // The constructor takes Numbers[3] before Numbers[2]; both are unsigned long, so a swap
        // would compile unnoticed.
        frames.push_back(std::make_unique<MoxStackFrame>(
            static_cast<unsigned long>(e.Numbers[0]), static_cast<unsigned long>(e.Numbers[1]),
            SimpleName::fromField(e.LibraryName), SimpleName::fromField(e.ProgramName), e.ProgramKind,
            SimpleName::fromField(e.ModuleName), std::move(procedure), static_cast<unsigned long>(e.Numbers[3]),
            static_cast<unsigned long>(e.Numbers[2]), this));
    }
    thread->getStack()->buildFrameList(std::move(frames));
}
