// SAVESET: one setting written into the profile the profile chain would run for the document,
// or into PROFILE.QL. Profiles are plain text, one statement a line: comments, quoted editor
// commands ('SET TABS 1 9'), and at most one 'TRIGGER FULLPARSE', always last.
#include "commands/handlers.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include "platform/system/file_write.h"
#include "platform/system/paths.h"

#include <cstring>
#include <sstream>
#include <optional>
#include <string>
#include <strings.h>
#include <sys/stat.h>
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

// Whether a profile's type name would lead the profile's file name out of the editor path.
bool holdsPathSeparator(const char* type) { return std::strpbrk(type, "/\\") != nullptr; }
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
    const bool fromProfile = document->profileName && !allblnk(document->profileName);
    const char* type = fromProfile ? document->profileName : document->docType;
    if (type && !allblnk(type)) {
      std::string t = SkipLeadingBlanks(type);
      if (holdsPathSeparator(t.c_str())) {
        const std::string expected = lexgetm(510);
        const char* ins[] = {t.c_str(), fromProfile ? "PROFILE" : "DOCTYPE", expected.c_str()};
        lexmsgn(document->views, 175, 3, ins);
        if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
        return 1;
      }
      if (onEditorPath(t + ".QLU"))
        name = t + ".QLU";
      else if (onEditorPath(t + ".QLL"))
        name = t + ".QLL";
    }
  }
  const std::string setting = value ? "'SET " + item + " " + value + "'" : std::string();
  const std::string replacement =
      prefixMode ? (value ? std::string(value) : std::string()) : setting;

  std::optional<std::string> found = onEditorPath(name);
  // A profile made here earlier is updated like one found along the path: making it afresh
  // would lose the settings it holds.
  if (!found && ::access(name.c_str(), F_OK) == 0) found = name;
  if (!found) {
    std::string text = "/* QUIL profile */\n";
    if (value) text += replacement + "\n";
    return ps::replaceFile(name, text) ? 0 : 1;
  }

  // The new profile is built whole and replaces the old one in one step, so that neither a
  // crash nor a second editor saving at the same time leaves a torn profile.
  // A read-only profile stays so: it is not replaced (a replacement would not ask the file's
  // own permission, and root may write any file), so SAVESET fails and the file is unchanged.
  struct stat st;
  if (::stat(found->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(found->c_str(), W_OK) != 0))
    return 1;
  // Only a regular file is read (a FIFO or device under the profile's name would hold the
  // read or be acted on).
  std::string text;
  if (!ps::readRegularFile(*found, text)) return 1;
  std::istringstream in(text);
  std::string out;
  bool replaced = false, trigger = false, endsWithLineEnd = true;
  std::string line;
  while (std::getline(in, line)) {
    const bool hadEnd = !in.eof();
    size_t at = skipBlanks(line, 0);
    if (startsNoCase(line, at, "'TRIGGER FULLPARSE'")) {
      trigger = true;
      continue;
    }
    if (isSettingOf(line, item, prefixMode)) {
      replaced = true;
      if (!value) continue;
      out += replacement + "\n";
      endsWithLineEnd = true;
      continue;
    }
    out += line;
    if (hadEnd) out += '\n';
    endsWithLineEnd = hadEnd;
  }
  // A read that stopped before the end leaves the profile as it was.
  if (!replaced && value) {
    if (!endsWithLineEnd) out += '\n';
    out += replacement + "\n";
    endsWithLineEnd = true;
  }
  if (trigger) {
    if (!endsWithLineEnd) out += '\n';
    out += "'TRIGGER FULLPARSE'\n";
  }
  return ps::replaceFile(*found, out) ? 0 : 1;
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
