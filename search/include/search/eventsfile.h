#pragma once
// Events files: the line-oriented result files of compiles, verifications and searches.
//
// One record a line, words separated by blanks, the first word naming the record:
//   TIMESTAMP 0 <date><time>
//   PROCESSOR 0 0 1
//   FILEID  0 <file number> 0 <name length> <name, exactly that many characters> [1]
//   ERROR   0 <file> <class> <line> <line> <start column> <end line> <end column> <id>
//           <severity letter> 0 <text length> <text to the end of the line>
//   FILEEND 0 <file number> 000000
// The writers here give the record names the blanks that put the second word in column 11
// (TIMESTAMP, PROCESSOR) or column 9 (the others); readers split on runs of blanks.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace EventsFile {

// The width to which the search pads or cuts the text of an ERROR record.
constexpr std::size_t kErrorTextWidth = 255;

// ---- Writing --------------------------------------------------------------------------------
// Each returns the record without its line end.
std::string timestampRecord(const std::tm& local);  // "TIMESTAMP 0 20261220190512"
std::string processorRecord();                      // "PROCESSOR 0 0 1"
std::string fileIdRecord(unsigned long fileNumber, std::string_view name);
// An ERROR record as the search writes it: class 1, id "VANTFIND", severity "I", the text
// length of the whole line and the line cut or padded with blanks to 255 characters.
std::string searchErrorRecord(unsigned long fileNumber, unsigned long line,
                              unsigned long startColumn, unsigned long endColumn,
                              std::string_view lineText);
// The same record from the blank after its file number to its end, appended to `out`: the part
// that does not depend on the file's number.
void appendSearchErrorTail(std::string& out, unsigned long line, unsigned long startColumn,
                           unsigned long endColumn, std::string_view lineText);
std::string fileEndRecord(unsigned long fileNumber);

// ---- Reading --------------------------------------------------------------------------------
enum class Kind { Timestamp, Processor, FileId, Error, FileEnd, Other, Empty };

struct Record {
  Kind kind = Kind::Empty;
  std::vector<std::string_view> words;  // views into the line given to parse()
  bool complete = false;  // it has the words its kind needs (3, 4, 6, 14, 3)

  // FILEID: word 3, word 4, word 5, the name of exactly word-5 characters from the start of
  // word 6 (shorter when the line ends first), and the temporary mark: the word "1" after it.
  std::optional<std::uint64_t> fileNumber;
  std::optional<std::uint64_t> fileValue;
  std::optional<std::uint64_t> nameLength;
  std::string_view name;
  bool temporary = false;

  // ERROR (fileNumber above is word 3): words 4 to 13 and the text from word 14 to the end.
  std::optional<std::int64_t> messageClass;
  std::optional<std::int64_t> line;
  std::optional<std::int64_t> startColumn;
  std::optional<std::int64_t> endLine;
  std::optional<std::int64_t> endColumn;
  std::string_view messageId;
  std::string_view severity;
  std::optional<std::int64_t> textLength;
  std::string_view text;
};

// Parses one record. The kind comes from the first word: "TIMESTAMP", "PROCESSOR", "FILEID"
// and "FILEEND" exactly, and any word beginning with "E" is an ERROR record (as readers take
// it). Numbers that are not decimal are left empty. Never throws on any input.
Record parse(std::string_view line);

}  // namespace EventsFile
