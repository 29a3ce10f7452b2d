#include "dialogs/ring_manager_store.h"

#include "platform/system/profile_store.h"

#include <algorithm>
#include <strings.h>

namespace ringmanager {

std::vector<std::string> filesOf(const std::string& value) {
  std::vector<std::string> files;
  size_t at = 0;
  while (at < value.size()) {
    size_t end = value.find('\0', at);
    if (end == std::string::npos) end = value.size();
    if (end == at) break;  // an empty name ends the list
    files.push_back(value.substr(at, end - at));
    at = end + 1;
  }
  return files;
}

std::string valueOf(const std::vector<std::string>& files) {
  std::string value;
  for (const std::string& f : files) {
    value += f;
    value += '\0';
  }
  value += '\0';
  return value;
}

std::string fullText(const std::string& text) {
  size_t star = text.rfind(" *");
  if (star == std::string::npos) return text;
  // The title sets the changed mark off with several blanks; none of them is the file's.
  size_t end = text.find_last_not_of(' ', star);
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string shortText(const std::string& full, const std::string& untitled) {
  if (!untitled.empty() && full.find(untitled) != std::string::npos) return full;
  size_t slash = full.find_last_of("/\\");
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

std::string proposedName(const std::string& ringText) {
  size_t dash = ringText.find(" - ");
  return dash == std::string::npos ? std::string() : ringText.substr(0, dash + 1);
}

std::vector<std::string> filesToSave(const std::vector<std::string>& viewTexts,
                                     const std::string& untitled) {
  std::vector<std::string> files;
  for (std::string t : viewTexts) {
    // A view's text ends in ": " and the view's name when its document has several views.
    size_t colon = t.rfind(": ");
    if (colon != std::string::npos && colon > 0) t.resize(colon);
    if (!untitled.empty() && t.find(untitled) != std::string::npos) continue;
    if (std::find(files.begin(), files.end(), t) != files.end()) continue;
    files.push_back(t);
  }
  return files;
}

SavedRings::SavedRings(platform::system::ProfileStore& store, const std::string& instance)
    : store_(store), application_("Editor_" + instance + "_Ring_Manager_V2R1") {}

std::vector<std::string> SavedRings::names() const { return store_.keys(application_); }

std::vector<std::string> SavedRings::files(const std::string& ring) const {
  auto value = store_.getText(application_, ring);
  return value ? filesOf(*value) : std::vector<std::string>{};
}

bool SavedRings::save(const std::string& ring, const std::vector<std::string>& files) {
  std::string value = valueOf(files);
  return store_.setBinary(application_, ring, value.data(), value.size());
}

bool SavedRings::remove(const std::string& ring) { return store_.deleteKey(application_, ring); }

bool SavedRings::removeFile(const std::string& ring, const std::string& file) {
  // A ring no longer stored (deleted with its file in one selection) has no file to remove:
  // writing it back would bring it again, empty.
  if (!store_.getText(application_, ring)) return true;
  std::vector<std::string> list = files(ring);
  list.erase(std::remove(list.begin(), list.end(), file), list.end());
  return save(ring, list);
}

int SavedRings::rename(const std::string& from, const std::string& to) {
  // Ring names are keys of the store, which compares them without regard to case.
  for (const std::string& n : names())
    if (strcasecmp(n.c_str(), to.c_str()) == 0 && strcasecmp(n.c_str(), from.c_str()) != 0)
      return 583;
  if (from == to) return 0;
  auto value = store_.getText(application_, from);
  if (!value) return 0;
  bool ok = store_.update([&](platform::system::ProfileStore::Batch& b) {
    b.deleteKey(application_, from);
    return b.setBinary(application_, to, value->data(), value->size());
  });
  return ok ? 0 : -1;
}

}  // namespace ringmanager
