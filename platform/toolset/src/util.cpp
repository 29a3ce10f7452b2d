#include "toolset/util.h"

#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "toolset/cmdline.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <optional>
#include <thread>
#include <vector>

extern char** environ;

int UtilStartProcess(const std::string& program, const std::string& arguments) {
  if (program.empty()) return EINVAL;
  std::string path = program;
  if (program.find('/') == std::string::npos) {
    std::string own = platform::system::programDirectory();
    std::optional<std::string> found;
    if (!own.empty()) found = platform::system::findOnPath(program, {own});
    // Then PATH, passing over empty and relative entries: they would stand for the current
    // directory.
    if (!found) found = platform::system::findProgram(program);
    if (!found) return ENOENT;
    path = *found;
  }
  std::vector<std::string> words = CmdLine::split(arguments);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return rc;
  // The caller does not wait; a thread of ours reaps the child when it ends, so that it does
  // not linger as a zombie while the caller runs on.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

std::string upperCaseFileName(const std::string& name) {
  std::string s = name;
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}
