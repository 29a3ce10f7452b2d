#pragma once
// The editor's settings store `EditorSettings`: the profile store "ZVX", opened by the global
// set-up and closed by the editor end. The window, the dialogs, SET and printing use it only
// while it is open.
#include <cstddef>
#include <string>

namespace platform::system {
class ProfileStore;
}

namespace editorsettings {
inline constexpr const char* kApplication = "Editor_Settings_V2R1";
platform::system::ProfileStore* store();  // none while closed
platform::system::ProfileStore* open();   // opens it when needed
void close();
// Writes a key of "Editor_Settings_V2R1" when the store is open; failures are dropped.
void writeText(const char* key, const std::string& value);
void writeBinary(const char* key, const void* data, size_t size);
}  // namespace editorsettings
