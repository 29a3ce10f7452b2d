// Fuzzes the events file record parser: any line parses without a crash, views stay inside
// the line, and a FILEID name never claims more characters than the line holds.
#include "search/eventsfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
bool inside(std::string_view part, std::string_view whole) {
  return part.empty() || (part.data() >= whole.data() &&
                          part.data() + part.size() <= whole.data() + whole.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string_view all(text);
  // Each line of the input is one record, as a reader splits a file.
  std::size_t pos = 0;
  while (pos <= all.size()) {
    std::size_t end = all.find('\n', pos);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(pos, end - pos);
    EventsFile::Record r = EventsFile::parse(line);
    for (auto w : r.words) {
      if (w.empty() || !inside(w, line)) std::abort();
    }
    if (!inside(r.name, line) || !inside(r.text, line)) std::abort();
    if (r.kind == EventsFile::Kind::FileId && r.nameLength && r.name.size() > *r.nameLength) std::abort();
    if (r.kind == EventsFile::Kind::Error && r.complete && r.words.size() < 14) std::abort();
    pos = end + 1;
  }
  return 0;
}
