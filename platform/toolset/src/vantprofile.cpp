#include "toolset/vantprofile.h"

#include "platform/system/profile_store.h"

#include <cctype>
#include <unistd.h>

namespace {
bool matchesNoCase(const char* p, const char* s) {
  const char* star = nullptr;
  const char* resume = nullptr;
  auto eq = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  while (*s) {
    if (*p == '?' || (*p && eq(*p, *s))) {
      ++p;
      ++s;
    } else if (*p == '*') {
      star = p++;
      resume = s;
    } else if (star) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == '\0';
}
}  // namespace

struct VANTProfile::Impl {
  platform::system::ProfileStore store;
};

VANTProfile::VANTProfile(const std::string& purpose, const std::string& fileName, int& result)
    : VANTProfile(purpose, fileName) {
  const std::string& p = path();
  result = (::access(p.c_str(), F_OK) == 0 && ::access(p.c_str(), R_OK) != 0) ? 1 : 0;
}

VANTProfile::VANTProfile(const std::string& purpose, const std::string& fileName)
    : impl_(new Impl{platform::system::ProfileStore::open(fileName.empty() ? "ZRNCVANT.INI"
                                                                           : fileName)}),
      purpose_(purpose) {}

VANTProfile::~VANTProfile() { delete impl_; }

const std::string& VANTProfile::path() const { return impl_->store.path(); }

const std::string& VANTProfile::app(const std::string& a) const {
  const std::string& name = a.empty() ? defaultApp_ : a;
  if (name.empty()) throw Error("settings file " + path() + ": no application named");
  return name;
}

bool VANTProfile::containsApplication(const std::string& a) const {
  const std::string& name = a.empty() ? defaultApp_ : a;
  return !name.empty() && impl_->store.hasApplication(name);
}

bool VANTProfile::containsKeyName(const std::string& key, const std::string& a) const {
  const std::string& name = a.empty() ? defaultApp_ : a;
  return !name.empty() && impl_->store.hasKey(name, key);
}

std::string VANTProfile::elementWithKey(const std::string& key, const std::string& a) const {
  auto v = impl_->store.getText(app(a), key);
  if (!v) throw Error("settings file " + path() + ": no key " + key + " in " + app(a));
  return *v;
}

long VANTProfile::integerWithKey(const std::string& key, const std::string& a) const {
  auto v = impl_->store.getInteger(app(a), key);
  if (!v) throw Error("settings file " + path() + ": key " + key + " in " + app(a) +
                      " holds no number");
  return static_cast<long>(*v);
}

void VANTProfile::addOrReplaceElementWithKey(const std::string& key, const std::string& value,
                                             const std::string& a) {
  if (!impl_->store.setText(app(a), key, value)) {
    throw Error("settings file " + path() + ": " + impl_->store.lastError());
  }
}

void VANTProfile::addOrReplaceElementWithKey(const std::string& key, long value,
                                             const std::string& a) {
  if (!impl_->store.setInteger(app(a), key, value)) {
    throw Error("settings file " + path() + ": " + impl_->store.lastError());
  }
}

void VANTProfile::deleteElementWithKey(const std::string& key, const std::string& a) {
  if (!impl_->store.deleteKey(app(a), key)) {
    throw Error("settings file " + path() + ": " + impl_->store.lastError());
  }
}

void VANTProfile::deleteElementWithApplication(const std::string& a) {
  if (!impl_->store.deleteApplication(app(a))) {
    throw Error("settings file " + path() + ": " + impl_->store.lastError());
  }
}

std::vector<std::string> VANTProfile::keys(const std::string& a) const {
  return impl_->store.keys(app(a));
}

std::vector<std::string> VANTProfile::applications() const { return impl_->store.applications(); }

std::string VANTProfile::getSourceTypeForFilePattern(const std::string& fileName) const {
  auto slash = fileName.find_last_of("/\\");
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  for (const auto& [pattern, type] : impl_->store.entries("LOCAL_PATTERN_ASSOC")) {
    if (pattern == "*.*" || matchesNoCase(pattern.c_str(), base.c_str())) return type;
  }
  return {};
}

std::string VANTProfile::getLangProfileForSourceType(const std::string& sourceType) const {
  if (sourceType.empty()) return {};
  return impl_->store.getText("SRCTYPE_LANGPROF_ASSOC", sourceType).value_or(std::string());
}
