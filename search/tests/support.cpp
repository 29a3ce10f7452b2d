#include "support.h"

#include "toolset/hostreq.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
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
  std::string out;
  if (rc == 0) {
    char buf[65536];
    // Bounded: a program that hangs fails the test instead of stopping the run.
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0) {
        ::kill(pid, SIGKILL);
        ADD_FAILURE() << argv[0] << " did not finish";
        break;
      }
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  } else {
    ADD_FAILURE() << "cannot start " << argv[0];
  }
  ::close(fds[0]);
  return out;
}

void setSeqNum(const std::string& path, const std::string& value) {
  const char* names[] = {".SEQNUM", nullptr};
  const char* values[] = {value.c_str()};
  std::uint16_t lengths[] = {static_cast<std::uint16_t>(value.size())};
  std::int16_t types[] = {ADE_EA_TEXT};
  ASSERT_EQ(TarvosSetEAs(path.c_str(), names, values, lengths, types), 0);
}

}  // namespace searchtest
