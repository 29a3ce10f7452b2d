// The store-kept history of the find and filter dialogs.
#include "dialogs/history_list.h"

#include "platform/system/profile_store.h"

#include <cstdlib>

// Holds a list of texts with flag bits in memory and carries it to and from two store
// applications. A caller loads it, looks up or remembers texts, may trim it or show it in a
// combination box, and then saves. Changes stay in memory until save() rewrites both applications
// within one store update. Loading appends to what is already held, so loading twice without
// clear() doubles the entries.
HistoryList::HistoryList(std::string textsApplication, std::string flagsApplication)
    : texts_(std::move(textsApplication)), flags_(std::move(flagsApplication)) {}

bool HistoryList::load(platform::system::ProfileStore& store) {
  // An error left over from an earlier store call would otherwise pass for a failure of the read
  // below.
  store.clearLastError();
  const auto texts = store.entries(texts_);
  if (!store.lastError().empty()) return false;
  const auto flags = store.entries(flags_);
  for (size_t i = 0; i < texts.size(); ++i) {
    Entry e{texts[i].second, 0};
    // Texts and flags pair up by position; a text beyond the end of the flags keeps 0. The mask
    // leaves the two HISTORY bits, so a stored 7 becomes 3.
    if (i < flags.size()) e.flags = std::atoi(flags[i].second.c_str()) & 3;
    entries_.push_back(std::move(e));
  }
  return true;
}

bool HistoryList::save(platform::system::ProfileStore& store) const {
  return store.update([&](platform::system::ProfileStore::Batch& b) {
    b.deleteApplication(texts_);
    b.deleteApplication(flags_);
    int key = 0;
    for (const Entry& e : entries_) {
      std::string text = stripblanks(e.text);
      if (text.empty()) continue;
      // The number advances only for texts that are written: "a", a blank entry and "b" get keys 1
      // and 2 in both applications, which keeps the pairs aligned for load().
      std::string k = std::to_string(++key);
      if (!b.setText(texts_, k, text) || !b.setInteger(flags_, k, e.flags)) return false;
    }
    return true;
  });
}

long HistoryList::find(const std::string& text) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].text == text) return static_cast<long>(i);
  return -1;
}

long HistoryList::remember(const std::string& text, int flags, long size) {
  long at = find(text);
  if (at < 0) {
    if (size <= 0) return -1;
    while (static_cast<long>(entries_.size()) >= size) entries_.pop_back();
    entries_.insert(entries_.begin(), Entry{text, 0});
    at = 0;
  }
  entries_[at].flags = flags;
  return at;
}

void HistoryList::trim(long size) {
  if (size < 0) size = 0;
  while (static_cast<long>(entries_.size()) > size) entries_.pop_back();
}

void HistoryList::showIn(corvel::IComboBox& box) const {
  std::string text = box.text();
  box.removeAll();
  for (const Entry& e : entries_) box.addAsLast(e.text);
  box.setText(text);
}

std::string stripblanks(const std::string& text) {
  size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return text.substr(a, text.find_last_not_of(' ') - a + 1);
}
