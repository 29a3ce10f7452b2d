#include "platform/system/named_event.h"
#include "platform/system/named_lock.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "platform/system/shared_block.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace ps = platform::system;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
std::string objectDir() { return ps::runtimeDirectory(); }

// The test process's own objects in the runtime directory: what a test leaves there, and
// cleaned at the end.
std::vector<std::string> myShmObjects() {
  std::string prefix = "vant-" + std::to_string(::geteuid()) + "-" +
                       std::getenv("VANT_IPC_NAMESPACE") + "-";
  std::vector<std::string> out;
  if (DIR* d = ::opendir(objectDir().c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

// Scratch files (a creator's object before it has its name) in the runtime directory.
std::vector<std::string> scratchFiles() {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(objectDir().c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] == '~') out.push_back(e->d_name);
    ::closedir(d);
  }
  return out;
}

struct CleanShm : ::testing::Environment {
  void TearDown() override {
    for (const auto& n : myShmObjects()) ::unlink((objectDir() + "/" + n).c_str());
  }
};
[[maybe_unused]] auto* const g_clean = ::testing::AddGlobalTestEnvironment(new CleanShm);

ps::Process helper(const std::vector<std::string>& args) {
  auto p = ps::Process::start(SYSTEM_TEST_HELPER, args);
  EXPECT_TRUE(p.started()) << p.error();
  return p;
}

int helperExit(const std::vector<std::string>& args) {
  auto s = ps::runProgram(SYSTEM_TEST_HELPER, args, 10s);
  return s.exited() ? s.code : -1;
}
}  // namespace

TEST(NamedLock, SecondProcessIsRefusedUntilTheHolderDies) {
  auto ready = ps::NamedEvent::create("ready", true);
  ASSERT_TRUE(ready.valid()) << ready.error();
  const std::string name = "/SEM32/QUILV2R1/Editor/inst one";
  auto holder = helper({"hold", name, "ready"});
  ASSERT_EQ(ready.wait(10s), ps::WaitResult::Signalled);

  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(helperExit({"try", name}), 1);  // taken, at once
  auto mine = ps::NamedLock::tryAcquire(name);
  EXPECT_EQ(mine.result(), ps::LockResult::Taken);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
  auto bounded = ps::NamedLock::acquire(name, 50ms);
  EXPECT_EQ(bounded.result(), ps::LockResult::Taken);

  holder.kill();  // dies without unlocking
  ASSERT_FALSE(holder.wait(10s).timedOut());
  EXPECT_EQ(helperExit({"try", name}), 0);
  auto now = ps::NamedLock::tryAcquire(name);
  EXPECT_TRUE(now.held()) << now.error();
  EXPECT_EQ(helperExit({"try", name}), 1);
  now.release();
  EXPECT_FALSE(now.held());
  EXPECT_EQ(helperExit({"try", name}), 0);
}

TEST(NamedLock, NamesAreDistinctAndPerNamespace) {
  auto a = ps::NamedLock::tryAcquire("A/B");
  ASSERT_TRUE(a.held()) << a.error();
  EXPECT_EQ(ps::NamedLock::tryAcquire("A/B").result(), ps::LockResult::Taken);  // same process too
  const std::string others[] = {"A%2FB", "A_B", "a/b", "A/B ", std::string(300, 'x')};
  for (const auto& other : others)
    EXPECT_TRUE(ps::NamedLock::tryAcquire(other).held()) << other;
  // A process of another namespace (another test run) does not meet our lock.
  const char* ns = std::getenv("VANT_IPC_NAMESPACE");
  std::string saved = ns;
  ps::ProcessOptions o;
  o.environment = {"VANT_IPC_NAMESPACE=" + saved + "-other"};
  auto s = ps::runProgram(SYSTEM_TEST_HELPER, {"try", "A/B"}, 10s, o);
  EXPECT_EQ(s.code, 0);
  auto moved = std::move(a);
  EXPECT_FALSE(a.held());
  EXPECT_TRUE(moved.held());
}

TEST(NamedLock, WaitingAcquireGetsTheLockWhenFreed) {
  auto first = ps::NamedLock::tryAcquire("handover");
  ASSERT_TRUE(first.held());
  std::thread t([&] {
    std::this_thread::sleep_for(50ms);
    first.release();
  });
  auto second = ps::NamedLock::acquire("handover", 5s);
  t.join();
  EXPECT_TRUE(second.held()) << second.error();
}

