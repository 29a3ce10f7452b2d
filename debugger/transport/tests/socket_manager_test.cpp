// The line multiplexer: which handler runs, what interact answers, the set's highest socket, and
// descriptors beyond select's reach.
#include "transport/r7ksockm.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace {

// A connected pair: the manager watches in, and writing to out makes it readable. -1 marks an end
// that is not open, which the destructor skips.
struct Pair {
  int in = -1, out = -1;
  Pair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
      in = fds[0];
      out = fds[1];
    }
  }
  ~Pair() {
    if (in >= 0) close(in);
    if (out >= 0) close(out);
  }
  void ready() { ASSERT_EQ(write(out, "x", 1), 1); }
};

// A socket pair whose reading end is moved to the given descriptor number.
int moveTo(int fd, int number) {
  // The original is closed once it has been copied, so the socket stays open under the new number
  // alone.
  int moved = dup2(fd, number);
  close(fd);
  return moved;
}

std::vector<int> g_ran;
// Notes which socket ran but reads nothing, so the byte stays pending and the socket is ready
// again in the next round.
void record(__file* input, void*) { g_ran.push_back(input->fileno); }

struct Multiplexer : ::testing::Test {
  SocketManager mgr;
  // The list is global and would otherwise carry over from the test before.
  void SetUp() override { g_ran.clear(); }
};

TEST_F(Multiplexer, HighestReadySocketRunsAndTheAnswerTellsMoreAreReady) {
  Pair a, b;
  __file five{moveTo(a.in, 505)}, nine{moveTo(b.in, 509)};
  // The pair takes over the new number, so its destructor closes the moved descriptor and not the
  // old one.
  a.in = five.fileno;
  b.in = nine.fileno;
  ASSERT_EQ(mgr.registerInputHandler(&five, record, nullptr), 1);
  ASSERT_EQ(mgr.registerInputHandler(&nine, record, nullptr), 1);
  a.ready();
  b.ready();
  // One call serves one socket, the highest, even when two are ready. The answer is 1 because 505
  // is still waiting, although the flag is 0.
  EXPECT_EQ(mgr.interact(0), 1);  // two were ready
  EXPECT_EQ(g_ran, std::vector<int>{509});
  char c;
  // Takes the byte that record left pending; otherwise 509 would win again.
  ASSERT_EQ(read(nine.fileno, &c, 1), 1);
  g_ran.clear();
  EXPECT_EQ(mgr.interact(0), 0);  // only 505 now, flag 0
  EXPECT_EQ(g_ran, std::vector<int>{505});
  EXPECT_EQ(mgr.interact(1), 1);  // still pending: served again, flag 1
  EXPECT_EQ(g_ran.size(), 2u);
}

TEST_F(Multiplexer, RegisteringTwiceAnswersZeroAndRemovingKeepsTheHighestRight) {
  // Bare numbers are enough here: no wait is made, so the descriptors need not be open.
  __file three{3}, seven{7}, nine{9};
  EXPECT_EQ(mgr.registerInputHandler(&three, record, nullptr), 1);
  EXPECT_EQ(mgr.registerInputHandler(&three, record, nullptr), 0);
  EXPECT_EQ(mgr.readSet(), std::vector<int>{3});
  mgr.registerInputHandler(&seven, record, nullptr);
  mgr.registerInputHandler(&nine, record, nullptr);
  EXPECT_EQ(mgr.highestSocket(), 9);
  // The highest number has to be worked out again from what is left: 9 goes, 7 remains, and an
  // empty set gives -1.
  mgr.unregisterInputHandler(&nine);
  EXPECT_EQ(mgr.highestSocket(), 7);
  EXPECT_EQ(mgr.readSet(), (std::vector<int>{3, 7}));
  __file unknown{5};
  mgr.unregisterInputHandler(&unknown);
  EXPECT_EQ(mgr.readSet(), (std::vector<int>{3, 7}));
  mgr.unregisterInputHandler(&three);
  mgr.unregisterInputHandler(&seven);
  EXPECT_EQ(mgr.highestSocket(), -1);
  EXPECT_TRUE(mgr.readSet().empty());
}

TEST_F(Multiplexer, BoundedWaitReturnsWhenNothingIsReadyAndEmptySetNeverBlocks) {
  Pair a;
  __file in{a.in};
  mgr.registerInputHandler(&in, record, nullptr);
  auto start = std::chrono::steady_clock::now();
  // When the time runs out the answer is -1, whatever the flag.
  EXPECT_EQ(mgr.interact(1, 50), -1);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_TRUE(g_ran.empty());
  a.ready();
  EXPECT_EQ(mgr.interact(0, 1000), 0);
  EXPECT_EQ(g_ran.size(), 1u);

  mgr.unregisterInputHandler(&in);
  errno = 0;
  EXPECT_EQ(mgr.interact(1), 1);  // a failed wait: nothing runs, the flag's truth comes back
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(mgr.interact(0), 0);
  EXPECT_EQ(g_ran.size(), 1u);
}

// The usual select set holds descriptors 0 to 1023, so 1100 could not be watched with it.
TEST_F(Multiplexer, DescriptorsAboveSelectsLimitAreServed) {
  rlimit lim;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
  // 1100 can be used only if the soft limit is above it. The limit is raised to 1200, or as far as
  // the hard limit allows, and the test is skipped if that is too low.
  if (lim.rlim_cur < 1200) {
    lim.rlim_cur = lim.rlim_max < 1200 ? lim.rlim_max : 1200;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  if (lim.rlim_cur < 1200) GTEST_SKIP() << "descriptor limit below 1200";
  Pair a;
  __file high{moveTo(a.in, 1100)};
  a.in = high.fileno;
  ASSERT_EQ(high.fileno, 1100);
  mgr.registerInputHandler(&high, record, nullptr);
  a.ready();
  EXPECT_EQ(mgr.interact(0, 1000), 0);
  EXPECT_EQ(g_ran, std::vector<int>{1100});
}

TEST_F(Multiplexer, ClosedPeerCountsAsReadableAndHandlerExceptionsPassThrough) {
  Pair a;
  __file in{a.in};
  mgr.registerInputHandler(&in, [](__file*, void*) { throw 42; }, nullptr);
  // The end of the stream makes the other end readable. out is set to -1 so that the destructor
  // does not close the number again.
  close(a.out);
  a.out = -1;
  EXPECT_THROW(mgr.interact(0, 1000), int);
}

TEST_F(Multiplexer, OneSocketUnderTwoRecordsCountsOnceAndRunsTheNewestHandler) {
  // The wait counts ready sockets, not registrations: one socket ready is one, however many
  // records stand for it, and the newest registration of it is served.
  Pair a;
  __file first{a.in}, second{a.in};
  int ran = 0;
  ASSERT_EQ(mgr.registerInputHandler(&first, record, nullptr), 1);
  // Accepted although the descriptor is already watched: a registration is known by its record,
  // not by its number.
  ASSERT_EQ(mgr.registerInputHandler(&second, [](__file*, void* n) { ++*static_cast<int*>(n); }, &ran), 1);
  a.ready();
  int count = -1;
  EXPECT_EQ(mgr.getActiveFd(count), a.in);
  EXPECT_EQ(count, 1);
  // Flag 0 and a single ready socket give 0; counting both records would have given 1.
  EXPECT_EQ(mgr.interact(0), 0);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(g_ran.empty());
}

}  // namespace
