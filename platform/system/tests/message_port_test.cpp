// Messages to another process's port: answered through the receiver's handler, refused from
// another user, a missing port told apart, and a receiver that does not answer bounded.
#include "platform/system/message_port.h"
#include "platform/system/processes.h"
#include "vant_testing/unprivileged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
