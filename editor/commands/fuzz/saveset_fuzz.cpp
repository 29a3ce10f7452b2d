// SAVESET's profile matcher over any profile text. The input's first line is the setting
// ("ITEM VALUE", "ITEM* VALUE", or an item alone to remove it), the second the document's type
// (empty for none, "FZ" for the typed profile kept here), the rest the profile the setting goes
// into. What SAVESET writes must keep one 'TRIGGER FULLPARSE' at most, as the last line, and
// hold the new setting.
//
// The editor path and the working directory are a directory made here, so every profile SAVESET
// may read or replace is one this target wrote.
#include "commands/fuzz/editor_alone.h"
#include "quiledit/model.h"


#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <unistd.h>

extern "C" int lexsavset(Document* document, const char* item, const char* value);

namespace {
std::string startDirectory, dir;
DocView* view = nullptr;

void setUp() {
  dir = fuzzing::startEditorAlone("saveset-fuzz", &startDirectory);
  lexnewdoc("saveset", 0, nullptr, 0);
  view = rp->currentDocument->views;
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string line(const std::string& s, size_t& at) {
  size_t end = s.find('\n', at);
  if (end == std::string::npos) end = s.size();
  std::string l = s.substr(at, end - at);
  at = end == s.size() ? end : end + 1;
  return l;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setUp(), true);
  (void)ready;
  std::string input(reinterpret_cast<const char*>(data), size);
  input = input.substr(0, input.find('\0'));
  size_t at = 0;
  std::string setting = line(input, at), type = line(input, at), profile = input.substr(at);

  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry, ec);
  const std::string target = dir + (type == "FZ" ? "/FZ.QLU" : "/PROFILE.QL");
  {
    std::ofstream out(target, std::ios::binary);
    out << profile;
  }
  if (::chdir(dir.c_str()) != 0) std::abort();

  size_t blank = setting.find(' ');
  std::string item = setting.substr(0, blank);
  std::string value = blank == std::string::npos ? std::string() : setting.substr(blank + 1);
  Document* d = view->document;
  lexstrset(&d->docType, type.c_str());
  int rc = lexsavset(type.empty() ? nullptr : d, item.c_str(), value.empty() ? nullptr : value.c_str());
  if (::chdir(startDirectory.c_str()) != 0) std::abort();

  if (rc == 0) {
    const std::string written = readWhole(target);
    size_t trigger = 0, lines = 0, last = std::string::npos;
    bool holdsSetting = false;
    const bool prefix = !item.empty() && item.back() == '*';
    const std::string wanted =
        prefix ? value : "'SET " + item + " " + value + "'";
    for (size_t p = 0; p < written.size(); ++lines) {
      std::string l = line(written, p);
      size_t b = l.find_first_not_of(" \t");
      if (b != std::string::npos && strncasecmp(l.c_str() + b, "'TRIGGER FULLPARSE'", 19) == 0) {
        ++trigger;
        last = lines;
      }
      if (l == wanted) holdsSetting = true;
    }
    // A prefix setting is a whole line of the caller's: one that is itself a trigger counts twice.
    const bool wantedIsTrigger = prefix && strncasecmp(wanted.c_str() + std::min(wanted.size(), wanted.find_first_not_of(" \t")), "'TRIGGER FULLPARSE'", 19) == 0;
    if (!wantedIsTrigger && (trigger > 1 || (trigger == 1 && last + 1 != lines))) std::abort();
    if (!value.empty() && !holdsSetting) std::abort();
  }
  return 0;
}
