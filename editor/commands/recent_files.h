#pragma once
// The recently opened files: for each file the user opened or saved, the command line that
// opens it again, most recent first. One list per editor process, kept in the settings store
// between runs; the FILE submenu of every window shows its first entries as numbered items.
#include <memory>
#include <string>
#include <vector>

struct RecentFiles {
  struct Entry {
    std::string command;
    std::string name;       // as recorded
    std::string shortName;  // after the last "\" or "/"; empty when the full name is shown
    unsigned long menuId = 0;  // the entry's menu item id while the menu shows it
  };
  std::vector<Entry> entries;  // most recent first
  bool rebuild = true;         // the menu items must be built again

  // 1 when the list changed: the entry of the name moves to the front with the new command; a
  // blank command removes it.
  int add(const std::string& name, const std::string& command);
  std::string commandFor(const std::string& name) const;
  std::string commandForItem(unsigned long id) const;
  // The entries the menu shows, in order: item id and text ("~" + position + " " + name).
  std::vector<std::pair<unsigned long, std::string>> menuEntries();
  void store() const;
};

// The list, none before first use; made (and loaded from the settings store) on first use,
// none when that failed.
RecentFiles* recentFiles();
RecentFiles* createRecentFiles();
// Stores the list and drops it (editor end, RECENTSIZE 0).
void endRecentFiles();

// The options: how many entries are shown and stored (0..10), where the menu shows them
// (0 off, 1 bottom of FILE, 2 top), whether it shows full names. The setters answer the value,
// or -1 for one refused.
int recentsize();
int recentmenushow();
int recentpathshow();
int setrecentsize(int n);
int setrecentmenushow(int n);
int setrecentpathshow(int n);

// Menu item ids of the entries (5300 + position) and of the separator before or after them.
constexpr unsigned long RECENT_FIRSTID = 5301, RECENT_LASTID = 5310, RECENT_SEPARATOR = 301;
