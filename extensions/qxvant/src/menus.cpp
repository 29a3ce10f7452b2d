// Subcommand Z: the command shell's menus of servers, kept up to date each time the pop-up menu
// or the submenu opens.
#include "vant.h"

#include <algorithm>
#include <sstream>

namespace qxvant {
namespace {

int set(EditHandle* h, const std::string& parms) { return command(h, "QLQUIL", "SET " + parms); }

void initialise(EditHandle* h, const std::string& title) {
  set(h, "TOOLBAR.Stop_command");
  set(h, "POPUPINIT VANT Z POPUP");
  set(h, "ACTIONBAR.QK_OPTIONS." + title + ". ;");
  set(h, "HELP. 16128");
  set(h, "SUBMENUINIT. VANT Z SUBMENU");
  set(h, "ACTION.F4 VANT 1");
  // The shell starts on the default server.
  std::string fallback;
  knownServers(&fallback);
  // The name ends at its first blank; without one, find gives npos and substr keeps the whole
  // name.
  if (!fallback.empty()) command(h, "QLQUIL", "CMD H " + fallback.substr(0, fallback.find(' ')));
}

// Compares the entries the menu now holds with the servers now known and sends only the
// differences. With items SEPARATOR LOCAL A B and servers B and C, A is blanked, B stays untouched
// and C is added.
void refresh(EditHandle* h, bool popup, const std::string& title) {
  const std::string list = popup ? "POPUPMENULIST" : "ACTIONBAR.QK_OPTIONS." + title;
  const std::string prefix = popup ? "POPUPMENU." : "ACTIONBAR.QK_OPTIONS." + title + ".";
  std::vector<std::string> wanted = knownServers();
  std::vector<std::string> items;
  std::istringstream words(query(h, list));
  for (std::string w; words >> w;) items.push_back(w);
  auto take = [&items](const std::string& word) {
    auto it = std::find(items.begin(), items.end(), word);
    if (it == items.end()) return false;
    items.erase(it);
    return true;
  };
  // SEPARATOR and LOCAL are taken out of items before the loop below, which would otherwise blank
  // them as servers no longer known.
  if (popup && !take("SEPARATOR")) set(h, "POPUPMENU.SEPARATOR  ; ");
  if (!take("LOCAL")) set(h, prefix + "LOCAL CMD H LOCAL");
  for (const auto& item : items) {
    auto it = std::find(wanted.begin(), wanted.end(), item);
    // A match leaves wanted, so what remains there after the loop are the servers without a menu
    // entry.
    if (it != wanted.end())
      wanted.erase(it);
    else
      set(h, prefix + item + "  ");
  }
  for (const auto& server : wanted) set(h, prefix + server + " CMD H " + server);
}

}  // namespace

int shellMenus(EditHandle* h, const std::string& parms) {
  std::string word = upper(trim(parms.substr(1)));
  const std::string title = text(1328);
  // Any other word after the Z changes nothing and still returns 0.
  if (word == "INIT")
    initialise(h, title);
  else if (word == "POPUP" || word == "SUBMENU")
    refresh(h, word == "POPUP", title);
  return 0;
}

}  // namespace qxvant
