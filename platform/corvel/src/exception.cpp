// The exceptions' log: one record a line group, appended, readable by the user only.
#include "corvel/application.h"

#include "platform/system/paths.h"

#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace corvel {

std::string IException::logPath() { return platform::system::stateDirectory() + "/IException.log"; }

const IException& IException::logExceptionData() const {
  std::time_t now = std::time(nullptr);
  char stamp[32] = "";
  std::tm tm{};
  if (::localtime_r(&now, &tm)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  // The record is built whole before the file is opened, so that it can normally go out in one
  // append and not mix with another writer's lines.
  std::string record = std::string(stamp) + " " + name() + " id " + std::to_string(id_) + ": " + what() + "\n";
  for (const Location& l : locations_)
    record += "  at " + l.module + " " + l.function + " line " + std::to_string(l.line) + "\n";
  // O_NOFOLLOW makes the open fail if the log's name is a symbolic link. The mode 0600 applies
  // only when the file is created.
  int fd = ::open(logPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return *this;
  const char* p = record.data();
  std::size_t left = record.size();
  while (left > 0) {
    // write may take fewer bytes than offered, so the loop goes on from where it stopped.
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  return *this;
}

}  // namespace corvel
