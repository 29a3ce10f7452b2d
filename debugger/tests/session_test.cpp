// A whole debugging session as the debugger user interface drives it: the built library loaded
// by name and reached only through its four exports, against the simulated host, with the
// launcher's "program prepared" event standing ready and the logon cache kept by dbgsignoff.
#include <dlfcn.h>
#include <signal.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostsim/process.h"
#include "logon_cache_keeper.h"
#include "platform/system/named_event.h"
#include "vant_testing/home.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t u32(const Bytes& b, std::size_t at) {
    EXPECT_LE(at + 4, b.size());
    if (at + 4 > b.size()) return 0xDEADBEEF;
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
           (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}
std::uint16_t u16(const Bytes& b, std::size_t at) {
    EXPECT_LE(at + 2, b.size());
    if (at + 2 > b.size()) return 0xDEAD;
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
std::string str(const Bytes& b, std::size_t at) {
    const std::uint16_t n = u16(b, at);
    if (at + 2 + n > b.size()) {
        ADD_FAILURE() << "a text at " << at << " runs past its packet";
        return {};
    }
    return std::string(reinterpret_cast<const char*>(b.data() + at + 2), n);
}

// A request: its code, its length, its fixed fields and behind them the texts the fields name
// by offset.
struct Request {
    Bytes fixed;
    struct Text {
        std::size_t slot;
        std::string text;
    };
    std::vector<Text> texts;
    Request& u32(std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) fixed.push_back(static_cast<unsigned char>(v >> s));
        return *this;
    }
    Request& u16(std::uint16_t v) {
        fixed.push_back(static_cast<unsigned char>(v >> 8));
        fixed.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Request& u8(unsigned char v) {
        fixed.push_back(v);
        return *this;
    }
    Request& offsetOf(std::string text) {
        texts.push_back({fixed.size(), std::move(text)});
        return u32(0);
    }
    Bytes build(std::uint32_t code) const {
        Bytes body = fixed;
        for (const Text& t : texts) {
            const std::uint32_t at = static_cast<std::uint32_t>(8 + body.size());
            for (int i = 0; i < 4; ++i) body[t.slot + i] = static_cast<unsigned char>(at >> (24 - 8 * i));
            body.push_back(static_cast<unsigned char>(t.text.size() >> 8));
            body.push_back(static_cast<unsigned char>(t.text.size()));
            body.insert(body.end(), t.text.begin(), t.text.end());
        }
        Request whole;
        whole.u32(code).u32(static_cast<std::uint32_t>(8 + body.size()));
        whole.fixed.insert(whole.fixed.end(), body.begin(), body.end());
        return whole.fixed;
    }
};

struct Reply {
    Bytes bytes;
    std::vector<Bytes> changes;
    std::uint32_t type() const { return u32(bytes, 0); }
    std::uint32_t rc() const { return u32(bytes, 4); }
    std::uint32_t length() const { return u32(bytes, 20); }
    std::string message() const {
        const std::uint32_t at = bytes.size() >= 16 ? u32(bytes, 12) : 0;
        return at ? str(bytes, at) : "";
    }
    // The change packets of one kind.
    std::vector<Bytes> changesOf(std::uint32_t kind) const {
        std::vector<Bytes> out;
        for (const Bytes& c : changes)
            if (u32(c, 4) == kind) out.push_back(c);
        return out;
    }
};

// The engine as a user interface loads it: the library by its path, the four exports by name.
class LoadedEngine {
public:
    LoadedEngine() {
        const std::string path = std::string(VANT_LIB_DIR) + "/libdbgengine.so";
        lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib_) {
            ADD_FAILURE() << dlerror();
            return;
        }
        connect_ = reinterpret_cast<int (*)()>(dlsym(lib_, "remote_connect"));
        send_ = reinterpret_cast<int (*)(const void*, std::uint32_t)>(dlsym(lib_, "remote_send"));
        receive_ = reinterpret_cast<int (*)(void**, std::uint32_t*, std::uint32_t*, std::uint32_t,
                                            std::uint32_t, unsigned char)>(dlsym(lib_, "remote_receive"));
        disconnect_ = reinterpret_cast<int (*)()>(dlsym(lib_, "remote_disconnect"));
    }
    // A test that stopped half way still lets the engine end before the library goes.
    ~LoadedEngine() {
        if (connected_) disconnect_();
        if (lib_) dlclose(lib_);
    }
    bool loaded() const { return connect_ && send_ && receive_ && disconnect_; }
    int connect() {
        const int rc = connect_();
        connected_ = rc == 0;
        return rc;
    }
    int disconnect() {
        connected_ = false;
        return disconnect_();
    }

    // Sends a request and fetches its reply and every change packet behind it.
    Reply exchange(const Bytes& request) {
        Reply r;
        EXPECT_EQ(send_(request.data(), static_cast<std::uint32_t>(request.size())), 0);
        r.bytes = receiveOne();
        for (int i = 0; i < 1000; ++i) {
            Bytes c = receiveOne();
            if (c.empty()) break;
            r.changes.push_back(std::move(c));
        }
        return r;
    }

private:
    Bytes receiveOne() {
        void* buffer = nullptr;
        std::uint32_t size = 0, count = 0;
        EXPECT_EQ(receive_(&buffer, &size, &count, 0, 0, 0), 0);
        if (count == 0 || !buffer) return {};
        const auto* p = static_cast<const unsigned char*>(buffer);
        return Bytes(p, p + count);
    }
    void* lib_ = nullptr;
    bool connected_ = false;
    int (*connect_)() = nullptr;
    int (*disconnect_)() = nullptr;
    int (*send_)(const void*, std::uint32_t) = nullptr;
    int (*receive_)(void**, std::uint32_t*, std::uint32_t*, std::uint32_t, std::uint32_t,
                    unsigned char) = nullptr;
};

