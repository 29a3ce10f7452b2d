#pragma once
// Starting programs with an argument vector (never through a shell) and waiting for them with a
// bound.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform::system {

struct ProcessOptions {
  std::string workingDirectory;          // empty: the caller's
  std::vector<std::string> environment;  // "NAME=value" set on top of the caller's environment
  std::vector<std::string> unsetEnvironment;  // names removed from the child's environment
  // Standard streams: empty inherits the caller's; otherwise a file name ("/dev/null"), which
  // standard input opens for reading and the others create or truncate.
  std::string standardInput, standardOutput, standardError;
};

struct ExitStatus {
  enum class State { Exited, Signalled, TimedOut, Failed };
  State state = State::Failed;
  int code = -1;    // exit code when Exited; 128 + signal when Signalled
  int signal = 0;   // when Signalled
  bool exited() const { return state == State::Exited; }
  bool timedOut() const { return state == State::TimedOut; }
};

class Process {
 public:
  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // Does not wait: a child still running keeps running, and is reaped in the background when
  // it ends.
  ~Process();

  // Starts `program` with `arguments` (argv[1..]; argv[0] is the program). A program name
  // without '/' is searched as findProgram() does. Failure to start is started() == false with
  // error().
  static Process start(const std::string& program, const std::vector<std::string>& arguments,
                       const ProcessOptions& options = {});

  bool started() const { return pid_ > 0; }
  int pid() const { return pid_; }
  const std::string& error() const { return error_; }

  // Waits for the end at most `bound` (none: until it ends). Once it has ended, every later call
  // answers the same status at once.
  ExitStatus wait(std::optional<std::chrono::milliseconds> bound = std::nullopt);
  bool running();
  // Sends a signal (SIGKILL unless given); false when the process has already been reaped.
  bool kill(int signal = 9);

 private:
  int pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  ExitStatus status_;
  std::string error_;
};

// Runs a program to its end, at most `bound`; a program still running then is killed and the
// result is TimedOut.
ExitStatus runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds bound, const ProcessOptions& options = {});

// The file that starting `name` runs. A name with a '/' is taken as it stands. Any other is
// looked for along PATH (the system's default path when PATH is unset): the first executable
// regular file of that name in an absolute directory. Empty and relative entries are passed
// over, as the library loader passes them over, since they would stand for the current
// directory. Nothing when no such file is found.
std::optional<std::string> findProgram(const std::string& name);

int currentProcessId();
// Whether a process with this id exists (of any user).
bool processExists(int pid);

}  // namespace platform::system
