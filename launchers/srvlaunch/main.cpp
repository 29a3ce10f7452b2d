// srvlaunch: starts the host command server with the launcher's own words and waits for it;
// when the host command is one that shows something (a display, work-with, menu or prompt
// command), starts the editor shell after it.
#include "app_path.h"

#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "platform/system/program_options.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {
const char kUsage[] =
    "usage: srvlaunch [COMMAND WORD...]\n"
    "Starts the command server recorded in the registry store (App Paths\\cmdserver.exe) with\n"
    "EXEC and the words, and waits for it. When the second word begins with ?, DSP, WRK,\n"
    "STRZEK or GO, the command server gets (SWITCH and the editor shell (vantedit -C QK_SHELL)\n"
    "starts after it. Status 0, or 1 when a program could not be started or waited for.\n"
    "  --help, --version   this text; the toolset's version\n";

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The text after the first word of the rest and its blanks begins with a switch word.
bool switches(std::string_view rest) {
  std::size_t i = rest.find(' ');
  if (i == std::string_view::npos) return false;
  while (i < rest.size() && rest[i] == ' ') ++i;
  std::string_view after = rest.substr(i);
  for (std::string_view word : {"?", "DSP", "WRK", "STRZEK", "GO"})
    if (startsWithNoCase(after, word)) return true;
  return false;
}

// The editor shell: "vantedit" beside the launcher, else along PATH.
std::string editorShell() {
  const std::string dir = platform::system::programDirectory();
  if (!dir.empty())
    if (auto p = platform::system::findOnPath("vantedit", {dir})) return *p;
  return "vantedit";
}

// Runs a command line split into words, with the launcher's standard streams, to its end; false
// when it could not be started or waited for.
bool runToEnd(const std::vector<std::string>& words) {
  std::vector<std::string> args(words.begin() + 1, words.end());
  auto process = platform::system::Process::start(words.front(), args);
  if (!process.started()) return false;
  auto end = process.wait();
  return end.exited() || end.state == platform::system::ExitStatus::State::Signalled;
}
}  // namespace

int main(int argc, char** argv) {
  if (int rc = platform::system::answerStandardOptions(argc, argv, "srvlaunch", kUsage); rc >= 0)
    return rc;
  const std::string rest = launchers::rest(argc, argv);
  auto path = launchers::appPath("cmdserver.exe");
  if (!path) return 0;
  const bool follow = switches(rest);
  std::string line = *path + " EXEC " + rest;
  if (follow) line += " (SWITCH";
  if (line.size() >= launchers::kCommandRoom) return 1;
  // The path is one word even when it holds a blank; the rest splits at blanks.
  std::vector<std::string> words{*path};
  for (auto& w : launchers::splitAtBlanks(line.substr(path->size()))) words.push_back(w);
  if (!runToEnd(words)) return 1;
  if (!follow) return 0;
  return runToEnd({editorShell(), "-C", "QK_SHELL"}) ? 0 : 1;
}
