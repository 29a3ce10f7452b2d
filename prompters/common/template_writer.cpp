#include "prompters/template_writer.h"

#include <cstdint>
#include <cstring>

namespace prompters {

TemplateWriter::TemplateWriter(char (&buffer)[kTemplateBufferSize]) : buffer_(buffer) {
  std::memset(buffer_, 0, kTemplateBufferSize);
  std::memcpy(buffer_, "&C ", 3);
  length_ = 3;
  room_ = static_cast<long long>(kTemplateBufferSize) - 3;
}

void TemplateWriter::put(std::string_view piece) {
  if (failed_) return;
  room_ -= static_cast<long long>(piece.size());
  if (room_ <= 1) {
    failed_ = true;
    return;
  }
  if (piece.empty()) return;  // an empty view may carry no data pointer at all
  std::memcpy(buffer_ + length_, piece.data(), piece.size());
  length_ += piece.size();
}

int32_t TemplateWriter::finish(std::string& commandTemplate) const {
  if (failed_) return -1;
  commandTemplate.assign(buffer_, length_);
  return 1;
}

}  // namespace prompters
