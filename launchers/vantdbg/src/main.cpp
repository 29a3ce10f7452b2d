// vantdbg [-SRV server] [-LIB library] [-MBR program] -PROMPT N|Y | -ENV
#include "vantdbg.h"

#include "platform/system/program_options.h"

namespace {
// Printed for the standard options only; run() answers wrong arguments with its own shorter text.
const char kUsage[] =
    "usage: vantdbg -PROMPT N|Y [-SRV SERVER] [-LIB LIBRARY] [-MBR PROGRAM] | -ENV | -?\n"
    "Starts the debugger user interface (travdbg) with the debugger settings as its\n"
    "environment. With -PROMPT N the program LIBRARY/PROGRAM (*LIB/PROGRAM without -LIB) is\n"
    "called on SERVER each time the debugger has prepared it, until the debugging ends.\n"
    "  -ENV                the debugger environment dialog\n"
    "  -?                  the online book\n"
    "  --help, --version   this text; the toolset's version\n";
}  // namespace

int main(int argc, char** argv) {
  // A result of 0 or more means the option was answered and is the exit status; a negative one
  // passes the untouched arguments on to run().
  if (int rc = platform::system::answerStandardOptions(argc, argv, "vantdbg", kUsage); rc >= 0)
    return rc;
  return vantdbg::run(argc, argv);
}
