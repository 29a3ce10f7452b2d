/*
 * Starts child processes, waits for them with or without a time limit, and looks up programs and
 * process ids. A Process owns its child's pid and, where the kernel offers one, a pidfd that lets
 * a wait wake as soon as the child ends. The exit status can be collected only once, so wait
 * stores it and later calls return the stored copy. A child still running when its Process is
 * destroyed is not killed but left to a background thread to reap.
 */
#include "platform/system/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace platform::system {
namespace {
ExitStatus fromWaitStatus(int status) {
  ExitStatus s;
  if (WIFEXITED(status)) {
    s.state = ExitStatus::State::Exited;
    s.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.state = ExitStatus::State::Signalled;
    s.signal = WTERMSIG(status);
    // The shells' convention: a child killed by signal 9 gets code 137.
    s.code = 128 + s.signal;
  }
  return s;
}

// Returns -1 when there is no pidfd to be had; wait then sleeps in short steps instead of polling.
int openPidfd(int pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// The child's environment: the caller's, less the removed names, with the given entries set.
std::vector<std::string> childEnvironment(const ProcessOptions& o) {
  std::map<std::string, std::string> env;
  std::vector<std::string> order;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    // When the caller's environment holds a name twice, the first entry is kept.
    if (env.emplace(name, entry).second) order.push_back(name);
  }
  for (const auto& n : o.unsetEnvironment) env.erase(n);
  for (const auto& entry : o.environment) {
    std::string name = entry.substr(0, entry.find('='));
    if (env.find(name) == env.end()) order.push_back(name);
    env[name] = entry;
  }
  std::vector<std::string> out;
  for (const auto& n : order)
    if (auto it = env.find(n); it != env.end()) out.push_back(it->second);
  return out;
}
}  // namespace

Process::Process(Process&& o) noexcept
    : pid_(o.pid_), pidfd_(o.pidfd_), reaped_(o.reaped_), status_(o.status_),
      error_(std::move(o.error_)) {
  // The source must give up both handles, or two objects would reap the same child and close the
  // same descriptor.
  o.pid_ = -1;
  o.pidfd_ = -1;
}

Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    // The destructor deals with the child held so far, then the object is built again in place.
    // The move constructor is noexcept, so the object cannot be left destroyed. Without the check
    // for self-assignment it would be rebuilt from itself after destruction.
    this->~Process();
    new (this) Process(std::move(o));
  }
  return *this;
}

