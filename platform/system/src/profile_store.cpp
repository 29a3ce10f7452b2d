#include "platform/system/profile_store.h"

#include "ini_format.h"
#include "platform/system/file_write.h"
#include "libdirs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::system {
using detail::IniDoc;

namespace {
// A writer waits this long for another process's write to end before it gives up.
constexpr auto kLockWait = std::chrono::seconds(5);

struct Signature {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{};
  bool operator==(const Signature& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

bool readWhole(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
}

std::string errnoText(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

std::string storeFileName(std::string_view name) {
  std::string n(name);
  if (n.find('.') == std::string::npos) n += ".ini";
  return n;
}
}  // namespace

struct ProfileStore::Impl {
  std::string path;
  mutable std::mutex mutex;
  mutable std::string error;
  mutable IniDoc doc;
  mutable Signature seen;
  mutable bool loaded = false;

  // Brings `doc` up to the file's current content; a missing file is an empty store.
  void refresh() const {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) error = errnoText("cannot read", path);
      doc = IniDoc();
      seen = Signature();
      loaded = true;
      return;
    }
    Signature now{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    if (loaded && now == seen) return;
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !readWhole(fd, text)) {
      error = errnoText("cannot read", path);
      if (fd >= 0) ::close(fd);
      return;  // keep what was read before
    }
    struct stat st2;
    if (::fstat(fd, &st2) == 0) now = Signature{st2.st_dev, st2.st_ino, st2.st_size, st2.st_mtim};
    ::close(fd);
    doc = detail::parseIni(text);
    seen = now;
    loaded = true;
  }

  // Re-reads under the store's lock, applies `change` and replaces the store with the result.
  bool modify(const std::function<bool(IniDoc&)>& change) {
    if (path.empty()) {
      error = "no store file";
      return false;
    }
    auto slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    if (slash != std::string::npos && !detail::makeDirs(dir.empty() ? "/" : dir)) {
      error = errnoText("cannot create directory", dir);
      return false;
    }
    std::string lockPath = path + ".lock";
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) {
      error = errnoText("cannot open lock", lockPath);
      return false;
    }
    auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) ||
          std::chrono::steady_clock::now() >= deadline) {
        error = "store is busy: " + path;
        ::close(lockFd);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    loaded = false;
    error.clear();
    refresh();
    bool ok = error.empty();
    if (ok) {
      IniDoc next = doc;
      if (!change(next)) {
        ::close(lockFd);
        return false;
      }
      std::string text = detail::writeIni(next);
      if (text == detail::writeIni(doc)) {
        ::close(lockFd);  // nothing changed (deleting what is not there): the file stays
        return true;
      }
      std::string why;
      ok = replaceFile(path, text, &why, ReplaceOptions{0600});
      if (!ok) {
        error = why;
      } else {
        // What we wrote is the store now (no one else writes while we hold the lock): no need
        // to read it back.
        doc = std::move(next);
        struct stat st {};
        loaded = ::stat(path.c_str(), &st) == 0;
        seen = Signature{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
      }
    }
    ::close(lockFd);  // frees the lock
    return ok;
  }
};

ProfileStore::ProfileStore() : impl_(std::make_unique<Impl>()) {}
ProfileStore::ProfileStore(ProfileStore&&) noexcept = default;
ProfileStore& ProfileStore::operator=(ProfileStore&&) noexcept = default;
ProfileStore::~ProfileStore() = default;

ProfileStore ProfileStore::openPath(std::string path) {
  ProfileStore s;
  // Write through a symbolic link to the file it names, so that the link stays.
  char real[PATH_MAX];
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), real))
    path = real;
  s.impl_->path = std::move(path);
  return s;
}

ProfileStore ProfileStore::open(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return openPath(std::string(name));
  std::string file = storeFileName(name);
  std::string dir = detail::xdgDir("XDG_CONFIG_HOME", ".config");
  if (dir.empty()) return openPath(std::string());  // no directory of the user's: no store
  std::string found = detail::findInDirNoCase(dir, file);
  return openPath(found.empty() ? dir + "/" + file : found);
}

ProfileStore ProfileStore::openRegistry() { return open("registry"); }

const std::string& ProfileStore::path() const { return impl_->path; }
const std::string& ProfileStore::lastError() const { return impl_->error; }

void ProfileStore::clearLastError() const {
  std::lock_guard<std::mutex> l(impl_->mutex);
  impl_->error.clear();
}

bool ProfileStore::validApplication(std::string_view app) {
  if (app.empty() || app.front() == ' ' || app.back() == ' ' || app.front() == '\t' ||
      app.back() == '\t')
    return false;
  return app.find_first_of("]\r\n") == std::string_view::npos;
}

bool ProfileStore::validKey(std::string_view key) {
  if (key.empty() || key.front() == ' ' || key.back() == ' ' || key.front() == '\t' ||
      key.back() == '\t' || key.front() == '[' || key.front() == ';' || key.front() == '#')
    return false;
  return key.find_first_of("=\r\n") == std::string_view::npos;
}

