// The command template buffer with its room accounting, shared by the three builders.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace prompters {

inline constexpr std::size_t kTemplateBufferSize = 12288;

// Writes one template into a prompter library's static buffer: zero-filled, "&C " first, then
// pieces appended in place. Every piece's length is taken from the room (12,285 after "&C ");
// when the room left would be 1 or less the build has failed and nothing more is appended, so a
// template of up to 12,286 characters fits and one of 12,287 does not.
class TemplateWriter {
 public:
  explicit TemplateWriter(char (&buffer)[kTemplateBufferSize]);

  void put(std::string_view piece);
  bool failed() const { return failed_; }
  std::string_view text() const { return {buffer_, length_}; }

  // 1 with the text assigned to the template, or -1 with the template left as it was.
  int32_t finish(std::string& commandTemplate) const;

 private:
  char* buffer_;
  std::size_t length_ = 0;
  long long room_ = 0;
  bool failed_ = false;
};

}  // namespace prompters