// Fails the test program rather than let a session that hangs outlive its bound; what the
// test started is ended first.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds bound)
        : thread_([this, bound] {
              std::unique_lock<std::mutex> hold(lock_);
              if (!done_cv_.wait_for(hold, bound, [this] { return done_; })) {
                  std::fprintf(stderr, "the session did not end within %lld s\n",
                               static_cast<long long>(bound.count()));
                  std::fflush(stderr);
                  for (pid_t p : children_)
                      if (p > 0) ::kill(p, SIGKILL);
                  std::_Exit(3);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }
    void endOnExpiry(pid_t child) {
        std::lock_guard<std::mutex> hold(lock_);
        children_.push_back(child);
    }

private:
    std::mutex lock_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::vector<pid_t> children_;
    std::thread thread_;
};

// MYLIB/PAYROLL: one main module of seven text lines and five statements on lines 2 to 6.
const char kPayroll[] =
    "module PAYMOD main\n"
    "proc main 1 1 5\n"
    "source int main(void) {\n"
    "source   int i = 42;\n"
    "source   int j = 0;\n"
    "source   j = i + 1;\n"
    "source   i = j;\n"
    "source   return i;\n"
    "source }\n"
    "stmt 2\nstmt 3\nstmt 4\nstmt 5\nstmt 6\n"
    "var i 5 42\n";
constexpr std::uint32_t kStatement3Line = 4;

// The location change packet's place in one view (1 text, 3 statement): part, view, file,
// line. Its one item begins at 20; the three view blocks at 40.
struct Place {
    std::uint16_t part, view;
    std::uint32_t file, line;
};
Place placeIn(const Bytes& location, int view) {
    const std::size_t at = 40 + 12 * static_cast<std::size_t>(view - 1);
    return {u16(location, at), u16(location, at + 2), u32(location, at + 4), u32(location, at + 8)};
}

// The calls of the simulator's record that name a procedure.
std::vector<std::vector<std::string>> recordOf(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    for (auto& fields : hostsim::readCallRecord(path))
        if (fields.size() >= 2) out.push_back(std::move(fields));
    return out;
}

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string lib = home + "/host/MYLIB";
        std::filesystem::create_directories(lib);
        std::ofstream(lib + "/PAYROLL.dbgpgm") << kPayroll;
        ASSERT_GT(sim.port(), 0);
        ASSERT_TRUE(cache.ready());
        // hostsim ends with its control input, when this program ends.
        watchdog.endOnExpiry(cache.pid());
        setenv("VQDRNDBGPORT", std::to_string(sim.port()).c_str(), 1);
        // The launcher makes the event before it starts the user interface, and waits on it.
        ASSERT_TRUE(prepared.valid());
        ASSERT_TRUE(engine.loaded());
        ASSERT_EQ(engine.connect(), 0);
        // Initialise (29): front-end level 302, the arguments naming the host.
        Reply init = engine.exchange(Request().u32(302).u16(0).offsetOf("/e127.0.0.1").build(29));
        ASSERT_EQ(init.rc(), 0u) << init.message();
    }
    void TearDown() override { unsetenv("VQDRNDBGPORT"); }

    // PrepareProgram (30): the program, its parameters, three words not read, the job. Keeps
    // the thread and where it stands.
    Reply prepare() {
        Reply r = engine.exchange(
            Request().offsetOf("MYLIB/PAYROLL").offsetOf("").u32(0).u32(0).u32(0).offsetOf("QPADEV0001/*/*").build(30));
        std::vector<Bytes> located = r.changesOf(3);
        if (r.rc() == 0 && located.size() == 1) {
            thread = u32(located[0], 32);
            first = placeIn(located[0], 1);
        }
        return r;
    }
    // SetBreakpoint (1) at a text line: enabled, by part, every hit; the new breakpoint's id, or 0.
    std::uint32_t setBreakpoint(std::uint32_t line) {
        Request set;
        set.u16(1).u16(0).u16(0x8000).u32(1).u32(0).u32(1).u32(0);
        set.u32(0).u32(0).u32(0);                // no program, source or include names
        set.u32(0).u32(0).u32(0).u32(0).u32(0);  // no condition block, thread, id, entry, statement
        set.u16(first.part).u16(1).u32(first.file).u32(line);
        Reply r = engine.exchange(set.build(1));
        EXPECT_EQ(r.rc(), 0u) << r.message();
        std::vector<Bytes> breaks = r.changesOf(2);
        EXPECT_EQ(breaks.size(), 1u);
        return breaks.size() == 1 ? u32(breaks[0], 20) : 0;
    }
    // ExecuteProgram (2): how 5 runs, 1 steps one statement into calls.
    Reply execute(unsigned char how) {
        return engine.exchange(
            Request().u32(thread).u8(how).u8(0).u16(first.part).u16(1).u32(first.file).u32(0).u32(1).build(2));
    }
    std::string names() {
        std::string out;
        for (const auto& c : recordOf(record)) {
            for (const std::string& f : c) out += f + " ";
            out += "\n";
        }
        return out;
    }
    std::size_t count(const std::string& procedure) {
        std::size_t n = 0;
        for (const auto& c : recordOf(record)) n += c[1] == procedure;
        return n;
    }

    // A session that hangs fails the program rather than outlive its bound.
    Watchdog watchdog{std::chrono::seconds(30)};
    const std::string home = vant::testing::homeDir();
    const std::string record = home + "/session.record";
    hostsim::Process sim{HOSTSIM_PROGRAM, {"-hostdir", home + "/host", "-record", record, "-timeout", "5000"}};
    dbgtest::LogonCacheKeeper cache{DBGSIGNOFF_PROGRAM, "127.0.0.1", "user1", "pw"};
    platform::system::NamedEvent prepared = platform::system::NamedEvent::create("DBGSEM01");
    LoadedEngine engine;
    std::uint32_t thread = 0;
    Place first{};
};

