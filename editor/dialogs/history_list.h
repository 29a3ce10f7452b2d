#pragma once
// A history of texts with flags kept in the settings store, as the find and filter dialogs keep
// their recent strings: two applications with the same keys "1", "2", ... in list order (most
// recent first), one holding the texts, the other an integer of flags per entry. The list shows
// in a combination box, whose items stay in step with the entries.
#include <corvel/controls.h>

#include <string>
#include <vector>

namespace platform::system {
class ProfileStore;
}

// Flag bits of an entry of the find and filter histories.
enum : int { HISTORY_CASE = 0x1, HISTORY_MATCH = 0x2 };

class HistoryList {
 public:
  struct Entry {
    std::string text;
    int flags = 0;
  };

  HistoryList(std::string textsApplication, std::string flagsApplication);

  // Reads the entries from the store, both applications together entry by entry, each added
  // at the end. False when the store failed; the entries read so far stay.
  bool load(platform::system::ProfileStore& store);
  // Deletes both applications and writes the entries again, skipping those that are empty
  // after stripping blanks, numbering only those written, with the stripped text. False when
  // the store failed.
  bool save(platform::system::ProfileStore& store) const;

  // The entry of exactly that text, or -1.
  long find(const std::string& text) const;
  // Keeps `text` with `flags`: an entry already there keeps its place and takes the flags; a new
  // one goes to the top, the last entry making room when the list holds `size` entries. With a
  // size of 0 nothing new is kept. The entry's index, or -1.
  long remember(const std::string& text, int flags, long size);
  // Drops entries from the end while more than `size` remain.
  void trim(long size);

  const std::vector<Entry>& entries() const { return entries_; }
  void clear() { entries_.clear(); }
  void add(Entry e) { entries_.push_back(std::move(e)); }

  // The combination box shows the list again: one item per entry, in order. Its entry field
  // keeps the text it had.
  void showIn(corvel::IComboBox& box) const;

 private:
  std::string texts_, flags_;
  std::vector<Entry> entries_;
};

// Blanks stripped at both ends.
std::string stripblanks(const std::string& text);
