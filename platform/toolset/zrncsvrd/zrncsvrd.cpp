// zrncsvrd: the server list tool. It lists the servers the host request library knows, the
// default one first, as the toolset's server list shows them: the name and whether the server
// can be reached.
#include "host/store.h"

#include <iostream>

int main() {
  namespace host = platform::host;
  const std::string def = host::defaultServer();
  std::vector<std::string> names;
  if (!def.empty()) names.push_back(def);
  for (const auto& s : host::servers())
    if (s != def) names.push_back(s);
  if (names.empty()) {
    std::cout << "No servers are configured.\n";
    return 0;
  }
  for (const auto& s : names) {
    auto c = host::loadServer(s);
    std::cout << s << (s == def ? " (default)" : "")
              << (c && !c->reachable ? " - cannot be reached" : "") << "\n";
  }
  return 0;
}
