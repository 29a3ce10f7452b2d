// What a test reads of a running editor instance: the pid its instance block publishes.
#pragma once

#include "startup/startup.h"

#include "platform/system/shared_block.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace startuptest {
// The pid published in the instance block of `name`, 0 when none.
inline int publishedPid(const std::string& name) {
  namespace ps = platform::system;
  void* block = ps::openSharedBlock(startup::blockNameFor(name));
  if (!block) return 0;
  std::uint32_t words[2];
  std::memcpy(words, block, sizeof words);
  ps::freeSharedBlock(block);
  return words[0] != 0 ? static_cast<int>(words[1]) : 0;
}

// Waits, at most a minute, until the instance `name` published `pid`.
inline bool waitPublished(const std::string& name, int pid) {
  using namespace std::chrono_literals;
  for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(20ms))
    if (publishedPid(name) == pid) return true;
  return false;
}
}  // namespace startuptest
