// The message file reader on any bytes, and the formatting of every message it finds with
// inserts taken from the input too.
#include "platform/system/msgfile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using platform::system::MessageFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  MessageFile f = MessageFile::parse(input);
  std::string_view inserts[9];
  for (std::size_t i = 0; i < 9; ++i) inserts[i] = input.substr(0, (i * 7) % (size + 1));
  std::size_t lines = 0;
  for (std::size_t pos = 0; pos < input.size() && lines < 64; ++lines) {
    std::size_t end = input.find('\n', pos);
    if (end == std::string_view::npos) end = input.size();
    int number = std::atoi(std::string(input.substr(pos, std::min<std::size_t>(end - pos, 12))).c_str());
    if (const auto* m = f.find(number)) {
      auto text = f.format(number, {inserts[0], inserts[1], inserts[2], inserts[3], inserts[4],
                                    inserts[5], inserts[6], inserts[7], inserts[8]});
      if (!text || m->number != number) std::abort();
    }
    pos = end + 1;
  }
  (void)platform::system::formatInserts(input, inserts);
  return 0;
}
