// CMD: selects the host of the command shell and runs commands there, each answer a log line of
// the shell document.
#include "quiledit/extension.h"
#include "toolset/hostreq.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string server = "LOCAL";

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> knownServers() {
  char buffer[ADE_ALIAS_BUFFER_SIZE + 1] = {};
  int count = AdeAlias(0, 0, buffer);
  std::vector<std::string> names;
  for (const char* p = buffer; count-- > 0 && *p; p += std::strlen(p) + 1) names.emplace_back(p);
  return names;
}

void insert(EditHandle* h, const std::string& line, const char* cls, char font) {
  EditInvokeCommand(h, "INSERT", line.c_str());
  EditInvokeCommand(h, "SET", (std::string("CLASS ") + cls).c_str());
  if (!line.empty()) EditInvokeCommand(h, "SET", ("FONTS " + std::string(line.size(), font)).c_str());
}

int run(EditHandle* h, const std::string& text) {
  if (text.empty()) {
    insert(h, server + "> ", "DATA COMMAND", 'L');
    return 0;
  }
  if (server == "LOCAL") {
    insert(h, text + ": commands run only on a host server.", "DATA LOG", 'L');
    return 1;
  }
  char id[16] = "";
  unsigned long code = 0, unused2 = 0, unused3 = 0;
  int rc = AdeExecute(server.c_str(), text.c_str(), id, 0, &code, &unused2, &unused3);
  insert(h, text + ": " + (rc == 0 ? (id[0] ? std::string(id) : "ended") : "failed with " + std::to_string(rc)),
         "DATA LOG", 'L');
  return rc == 0 ? 0 : 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int LScompCall2(EditHandle* h, uint16_t reason,
                                                                  Element*, const char* parms,
                                                                  uint32_t* slot) {
  if (reason == LS_REASON_START) {
    if (slot) *slot = 0;
    return 0;
  }
  if (reason != LS_REASON_COMMAND || !h || !parms) return 0;
  std::string p = parms;
  while (!p.empty() && p[0] == ' ') p.erase(0, 1);
  if (p.empty()) return 1;
  const char word = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
  std::string rest = p.size() > 2 ? p.substr(2) : std::string();
  if (word == 'H') {
    std::string s = upper(rest);
    s.erase(s.find_last_not_of(' ') + 1);
    for (const auto& k : knownServers())
      if (upper(k) == s) {
        server = s;
        return 0;
      }
    return 1;
  }
  if (word == 'E') return run(h, rest);
  return 1;
}
