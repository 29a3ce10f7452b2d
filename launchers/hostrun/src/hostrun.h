#pragma once
// hostrun: runs one host program with parameters given on the command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostrun {

constexpr int kArguments = 30;      // after the program name
constexpr int kDescriptions = 25;
constexpr std::size_t kLineSize = 2048;

struct Request {
  std::string program, server;
  std::uint16_t count = 0;
  std::uint16_t length = 0;                    // L: the data length
  std::uint16_t descriptor[2 + 3 * kDescriptions] = {};  // total, count, 25 triples
  std::vector<unsigned char> data;             // L + 1 bytes
};

// Reads the 30 arguments; nothing (with `error` telling why) when there are not exactly 30, a
// number or description does not parse, or there are more than L + 1 data values. Fewer data
// values leave the rest of the data zero.
std::optional<Request> parseArguments(const std::vector<std::string>& args, std::string& error);

// The text of message `number` of the message file at `path` with %1-%9 replaced: 0 found,
// 2 not found (the text is then "Message not found"), 1 the file cannot be read (text empty).
int findMessageText(std::string& text, const std::vector<std::string>& values, int number,
                    const std::string& path);

// The message's text: each blank-separated word of `files` is looked up along the program's
// search path (the toolset's library directories, the program's directory, then PATH) until
// one gives the message.
std::string buildMessage(int number, const std::vector<std::string>& values,
                         const std::string& files = "WQTRINQ1.TXM");

// A message: its text and a second string that a setter replaces.
class Message {
 public:
  Message(int number, const std::string& files, const std::vector<std::string>& values)
      : text_(buildMessage(number, values, files)) {}
  const std::string& text() const { return text_; }
  const std::string& second() const { return second_; }
  void setSecond(const std::string& s) { second_ = s; }

 private:
  std::string text_, second_;
};

// The whole run: 0, or 1 when memory ran out, 2 for a refused command line. `show` shows a
// message text (a message box in the program).
int run(const std::vector<std::string>& args, void (*show)(const std::string& text));

}  // namespace hostrun