TEST(NamedEvent, ChildSetsTheEventTheParentWaitsOn) {
  auto ev = ps::NamedEvent::create("DBGSEM01");
  ASSERT_TRUE(ev.valid()) << ev.error();
  EXPECT_FALSE(ev.existed());
  auto t0 = std::chrono::steady_clock::now();
  auto child = helper({"set", "DBGSEM01", "150"});
  // Should the child fail to set it, a guard ends the unbounded wait, so that the test fails
  // instead of hanging.
  bool rescued = false;
  int childCode = -1;
  std::thread guard([&] {
    childCode = child.wait(10s).code;
    if (!ev.isSet()) {
      rescued = true;
      ev.set();
    }
  });
  EXPECT_EQ(ev.wait(), ps::WaitResult::Signalled);  // no bound: the child's set ends it
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 140ms);
  guard.join();
  EXPECT_FALSE(rescued);
  EXPECT_EQ(childCode, 0);
  // Manual reset: it stays set for every later wait until reset.
  EXPECT_EQ(ev.wait(0ms), ps::WaitResult::Signalled);
  EXPECT_EQ(helperExit({"wait", "DBGSEM01", "0"}), 0);
  ASSERT_TRUE(ev.reset());
  EXPECT_EQ(helperExit({"wait", "DBGSEM01", "20"}), 1);
}

// The launcher's wait: whichever of two events another process sets ends it, and says which.
TEST(NamedEvent, WaitOnEitherOfTwoEventsTellsWhichWasSet) {
  auto first = ps::NamedEvent::create("either1"), second = ps::NamedEvent::create("either2");
  ASSERT_TRUE(first.valid() && second.valid());
  auto child = helper({"set", "either2", "100"});
  bool rescued = false;
  std::thread guard([&] {
    child.wait(10s);
    if (!second.isSet()) {
      rescued = true;
      second.set();
    }
  });
  int which = -1;
  EXPECT_EQ(ps::NamedEvent::waitEither(first, second, &which), ps::WaitResult::Signalled);
  guard.join();
  EXPECT_FALSE(rescued);
  EXPECT_EQ(which, 1);
  // Both set: the first is told; a closed event fails the wait.
  first.set();
  EXPECT_EQ(ps::NamedEvent::waitEither(first, second, &which), ps::WaitResult::Signalled);
  EXPECT_EQ(which, 0);
  ps::NamedEvent none;
  EXPECT_EQ(ps::NamedEvent::waitEither(none, second, &which), ps::WaitResult::Failed);
}

TEST(NamedEvent, BoundedWaitOnAnUnsetEventTimesOut) {
  auto ev = ps::NamedEvent::create("DBGSEM02");
  ASSERT_TRUE(ev.valid());
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ev.wait(100ms), ps::WaitResult::TimedOut);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, 100ms);
  EXPECT_LT(took, 1000ms);
}

TEST(NamedEvent, AutoResetReleasesOneWaiter) {
  auto ev = ps::NamedEvent::create("auto", false, true);
  ASSERT_TRUE(ev.valid());
  auto again = ps::NamedEvent::create("auto", true, false);  // opens it: mode and state stay
  EXPECT_TRUE(again.existed());
  EXPECT_TRUE(again.isSet());
  EXPECT_EQ(again.wait(0ms), ps::WaitResult::Signalled);
  EXPECT_FALSE(ev.isSet());
  EXPECT_EQ(ev.wait(10ms), ps::WaitResult::TimedOut);
  // Two waiting processes, one set: exactly one is released.
  auto a = helper({"wait", "auto", "800"});
  auto b = helper({"wait", "auto", "800"});
  std::this_thread::sleep_for(150ms);
  ev.set();
  int ca = a.wait(10s).code, cb = b.wait(10s).code;
  EXPECT_EQ(ca + cb, 1) << ca << " " << cb;
}

TEST(NamedEvent, OpenNeedsAnExistingEventAndTheLastCloseRemovesIt) {
  EXPECT_FALSE(ps::NamedEvent::open("never made").valid());
  EXPECT_EQ(helperExit({"set", "never made", "0"}), 1);
  ps::NamedEvent unused;
  EXPECT_EQ(unused.wait(1ms), ps::WaitResult::Failed);
  EXPECT_FALSE(unused.set());
  {
    auto ev = ps::NamedEvent::create("short lived", true, true);
    auto other = ps::NamedEvent::open("short lived");
    ASSERT_TRUE(other.valid());
    ev.close();
    EXPECT_TRUE(ps::NamedEvent::open("short lived").valid());
  }
  EXPECT_FALSE(ps::NamedEvent::open("short lived").valid());
  auto fresh = ps::NamedEvent::create("short lived");
  EXPECT_FALSE(fresh.existed());
  EXPECT_FALSE(fresh.isSet());
}

