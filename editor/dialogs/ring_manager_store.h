#pragma once
// The saved rings of the ring manager: named lists of files in the settings store, one key per
// ring under the application "Editor_" + instance + "_Ring_Manager_V2R1", whose value is the
// file names in order, each followed by a NUL byte, and one more NUL byte at the end. And the
// texts the manager shows for views and files.
#include <string>
#include <vector>

namespace platform::system {
class ProfileStore;
}

namespace ringmanager {

// The files of a stored value, up to the first empty name.
std::vector<std::string> filesOf(const std::string& value);
// The stored value of a list of files.
std::string valueOf(const std::vector<std::string>& files);

// A view's or file's full text: the given text without a trailing " *" part (cut at the last
// " *"); and its short text: the part after the last path separator, or the full text itself
// when it holds `untitled` (an untitled document's text).
std::string fullText(const std::string& text);
std::string shortText(const std::string& full, const std::string& untitled);

// The name a save proposes for a ring whose entry reads `ringText`: its first characters up to
// and including the blank that begins " - "; empty when it holds no " - ".
std::string proposedName(const std::string& ringText);

// The files a save of a ring stores, from its view entries' texts in order: each cut before its
// last ": " (when that comes after the first character), left out when it holds `untitled` or
// was taken already.
std::vector<std::string> filesToSave(const std::vector<std::string>& viewTexts,
                                     const std::string& untitled);

class SavedRings {
 public:
  SavedRings(platform::system::ProfileStore& store, const std::string& instance);
  const std::string& application() const { return application_; }

  std::vector<std::string> names() const;  // in the store's order
  std::vector<std::string> files(const std::string& ring) const;
  // Stores the ring, replacing a ring of that name; false when the store refused it.
  bool save(const std::string& ring, const std::vector<std::string>& files);
  bool remove(const std::string& ring);
  // Writes the ring back without the file.
  bool removeFile(const std::string& ring, const std::string& file);
  // Renames a ring: 583 when another ring has the new name already (nothing changes), 0 when
  // renamed (or given its own name), -1 when the store failed.
  int rename(const std::string& from, const std::string& to);

 private:
  platform::system::ProfileStore& store_;
  std::string application_;
};

}  // namespace ringmanager
