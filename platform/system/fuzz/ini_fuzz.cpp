// The profile stores' INI reader on any bytes: it must not crash, what it writes must read back
// as the same content, and any value must survive being written and read.
#include "../src/ini_format.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace platform::system::detail;

namespace {
void require(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  IniDoc first = parseIni(input);
  std::string written = writeIni(first);
  IniDoc second = parseIni(written);
  require(writeIni(second) == written);
  require(first.sections.size() == second.sections.size());
  for (std::size_t i = 0; i < first.sections.size(); ++i) {
    const auto& a = first.sections[i];
    const auto& b = second.sections[i];
    require(a.name == b.name && a.lines.size() == b.lines.size());
    for (std::size_t j = 0; j < a.lines.size(); ++j)
      require(a.lines[j].key == b.lines[j].key && a.lines[j].value == b.lines[j].value &&
              a.lines[j].comment == b.lines[j].comment);
  }
  // The whole input as one value.
  IniDoc one = parseIni("[A]\nk=" + encodeIniValue(input) + "\n");
  const std::string* v = one.value("a", "K");
  require(v && *v == input);
  return 0;
}
