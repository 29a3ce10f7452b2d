// The other process of the system layer's tests: holds locks, sets events, fills shared blocks.
#include "platform/system/file_write.h"
#include "platform/system/library.h"
#include "platform/system/named_event.h"
#include "platform/system/named_lock.h"
#include "platform/system/shared_block.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace ps = platform::system;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  std::string cmd = argv[1];
  auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
  if (cmd == "exit") return std::atoi(argv[2]);
  if (cmd == "load") {  // load DLLNAME: 0 when it loads, 1 when not
    auto lib = ps::Library::load(arg(2));
    return lib.loaded() ? 0 : 1;
  }
  if (cmd == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
  }
  if (cmd == "env") {
    const char* v = std::getenv(argv[2]);
    std::printf("%s", v ? v : "<unset>");
    return 0;
  }
  if (cmd == "pwd") {
    char b[4096];
    std::printf("%s", getcwd(b, sizeof b));
    return 0;
  }
  if (cmd == "args") {
    for (int i = 2; i < argc; ++i) std::printf("[%s]", argv[i]);
    return 0;
  }
  if (cmd == "hold") {  // hold LOCK READY-EVENT: takes the lock, tells, and never lets go
    auto lock = ps::NamedLock::tryAcquire(arg(2));
    if (!lock.held()) return 1;
    auto ready = ps::NamedEvent::open(arg(3));
    if (!ready.valid() || !ready.set()) return 2;
    std::this_thread::sleep_for(30s);
    return 3;
  }
  if (cmd == "try") {  // try LOCK: 0 acquired, 1 taken, 2 failed
    auto lock = ps::NamedLock::tryAcquire(arg(2));
    return lock.result() == ps::LockResult::Acquired ? 0
           : lock.result() == ps::LockResult::Taken  ? 1
                                                     : 2;
  }
  if (cmd == "set") {  // set EVENT DELAY-MS
    auto ev = ps::NamedEvent::open(arg(2));
    if (!ev.valid()) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    return ev.set() ? 0 : 2;
  }
  if (cmd == "make") {  // make EVENT READY-EVENT: creates EVENT set, tells, and never closes it
    auto ev = ps::NamedEvent::create(arg(2), true, true);
    auto ready = ps::NamedEvent::open(arg(3));
    if (!ev.valid() || !ready.valid() || !ready.set()) return 2;
    std::this_thread::sleep_for(30s);
    return 3;
  }
  if (cmd == "wait") {  // wait EVENT BOUND-MS: 0 signalled, 1 timed out, 2 failed
    auto ev = ps::NamedEvent::open(arg(2));
    if (!ev.valid()) return 2;
    auto r = ev.wait(std::chrono::milliseconds(std::atoi(argv[3])));
    return r == ps::WaitResult::Signalled ? 0 : r == ps::WaitResult::TimedOut ? 1 : 2;
  }
  if (cmd == "mapfrom") {  // mapfrom HANDLE PID: answers in the block what it found there
    void* p = ps::mapSharedBlockFrom(static_cast<std::uint32_t>(std::stoul(arg(2))),
                                     static_cast<std::uint32_t>(std::stoul(arg(3))));
    if (!p) return 1;
    char* text = static_cast<char*>(p);
    std::string got = text;
    std::snprintf(text, ps::sharedBlockSize(p), "child saw '%s'", got.c_str());
    ps::freeSharedBlock(p);
    return 0;
  }
  if (cmd == "named") {  // named NAME: creates a named block, says it is ready, keeps it a while
    bool existed = false;
    void* p = ps::createNamedSharedBlock(arg(2), 64, &existed);
    if (!p || existed) return 1;
    std::strcpy(static_cast<char*>(p), "from the child");
    auto ready = ps::NamedEvent::open(arg(3));
    if (!ready.valid() || !ready.set()) return 2;
    std::this_thread::sleep_for(30s);
    return 3;
  }
  if (cmd == "race") {  // race NAME GO-EVENT COUNT: on GO, makes or joins the named block,
                        // counts itself in, and waits until COUNT processes share it
    auto go = ps::NamedEvent::open(arg(2 + 1));
    if (!go.valid() || go.wait(10s) != ps::WaitResult::Signalled) return 3;
    bool existed = false;
    void* p = ps::createNamedSharedBlock(arg(2), 64, &existed);
    if (!p) return 2;
    std::atomic_ref<std::uint32_t> count(*static_cast<std::uint32_t*>(p));
    count.fetch_add(1);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (count.load() < static_cast<std::uint32_t>(std::atoi(argv[4])))
      if (std::chrono::steady_clock::now() > deadline) return 1;
      else std::this_thread::sleep_for(1ms);
    // Stays until everyone has seen the count, so that no creator leaves its block early.
    std::this_thread::sleep_for(100ms);
    return 0;
  }
  if (cmd == "replace") {  // replace FILE LINES: replaces FILE with one generation after another
    for (long long gen = static_cast<long long>(::getpid()) * 1000000;; ++gen) {
      std::string line = "generation " + std::to_string(gen) + "\n", text;
      for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) text += line;
      if (!ps::replaceFile(arg(2), text + "end\n")) return 1;
    }
  }
  if (cmd == "makeevents") {  // makeevents READY-FILE: makes and closes events until killed
    std::ofstream(arg(2)) << "ready";
    for (unsigned long i = 0;; ++i) {
      auto ev = ps::NamedEvent::create("churned " + std::to_string(i % 7));
      if (!ev.valid()) return 1;
    }
  }
  return 100;
}
