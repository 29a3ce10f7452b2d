#pragma once
// The INI text of the profile stores, in memory and on disk.
#include <string>
#include <string_view>
#include <vector>

namespace platform::system::detail {
struct IniLine {
  bool comment = false;  // kept as it stands in `text`
  std::string text;
  std::string key;
  std::string value;  // the bytes, unescaped
};
struct IniSection {
  std::string name;
  std::vector<IniLine> lines;
};
struct IniDoc {
  std::vector<std::string> prologue;  // comment lines before the first section
  std::vector<IniSection> sections;

  IniSection* section(std::string_view name);
  const IniSection* section(std::string_view name) const;
  const std::string* value(std::string_view app, std::string_view key) const;
  void set(std::string_view app, std::string_view key, std::string_view value);
  void removeKey(std::string_view app, std::string_view key);
  void removeSection(std::string_view app);
};

IniDoc parseIni(std::string_view text);
std::string writeIni(const IniDoc& doc);
// A value as it is written after "key=": as it stands when that reads back the same, else quoted.
std::string encodeIniValue(std::string_view value);
}  // namespace platform::system::detail