TEST_F(Session, AProgramIsPreparedStoppedAtABreakpointSteppedAndLeftWithTheBreakpointSet) {
    Reply prep = prepare();
    ASSERT_EQ(prep.rc(), 0u) << prep.message();
    EXPECT_TRUE(prepared.isSet());
    EXPECT_EQ(prep.changesOf(8).size(), 1u);
    ASSERT_EQ(prep.changesOf(3).size(), 1u);
    // The first step of the prepared program stands at statement 1.
    EXPECT_EQ(first.view, 1u);
    EXPECT_EQ(first.line, 2u);
    EXPECT_EQ(placeIn(prep.changesOf(3)[0], 3).line, 1u);

    const std::uint32_t breakId = setBreakpoint(kStatement3Line);
    ASSERT_NE(breakId, 0u);

    // Run: it stops at the breakpoint.
    Reply run = execute(5);
    ASSERT_EQ(run.rc(), 0u) << run.message();
    EXPECT_EQ(u32(run.bytes, 24), thread);
    EXPECT_EQ(u16(run.bytes, 28), 1u);  // stop reason: a breakpoint
    EXPECT_EQ(u32(run.bytes, 34), 1u);
    EXPECT_EQ(u32(run.bytes, 38), breakId);
    ASSERT_EQ(run.changesOf(3).size(), 1u);
    EXPECT_EQ(placeIn(run.changesOf(3)[0], 1).line, kStatement3Line);
    EXPECT_EQ(placeIn(run.changesOf(3)[0], 3).line, 3u);

    // The stack: enabled (58), its columns (218), the place of its newest frame (15).
    Reply enable = engine.exchange(Request().u32(thread).u32(0x80000000u).build(58));
    EXPECT_EQ(enable.rc(), 0u) << enable.message();
    EXPECT_EQ(enable.changesOf(10).size(), 1u);
    Reply details = engine.exchange(Request().build(218));
    EXPECT_EQ(details.rc(), 0u) << details.message();
    EXPECT_EQ(u32(details.bytes, 24), 8u);
    std::vector<std::string> headings;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t at = u32(details.bytes, 36 + 4 * 8 + 16 * i + 4);
        headings.push_back(at ? str(details.bytes, at) : "");
    }
    // The host's headings in the columns the frames show.
    EXPECT_EQ(headings, (std::vector<std::string>{"Level", "Library", "Program", "Module", "Procedure",
                                                  "Statement", "Type", "Key"}));
    Reply frame = engine.exchange(Request().u32(thread).u32(1).build(15));
    EXPECT_EQ(frame.rc(), 0u) << frame.message();
    EXPECT_EQ(u16(frame.bytes, 24), first.part);
    EXPECT_EQ(u16(frame.bytes, 26), 1u);
    EXPECT_EQ(u32(frame.bytes, 32), kStatement3Line);

    // MonitorExpression (3) of "i" at the stop's line: attributes (enabled), a byte not read,
    // the monitor type, the descriptor at 16 naming the place at 32 and the text at 44.
    Request monitor;
    monitor.u8(0x80).u8(0).u16(7).u32(16);
    monitor.u32(32).u32(44).u32(0).u32(0);
    monitor.u16(first.part).u16(1).u32(first.file).u32(kStatement3Line);
    monitor.u16(1).fixed.push_back('i');
    Reply watched = engine.exchange(monitor.build(3));
    EXPECT_EQ(watched.rc(), 0u) << watched.message();
    std::vector<Bytes> expressions = watched.changesOf(4);
    ASSERT_EQ(expressions.size(), 1u);
    {
        // The item at 20: its root node record, whose kind part (a scalar: 3, 0, then the
        // references of name, type and value) carries the host's value.
        const Bytes& b = expressions[0];
        const std::uint32_t root = u32(b, 20 + 2);
        ASSERT_NE(root, 0u);
        const std::uint32_t kind = u32(b, root + 36);
        EXPECT_EQ(u16(b, kind), 3u);
        EXPECT_EQ(str(b, u32(b, kind + 4)), "i");
        EXPECT_EQ(str(b, u32(b, kind + 12)), "42");
    }
    EXPECT_GE(count("EvaluateExpr"), 1u) << names();

    // One step into: statement 4, no breakpoint.
    Reply step = execute(1);
    ASSERT_EQ(step.rc(), 0u) << step.message();
    EXPECT_EQ(u16(step.bytes, 28), 0u);
    EXPECT_EQ(u32(step.bytes, 34), 0u);
    ASSERT_EQ(step.changesOf(3).size(), 1u);
    EXPECT_EQ(placeIn(step.changesOf(3)[0], 3).line, 4u);
    EXPECT_EQ(placeIn(step.changesOf(3)[0], 1).line, kStatement3Line + 1);
    EXPECT_EQ(step.changesOf(10).size(), 1u);  // the enabled stack, changed

    // Terminate (42) with the breakpoint still set: the engine ends the job's debugging and
    // leaves the host; the breakpoint goes with the job.
    Reply bye = engine.exchange(Request().build(42));
    EXPECT_EQ(bye.type(), 42u);
    EXPECT_EQ(bye.rc(), 0u) << bye.message();
    EXPECT_EQ(bye.bytes.size(), 24u);
    EXPECT_EQ(bye.length(), 24u);
    EXPECT_EQ(engine.disconnect(), 0);

    // The calls end with these two, and both lines closed without a failure.
    std::vector<std::string> calls;
    for (const auto& c : recordOf(record)) calls.push_back(c[1]);
    ASSERT_GE(calls.size(), 2u) << names();
    EXPECT_EQ(calls[calls.size() - 2], "EndRemoteDebug") << names();
    EXPECT_EQ(calls.back(), "Shut_Down") << names();
}

