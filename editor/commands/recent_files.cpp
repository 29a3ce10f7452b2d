// The recently opened files (see recent_files.h) and their options in the settings store.
#include "commands/recent_files.h"

#include <strings.h>

#include <algorithm>
#include <exception>

#include "commands/setquery/settings_store.h"
#include "quiledit/model.h"
#include "quiledit/records.h"

#include <platform/system/profile_store.h>

namespace {

struct Options {
  int size = 0, menuShow = 2, pathShow = 0;
  bool read = false;
};
Options& options() {
  static Options o;
  return o;
}
std::unique_ptr<RecentFiles>& list() {
  static std::unique_ptr<RecentFiles> l;
  return l;
}

std::string listApplication() {
  return std::string("Editor_") + (rp && rp->instanceName ? rp->instanceName : "Editor") +
         "_Recently_Opened_Files_V2R1";
}

bool blankText(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Local file names (they begin with "/") differ by case; host names are matched without it.
bool sameFile(const std::string& a, const std::string& b) {
  if ((!a.empty() && a[0] == '/') || (!b.empty() && b[0] == '/')) return a == b;
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

RecentFiles::Entry makeEntry(const std::string& name, const std::string& command) {
  RecentFiles::Entry e;
  e.name = name;
  e.command = command;
  // The toolset's instance shows local names in full; only its host names are shortened.
  if (!fVant || (!name.empty() && name[0] == '<')) {
    size_t cut = name.find_last_of("\\/");
    e.shortName = cut == std::string::npos ? name : name.substr(cut + 1);
  }
  return e;
}

void readOptions() {
  Options& o = options();
  if (o.read) return;
  o.read = true;
  auto* s = editorsettings::store();
  if (!s) return;
  try {
    if (auto v = s->getInteger(editorsettings::kApplication, "RECENTSIZE"); v && *v >= 0 && *v <= 10)
      o.size = static_cast<int>(*v);
    if (auto v = s->getInteger(editorsettings::kApplication, "RECENTMENUSHOW"); v && *v >= 0 && *v <= 2)
      o.menuShow = static_cast<int>(*v);
    if (auto v = s->getInteger(editorsettings::kApplication, "RECENTPATHSHOW"))
      o.pathShow = *v != 0;
  } catch (const std::exception&) {
  }
}

void writeOption(const char* key, int n) { editorsettings::writeText(key, std::to_string(n)); }

}  // namespace

int RecentFiles::add(const std::string& name, const std::string& command) {
  if (blankText(name)) return 0;
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const Entry& e) { return sameFile(e.name, name); });
  if (it != entries.end()) {
    Entry e = *it;
    entries.erase(it);
    if (!blankText(command)) {
      e.command = command;
      entries.insert(entries.begin(), e);
    }
    rebuild = true;
    return 1;
  }
  if (blankText(command)) return 0;
  entries.insert(entries.begin(), makeEntry(name, command));
  rebuild = true;
  return 1;
}

std::string RecentFiles::commandFor(const std::string& name) const {
  for (auto& e : entries)
    if (sameFile(e.name, name)) return e.command;
  return "";
}

std::string RecentFiles::commandForItem(unsigned long id) const {
  for (auto& e : entries)
    if (e.menuId && e.menuId == id) return e.command;
  return "";
}

std::vector<std::pair<unsigned long, std::string>> RecentFiles::menuEntries() {
  std::vector<std::pair<unsigned long, std::string>> out;
  for (auto& e : entries) e.menuId = 0;
  int n = std::min<int>(recentsize(), static_cast<int>(entries.size()));
  for (int i = 0; i < n; ++i) {
    Entry& e = entries[static_cast<size_t>(i)];
    bool full = recentpathshow() || e.shortName.empty();
    e.menuId = 5300 + static_cast<unsigned long>(i + 1);
    out.push_back({e.menuId, "~" + std::to_string(i + 1) + " " + (full ? e.name : e.shortName)});
  }
  return out;
}

void RecentFiles::store() const {
  auto* s = editorsettings::store();
  if (!s) return;
  std::string app = listApplication();
  int n = std::min<int>(options().size, static_cast<int>(entries.size()));
  try {
    s->update([&](platform::system::ProfileStore::Batch& b) {
      b.deleteApplication(app);
      for (int i = 0; i < n; ++i) {
        std::string k = std::to_string(i + 1);
        b.setText(app, "RECENTNAME" + k, entries[static_cast<size_t>(i)].name);
        b.setText(app, "RECENTCMD" + k, entries[static_cast<size_t>(i)].command);
      }
      return true;
    });
  } catch (const std::exception&) {
  }
}

RecentFiles* recentFiles() { return list().get(); }

RecentFiles* createRecentFiles() {
  if (list()) return list().get();
  try {
    readOptions();
    auto l = std::make_unique<RecentFiles>();
    if (auto* s = editorsettings::store()) {
      std::string app = listApplication();
      for (int i = options().size; i >= 1; --i) {
        try {
          auto name = s->getText(app, "RECENTNAME" + std::to_string(i));
          auto command = s->getText(app, "RECENTCMD" + std::to_string(i));
          if (name && command) l->entries.insert(l->entries.begin(), makeEntry(*name, *command));
        } catch (const std::exception&) {
        }
      }
    }
    list() = std::move(l);
  } catch (const std::exception&) {
    list().reset();
  }
  return list().get();
}

void endRecentFiles() {
  if (!list()) return;
  list()->store();
  list().reset();
}

int recentsize() {
  readOptions();
  return options().size;
}
int recentmenushow() {
  readOptions();
  return options().menuShow;
}
int recentpathshow() {
  readOptions();
  return options().pathShow;
}

int setrecentsize(int n) {
  if (n < 0) return -1;
  readOptions();
  writeOption("RECENTSIZE", n);
  if (n == 0) endRecentFiles();  // stored with the size that applied before
  options().size = n;
  if (list()) list()->rebuild = true;
  return n;
}

int setrecentmenushow(int n) {
  if (n < 0 || n > 2) return -1;
  readOptions();
  writeOption("RECENTMENUSHOW", n);
  options().menuShow = n;
  if (list()) list()->rebuild = true;
  return n;
}

int setrecentpathshow(int n) {
  readOptions();
  writeOption("RECENTPATHSHOW", n);
  options().pathShow = n;
  if (list()) list()->rebuild = true;
  return n;
}
