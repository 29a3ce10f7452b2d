// The AUTONAME section: which autosave file belongs to which document, so that an open after a
// crash brings the unsaved text back, and saves, renames and closes keep the section current.
#include "vant.h"

#include "toolset/hostreq.h"
#include "toolset/vantprofile.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qxvant {
namespace {
const char* const kSection = "AUTONAME";

// Inserts the file's lines after the current element, each line's first 12 columns becoming
// its prefix when the file carries sequence numbers and dates.
void insertLines(EditHandle* h, const std::string& file, bool prefixed) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.back() == '\x1a' && in.peek() == EOF) break;
    if (prefixed) {
      command(h, "INSERT", line.size() > 12 ? line.substr(12) : std::string());
      command(h, "SET", "PREFIX " + line.substr(0, 12));
    } else {
      command(h, "INSERT", line);
    }
  }
}

void removeAutosaveFile(const std::string& file) {
  ::unlink(file.c_str());
  forgetFileSettings(file);
}
}  // namespace

void recoverAutosave(EditHandle* h, const std::string& key, bool hostMember) {
  std::string file;
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    if (!p.containsKeyName(key, kSection)) return;
    file = p.elementWithKey(key, kSection);
  } catch (const std::exception&) {
    return;
  }
  if (file.empty()) return;
  char buffer[256];
  if (AdeGetFileInfo("LOCAL", file.c_str(), ADE_INFO_LOCAL_EXISTS | 9, buffer, sizeof buffer) == 0) {
    std::string autocheck = query(h, "AUTOCHECK");
    command(h, "SET", "AUTOCHECK OFF");
    command(h, "CHECK");
    command(h, "BLOCK", "CLEAR");
    // The whole loaded text becomes the block; marking (not toggling) keeps a one-line text in.
    command(h, "TOP");
    command(h, "BLOCK", "MARK ELEMENT");
    command(h, "BOTTOM");
    command(h, "BLOCK", "MARK ELEMENT");
    insertLines(h, file, hostMember || attribute(file, ".SEQNUM") == "QMW");
    command(h, "BLOCK", "DELETE");
    command(h, "TOP");
    command(h, "CHECK");
    if (!autocheck.empty()) command(h, "SET", "AUTOCHECK " + autocheck);
    message(h, 1323, key);
  }
  removeAutosaveFile(file);
}

void rememberAutosave(EditHandle* h, const std::string& key) {
  if (key == kUntitled) return;
  std::string file = query(h, "AUTONAME");
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    if (!file.empty())
      p.addOrReplaceElementWithKey(key, file, kSection);
    else if (p.containsKeyName(key, kSection))
      p.deleteElementWithKey(key, kSection);
  } catch (const std::exception&) {
  }
}

void forgetAfterSave(EditHandle* h) {
  std::string file = query(h, "AUTONAME");
  if (!file.empty()) ::unlink(file.c_str());
  // A local file known by a relative name takes its full path, so that its key is the one an
  // open of the same file looks up.
  MemberRecord* r = recordOf(h);
  if (!r || r->host() || !*r->localFile) return;
  std::error_code ec;
  std::string full = std::filesystem::absolute(r->localFile, ec).lexically_normal().string();
  if (ec || full == r->localFile || full.size() >= sizeof r->localFile) return;
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    if (p.containsKeyName(r->localFile, kSection)) p.deleteElementWithKey(r->localFile, kSection);
    if (!file.empty()) p.addOrReplaceElementWithKey(full, file, kSection);
  } catch (const std::exception&) {
  }
  setField(r->localFile, full);
  command(h, "QLQUIL", "SET NAME " + full);
}

std::string takeAutosave(EditHandle* h, const std::string& oldKey) {
  if (oldKey == kUntitled) return query(h, "AUTONAME");
  std::string file;
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    if (p.containsKeyName(oldKey, kSection)) {
      file = p.elementWithKey(oldKey, kSection);
      p.deleteElementWithKey(oldKey, kSection);
    }
  } catch (const std::exception&) {
  }
  return file;
}

void storeAutosave(const std::string& key, const std::string& file) {
  if (file.empty() || key == kUntitled) return;
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    p.addOrReplaceElementWithKey(key, file, kSection);
  } catch (const std::exception&) {
  }
}

void forgetAutosave(EditHandle* h, const std::string& key) {
  forgetFileSettings(query(h, "AUTONAME"));
  try {
    VANTProfile p(kAppSettings, kSettingsFile);
    if (p.containsKeyName(key, kSection)) p.deleteElementWithKey(key, kSection);
  } catch (const std::exception&) {
  }
}

}  // namespace qxvant
