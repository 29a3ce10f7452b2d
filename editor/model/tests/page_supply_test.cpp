// The mapped memory that the element pool and the text arena take, much of it made ahead by a
// helper thread: every mapping is whole, zeroed and its own, also when taken faster than the
// helper makes them, and a forked child gets its mappings without waiting for a helper it has
// not got.
#include "model/internal.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

// The sanitizer's allocation hooks, where it is linked in: they tell which thread allocates.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*onMalloc)(const volatile void*, size_t), void (*onFree)(const volatile void*))
    __attribute__((weak));

namespace {
using namespace std::chrono_literals;

std::atomic<pthread_t> allocatingOnly{};
std::atomic<bool> otherThreadAllocated{false};
void noteAllocation(const volatile void*, size_t) {
  if (!pthread_equal(pthread_self(), allocatingOnly.load())) otherThreadAllocated = true;
}
void noteFree(const volatile void*) {}

// Takes `count` mappings of `bytes`, checks each is zeroed and writable, and gives them back.
bool takeAndCheck(size_t bytes, int count) {
  std::vector<char*> taken;
  std::set<char*> distinct;
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    auto* p = static_cast<char*>(mappedpages(bytes));
    if (!p) return false;
    for (size_t at = 0; at < bytes; at += 4096) ok = ok && p[at] == 0;
    ok = ok && p[bytes - 1] == 0;
    std::memset(p, 0x5A, bytes);  // a mapping handed out twice would show another's bytes
    taken.push_back(p);
    distinct.insert(p);
  }
  for (char* p : taken) ::munmap(p, bytes);
  return ok && distinct.size() == taken.size();
}

// The exit code of the child, waited for at most 30 s; -1 when it had to be killed or ended by
// a signal.
int exitOf(pid_t child) {
  int status = 0;
  pid_t done = 0;
  for (auto until = std::chrono::steady_clock::now() + 30s;
       (done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(5ms);
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PageSupply, MappingsAreZeroedAndOwnAtAnyPaceAndSize) {
  struct Case {
    size_t bytes;
    int count;
  } cases[] = {{56000, 200}, {size_t{1} << 20, 12}, {4096, 3}};
  for (int round = 0; round < 2; ++round) {  // the second round meets the helper's spares
    for (const Case& c : cases) EXPECT_TRUE(takeAndCheck(c.bytes, c.count)) << c.bytes;
    std::this_thread::sleep_for(50ms);
  }
}

TEST(PageSupply, AForkedChildTakesMappingsWithoutTheHelper) {
  ASSERT_TRUE(takeAndCheck(56000, 10));  // the helper runs in this process
  for (int i = 0; i < 20; ++i) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(takeAndCheck(56000, 100) && takeAndCheck(size_t{1} << 20, 4) ? 0 : 1);
    // Bounded: a child stuck on a lock copied while held is killed and fails the test.
    EXPECT_EQ(exitOf(child), 0) << "-1: the child waited for the helper or was killed";
  }
}

size_t threadsNow() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The pages of a mapping that are in memory.
size_t residentPages(const char* p, size_t bytes) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((bytes + page - 1) / page);
  if (::mincore(const_cast<char*>(p), bytes, in.data()) != 0) return SIZE_MAX;
  size_t n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

TEST(PageSupply, TheFirstOfASizeFaultsNothingInAndStartsNoHelper) {
  // In a child, whose helpers are not started yet: an editor with an empty file takes one
  // mapping of each size and must not pay for megabytes of pages or for threads.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const size_t bytes = 37 * 4096 + 100;  // a size asked for nowhere else
    const size_t before = threadsNow();
    auto* p = static_cast<char*>(mappedpages(bytes));
    if (!p) ::_exit(1);
    if (residentPages(p, bytes) != 0) ::_exit(2);
    if (threadsNow() != before) ::_exit(3);
    for (size_t at = 0; at < bytes; ++at)
      if (p[at] != 0) ::_exit(4);
    auto* q = static_cast<char*>(mappedpages(bytes));  // the second: in place, helpers started
    if (!q || q == p) ::_exit(5);
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (residentPages(q, bytes) != (bytes + page - 1) / page) ::_exit(6);
    if (threadsNow() <= before) ::_exit(7);
    ::_exit(takeAndCheck(bytes, 20) ? 0 : 8);
  }
  EXPECT_EQ(exitOf(child), 0);
}

TEST(PageSupply, TheHelperAllocatesNothing) {
  // Its books grow on the taker's thread: the helper, allocating, could meet a shortage with no
  // caller to answer it, and its exception would end the process.
  if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "no allocation hooks";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's helper is started (by a second mapping of a size) and settled first: the
    // sanitizer allocates for a thread it starts.
    bool ok = takeAndCheck(56000, 2);
    std::this_thread::sleep_for(500ms);
    allocatingOnly = pthread_self();
    if (!__sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree)) ::_exit(3);
    // A size asked for the first time: the helper makes its spares from nothing.
    for (int i = 0; i < 40 && ok; ++i) {
      ok = takeAndCheck(3 * 4096, 1);
      std::this_thread::sleep_for(50ms);
    }
    ::_exit(!ok ? 1 : otherThreadAllocated ? 2 : 0);
  }
  EXPECT_EQ(exitOf(child), 0);
}

}  // namespace
