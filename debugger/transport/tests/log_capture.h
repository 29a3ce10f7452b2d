// Captures the transport log of a test and bounds each test's run time.
#pragma once

#include "transport/r7kseed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Routes the transport log into a memory file for the lifetime of the object.
class LogCapture {
 public:
  LogCapture() {
    file_ = std::tmpfile();
    seed_set_log_to_stream(file_);
  }
  ~LogCapture() {
    seed_set_log_to_stream(stderr);
    std::fclose(file_);
  }
  std::string text() const {
    std::fflush(file_);
    std::string out;
    long at = std::ftell(file_);
    std::rewind(file_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
    std::fseek(file_, at, SEEK_SET);
    return out;
  }
  static size_t count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
  }

 private:
  FILE* file_;
};

// The class's last exception, as the landing leaves it.
inline std::string last_text(seed* obj) {
  return obj && obj->go_->last_exc_text ? obj->go_->last_exc_text : "";
}
inline int last_number(seed* obj) { return obj ? obj->go_->last_exc_num : 0; }
