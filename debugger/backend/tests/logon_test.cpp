// The logon of connect when the cache has no logon for the host: the logon window (answered by
// the window layer's test responder), a refused sign-on and what is stored afterwards. As in
// the engine, connect runs off the window thread, which here is the test's main thread.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "backend_fixture.h"
#include <atomic>
#include <exception>
#include <thread>

#include "corvel/application.h"
#include "corvel/test_responder.h"
#include "requests/e_brenta_cooperative_debugger.h"
#include "transport/logon/shared_memory.h"
#include "transport/process_end.h"

namespace {

int g_ended = -1;
void recordEnd(int code) { g_ended = code; }

std::string message(unsigned n) { return E_BrentaCooperativeDebugger::message_handler().get(n); }

class Logon : public bktest::Host {
protected:
    void SetUp() override {
        Host::SetUp();
        corvel::testkit::ensureApplication();
        g_ended = -1;
        previous = setProcessEndHook(recordEnd);
    }
    void TearDown() override {
        setProcessEndHook(previous);
        Host::TearDown();
    }
    std::vector<std::string> boxes(const corvel::testkit::TestResponder& answers) {
        std::vector<std::string> out;
        for (const auto& s : answers.shown())
            if (s.kind == corvel::testkit::TestResponder::Kind::messageBox) out.push_back(s.text);
        return out;
    }
    // Connects on a thread of its own while this thread serves the windows.
    static void connectAside(KarnBackend& m) {
        std::atomic<bool> done{false};
        std::exception_ptr error;
        std::thread worker([&] {
            try {
                m.connect();
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
        });
        while (!done) corvel::IApplication::processEvents(20);
        worker.join();
        if (error) std::rethrow_exception(error);
    }
    ProcessEndHook previous = nullptr;
};

// Whether a listening location of the engine still takes connections.
bool listening(const std::string& location) {
    std::string port = location.substr(location.find(':') + 1);
    port = port.substr(0, port.find(':'));
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::atoi(port.c_str())));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    ::close(fd);
    return ok;
}

TEST_F(Logon, ARefusedSignonAsksAgainAndTheNewLogonIsStoredOnce) {
    ASSERT_EQ(sim.command("signon refuse 1"), "ok");
    corvel::testkit::TestResponder answers;
    // The window names a host the cache does not hold.
    answers.answerDialog(1, {{3020, "localhost"}, {3000, "user2"}, {3010, "pw2"}});
    KarnBackend m("127.0.0.1");
    connectAside(m);
    EXPECT_TRUE(m.connected());
    EXPECT_STREQ(m.name(), "localhost");
    EXPECT_EQ(boxes(answers), std::vector<std::string>{message(131)});
    auto starts = callsOf("Start_MOX_Debugger_Server");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1][3], "str:USER2     ");
    // The lines of the refused sign-on are gone.
    EXPECT_FALSE(listening(starts[0][1].substr(4)));
    EXPECT_FALSE(listening(starts[0][2].substr(4)));
    // The new logon stands in the cache, once; the machine forgot the password.
    SharedMemory cache;
    ASSERT_EQ(cache.SharedMemOpen(), 0);
    char user[SharedMemory::UserSize] = {}, password[SharedMemory::PasswordSize] = {};
    EXPECT_EQ(cache.SharedMemHostSearch("localhost", user, password, 0), SharedMemory::SHM_HOST_COPIED);
    EXPECT_STREQ(user, "USER2     ");
    SharedMemory::HostListEntry hosts[SharedMemory::MaxRecords];
    int count = 0;
    cache.SharedMemExtractHosts(hosts, count);
    EXPECT_EQ(count, 2);
    cache.SharedMemClose();
    EXPECT_STREQ(m.password(), "");
    m.disconnect();
}

TEST_F(Logon, AHostCachedUnderAnotherUserEndsTheProcessThroughTheHook) {
    // The cache holds 127.0.0.1 for user1; the window names it again for another user.
    corvel::testkit::TestResponder answers;
    answers.answerDialog(1, {{3020, "127.0.0.1"}, {3000, "user2"}, {3010, "pw2"}});
    KarnBackend m("localhost");
    EXPECT_NO_THROW(connectAside(m));  // the hook returns: the connection goes on
    EXPECT_EQ(g_ended, 0);
    auto shown = boxes(answers);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown[0].find("127.0.0.1"), std::string::npos) << shown[0];
    if (m.connected()) m.disconnect();
}

}  // namespace