TEST_F(Session, EndingTheProgramTakesItsBreakpointsAlongAndANewPreparationStartsWithNone) {
    ASSERT_EQ(prepare().rc(), 0u);
    const std::uint32_t breakId = setBreakpoint(kStatement3Line);
    ASSERT_NE(breakId, 0u);

    // TerminateProgram (25): the breakpoint is reported deleted, the host not asked.
    Reply end = engine.exchange(Request().build(25));
    EXPECT_EQ(end.rc(), 0u) << end.message() << "\n" << names();
    std::vector<Bytes> breaks = end.changesOf(2);
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(u32(breaks[0], 20), breakId);
    EXPECT_EQ(breaks[0][24] & 0x80, 0x80);
    EXPECT_EQ(count("QteRemoveBreakpoint") + count("QteRemoveAllBreakpoints"), 0u) << names();

    // The program again: the line takes a new breakpoint, and the run stops there.
    prepared.reset();
    ASSERT_EQ(prepare().rc(), 0u);
    const std::uint32_t again = setBreakpoint(kStatement3Line);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, breakId);
    Reply run = execute(5);
    ASSERT_EQ(run.rc(), 0u) << run.message();
    EXPECT_EQ(u16(run.bytes, 28), 1u);
    EXPECT_EQ(u32(run.bytes, 38), again);

    EXPECT_EQ(engine.exchange(Request().build(42)).rc(), 0u);
    EXPECT_EQ(engine.disconnect(), 0);
}

}  // namespace
