// cmdserver EXEC KIND WORD... [(SWITCH]: runs the host command made of the words after the kind
// word (CMD) on the default server and says how it ended. "(SWITCH" at the end only tells that the editor shell follows;
// it is no part of the command.
#include "host/store.h"
#include "platform/system/program_options.h"
#include "toolset/hostreq.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
const char kUsage[] =
    "usage: cmdserver EXEC CMD COMMAND WORD... [(SWITCH]\n"
    "Runs the host command on the default server and writes the message it ended with.\n"
    "Status 0 when the command ran, 1 when it failed, 2 for a bad command line.\n"
    "  --help, --version   this text; the toolset's version\n";
}  // namespace

int main(int argc, char** argv) {
  if (int rc = platform::system::answerStandardOptions(argc, argv, "cmdserver", kUsage); rc >= 0)
    return rc;
  int last = argc;
  if (last > 2 && std::strcmp(argv[last - 1], "(SWITCH") == 0) --last;
  if (argc < 2 || std::strcmp(argv[1], "EXEC") != 0 || last < 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string command;
  for (int i = 3; i < last; ++i) command += (i > 3 ? " " : "") + std::string(argv[i]);
  const std::string server = platform::host::defaultServer();
  char message[8] = {};
  unsigned long code = 0, unused1 = 0, unused2 = 0;
  int rc = AdeExecute(server.c_str(), command.c_str(), message, 12545, &code, &unused1, &unused2);
  std::printf("%s: %s %s\n", server.c_str(), command.c_str(),
              rc == 0 ? (message[0] ? message : "ended normally") : "failed");
  if (rc != 0 && message[0]) std::printf("%s\n", message);
  return rc == 0 ? 0 : 1;
}
