// hostrun PROGRAM SERVER COUNT LENGTH DESC1 ... DESC25 DATA
#include "hostrun.h"

#include "corvel/application.h"
#include "corvel/dialogs.h"
#include "platform/system/program_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// run() takes show as a plain function pointer, which can carry no state, so main() leaves its
// arguments here for the toolkit's init. They must be set before run() is called.
int g_argc;
char** g_argv;

// A box where a display can show one; on a console or headless, standard error.
void show(const std::string& text) {
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  // Either display variable is enough, unless Qt is told to draw offscreen, where nobody would see
  // or close the box.
  bool display = (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) &&
                 !(qpa && std::strcmp(qpa, "offscreen") == 0);
  if (!display) {
    std::fprintf(stderr, "ERROR: %s\n", text.c_str());
    return;
  }
  // The toolkit starts only when there is a message to show, so a run without one needs no
  // display.
  corvel::IApplication::init(g_argc, g_argv);
  corvel::IMessageBox box(nullptr);
  box.setTitle("ERROR");
  box.show(text, corvel::IMessageBox::okButton | corvel::IMessageBox::errorIcon);
}
}  // namespace

const char kUsage[] =
    "usage: hostrun PROGRAM SERVER COUNT LENGTH DESC1 ... DESC25 DATA\n"
    "Runs the host program PROGRAM on SERVER with COUNT parameters: LENGTH bytes of DATA\n"
    "described by 25 descriptions.\n"
    "  --help, --version   this text; the toolset's version\n";

int main(int argc, char** argv) {
  if (int rc = platform::system::answerStandardOptions(argc, argv, "hostrun", kUsage); rc >= 0)
    return rc;
  g_argc = argc;
  g_argv = argv;
  // Drops the launcher's name, so that args[0] is PROGRAM and a full command line counts exactly
  // 30.
  std::vector<std::string> args(argv + 1, argv + argc);
  return hostrun::run(args, show);
}
