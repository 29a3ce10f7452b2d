// hostrun's command line and its message file reader.
#include "hostrun.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  // Arguments separated by NUL bytes.
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= in.size(); ++i) {
    if (i == in.size() || in[i] == '\0') {
      args.push_back(in.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string error;
  hostrun::parseArguments(args, error);
  // The same bytes as a message file.
  char path[] = "/tmp/hostrun-fuzz-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  [[maybe_unused]] auto n = ::write(fd, data, size);
  ::close(fd);
  std::string text;
  hostrun::findMessageText(text, {"A", "B"}, 12, path);
  ::unlink(path);
  return 0;
}