TEST(NamedEvent, AnEventGoesWithTheLastProcessThatHadItEvenWhenItDied) {
  // A debugger that dies with "DBGSEM02" set must not leave it set for the next session.
  auto ready = ps::NamedEvent::create("maker ready");
  auto maker = helper({"make", "DBGSEM02", "maker ready"});
  ASSERT_EQ(ready.wait(10s), ps::WaitResult::Signalled);
  {
    auto live = ps::NamedEvent::open("DBGSEM02");
    ASSERT_TRUE(live.valid()) << live.error();
    EXPECT_TRUE(live.isSet());
  }
  EXPECT_TRUE(ps::NamedEvent::open("DBGSEM02").valid());  // the maker still has it
  maker.kill();
  ASSERT_FALSE(maker.wait(10s).timedOut());
  EXPECT_FALSE(ps::NamedEvent::open("DBGSEM02").valid());
  auto fresh = ps::NamedEvent::create("DBGSEM02");
  ASSERT_TRUE(fresh.valid()) << fresh.error();
  EXPECT_FALSE(fresh.existed());
  EXPECT_FALSE(fresh.isSet());
  EXPECT_EQ(fresh.wait(20ms), ps::WaitResult::TimedOut);
}

TEST(NamedEvent, ProcessesOpeningAndClosingAtOnceKeepOneEvent) {
  // Helpers come and go on an event the parent keeps; each must find the parent's event.
  auto ev = ps::NamedEvent::create("churn");
  ASSERT_TRUE(ev.valid());
  std::vector<ps::Process> helpers;
  for (int i = 0; i < 6; ++i) helpers.push_back(helper({"wait", "churn", "3000"}));
  std::this_thread::sleep_for(200ms);
  ev.set();
  for (auto& h : helpers) EXPECT_EQ(h.wait(20s).code, 0);
}

TEST(SharedBlock, UnnamedBlockHandedToAnotherProcess) {
  char* data = static_cast<char*>(ps::createSharedBlock(9280));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(ps::sharedBlockSize(data), 9280u);
  EXPECT_EQ(ps::sharedBlockCreator(data), static_cast<std::uint32_t>(::getpid()));
  EXPECT_EQ(data[9279], 0);
  // The 8-byte header before the data: handle, then the creator's process id.
  std::uint32_t header[2];
  std::memcpy(header, data - 8, 8);
  EXPECT_EQ(header[0], ps::sharedBlockHandle(data));
  EXPECT_EQ(header[1], static_cast<std::uint32_t>(::getpid()));
  std::strcpy(data, "request");
  EXPECT_TRUE(ps::giveSharedBlock(data, 1));
  EXPECT_EQ(helperExit({"mapfrom", std::to_string(ps::sharedBlockHandle(data)),
                        std::to_string(::getpid())}),
            0);
  EXPECT_STREQ(data, "child saw 'request'");
  std::uint32_t handle = ps::sharedBlockHandle(data);
  ps::freeSharedBlock(data);
  // Once the creator has freed it, no one maps it any more; wrong handles map nothing.
  EXPECT_EQ(helperExit({"mapfrom", std::to_string(handle), std::to_string(::getpid())}), 1);
  EXPECT_EQ(ps::mapSharedBlockFrom(handle + 1000, static_cast<std::uint32_t>(::getpid())), nullptr);
  EXPECT_EQ(ps::sharedBlockSize(data), 0u);
  ps::freeSharedBlock(nullptr);
}

// A creator that dies without freeing its unnamed block leaves it behind; the next process to
// make a block sweeps it, and leaves the blocks of living creators alone.
TEST(SharedBlock, UnnamedBlocksOfDeadCreatorsAreSwept) {
  auto makeInChild = [](bool stay, int& pid, int& toChild) -> std::uint32_t {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return 0;
    pid = ::fork();
    if (pid == 0) {
      ::close(up[0]);
      ::close(down[1]);
      ::alarm(20);  // bounded, whatever the test does
      void* b = ps::createSharedBlock(64);
      std::uint32_t h = b ? ps::sharedBlockHandle(b) : 0;
      (void)!::write(up[1], &h, sizeof h);
      char c;
      if (stay) (void)!::read(down[0], &c, 1);
      ::_exit(0);  // without freeing it
    }
    ::close(up[1]);
    ::close(down[0]);
    std::uint32_t h = 0;
    if (::read(up[0], &h, sizeof h) != static_cast<ssize_t>(sizeof h)) h = 0;
    ::close(up[0]);
    toChild = down[1];
    return h;
  };
  int deadPid = 0, livePid = 0, deadPipe = -1, livePipe = -1;
  const std::uint32_t live = makeInChild(true, livePid, livePipe);
  ASSERT_NE(live, 0u);
  const std::uint32_t dead = makeInChild(false, deadPid, deadPipe);
  ASSERT_NE(dead, 0u);
  int status = 0;
  ASSERT_EQ(::waitpid(deadPid, &status, 0), deadPid);
  ::close(deadPipe);
  void* left = ps::mapSharedBlockFrom(dead, static_cast<std::uint32_t>(deadPid));
  ASSERT_NE(left, nullptr);  // still there
  ps::freeSharedBlock(left);
  void* mine = ps::createSharedBlock(8);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(ps::mapSharedBlockFrom(dead, static_cast<std::uint32_t>(deadPid)), nullptr);
  void* theirs = ps::mapSharedBlockFrom(live, static_cast<std::uint32_t>(livePid));
  EXPECT_NE(theirs, nullptr);
  ps::freeSharedBlock(theirs);
  ps::freeSharedBlock(mine);
  ::close(livePipe);  // the living one ends
  ASSERT_EQ(::waitpid(livePid, &status, 0), livePid);
}

