#include "prompters/namecheck.h"
#include "prompters/rpg/prompter.h"

namespace prompters::rpg {

int16_t checkObjectName(const NameControl* control, const char* objectInfo, std::string& name,
                        ValueTable table, int count) {
  if (control) name = trimText(control->text());
  if (name.size() > kMaxObjectName) return kInvalid;
  if (name.empty()) return kEmptyName;

  if (!table.empty()) {
    if (control) {
      for (std::size_t i = 0; i < control->itemCount(); ++i)
        if (equalsIgnoringCase(control->itemText(i), name)) return static_cast<int16_t>(i);
    } else {
      std::size_t n = count < 0 ? 0 : static_cast<std::size_t>(count);
      if (n > table.size()) n = table.size();
      for (std::size_t i = 0; i < n; ++i)
        if (name == table[i]) return static_cast<int16_t>(i);
    }
  }

  char scratch[14] = {};
  if (namecheck::VfyKOSName(objectInfo, name.c_str(), 1, scratch) != 0) return kInvalid;
  if (name.front() != '"') name = upperCase(name);
  return kTypedName;
}

bool checkQuotedText(std::string_view text) {
  const bool quoted = text.size() >= 2 && text.front() == '\'' && text.back() == '\'';
  if (!quoted) return text.size() <= 2;
  std::string_view inner = text.substr(1, text.size() - 2);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '\'') {
      if (i + 1 >= inner.size() || inner[i + 1] != '\'') return false;
      ++i;
    }
    ++characters;
  }
  return characters <= 2;
}

}  // namespace prompters::rpg
