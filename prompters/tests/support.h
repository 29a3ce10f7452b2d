// Test helpers: records written byte by byte at their stored offsets, and the prompter
// libraries loaded by path and called through their export as the toolset programs do.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "prompters/vantntry.h"

namespace prompters::testing {

// A record image addressed by byte offsets, independent of the record structs.
class RawRecord {
 public:
  explicit RawRecord(std::size_t length) : bytes_(length, '\0') {}
  RawRecord(std::string bytes) : bytes_(std::move(bytes)) {}

  RawRecord& i16(std::size_t offset, int16_t v) {
    auto u = static_cast<uint16_t>(v);
    bytes_.at(offset) = static_cast<char>(u & 0xFF);
    bytes_.at(offset + 1) = static_cast<char>(u >> 8);
    return *this;
  }
  RawRecord& i32(std::size_t offset, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<char>((u >> (8 * i)) & 0xFF);
    return *this;
  }
  RawRecord& text(std::size_t offset, std::string_view t) {
    bytes_.replace(offset, t.size(), t);
    return *this;
  }
  // A packed list at `offset`: count, reserved, byte length, entries from offset + 8.
  RawRecord& list(std::size_t offset, std::initializer_list<std::string_view> entries) {
    std::size_t pos = offset + 8;
    for (std::string_view e : entries) {
      text(pos, e);
      bytes_.at(pos + e.size()) = '\0';
      pos += e.size() + 1;
    }
    i16(offset, static_cast<int16_t>(entries.size()));
    i32(offset + 4, static_cast<int32_t>(pos - offset - 8));
    return *this;
  }

  int16_t getI16(std::size_t offset) const {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes_.at(offset)) |
                                (static_cast<uint8_t>(bytes_.at(offset + 1)) << 8));
  }
  uint32_t getU32(std::size_t offset) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes_.at(offset + i));
    return v;
  }

  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

template <class Record>
std::string bytesOf(const Record& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// One prompter library loaded from the build's library directory.
class PrompterLibrary {
 public:
  explicit PrompterLibrary(const std::string& name, int mode = RTLD_NOW | RTLD_LOCAL) {
    std::string path = std::string(VANT_LIB_DIR) + "/lib" + name + ".so";
    handle_ = ::dlopen(path.c_str(), mode);
    if (handle_)
      entry_ = reinterpret_cast<VANTntryPointFunction>(::dlsym(handle_, "VANTntryPoint"));
  }
  ~PrompterLibrary() {
    if (handle_) ::dlclose(handle_);
  }
  PrompterLibrary(const PrompterLibrary&) = delete;
  PrompterLibrary& operator=(const PrompterLibrary&) = delete;

  bool loaded() const { return entry_ != nullptr; }
  void* symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

  // A call as a toolset program makes it.
  void call(uint32_t flagWord, std::string& record, std::string& commandTemplate,
            int32_t* rectangle = nullptr, const std::string& objectInfo = "SYSTEM") const {
    const std::string commandName = "CRTPGM";
    int32_t rect[4] = {10, 20, 0, 0};
    entry_(nullptr, &objectInfo, &commandName, &flagWord, 0, rectangle ? rectangle : rect,
           record, commandTemplate);
  }

  // The template a rebuild-only call returns for the record (flag bit 0 is added).
  std::string rebuild(uint32_t flagWord, std::string record) const {
    std::string commandTemplate = "(previous)";
    call(flagWord | 1, record, commandTemplate);
    return commandTemplate;
  }

 private:
  void* handle_ = nullptr;
  VANTntryPointFunction entry_ = nullptr;
};

}  // namespace prompters::testing
