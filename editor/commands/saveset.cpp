// SAVESET: one setting written into the profile the profile chain would run for the document,
// or into PROFILE.QL. Profiles are plain text, one statement a line: comments, quoted editor
// commands ('SET TABS 1 9'), and at most one 'TRIGGER FULLPARSE', always last.
#include "commands/handlers.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include "platform/system/paths.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <strings.h>
#include <unistd.h>

extern "C" int lexsavset(Document* document, const char* item, const char* value);

namespace {
namespace ps = platform::system;

std::optional<std::string> onEditorPath(const std::string& name) {
  if (!rp || !rp->libraryPath || !*rp->libraryPath) return std::nullopt;
  std::string list = rp->libraryPath;
  char sep = list.find(';') != std::string::npos ? ';' : ':';
  return ps::findOnPathList(name, list, sep, false);
}

bool startsNoCase(const std::string& s, size_t at, const std::string& prefix) {
  return s.size() - at >= prefix.size() && strncasecmp(s.c_str() + at, prefix.c_str(), prefix.size()) == 0;
}

size_t skipBlanks(const std::string& s, size_t at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  return at;
}

// Whether `line` is a quoted SET statement of `item` (prefix mode: of any item it begins).
bool isSettingOf(const std::string& line, const std::string& item, bool prefixMode) {
  size_t at = skipBlanks(line, 0);
  if (!startsNoCase(line, at, "'SET ")) return false;
  size_t last = line.find_last_not_of(" \t\r\n");
  if (last == std::string::npos || line[last] != '\'') return false;
  at = skipBlanks(line, at + 5);
  if (!startsNoCase(line, at, item)) return false;
  return prefixMode || (at + item.size() < line.size() && line[at + item.size()] == ' ');
}

std::string workFileName(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".TMP";
  return path.substr(0, dot) + ".TMP";
}
}  // namespace

extern "C" int lexsavset(Document* document, const char* itemText, const char* value) {
  if (!itemText || !*itemText) return 1;
  std::string item = itemText;
  bool prefixMode = false;
  if (item.back() == '*') {
    prefixMode = true;
    item.pop_back();
  }

  std::string name = "PROFILE.QL";
  if (document) {
    const char* type = document->profileName && !allblnk(document->profileName)
                           ? document->profileName
                           : document->docType;
    if (type && !allblnk(type)) {
      std::string t = SkipLeadingBlanks(type);
      if (onEditorPath(t + ".QLU"))
        name = t + ".QLU";
      else if (onEditorPath(t + ".QLL"))
        name = t + ".QLL";
    }
  }
  const std::string setting = value ? "'SET " + item + " " + value + "'" : std::string();
  const std::string replacement = prefixMode ? (value ? std::string(value) : std::string()) : setting;

  std::optional<std::string> found = onEditorPath(name);
  // A profile made here earlier is updated like one found along the path: making it afresh
  // would lose the settings it holds.
  if (!found && ::access(name.c_str(), F_OK) == 0) found = name;
  if (!found) {
    std::FILE* out = std::fopen(name.c_str(), "w");
    if (!out) return 1;
    bool ok = std::fputs("/* QUIL profile */\n", out) >= 0;
    if (value) ok = ok && std::fprintf(out, "%s\n", replacement.c_str()) >= 0;
    ok = std::fclose(out) == 0 && ok;
    return ok ? 0 : 1;
  }

  const std::string work = workFileName(*found);
  std::ifstream in(*found, std::ios::binary);
  if (!in) return 1;
  std::FILE* out = std::fopen(work.c_str(), "w");
  if (!out) return 1;
  bool replaced = false, trigger = false, endsWithLineEnd = true, ok = true;
  std::string line;
  while (std::getline(in, line)) {
    const bool hadEnd = !in.eof();
    std::string probe = line;
    size_t at = skipBlanks(probe, 0);
    if (startsNoCase(probe, at, "'TRIGGER FULLPARSE'")) {
      trigger = true;
      continue;
    }
    if (isSettingOf(probe, item, prefixMode)) {
      replaced = true;
      if (!value) continue;
      ok = ok && std::fprintf(out, "%s\n", replacement.c_str()) >= 0;
      endsWithLineEnd = true;
      continue;
    }
    ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size();
    if (hadEnd) ok = ok && std::fputc('\n', out) != EOF;
    endsWithLineEnd = hadEnd;
  }
  const bool readToEnd = in.eof() && !in.bad();
  if (!replaced && value) {
    if (!endsWithLineEnd) ok = ok && std::fputc('\n', out) != EOF;
    ok = ok && std::fprintf(out, "%s\n", replacement.c_str()) >= 0;
    endsWithLineEnd = true;
  }
  if (trigger) {
    if (!endsWithLineEnd) ok = ok && std::fputc('\n', out) != EOF;
    ok = ok && std::fputs("'TRIGGER FULLPARSE'\n", out) >= 0;
  }
  ok = std::fclose(out) == 0 && ok;
  in.close();
  if (!readToEnd || !ok) {
    // The profile stays as it was.
    std::remove(work.c_str());
    return 1;
  }
  // Renaming over the profile replaces it in one step.
  if (std::rename(work.c_str(), found->c_str()) != 0) {
    std::remove(work.c_str());
    return 1;
  }
  return 0;
}

extern "C" int qlsaveset(DocView* view, char* parameters) {
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  Document* document = view ? view->document : nullptr;
  if (std::strlen(p) > 6 && strncasecmp(p, "GLOBAL ", 7) == 0) {
    p = SkipLeadingBlanks(p + 7);
    document = nullptr;
  }
  if (!*p) return -1;
  const char* e = SkipToNextBlank(p);
  std::string item(p, e);
  std::string value = SkipLeadingBlanks(e);
  return lexsavset(document, item.c_str(), value.empty() ? nullptr : value.c_str()) ? -1 : 0;
}
