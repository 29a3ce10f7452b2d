#pragma once
// Registry and profile stores: INI files of applications (sections) and keys.
//
// A store is one INI file under the settings directory ($XDG_CONFIG_HOME/vant). Applications
// and keys keep their insertion order and the case they were first written with; they are
// matched without regard to ASCII case, as the platform's profile files are. A value is a byte
// string: text, a decimal integer, or binary bytes (any byte, read back length-checked).
//
// Every change re-reads the file and writes it whole under the store's lock, which one process
// holds at a time, through replaceFile(): a writer that dies in the middle leaves the last
// complete state, and the file keeps its mode bits. Reads see other processes' writes. Comment lines
// (';' or '#') survive rewrites. Nothing here throws; failures are false or an empty result,
// with lastError() telling why.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {

class ProfileStore {
 public:
  // Opens the store `name` in the settings directory: "ZVX" is the file "ZVX.ini", a name with
  // an extension ("ZRNCVANT.INI") is the file itself, found by its exact name first, then without
  // regard to case. A name with a '/' is taken as a path. The file need not exist yet; it and
  // the directory are made by the first write.
  static ProfileStore open(std::string_view name);
  // The registry store ("registry.ini"): applications are key paths such as
  // "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\hostrun.exe", keys value names.
  static ProfileStore openRegistry();
  // Opens the store kept in exactly this file.
  static ProfileStore openPath(std::string path);

  ProfileStore();
  ProfileStore(ProfileStore&&) noexcept;
  ProfileStore& operator=(ProfileStore&&) noexcept;
  ~ProfileStore();

  const std::string& path() const;
  const std::string& lastError() const;
  // Forgets the last error, so that the next failure is told from an earlier one.
  void clearLastError() const;

  // Reading.
  bool hasApplication(std::string_view app) const;
  bool hasKey(std::string_view app, std::string_view key) const;
  std::optional<std::string> getText(std::string_view app, std::string_view key) const;
  // The value as a whole decimal number (leading and trailing blanks allowed), else nothing.
  std::optional<std::int64_t> getInteger(std::string_view app, std::string_view key) const;
  // The value's bytes only when it holds exactly `size` bytes.
  std::optional<std::string> getBinary(std::string_view app, std::string_view key,
                                       std::size_t size) const;
  bool getBinary(std::string_view app, std::string_view key, void* out, std::size_t size) const;
  // Walking, in insertion order.
  std::vector<std::string> applications() const;
  std::vector<std::string> keys(std::string_view app) const;
  std::vector<std::pair<std::string, std::string>> entries(std::string_view app) const;

  // Writing; each call is one complete write of the file.
  bool setText(std::string_view app, std::string_view key, std::string_view value);
  bool setInteger(std::string_view app, std::string_view key, std::int64_t value);
  bool setBinary(std::string_view app, std::string_view key, const void* data, std::size_t size);
  bool deleteKey(std::string_view app, std::string_view key);        // true also when absent
  bool deleteApplication(std::string_view app);                     // true also when absent

  // Several changes made in one write: `fn` gets a batch on the current content; the file is
  // written once when it returns true (and left as it was when it returns false).
  class Batch {
   public:
    bool setText(std::string_view app, std::string_view key, std::string_view value);
    bool setInteger(std::string_view app, std::string_view key, std::int64_t value);
    bool setBinary(std::string_view app, std::string_view key, const void* data, std::size_t size);
    void deleteKey(std::string_view app, std::string_view key);
    void deleteApplication(std::string_view app);
    std::optional<std::string> getText(std::string_view app, std::string_view key) const;

   private:
    friend class ProfileStore;
    explicit Batch(void* doc) : doc_(doc) {}
    void* doc_;
  };
  bool update(const std::function<bool(Batch&)>& fn);

  // Names a store accepts: an application is not empty and holds no ']' or line end; a key is
  // not empty, holds no '=' or line end, has no blank at either end and does not begin with
  // '[', ';' or '#'.
  static bool validApplication(std::string_view app);
  static bool validKey(std::string_view key);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::system
