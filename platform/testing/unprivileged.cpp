#include "vant_testing/unprivileged.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <thread>
#include <map>
#include <string>
#include <utility>

namespace vant::testing {
namespace {
std::map<std::string, std::pair<uid_t, gid_t>>* g_owners = nullptr;

int giveAway(const char* path, const struct stat* st, int, FTW*) {
  g_owners->emplace(path, std::make_pair(st->st_uid, st->st_gid));
  ::lchown(path, kUnprivilegedId, kUnprivilegedId);
  return 0;
}

int takeBack(const char* path, const struct stat*, int, FTW*) {
  auto it = g_owners->find(path);
  if (it != g_owners->end())
    ::lchown(path, it->second.first, it->second.second);
  else
    ::lchown(path, ::geteuid(), ::getegid());
  return 0;
}

int failedParts() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return 0;
  const auto* result = info->result();
  int n = 0;
  for (int i = 0; i < result->total_part_count(); ++i)
    if (result->GetTestPartResult(i).failed()) ++n;
  return n;
}
}  // namespace

void runUnprivileged(const std::function<void()>& check) {
  const bool root = ::geteuid() == 0;
  std::map<std::string, std::pair<uid_t, gid_t>> owners;
  if (root) {
    g_owners = &owners;
    ::nftw(homeDir().c_str(), giveAway, 32, FTW_PHYS);
  }
  const int before = failedParts();
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                 ::setuid(kUnprivilegedId) != 0 || ::geteuid() != kUnprivilegedId)) {
      std::fprintf(stderr, "cannot drop to user %u\n", kUnprivilegedId);
      std::fflush(nullptr);
      ::_exit(2);
    }
    // An exception must end the child here: let through, it would carry the child back into
    // the test program, to run the tests after this one and remove the HOME tree at its end.
    try {
      check();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the check threw: %s\n", e.what());
      std::fflush(nullptr);
      ::_exit(1);
    } catch (...) {
      std::fprintf(stderr, "the check threw\n");
      std::fflush(nullptr);
      ::_exit(1);
    }
    std::fflush(nullptr);
    ::_exit(failedParts() > before ? 1 : 0);
  }
  // Bounded: a check that hangs is ended and fails.
  int status = 0;
  bool waited = false, killed = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (pid > 0 && !waited) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      waited = true;
    } else if (r < 0 && errno != EINTR) {
      break;
    } else if (std::chrono::steady_clock::now() > deadline && !killed) {
      ::kill(pid, SIGKILL);
      killed = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (root) {
    ::nftw(homeDir().c_str(), takeBack, 32, FTW_PHYS);
    g_owners = nullptr;
  }
  if (!waited) {
    ADD_FAILURE() << "could not run the check in a child process";
  } else if (killed) {
    ADD_FAILURE() << "the check did not end within its bound";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the check run as user " << (root ? kUnprivilegedId : ::geteuid())
                  << " failed (its messages are above); wait status " << status;
  }
}
}  // namespace vant::testing
