// Messages to another process's port: answered through the receiver's handler, refused from
// another user, a missing port told apart, and a receiver that does not answer bounded.
#include "platform/system/message_port.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "vant_testing/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace ps = platform::system;
using namespace std::chrono_literals;

class MessagePort : public ::testing::Test {
 protected:
  void TearDown() override { ps::closeMessagePort(); }
};

TEST_F(MessagePort, TheHandlerAnswersTheSenderWithTheSendersOwnProcessId) {
  ps::PortMessage seen;
  ASSERT_TRUE(ps::openMessagePort([&](const ps::PortMessage& m) {
    seen = m;
    return static_cast<std::int32_t>(m.p1 + m.p2);
  }));
  ps::PortMessage m;
  m.target = 7;
  m.id = 4096;
  m.p1 = 40;
  m.p2 = 2;
  m.senderPid = 12345;  // filled in by the send, whatever the caller put there
  std::int32_t answer = 0;
  // Sent from another thread of this process: the port serves its own process too.
  ps::SendOutcome out;
  std::thread([&] { out = ps::sendPortMessage(ps::currentProcessId(), m, 10s, &answer); }).join();
  EXPECT_EQ(out, ps::SendOutcome::Answered);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(seen.target, 7u);
  EXPECT_EQ(seen.id, 4096u);
  EXPECT_EQ(seen.senderPid, static_cast<std::uint32_t>(ps::currentProcessId()));
}

TEST_F(MessagePort, NoPortAClosedPortAndASlowReceiver) {
  std::int32_t answer = 0;
  EXPECT_EQ(ps::sendPortMessage(ps::currentProcessId(), {}, 1s, &answer), ps::SendOutcome::NoPort);
  std::atomic<bool> release{false};
  ASSERT_TRUE(ps::openMessagePort([&](const ps::PortMessage&) {
    for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(10ms);
    return 1;
  }));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ps::sendPortMessage(ps::currentProcessId(), {}, 200ms, &answer),
            ps::SendOutcome::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  release = true;
  ps::closeMessagePort();
  EXPECT_EQ(ps::sendPortMessage(ps::currentProcessId(), {}, 1s, &answer), ps::SendOutcome::NoPort);
}

// Senders that connect and say nothing (or half a message) hold up no one else: each is
// waited for on its own bound, while the others are answered at once.
TEST_F(MessagePort, SilentConnectionsHoldUpNoOtherSender) {
  ASSERT_TRUE(ps::openMessagePort([&](const ps::PortMessage& m) { return static_cast<std::int32_t>(m.p1); }));
  std::string socketPath;
  const std::string dir = ps::runtimeDirectory();
  const std::string tail = "-port-" + std::to_string(ps::currentProcessId());
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
      socketPath = e.path().string();
  }
  ASSERT_FALSE(socketPath.empty());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  std::vector<int> silent;
  for (int i = 0; i < 12; ++i) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (i % 2) {
      ASSERT_EQ(::write(fd, "half", 4), 4);
    }
    silent.push_back(fd);
  }
  for (std::uint32_t k = 1; k <= 3; ++k) {
    ps::PortMessage m;
    m.p1 = k;
    std::int32_t answer = 0;
    // Well inside the 5 s a silent sender is given.
    EXPECT_EQ(ps::sendPortMessage(ps::currentProcessId(), m, 2s, &answer), ps::SendOutcome::Answered);
    EXPECT_EQ(answer, static_cast<std::int32_t>(k));
  }
  for (int fd : silent) ::close(fd);
}

TEST_F(MessagePort, AProcessOfAnotherUserIsRefused) {
  std::atomic<int> handled{0};
  ASSERT_TRUE(ps::openMessagePort([&](const ps::PortMessage&) {
    ++handled;
    return 1;
  }));
  const int owner = ps::currentProcessId();
  vant::testing::runUnprivileged([&] {
    std::int32_t answer = 0;
    EXPECT_NE(ps::sendPortMessage(owner, {}, 2s, &answer), ps::SendOutcome::Answered);
  });
  EXPECT_EQ(handled.load(), 0);
}

}  // namespace

namespace {
// A socket bound at `path` and left there, as a killed process leaves its port.
bool leaveSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// The file of this process's open port: the socket whose name ends in "-port-<pid>".
std::string ownPortPath() {
  const std::string tail = "-port-" + std::to_string(ps::currentProcessId());
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::getenv("XDG_RUNTIME_DIR"))) {
    const std::string n = e.path().filename();
    if (e.is_socket() && n.size() > tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0)
      return e.path();
  }
  return "";
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}
}  // namespace

// The ports of killed processes are removed when a port opens, and only those: a port of a
// process that lives stays, and so does anything at a port's name that is not a socket.
TEST_F(MessagePort, OpeningAPortRemovesThePortsOfProcessesThatAreGone) {
  ASSERT_TRUE(ps::openMessagePort([](const ps::PortMessage&) { return 1; }));
  const std::string own = ownPortPath();
  ASSERT_FALSE(own.empty());
  ps::closeMessagePort();
  const std::string base = own.substr(0, own.rfind('-') + 1);
  // A process that has ended (and was reaped) and one that still runs.
  ps::Process ended = ps::Process::start("true", {});
  ASSERT_TRUE(ended.started());
  const int gone = ended.pid();
  ASSERT_TRUE(ended.wait(10s).exited());
  ps::Process running = ps::Process::start("sleep", {"30"});
  ASSERT_TRUE(running.started());
  ps::Process alsoEnded = ps::Process::start("true", {});
  const int goneToo = alsoEnded.pid();
  ASSERT_TRUE(alsoEnded.wait(10s).exited());

  const std::string stale = base + std::to_string(gone), live = base + std::to_string(running.pid()),
                    notASocket = base + std::to_string(goneToo);
  ASSERT_TRUE(leaveSocket(stale));
  ASSERT_TRUE(leaveSocket(live));
  { std::ofstream(notASocket) << "x"; }
  std::int32_t answer = 0;
  EXPECT_EQ(ps::sendPortMessage(gone, {}, 1s, &answer), ps::SendOutcome::NoPort);

  ASSERT_TRUE(ps::openMessagePort([](const ps::PortMessage&) { return 1; }));
  EXPECT_FALSE(exists(stale));
  EXPECT_TRUE(exists(live));
  EXPECT_TRUE(exists(notASocket));
  EXPECT_TRUE(exists(own));
  running.kill();
  running.wait(10s);
  ::unlink(live.c_str());
  ::unlink(notASocket.c_str());
}