Process::~Process() {
  if (pid_ > 0 && !reaped_) {
    int st;
    if (::waitpid(pid_, &st, WNOHANG) != pid_) {
      // Still running: reap it when it ends, so that programs started and left (a help viewer)
      // do not stay behind as zombies for the life of the caller.
      pid_t pid = pid_;
      // Captures a copy of the pid, because the Process is gone while the thread still waits.
      std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    }
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

Process Process::start(const std::string& program, const std::vector<std::string>& arguments,
                       const ProcessOptions& options) {
  Process p;
  if (program.empty()) {
    p.error_ = "no program";
    return p;
  }
  std::vector<std::string> env = childEnvironment(options);
  std::vector<char*> argv, envp;
  // The child sees the name as the caller gave it, not the path that findProgram found. These
  // arrays only point into program, arguments and env, which must stay unchanged until the spawn
  // returns.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // File actions run in the order added, so relative names for the redirections below are taken
  // from the new working directory. So is a relative program name with a slash, as the exec comes
  // after them.
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&fa, options.workingDirectory.c_str());
  if (!options.standardInput.empty())
    posix_spawn_file_actions_addopen(&fa, 0, options.standardInput.c_str(), O_RDONLY, 0);
  if (!options.standardOutput.empty())
    posix_spawn_file_actions_addopen(&fa, 1, options.standardOutput.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!options.standardError.empty())
    posix_spawn_file_actions_addopen(&fa, 2, options.standardError.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling and an empty signal mask.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored signals and the mask would otherwise pass through exec, so a caller that ignores
  // SIGPIPE would start children that ignore it too.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  // Without these flags the two settings above have no effect.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  // Searches the caller's own PATH; a PATH set in options.environment reaches the child but does
  // not affect this lookup.
  std::optional<std::string> file = findProgram(program);
  int rc = file ? ::posix_spawn(&pid, file->c_str(), &fa, &attr, argv.data(), envp.data()) : ENOENT;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  if (!file) {
    p.error_ = "cannot start " + program + ": no such program along PATH";
    return p;
  }
  // posix_spawn returns its error number instead of setting errno.
  if (rc != 0) {
    p.error_ = "cannot start " + program + ": " + std::strerror(rc);
    return p;
  }
  p.pid_ = pid;
  p.pidfd_ = openPidfd(pid);
  if (p.pidfd_ >= 0) ::fcntl(p.pidfd_, F_SETFD, FD_CLOEXEC);
  return p;
}

ExitStatus Process::wait(std::optional<std::chrono::milliseconds> bound) {
  if (pid_ <= 0) return ExitStatus{};
  if (reaped_) return status_;
  using clock = std::chrono::steady_clock;
  auto deadline = bound ? clock::now() + *bound : clock::time_point::max();
  for (;;) {
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      status_ = fromWaitStatus(st);
      return status_;
    }
    if (r < 0 && errno != EINTR) {
      ExitStatus s;
      return s;  // not our child any more
    }
    // The clock is read after waitpid, so a bound of zero still checks the child once. running()
    // relies on this.
    auto now = clock::now();
    if (now >= deadline) {
      ExitStatus s;
      s.state = ExitStatus::State::TimedOut;
      return s;
    }
    // The conversion rounds down, so with 0.4 ms left it gives 0 and the loop would spin; adding 1
    // makes it wait 1 ms.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    if (pidfd_ >= 0) {
      // A pidfd becomes readable when the process ends. The cap of 1000 ms keeps the value within
      // an int; a bound of 1500 ms takes a second round.
      pollfd pfd{pidfd_, POLLIN, 0};
      ::poll(&pfd, 1, bound ? static_cast<int>(std::min<long long>(left, 1000)) : 1000);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 5)));
    }
  }
}

// Not a pure query: if the child has ended, this reaps it and stores the status for a later wait.
bool Process::running() { return pid_ > 0 && wait(std::chrono::milliseconds(0)).timedOut(); }

bool Process::kill(int signal) {
  // Once reaped, the pid may be given to an unrelated process. Until then the ended child still
  // holds the number.
  if (pid_ <= 0 || reaped_) return false;
  return ::kill(pid_, signal) == 0;
}

ExitStatus runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds bound, const ProcessOptions& options) {
  Process p = Process::start(program, arguments, options);
  if (!p.started()) return ExitStatus{};
  ExitStatus s = p.wait(bound);
  if (s.timedOut()) {
    p.kill();
    // Reaps the killed child, while the caller still gets TimedOut from the first wait. If it has
    // not ended within 5 seconds, the destructor takes over.
    p.wait(std::chrono::milliseconds(5000));
  }
  return s;
}

std::optional<std::string> findProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // Returned without a check; if it cannot be run, the spawn reports why.
  if (name.find('/') != std::string::npos) return name;
  std::string list;
  if (const char* path = std::getenv("PATH")) {
    list = path;
  } else {
    // With PATH unset, the system's default path is used. confstr counts the terminating zero in
    // its length, hence the n - 1 below.
    std::size_t n = ::confstr(_CS_PATH, nullptr, 0);
    list.resize(n);
    if (n) ::confstr(_CS_PATH, list.data(), n);
    list.resize(n ? n - 1 : 0);
  }
  std::string_view rest = list;
  for (;;) {
    std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // Empty and relative entries are skipped, so the current directory is not searched by way of
    // "." or an empty item.
    if (!dir.empty() && dir.front() == '/') {
      std::string file = std::string(dir) + (dir.back() == '/' ? "" : "/") + name;
      struct stat st;
      if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) == 0)
        return file;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

int currentProcessId() { return static_cast<int>(::getpid()); }

bool processExists(int pid) {
  if (pid <= 0) return false;
  // Signal 0 is only a check and sends nothing. EPERM means the process exists but may not be
  // signalled by this user. An ended child not yet reaped also counts as existing.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}
}  // namespace platform::system