TEST(SharedBlock, NamedBlockOpenedByNameAndDroppedWithItsDeadCreator) {
  const std::string name = "/SHAREMEM/QUILV2R1/inst";
  EXPECT_EQ(ps::openSharedBlock(name), nullptr);
  auto ready = ps::NamedEvent::create("block ready");
  auto child = helper({"named", name, "block ready"});
  ASSERT_EQ(ready.wait(10s), ps::WaitResult::Signalled);
  char* seen = static_cast<char*>(ps::openSharedBlock(name));
  ASSERT_NE(seen, nullptr);
  EXPECT_STREQ(seen, "from the child");
  EXPECT_EQ(ps::sharedBlockSize(seen), 64u);
  EXPECT_EQ(ps::sharedBlockCreator(seen), static_cast<std::uint32_t>(child.pid()));
  bool existed = false;
  void* same = ps::createNamedSharedBlock(name, 8, &existed);
  EXPECT_TRUE(existed);
  EXPECT_STREQ(static_cast<char*>(same), "from the child");
  ps::freeSharedBlock(same);
  ps::freeSharedBlock(seen);
  child.kill();
  child.wait(10s);
  // The creator died without freeing it: the name is free for a new block.
  EXPECT_EQ(ps::openSharedBlock(name), nullptr);
  void* mine = ps::createNamedSharedBlock(name, 8, &existed);
  ASSERT_NE(mine, nullptr);
  EXPECT_FALSE(existed);
  EXPECT_EQ(ps::sharedBlockSize(mine), 8u);
  void* again = ps::openSharedBlock(name);
  EXPECT_NE(again, nullptr);
  ps::freeSharedBlock(again);
  ps::freeSharedBlock(mine);
  EXPECT_EQ(ps::openSharedBlock(name), nullptr);
}

TEST(SharedBlock, ProcessesRacingToMakeOneNamedBlockAllShareIt) {
  // Each round several processes make or join the same new name at once: every one of them must
  // end up in one and the same block, none refused and none handed a block of its own.
  constexpr int kProcesses = 6, kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = "race " + std::to_string(round);
    auto go = ps::NamedEvent::create("race go " + std::to_string(round));
    ASSERT_TRUE(go.valid()) << go.error();
    std::vector<ps::Process> racers;
    for (int i = 0; i < kProcesses; ++i)
      racers.push_back(helper({"race", name, "race go " + std::to_string(round),
                               std::to_string(kProcesses)}));
    std::this_thread::sleep_for(100ms);  // most of them waiting on the event by now
    go.set();
    for (auto& r : racers) EXPECT_EQ(r.wait(20s).code, 0) << "round " << round;
  }
}

