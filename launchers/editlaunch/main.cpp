// editlaunch: starts the editor host program recorded in the registry store with the
// launcher's own words, and ends at once.
#include "app_path.h"

#include "platform/system/processes.h"
#include "platform/system/program_options.h"

#include <string>
#include <vector>

namespace {
const char kUsage[] =
    "usage: editlaunch [FILE...] [OPTIONS]\n"
    "Starts the editor host program recorded in the registry store (App Paths\\edithost.exe)\n"
    "with -VANT, the words and -P, and ends with 0 without waiting for it.\n"
    "  --help, --version   this text; the toolset's version\n";
}  // namespace

int main(int argc, char** argv) {
  if (int rc = platform::system::answerStandardOptions(argc, argv, "editlaunch", kUsage); rc >= 0)
    return rc;
  const std::string rest = launchers::rest(argc, argv);
  auto path = launchers::appPath("edithost.exe");
  if (!path) return 0;
  const std::string line = *path + " /VANT " + rest + " /P";
  // A line that does not fit is refused: nothing starts.
  if (line.size() >= launchers::kCommandRoom) return 0;
  std::vector<std::string> args{"-VANT"};
  for (auto& w : launchers::splitAtBlanks(rest)) args.push_back(w);
  args.push_back("-P");
  // The editor keeps none of the launcher's streams.
  platform::system::ProcessOptions options;
  options.standardInput = options.standardOutput = options.standardError = "/dev/null";
  platform::system::Process::start(*path, args, options);
  return 0;
}
