#include "ini_format.h"

#include "libdirs.h"

namespace platform::system::detail {
namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The inside of a quoted value; an escape that is not understood stands for itself.
std::string unquote(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '\\' || i + 1 == s.size()) {
      out.push_back(c);
      continue;
    }
    char e = s[++i];
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case '0': out.push_back('\0'); break;
      case '\\': out.push_back('\\'); break;
      case '"': out.push_back('"'); break;
      case 'x':
        if (i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
          out.push_back(static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2])));
          i += 2;
        } else {
          out.append("\\x");
        }
        break;
      default: out.push_back('\\'); out.push_back(e); break;
    }
  }
  return out;
}
}  // namespace

IniSection* IniDoc::section(std::string_view name) {
  for (auto& s : sections)
    if (equalsNoCase(s.name, name)) return &s;
  return nullptr;
}

const IniSection* IniDoc::section(std::string_view name) const {
  return const_cast<IniDoc*>(this)->section(name);
}

const std::string* IniDoc::value(std::string_view app, std::string_view key) const {
  const IniSection* s = section(app);
  if (!s) return nullptr;
  for (const auto& l : s->lines)
    if (!l.comment && equalsNoCase(l.key, key)) return &l.value;
  return nullptr;
}

void IniDoc::set(std::string_view app, std::string_view key, std::string_view value) {
  IniSection* s = section(app);
  if (!s) {
    sections.push_back(IniSection{std::string(app), {}});
    s = &sections.back();
  }
  for (auto& l : s->lines)
    if (!l.comment && equalsNoCase(l.key, key)) {
      l.value.assign(value);
      return;
    }
  IniLine l;
  l.key.assign(key);
  l.value.assign(value);
  s->lines.push_back(std::move(l));
}

void IniDoc::removeKey(std::string_view app, std::string_view key) {
  IniSection* s = section(app);
  if (!s) return;
  std::erase_if(s->lines, [&](const IniLine& l) { return !l.comment && equalsNoCase(l.key, key); });
}

void IniDoc::removeSection(std::string_view app) {
  std::erase_if(sections, [&](const IniSection& s) { return equalsNoCase(s.name, app); });
}

IniDoc parseIni(std::string_view text) {
  IniDoc doc;
  IniSection* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view line = trim(raw);
    if (line.empty()) continue;
    if (line[0] == ';' || line[0] == '#') {
      if (current)
        current->lines.push_back(IniLine{true, std::string(raw), {}, {}});
      else
        doc.prologue.emplace_back(raw);
      continue;
    }
    if (line[0] == '[') {
      auto close = line.find(']');
      if (close == std::string_view::npos) continue;  // not a section header: dropped
      std::string_view name = trim(line.substr(1, close - 1));
      if (name.empty()) {
        current = nullptr;  // keys of a nameless section have no application to live in
        continue;
      }
      current = doc.section(name);  // a repeated section adds to the first one
      if (!current) {
        doc.sections.push_back(IniSection{std::string(name), {}});
        current = &doc.sections.back();
      }
      continue;
    }
    auto eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, eq));
    if (key.empty()) continue;
    std::string_view v = trim(line.substr(eq + 1));
    IniLine l;
    l.key.assign(key);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
      l.value = unquote(v.substr(1, v.size() - 2));
    else
      l.value.assign(v);
    bool dup = false;
    for (const auto& e : current->lines)
      if (!e.comment && equalsNoCase(e.key, l.key)) dup = true;
    if (!dup) current->lines.push_back(std::move(l));  // the first of equal keys counts
  }
  return doc;
}

std::string encodeIniValue(std::string_view value) {
  bool plain = value.empty() || !(isBlank(value.front()) || isBlank(value.back()) ||
                                  value.front() == '"');
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7f) plain = false;
  if (plain) return std::string(value);
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char c : value) {
    switch (c) {
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\\': out.append("\\\\"); break;
      case '"': out.append("\\\""); break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out.append("\\x");
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string writeIni(const IniDoc& doc) {
  std::string out;
  for (const auto& p : doc.prologue) out.append(p).push_back('\n');
  for (const auto& s : doc.sections) {
    if (!out.empty()) out.push_back('\n');
    out.append("[").append(s.name).append("]\n");
    for (const auto& l : s.lines) {
      if (l.comment)
        out.append(l.text);
      else
        out.append(l.key).append("=").append(encodeIniValue(l.value));
      out.push_back('\n');
    }
  }
  return out;
}
}  // namespace platform::system::detail
