#pragma once
// The back end against the host debug simulator on loopback: a simulator with a call record,
// the logon cache kept by dbgsignoff and seeded with one logon, VQDRNDBGPORT naming the
// simulator's router (through a relay that keeps the bytes of each router connection), and an
// observer of the machine's events.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/karnbackend.h"
#include "hostsim/process.h"
#include "model/watchable.h"
#include "logon_cache_keeper.h"
#include "vant_testing/home.h"

namespace bktest {

// Records every event of what it observes.
struct Events : Watchable {
    std::vector<long> seen;
    void observedChanged(Watchable*, long event) override { seen.push_back(event); }
};

// A TCP relay in front of the simulator's router: keeps what the engine sends on each
// connection.
class Relay {
public:
    explicit Relay(int target) : target_(target) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(fd_, 8);
        socklen_t len = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~Relay() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    // The bytes the engine sent on each connection so far.
    std::vector<std::string> sent() {
        std::lock_guard<std::mutex> hold(lock_);
        return sent_;
    }

private:
    void run() {
        struct Pair {
            int engine, host;
            size_t index;
        };
        std::vector<Pair> pairs;
        while (!stop_) {
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            for (auto& p : pairs) {
                fds.push_back({p.engine, POLLIN, 0});
                fds.push_back({p.host, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int e = ::accept(fd_, nullptr, nullptr);
                int h = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(static_cast<uint16_t>(target_));
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(h, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                    ::close(e);
                    ::close(h);
                    continue;
                }
                std::lock_guard<std::mutex> hold(lock_);
                sent_.emplace_back();
                pairs.push_back({e, h, sent_.size() - 1});
            }
            // Only the pairs the poll set was made for (a pair accepted above waits a round).
            size_t polled = (fds.size() - 1) / 2;
            for (size_t i = 0; i < polled && i < pairs.size(); ++i) {
                auto& p = pairs[i];
                char buf[4096];
                bool closed = false;
                if (fds[1 + 2 * i].revents) {
                    ssize_t n = ::recv(p.engine, buf, sizeof buf, 0);
                    if (n <= 0) closed = true;
                    else {
                        std::lock_guard<std::mutex> hold(lock_);
                        sent_[p.index].append(buf, static_cast<size_t>(n));
                        (void)!::send(p.host, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
                    }
                }
                if (!closed && fds[2 + 2 * i].revents) {
                    ssize_t n = ::recv(p.host, buf, sizeof buf, 0);
                    if (n <= 0) closed = true;
                    else (void)!::send(p.engine, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
                }
                if (closed) {
                    ::close(p.engine);
                    ::close(p.host);
                    pairs.erase(pairs.begin() + static_cast<long>(i));
                    break;  // the poll set no longer matches
                }
            }
        }
        for (auto& p : pairs) {
            ::close(p.engine);
            ::close(p.host);
        }
    }
    int target_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> sent_;
};

// One received call of the simulator's record: line, procedure, handle, datums.
using Call = std::vector<std::string>;

class Host : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(sim.port(), 0);
        ASSERT_TRUE(cache.ready());
        relay = std::make_unique<Relay>(sim.port());
        setenv("VQDRNDBGPORT", std::to_string(relay->port()).c_str(), 1);
        KarnBackend::WaitBounds b;
        b.replyMs = 5000;
        b.lineMs = 5000;
        b.passMs = 100;
        b.closePasses = 10;
        KarnBackend::setWaitBounds(b);
    }
    void TearDown() override {
        unsetenv("VQDRNDBGPORT");
        KarnBackend::setWaitBounds(KarnBackend::WaitBounds());
        EXPECT_EQ(seed_exc_trap_stack.top, 0);
    }

    // A connected back end, its events followed.
    std::unique_ptr<KarnBackend> connected() {
        auto m = std::make_unique<KarnBackend>("127.0.0.1");
        m->addObserver(&events);
        m->connect();
        return m;
    }

    std::vector<Call> calls() { return hostsim::readCallRecord(record); }
    // The calls of one procedure, without line, name and handle.
    std::vector<Call> callsOf(const std::string& name) {
        std::vector<Call> out;
        for (const Call& c : calls())
            if (c.size() >= 2 && c[1] == name)
                out.push_back(c.size() > 3 ? Call(c.begin() + 3, c.end()) : Call());
        return out;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const Call& c : calls())
            if (c.size() >= 2) out.push_back(c[0] + " " + c[1]);
        return out;
    }

    // A record of its own for each test of the process.
    static std::string freshRecord() {
        static int n = 0;
        return vant::testing::homeDir() + "/backend" + std::to_string(++n) + ".record";
    }
    std::string record = freshRecord();
    hostsim::Process sim{HOSTSIM_PROGRAM,
                         {"-hostdir", vant::testing::homeDir() + "/host", "-record", record, "-timeout", "3000"}};
    dbgtest::LogonCacheKeeper cache{DBGSIGNOFF_PROGRAM, "127.0.0.1", "user1", "pw"};
    std::unique_ptr<Relay> relay;
    Events events;
};

}  // namespace bktest
