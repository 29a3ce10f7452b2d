#pragma once
// VANTProfile: the toolset settings file "ZRNCVANT.INI" in $XDG_CONFIG_HOME/vant/.
//
// Applications (sections) and keys keep their order and are matched without regard to case.
// Every change is written at once; the file is never left half-written. The purposes
// "Application settings" (toolset settings) and "File settings" (one application per local file
// name) share the file. Reading a missing key, a non-number as an integer, an empty application
// name or a failed write throws VANTProfile::Error.
#include <stdexcept>
#include <string>
#include <vector>

class VANTProfile {
 public:
  struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // `fileName` empty: "ZRNCVANT.INI". `result` is 0, or nonzero when the file exists but cannot
  // be read.
  VANTProfile(const std::string& purpose, const std::string& fileName, int& result);
  explicit VANTProfile(const std::string& purpose = {}, const std::string& fileName = {});
  ~VANTProfile();
  VANTProfile(const VANTProfile&) = delete;
  VANTProfile& operator=(const VANTProfile&) = delete;

  const std::string& purpose() const { return purpose_; }
  const std::string& path() const;

  // An empty application name means the default application.
  const std::string& defaultApplicationName() const { return defaultApp_; }
  void setDefaultApplicationName(const std::string& app) { defaultApp_ = app; }

  bool containsApplication(const std::string& app = {}) const;
  bool containsKeyName(const std::string& key, const std::string& app = {}) const;
  std::string elementWithKey(const std::string& key, const std::string& app = {}) const;
  long integerWithKey(const std::string& key, const std::string& app = {}) const;
  void addOrReplaceElementWithKey(const std::string& key, const std::string& value,
                                  const std::string& app = {});
  void addOrReplaceElementWithKey(const std::string& key, long value, const std::string& app = {});
  void addOrReplaceElementWithKey(const std::string& key, const char* value,
                                  const std::string& app = {}) {
    addOrReplaceElementWithKey(key, std::string(value), app);
  }
  void deleteElementWithKey(const std::string& key, const std::string& app = {});
  void deleteElementWithApplication(const std::string& app = {});
  // The key cursor: the application's keys in their order.
  std::vector<std::string> keys(const std::string& app = {}) const;
  std::vector<std::string> applications() const;

  // The source type of a local file name: the value of the first key of "LOCAL_PATTERN_ASSOC"
  // (a file pattern with "*" and "?", matched against the name's last part without regard to
  // case; "*.*" matches every name) that matches; empty when none does.
  std::string getSourceTypeForFilePattern(const std::string& fileName) const;
  // The editor language profile of a source type: its value in "SRCTYPE_LANGPROF_ASSOC";
  // empty when it has none.
  std::string getLangProfileForSourceType(const std::string& sourceType) const;

 private:
  const std::string& app(const std::string& a) const;
  struct Impl;
  Impl* impl_;
  std::string purpose_;
  std::string defaultApp_;
};