TEST(IpcObjects, AnotherUsersFileNeitherBlocksANameNorPassesForOurs) {
  // No other user can make a file in the private directory; root can, so the test plants one
  // as root (as CI runs) and checks that it is never taken for ours and blocks nothing.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  auto plant = [](const std::string& kind, const std::string& name, std::size_t size) {
    std::string path = objectDir() + "/vant-0-" + std::string(std::getenv("VANT_IPC_NAMESPACE")) +
                       "-" + kind + "-" + name;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    EXPECT_GE(fd, 0) << path;
    if (fd < 0) return;
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    EXPECT_EQ(::fchown(fd, 65534, 65534), 0);
    ::close(fd);
  };
  for (const char* name : {"Opened", "Created"}) {
    plant("event", name, 4096);
    plant("named", name, 64);
  }
  plant("lock", "Created", 0);
  EXPECT_FALSE(ps::NamedEvent::open("Opened").valid());
  EXPECT_EQ(ps::openSharedBlock("Opened"), nullptr);
  auto lock = ps::NamedLock::tryAcquire("Created");
  EXPECT_EQ(lock.result(), ps::LockResult::Acquired) << lock.error();
  EXPECT_EQ(helperExit({"try", "Created"}), 1);  // and it is a real lock
  auto ev = ps::NamedEvent::create("Created");
  ASSERT_TRUE(ev.valid()) << ev.error();
  EXPECT_FALSE(ev.existed());
  EXPECT_FALSE(ev.isSet());
  bool existed = true;
  void* block = ps::createNamedSharedBlock("Created", 8, &existed);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(existed);
  EXPECT_EQ(ps::sharedBlockSize(block), 8u);
  ps::freeSharedBlock(block);
  for (const auto& n : myShmObjects()) {
    struct stat st;
    if (::lstat((objectDir() + "/" + n).c_str(), &st) == 0) {
      EXPECT_EQ(st.st_uid, 0u) << n;
    }
  }
}

TEST(IpcObjects, ARefusedDirectoryIsAClearFailure) {
  std::string run = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_EQ(objectDir(), run + "/vant");
  ::chmod((run + "/vant").c_str(), 0777);
  auto lock = ps::NamedLock::tryAcquire("anything");
  auto ev = ps::NamedEvent::create("anything");
  void* block = ps::createNamedSharedBlock("anything", 8);
  void* unnamed = ps::createSharedBlock(8);
  ::chmod((run + "/vant").c_str(), 0700);
  EXPECT_EQ(lock.result(), ps::LockResult::Failed);
  EXPECT_NE(lock.error().find("other users can write it"), std::string::npos) << lock.error();
  EXPECT_FALSE(ev.valid());
  EXPECT_NE(ev.error().find(run + "/vant"), std::string::npos) << ev.error();
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(unnamed, nullptr);
  EXPECT_TRUE(ps::NamedLock::tryAcquire("anything").held());
}

TEST(IpcObjects, ProcessesKilledWhileMakingEventsLeaveNoScratchFile) {
  // A scratch file left by a creator killed before naming its event goes with the next create.
  std::string ready = vant::testing::homeDir() + "/maker.ready";
  std::mt19937 rng(4242);
  for (int kill = 0; kill < 60; ++kill) {
    ::unlink(ready.c_str());
    auto maker = helper({"makeevents", ready});
    ASSERT_TRUE(maker.started());
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (::access(ready.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    maker.kill();
    ASSERT_FALSE(maker.wait(10s).timedOut());
    EXPECT_LE(scratchFiles().size(), 1u) << "they pile up";  // each maker sweeps the last
  }
  std::size_t left = scratchFiles().size();
  auto ev = ps::NamedEvent::create("after the kills");
  ASSERT_TRUE(ev.valid()) << ev.error();
  EXPECT_EQ(scratchFiles(), std::vector<std::string>{}) << left << " were left by the kills";
  // One planted for a process that has ended goes too, one of a live process stays.
  auto ended = helper({"exit", "0"});
  ended.wait(10s);
  std::string dead = objectDir() + "/~" + std::to_string(ended.pid()) + ".0";
  std::string live = objectDir() + "/~" + std::to_string(::getppid()) + ".0";
  std::ofstream(dead) << "x";
  std::ofstream(live) << "x";
  void* block = ps::createNamedSharedBlock("after the kills", 8);
  EXPECT_NE(block, nullptr);
  ps::freeSharedBlock(block);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
  ::unlink(live.c_str());
}

TEST(IpcObjects, AreForTheirOwnerOnlyWhateverTheUmask) {
  mode_t old = ::umask(0);
  auto lock = ps::NamedLock::tryAcquire("mode lock");
  auto ev = ps::NamedEvent::create("mode event");
  void* named = ps::createNamedSharedBlock("mode block", 16);
  void* unnamed = ps::createSharedBlock(16);
  ::umask(old);
  ASSERT_TRUE(lock.held() && ev.valid() && named && unnamed);
  std::size_t seen = 0;
  for (const auto& n : myShmObjects()) {
    if (n.find("mode") == std::string::npos && n.find("-block-") == std::string::npos) continue;
    struct stat st;
    ASSERT_EQ(::stat((objectDir() + "/" + n).c_str(), &st), 0) << n;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << n;
    ++seen;
  }
  EXPECT_GE(seen, 4u);
  ps::freeSharedBlock(named);
  ps::freeSharedBlock(unnamed);
}
