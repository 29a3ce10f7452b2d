// Appends one line to "ZRNLGEN.LOG" in $XDG_STATE_HOME/vant (default ~/.local/state/vant): the
// arguments it was started with, each in double quotes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::string dir;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
    dir = std::string(state) + "/vant";
  else if (const char* home = std::getenv("HOME"))
    dir = std::string(home) + "/.local/state/vant";
  else
    return 1;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::ofstream log(dir + "/ZRNLGEN.LOG", std::ios::app);
  for (int i = 1; i < argc; ++i) log << (i > 1 ? " " : "") << '"' << argv[i] << '"';
  log << '\n';
  return log ? 0 : 1;
}
