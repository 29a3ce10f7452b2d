#pragma once
// The message file reader of every module.
//
// A message file holds one message a line: the decimal number, one blank, the severity letter,
// one blank and the text to the end of the line. The text may carry the inserts %1 to %9.
// Lines that begin with '#' and blank lines are ignored; so is any line that does not have
// that form. A module's file ("ZRNWMS21.MSG") lies in the library directory, where the build
// copies it; it is found by its exact name first, then without regard to case.
//
// Nothing here throws: a missing file or a missing number is an ordinary result.
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::system {

struct Message {
  int number = 0;
  char severity = ' ';  // the letter as the file gives it ('I', 'W', 'E', 'S', ...)
  std::string text;     // unformatted, with its %1..%9 inserts
};

class MessageFile {
 public:
  enum class Status { Loaded, NotFound, Unreadable };

  MessageFile() = default;  // an empty file: Status::NotFound, every lookup misses

  // Reads the file `name` (no directory part) from the library directories.
  static MessageFile open(std::string_view name);
  // Reads a file by its full or relative path (exact name only).
  static MessageFile openPath(const std::string& path);
  // Parses file content already in memory; the result is Loaded.
  static MessageFile parse(std::string_view content);

  // The same as open(), read once per name and process and kept for the life of the process.
  // Safe to call from several threads.
  static const MessageFile& shared(std::string_view name);

  Status status() const { return status_; }
  bool loaded() const { return status_ == Status::Loaded; }
  // The file that was read; empty when none was found.
  const std::string& path() const { return path_; }
  std::size_t size() const { return messages_.size(); }

  // The message with this number, or nothing when the file lacks it (or was not found).
  const Message* find(int number) const;

  // The message's text with %1..%9 replaced by the inserts; nothing when the number is missing.
  std::optional<std::string> format(int number, std::span<const std::string> inserts) const;
  std::optional<std::string> format(int number,
                                    std::initializer_list<std::string_view> inserts = {}) const;

 private:
  Status status_ = Status::NotFound;
  std::string path_;
  std::unordered_map<int, Message> messages_;
};

// Replaces %1..%9 in `text` by the inserts (a missing insert becomes empty text); every other
// '%' stays as it is. Inserted texts are not scanned again.
std::string formatInserts(std::string_view text, std::span<const std::string_view> inserts);

}  // namespace platform::system
