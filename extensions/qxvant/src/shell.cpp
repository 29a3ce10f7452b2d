// Subcommands D and 1: the command shell document, whose lines are the commands sent to the
// host through the CMD extension and the output that came back.
#include "vant.h"

#include "quiledit/model.h"
#include "toolset/cmdline.h"
#include "toolset/util32.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace qxvant {
namespace {

// Output files are removed once shown only where the toolset's programs leave them: a regular
// file in the temporary directory. Any other file is shown and left alone.
bool removable(const std::string& file) {
  char dir[PATH_MAX] = "";
  if (UtilGetTmpDir(dir, sizeof dir) != 0) return false;
  char real[PATH_MAX] = "", realDir[PATH_MAX] = "";
  if (!::realpath(file.c_str(), real) || !::realpath(dir, realDir)) return false;
  std::string r = real, d = std::string(realDir) + "/";
  if (r.compare(0, d.size(), d) != 0 || r.find('/', d.size()) != std::string::npos) return false;
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int shell(EditHandle* h, const std::string& parms) {
  const std::string name = "\"" + text(1329) + "\"";
  CmdLine line(parms.substr(1).c_str());
  line.parse();
  const unsigned long words = line.numberOfFiles();
  std::string server = words > 0 ? upper(line.file(1)) : std::string();
  std::string text = words > 1 ? line.file(2) : std::string();
  std::string output = words > 2 ? line.file(3) : std::string();

  EditHandle call = *h;  // follows the shell document
  auto send = [&call](const char* word, const std::string& p) {
    return EditInvokeCommand(&call, word, p.c_str());
  };
  int rc = send("GODOC", (words ? "NOACT FIND " : "FIND ") + name);
  if (rc < 0) return rc;
  if (rc != 0 && rc != 3) {
    const std::string windowShow = query(&call, "WINDOWSHOW");
    if (words) send("QLQUIL", "SET WINDOWSHOW USER");
    rc = send("QLQUIL", "QL " + name + " /NFL /DT SHL");
    send("QLQUIL", "SET RECORDING OFF");
    if (words) send("QLQUIL", "SET WINDOWSHOW " + windowShow);
  }
  if (!words) return send("SSHOW", "");
  if (rc == 0 || rc == 1 || rc == 3) {
    const int found = rc;
    if (send("QLQUIL", "CMD H " + server) == 0) {
      if (words == 2) {
        rc = send("QLQUIL", "CMD E " + text);
      } else {
        Element* prompt = nullptr;
        if (!text.empty())
          prompt = lexGetElement(call.document, std::atoi(query(&call, "LINENUMBER").c_str()));
        // Only a regular file is read: a pipe would keep the editor waiting for a writer, and
        // a device may never end. Any other counts as a file that cannot be opened.
        struct stat st {};
        if (!output.empty() && ::stat(output.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
          std::ifstream in(output);
          if (in) {
            for (std::string l; std::getline(in, l);) {
              if (!l.empty() && l.back() == '\r') l.pop_back();
              send("INSERT", l);
              send("QLQUIL", "SET CLASS DATA LOG");
              if (!l.empty()) send("QLQUIL", "SET FONTS " + std::string(l.size(), 'L'));
            }
            in.close();
            if (removable(output)) ::unlink(output.c_str());
          }
        }
        rc = send("QLQUIL", "CMD E ");
        if (!text.empty() && prompt) {
          uint16_t length = 0;
          const char* raw = nullptr;
          EditQueryText(&call, prompt, &length, &raw);
          const std::string old(raw ? raw : "", length);
          Element* newPrompt = call.view->currentElement;
          call.view->currentElement = prompt;
          send("QLQUIL", "SET CONTENT " + old + text);
          send("QLQUIL", "SET CLASS DATA COMMAND");
          send("QLQUIL", "SET FONTS " + std::string(old.size(), 'L') + std::string(text.size(), 'C'));
          call.view->currentElement = newPrompt;  // where the next command is typed
        }
      }
    }
    if (found == 3) send("MSG", " ");
  }
  return rc;
}

int sendPrompted(EditHandle* h) {
  if (query(h, "PROFILE") != "SHL") return 0;
  std::string fonts = upper(query(h, "FONTS"));
  const bool marked = fonts.find('!') != std::string::npos;
  for (char& c : fonts)
    if (c == '!') c = 'C';
  std::string content = query(h, "CONTENT");
  auto first = fonts.find('C'), last = fonts.rfind('C');
  std::string cmd;
  if (first != std::string::npos) {
    if (content.size() < last + 1) content.resize(last + 1, ' ');
    cmd = content.substr(first, last - first + 1);
  }
  if (cmd.empty() || cmd[0] != '?') cmd = "?" + cmd;
  if (marked && first != std::string::npos) {
    command(h, "QLQUIL", "SET CONTENT " + content.substr(0, first));
    command(h, "QLQUIL", "SET FONTS " + fonts.substr(0, first));
  }
  command(h, "QLQUIL", "CMD E " + cmd);
  return 0;
}

}  // namespace qxvant