bool ProfileStore::hasApplication(std::string_view app) const {
  std::lock_guard<std::mutex> l(impl_->mutex);
  impl_->refresh();
  return impl_->doc.section(app) != nullptr;
}

bool ProfileStore::hasKey(std::string_view app, std::string_view key) const {
  std::lock_guard<std::mutex> l(impl_->mutex);
  impl_->refresh();
  return impl_->doc.value(app, key) != nullptr;
}

std::optional<std::string> ProfileStore::getText(std::string_view app,
                                                 std::string_view key) const {
  std::lock_guard<std::mutex> l(impl_->mutex);
  impl_->refresh();
  const std::string* v = impl_->doc.value(app, key);
  if (!v) return std::nullopt;
  return *v;
}

std::optional<std::int64_t> ProfileStore::getInteger(std::string_view app,
                                                     std::string_view key) const {
  auto v = getText(app, key);
  if (!v) return std::nullopt;
  std::string_view s = *v;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::int64_t n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return n;
}

std::optional<std::string> ProfileStore::getBinary(std::string_view app, std::string_view key,
                                                   std::size_t size) const {
  auto v = getText(app, key);
  if (!v || v->size() != size) return std::nullopt;
  return v;
}

bool ProfileStore::getBinary(std::string_view app, std::string_view key, void* out,
                             std::size_t size) const {
  auto v = getBinary(app, key, size);
  if (!v) return false;
  if (size) std::memcpy(out, v->data(), size);
  return true;
}

std::vector<std::string> ProfileStore::applications() const {
  std::lock_guard<std::mutex> l(impl_->mutex);
  impl_->refresh();
  std::vector<std::string> out;
  for (const auto& s : impl_->doc.sections) out.push_back(s.name);
  return out;
}

std::vector<std::pair<std::string, std::string>> ProfileStore::entries(
    std::string_view app) const {
  std::lock_guard<std::mutex> l(impl_->mutex);
  impl_->refresh();
  std::vector<std::pair<std::string, std::string>> out;
  if (const auto* s = impl_->doc.section(app))
    for (const auto& line : s->lines)
      if (!line.comment) out.emplace_back(line.key, line.value);
  return out;
}

std::vector<std::string> ProfileStore::keys(std::string_view app) const {
  std::vector<std::string> out;
  for (auto& e : entries(app)) out.push_back(std::move(e.first));
  return out;
}

bool ProfileStore::update(const std::function<bool(Batch&)>& fn) {
  std::lock_guard<std::mutex> l(impl_->mutex);
  return impl_->modify([&](IniDoc& doc) {
    Batch b(&doc);
    return fn(b);
  });
}

bool ProfileStore::setText(std::string_view app, std::string_view key, std::string_view value) {
  if (!validApplication(app) || !validKey(key)) {
    impl_->error = "invalid application or key name";
    return false;
  }
  return update([&](Batch& b) { return b.setText(app, key, value); });
}

bool ProfileStore::setInteger(std::string_view app, std::string_view key, std::int64_t value) {
  return setText(app, key, std::to_string(value));
}

bool ProfileStore::setBinary(std::string_view app, std::string_view key, const void* data,
                             std::size_t size) {
  return setText(app, key, std::string_view(static_cast<const char*>(data), size));
}

bool ProfileStore::deleteKey(std::string_view app, std::string_view key) {
  return update([&](Batch& b) {
    b.deleteKey(app, key);
    return true;
  });
}

bool ProfileStore::deleteApplication(std::string_view app) {
  return update([&](Batch& b) {
    b.deleteApplication(app);
    return true;
  });
}

bool ProfileStore::Batch::setText(std::string_view app, std::string_view key,
                                  std::string_view value) {
  if (!validApplication(app) || !validKey(key)) return false;
  static_cast<IniDoc*>(doc_)->set(app, key, value);
  return true;
}

bool ProfileStore::Batch::setInteger(std::string_view app, std::string_view key,
                                     std::int64_t value) {
  return setText(app, key, std::to_string(value));
}

bool ProfileStore::Batch::setBinary(std::string_view app, std::string_view key, const void* data,
                                    std::size_t size) {
  return setText(app, key, std::string_view(static_cast<const char*>(data), size));
}

void ProfileStore::Batch::deleteKey(std::string_view app, std::string_view key) {
  static_cast<IniDoc*>(doc_)->removeKey(app, key);
}

void ProfileStore::Batch::deleteApplication(std::string_view app) {
  static_cast<IniDoc*>(doc_)->removeSection(app);
}

std::optional<std::string> ProfileStore::Batch::getText(std::string_view app,
                                                        std::string_view key) const {
  const std::string* v = static_cast<const IniDoc*>(doc_)->value(app, key);
  if (!v) return std::nullopt;
  return *v;
}
}  // namespace platform::system
