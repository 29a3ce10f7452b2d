#include "toolset/util.h"

#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "toolset/cmdline.h"

#include <cerrno>
#include <cstring>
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

namespace {
bool hostPart(const std::string& s) {
  if (s.empty() || s.size() > 10) return false;
  if ((s[0] >= '0' && s[0] <= '9') || s[0] == '_') return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '@' ||
          c == '_'))
      return false;
  return true;
}
}  // namespace

extern "C" int UtilVfyKOSNativeFileSpec(const char*, const char* hostName, char* library,
                                        char* file, char* member, int, int) {
  for (char* out : {library, file, member})
    if (out) out[0] = '\0';
  if (!hostName) return 1;
  std::string n = upperCaseFileName(hostName);
  auto slash = n.find('/');
  auto open = n.find('(');
  if (slash == std::string::npos || open == std::string::npos || open < slash || n.back() != ')')
    return 1;
  std::string lib = n.substr(0, slash), f = n.substr(slash + 1, open - slash - 1),
              m = n.substr(open + 1, n.size() - open - 2);
  bool special = lib == "*LIBL" || lib == "*CURLIB" || lib == "*ALLLIBL";
  if (!(special || hostPart(lib)) || !hostPart(f) || !hostPart(m)) return 1;
  if (library) std::memcpy(library, lib.c_str(), lib.size() + 1);
  if (file) std::memcpy(file, f.c_str(), f.size() + 1);
  if (member) std::memcpy(member, m.c_str(), m.size() + 1);
  return 0;
}
