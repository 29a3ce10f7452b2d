#pragma once
// File objects: every file the editor reads or writes line by line goes through one. Reading
// knows the line ends, the end-of-file mark and the bytes a text cannot hold; writing streams
// the new text into the one replacement of files, which puts it in place whole at the final
// flush, so a file is never left half written.
#include "quiledit/records.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

namespace platform::system {
class FileReplacement;
}

// Flags of a file object.
enum : uint8_t {
  LOX_READING = 0x01,  // opened for reading
  LOX_AT_END = 0x02,   // the end of the stream was reached
  LOX_NUL = 0x04,      // a NUL byte was read (and replaced)
  LOX_LF = 0x08,       // lines end in LF alone
  LOX_MARK = 0x10,     // reading: a Ctrl-Z ended the file; writing: one is written at the end
  LOX_NOEND = 0x20,    // writing: no line end after the text
  LOX_VISUAL = 0x40,   // the file holds text in visual order
};

constexpr int LOX_BUFFER = 65536;
constexpr int LOX_FILL = 65509;  // bytes a refill reads at most

// Reading ahead of a large file on a thread of its own (loxfile.cpp).
struct LoxReadAhead;
namespace files {
// For tests: called by the reader once it has found it is not to stop, before it looks at the
// room the taker left it for `chunk` (`freed`, the chunks the taker is done with); null else.
extern void (*readAheadChecked)(std::atomic<uint32_t>& freed, uint32_t chunk);
}  // namespace files

struct LoxFile {
  const char* kindTag;  // "FILE"
  std::string path;
  std::FILE* stream = nullptr;  // reading only
  int32_t error = 0;
  char* buffer = nullptr;
  uint16_t position = 0;
  uint16_t count = 0;
  uint8_t flags = 0;
  // The first line end read: 0 none yet, 1 CR LF, 3 LF alone (the line-break modes).
  uint8_t firstLineEnd = 0;
  bool pendingCR = false;  // a CR was the last byte taken
  size_t lineLength = 0;   // reading: the length of the line loxreadline gave last
  bool lineTab = false;    // reading: whether that line holds a tab byte
  // Writing: the replacement the new content goes to (begun with the first line), and
  // whether it took the file's place.
  std::unique_ptr<platform::system::FileReplacement> replacement;
  bool written = false;
  // Reading: the bytes of the buffers before the current one, and where in the file the
  // end-of-file mark lies (-1 none read). Writing: the bytes written after the mark.
  uint64_t consumed = 0;
  int64_t markAt = -1;
  std::string afterMark;
  // Reading a large regular file: its chunks are read, and their line ends found, ahead of
  // need; `buffer` then names the chunk being taken.
  std::unique_ptr<LoxReadAhead> ahead;
  LoxFile();  // made and ended where the reading ahead is known
  ~LoxFile();
};

extern "C" {
LoxFile* loxopen(DocView* view, const char* path, const char* mode);
int loxfill(LoxFile* file);
char* loxreadline(char* out, int room, LoxFile* file);
// As loxreadline, but a line that lies whole in the file's buffer and needs no change is given
// where it lies, without a NUL after it: its `lineLength` bytes are good until the next read.
const char* loxreadlinein(char* out, int room, LoxFile* file);
int loxwrite(const char* text, size_t length, LoxFile* file);
int loxflush(LoxFile* file, int withMark);
int loxclose(DocView* view, LoxFile* file);
int loxerror(LoxFile* file);
// Writes the first n bytes of the text as one line to `currentOutput`.
int loxwriten(const char* text, int n);
extern LoxFile* currentOutput;

int lexlinebreakcode(const char* name);
const char* lexlinebreakname(DocView* view, char* buffer);
}

// States of a path (lexfilestate).
enum : int {
  FILE_MISSING = 4, FILE_WRITABLE = 5, FILE_READONLY = 37, FILE_DIRECTORY = 6, FILE_OTHER = 8,
  FILE_TOOMANY = 21,
};
// Makes the path absolute in place, one file given one name ("." and doubled slashes dropped,
// "dir/.." where dir is no link), and tells what it names; with `tryCreate` a missing file is
// made and removed again to test that the name can be a file.
int lexfilestate(std::string& path, bool tryCreate);
// A local file name as a user gives it: a "\" in it separates directories, as "/" does.
std::string lexlocalname(const char* given);

namespace files {
// The file a document was read from or written to, as it is now, noted in the document (see
// Document::stampFile); the bytes after its end-of-file mark are kept apart.
void noteFile(Document* d, const std::string& path);
// Whether the file `path` is the document's noted file and another program changed or
// replaced it since it was noted.
bool fileChanged(const Document* d, const std::string& path);
}  // namespace files
