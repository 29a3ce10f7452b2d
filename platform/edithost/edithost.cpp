// edithost: the least editor host program. It enters the editor engine with its own command
// line and ends with the engine's answer: 0 after the editor ran and ended, 1 when help was
// shown or the request went to the editor of that instance name that already runs, 255 when
// the start failed. Headless (no display), a start-up command makes it a batch run: it ends
// when the command has run, with 0 when the command answered 0 and 1 otherwise.
#include "platform/system/program_options.h"

extern "C" int QulMain(int argc, char** argv);

namespace {
const char kUsage[] =
    "usage: edithost [FILE...] [OPTIONS]\n"
    "Starts the editor on the files, or hands them to the editor of the same instance name\n"
    "that already runs (and ends with 1).\n"
    "  -C WORD...          the start-up command (chain commands with MULT); headless, the editor\n"
    "                      ends when it has run: status 0 when it answered 0, else 1\n"
    "  -INSTANCE NAME      the instance name (default Editor)\n"
    "  -NOLOGO             no product information at the start\n"
    "  -NOINIT             no start-up profile\n"
    "  -NOREXX             macros run without REXX\n"
    "  -HELP               the editor's help\n"
    "  any other -OPTION   goes to QL for each file (such as -NOPRO)\n"
    "  --help, --version   this text; the toolset's version\n"
    "Headless (QT_QPA_PLATFORM=offscreen, or no DISPLAY and WAYLAND_DISPLAY), every message\n"
    "goes to standard error, one line each, and message boxes answer at once.\n";
}  // namespace

int main(int argc, char** argv) {
  if (int rc = platform::system::answerStandardOptions(argc, argv, "edithost", kUsage); rc >= 0)
    return rc;
  int rc = QulMain(argc, argv);
  return rc < 0 ? 255 : rc;
}
