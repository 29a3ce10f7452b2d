#pragma once
// Writing files safely: replacing a file's content whole, and appending to a log.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::system {

struct ReplaceOptions {
  // The mode of a file made new, less the umask; a file that exists keeps its own mode.
  unsigned newFileMode = 0666;
  // An existing file whose directory takes no new file (no write permission there) is written
  // in place, as one with other hard links is, instead of failing: for a user's own document,
  // which may lie in a directory only its files are writable in.
  bool inPlaceWhenNoTemporary = false;
};

// Replaces the content of the file `path` with `data`.
//
// A regular file with one name is replaced at once: the data goes to a new file of a unique
// name (made with O_EXCL) in the same directory, which is flushed to disk, given the old file's
// mode bits (and owner and group, where the system allows) and renamed over the file. Whatever
// happens to the writer, the file holds its whole old or its whole new content.
// A symbolic link is followed to the file it names (made when it does not exist yet); the link
// stays a link. A link that belongs neither to this user nor to root is not followed (EACCES),
// as the kernel's protected-symlinks rule has it: another user may have planted it. A target that is not a regular file (a FIFO, a device) or a regular file with
// other hard links (whose other names must see the change) is written in place; should that
// fail for a regular file, its old content is written back. A FIFO with no reader, or whose
// reader goes away, fails the call (ENXIO, EPIPE) rather than waiting or ending the process.
// The file's own write permission is not consulted for a replacement (as rename does not):
// callers that honour a read-only file check it first. On failure the file stays as it was and the temporary file is removed; false, with errno and
// *error telling why. A temporary left by a process that died while replacing the file is
// removed by the next replacement of the same file.
bool replaceFile(const std::string& path, std::string_view data, std::string* error = nullptr,
                 const ReplaceOptions& options = {});

// The same replacement with the new content given in pieces, for content too large to gather
// first: begin(), write() as often as needed, then commit(). The pieces go to the temporary file
// as they come; a target that is written in place (see replaceFile) gathers them and is written
// at commit(), once the new content is complete. Until commit() succeeds nothing has changed
// under the file's name, and an object ended without a successful commit() removes its
// temporary file. Each call answers false with errno and *error on failure; after a failure
// only the destructor remains to be called.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();
  bool begin(const std::string& path, std::string* error = nullptr,
             const ReplaceOptions& options = {});
  bool write(std::string_view data, std::string* error = nullptr);
  bool commit(std::string* error = nullptr);

 private:
  bool flushBuffer();
  std::string target_;
  std::string temp_;     // the temporary's name in its directory
  std::string pending_;  // bytes not yet written; the whole content for a target in place
  std::size_t written_ = 0;  // bytes written to the temporary
  int dirFd_ = -1;
  int fd_ = -1;
  bool inPlace_ = false;
  bool failed_ = false;
};

// Opens the file `path` (links followed) for reading when it is a regular file, else -1 with
// errno (EISDIR, or EINVAL for a FIFO, device or socket): such a name is never opened, so a FIFO
// planted where a file is expected cannot hold the reader, nor a device be acted on.
int openRegularFile(const std::string& path);
// The whole content of the regular file `path` (as openRegularFile opens it) into `out`; false
// with errno and *error when it cannot be read.
bool readRegularFile(const std::string& path, std::string& out, std::string* error = nullptr);

// Appends `text` to the log `path` in one write, making the file (mode 0600) when it is missing.
// A symbolic link or anything but a regular file under the name is refused: a log is never
// written through a name someone else may have planted.
bool appendToLog(const std::string& path, std::string_view text, std::string* error = nullptr);

// Removes `path` when it is a regular file or a symbolic link (the link alone); anything else
// under the name (a device such as /dev/null, a pipe, a directory) is left alone. True when
// something was removed.
bool removeOwnFile(const std::string& path);

}  // namespace platform::system
