#include "support.h"

#include "toolset/hostreq.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace searchtest {

std::string home() { return vant::testing::homeDir(); }

std::string writeFile(const std::string& name, const std::string& content) {
  std::string path = name[0] == '/' ? name : home() + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

namespace {
// Reads the child's output from `fd` to its end and reaps it.
std::string collect(pid_t pid, int fd, const std::string& name, int* status) {
  std::string out;
  char buf[65536];
  // Bounded: a program that hangs fails the test instead of stopping the run.
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << name << " did not finish";
      break;
    }
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  ::close(fd);
  return out;
}
}  // namespace

std::string run(const std::vector<std::string>& argv, const std::string& cwd, int* status) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    ::close(fds[0]);
    return {};
  }
  return collect(pid, fds[0], argv[0], status);
}

namespace {
// As run(), with `beforeExec` called in the child just before the program starts; it may use
// only calls that are safe after fork in a threaded process.
std::string runPrepared(const std::vector<std::string>& argv, const std::string& cwd, int* status,
                        const std::function<void()>& beforeExec) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    beforeExec();
    ::execve(args[0], args.data(), environ);
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    ::close(fds[0]);
    return {};
  }
  return collect(pid, fds[0], argv[0], status);
}
}  // namespace

std::string runWithoutReadingEverything(const std::vector<std::string>& argv, const std::string& cwd,
                                        int* status) {
  return runPrepared(argv, cwd, status, [] {
    if (::geteuid() == 0) {
      // Out of the bounding set, root's program keeps neither after exec.
      ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
      ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    }
  });
}

std::string runWithFileSizeLimit(const std::vector<std::string>& argv, const std::string& cwd,
                                 unsigned long bytes, int* status) {
  return runPrepared(argv, cwd, status, [bytes] {
    // Ignored, the signal stays ignored across exec: a write past the limit fails with EFBIG,
    // as one on a full disk fails, instead of ending the program.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
}

void setSeqNum(const std::string& path, const std::string& value) {
  const char* names[] = {".SEQNUM", nullptr};
  const char* values[] = {value.c_str()};
  std::uint16_t lengths[] = {static_cast<std::uint16_t>(value.size())};
  std::int16_t types[] = {ADE_EA_TEXT};
  ASSERT_EQ(TarvosSetEAs(path.c_str(), names, values, lengths, types), 0);
}

}  // namespace searchtest
