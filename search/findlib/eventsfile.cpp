/*
 * Builds and reads the lines of an events file, whose records are words parted by blanks, the kind
 * of record first. The builders return a record without a line end; appendSearchErrorTail extends
 * a caller's string instead, so that the part after the file number can be made before that number
 * is known. parse splits a line into words, picks the kind from the first and fills that kind's
 * fields, leaving missing or malformed numbers unset.
 */
#include "search/eventsfile.h"

#include <algorithm>
#include <cstdio>

namespace EventsFile {
namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::optional<std::uint64_t> unsignedNumber(std::string_view w) {
  // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so v cannot overflow.
  if (w.empty() || w.size() > 19) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

std::optional<std::int64_t> signedNumber(std::string_view w) {
  bool negative = !w.empty() && w[0] == '-';
  if (negative) w.remove_prefix(1);
  // Measured without the sign: eighteen digits fit a signed 64-bit value either way. A lone "-"
  // leaves an empty word, which unsignedNumber refuses.
  if (w.size() > 18) return std::nullopt;
  auto v = unsignedNumber(w);
  if (!v) return std::nullopt;
  auto s = static_cast<std::int64_t>(*v);
  return negative ? -s : s;
}
}  // namespace

std::string timestampRecord(const std::tm& local) {
  char stamp[64];
  // A tm_year of 124 and a tm_mon of 2 begin the stamp with 202403.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return std::string("TIMESTAMP 0 ") + stamp;
}

std::string processorRecord() { return "PROCESSOR 0 0 1"; }

std::string fileIdRecord(unsigned long fileNumber, std::string_view name) {
  // The length precedes the name so that parse can take a name with blanks whole: "a b.txt" is
  // written with 7.
  std::string r = "FILEID  0 " + std::to_string(fileNumber) + " 0 " + std::to_string(name.size()) + " ";
  r.append(name);
  return r;
}

std::string searchErrorRecord(unsigned long fileNumber, unsigned long line,
                              unsigned long startColumn, unsigned long endColumn,
                              std::string_view lineText) {
  std::string r = "ERROR   0 " + std::to_string(fileNumber);
  appendSearchErrorTail(r, line, startColumn, endColumn, lineText);
  return r;
}

void appendSearchErrorTail(std::string& out, unsigned long line, unsigned long startColumn,
                           unsigned long endColumn, std::string_view lineText) {
  // The line number becomes words 5, 6 and 8 of the finished record; parse reads the last two as
  // line and endLine.
  std::string l = std::to_string(line);
  out += " 1 ";
  out += l;
  out += ' ';
  out += l;
  out += ' ';
  out += std::to_string(startColumn);
  out += ' ';
  out += l;
  out += ' ';
  out += std::to_string(endColumn);
  out += " VANTFIND I 0 ";
  // This is the length of the whole line, even where the text after it is cut to kErrorTextWidth.
  out += std::to_string(lineText.size());
  out += ' ';
  std::string_view text = lineText.substr(0, kErrorTextWidth);
  out.append(text);
  out.append(kErrorTextWidth - text.size(), ' ');
}

std::string fileEndRecord(unsigned long fileNumber) {
  return "FILEEND 0 " + std::to_string(fileNumber) + " 000000";
}

Record parse(std::string_view line) {
  Record r;
  // Word boundaries, kept as offsets so that the FILEID name and the ERROR text can be taken
  // from the line itself.
  std::vector<std::size_t> starts;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::size_t b = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    starts.push_back(b);
    r.words.push_back(line.substr(b, i - b));
  }
  if (r.words.empty()) return r;
  std::string_view first = r.words[0];
  // Counts from 1; a missing word comes back empty, which the number readers turn into nullopt.
  auto word = [&](std::size_t n) { return n <= r.words.size() ? r.words[n - 1] : std::string_view(); };
  if (first == "TIMESTAMP") {
    r.kind = Kind::Timestamp;
    r.complete = r.words.size() >= 3;
  } else if (first == "PROCESSOR") {
    r.kind = Kind::Processor;
    r.complete = r.words.size() >= 4;
  } else if (first == "FILEID") {
    r.kind = Kind::FileId;
    r.complete = r.words.size() >= 6;
    r.fileNumber = unsignedNumber(word(3));
    r.fileValue = unsignedNumber(word(4));
    r.nameLength = unsignedNumber(word(5));
    if (r.complete && r.nameLength) {
      std::size_t from = starts[5];
      // A length that runs past the end of the line is cut to what is left; starts[5] exists
      // because a complete record has six words.
      std::size_t len = static_cast<std::size_t>(
          std::min<std::uint64_t>(*r.nameLength, line.size() - from));
      r.name = line.substr(from, len);
      std::size_t after = from + len;
      while (after < line.size() && isBlank(line[after])) ++after;
      // The mark is a word of its own after the name: "1" and then a blank or the end.
      if (after > from + len && after < line.size() && line[after] == '1' &&
          (after + 1 == line.size() || isBlank(line[after + 1]))) {
        r.temporary = true;
      }
    }
  } else if (first == "FILEEND") {
    r.kind = Kind::FileEnd;
    r.complete = r.words.size() >= 3;
    r.fileNumber = unsignedNumber(word(3));
  } else if (first[0] == 'E') {
    // Any first word with a capital E lands here, not just ERROR.
    r.kind = Kind::Error;
    r.complete = r.words.size() >= 14;
    r.fileNumber = unsignedNumber(word(3));
    r.messageClass = signedNumber(word(4));
    r.line = signedNumber(word(6));
    r.startColumn = signedNumber(word(7));
    r.endLine = signedNumber(word(8));
    r.endColumn = signedNumber(word(9));
    r.messageId = word(10);
    r.severity = word(11);
    r.textLength = signedNumber(word(13));
    // Runs from word 14 to the end of the line, padding included. A text of blanks alone gives no
    // word 14, so the record stays incomplete.
    if (r.complete) r.text = line.substr(starts[13]);
  } else {
    r.kind = Kind::Other;
    r.complete = true;
  }
  return r;
}

}  // namespace EventsFile
