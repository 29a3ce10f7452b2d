#include "extattr.h"

#include "toolset/hostreq.h"
#include "platform/system/file_write.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace toolset::detail {
namespace {
std::atomic<bool> g_forceSidecar{false};

bool refusesUserAttributes(int err) { return err == ENOTSUP || err == EPERM; }

std::string hex(const std::string& s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool unhex(const std::string& s, std::string& out) {
  if (s.size() % 2) return false;
  out.clear();
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int hi = val(s[i]), lo = val(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// The sidecar's lines: NAME=HEXVALUE. A damaged line is skipped.
std::map<std::string, std::string> readSidecar(const std::string& file) {
  std::map<std::string, std::string> attrs;
  // Only a regular file is read: a FIFO or device planted under the sidecar's name is not
  // opened (it would hold the read, or act), and counts as no attributes.
  std::string text;
  if (!platform::system::readRegularFile(sidecarPath(file), text)) return attrs;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.rfind('=');
    std::string value;
    if (eq == std::string::npos || eq == 0 || !unhex(line.substr(eq + 1), value)) continue;
    attrs[line.substr(0, eq)] = value;
  }
  return attrs;
}

int writeSidecar(const std::string& file, const std::map<std::string, std::string>& attrs) {
  std::string path = sidecarPath(file);
  if (attrs.empty()) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return ADE_RC_WRITE_FAILED;
    return ADE_RC_OK;
  }
  std::string text;
  for (const auto& [k, v] : attrs) text += k + "=" + hex(v) + "\n";
  // The sidecar is replaced whole through the system's one safe routine; a new one is as
  // readable as the file it describes, no more.
  platform::system::ReplaceOptions options;
  struct stat st;
  options.newFileMode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0600;
  if (!platform::system::replaceFile(path, text, nullptr, options)) return ADE_RC_WRITE_FAILED;
  return ADE_RC_OK;
}

// Names that cannot be stored as one sidecar line.
bool validName(const std::string& name) {
  return !name.empty() && name.find_first_of("=\n\r") == std::string::npos;
}
}  // namespace

void forceSidecar(bool on) { g_forceSidecar = on; }

std::string sidecarPath(const std::string& file) {
  auto slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  return dir + "." + base + ".vantea";
}

int getAttribute(const std::string& file, const std::string& name, std::string& value) {
  if (!validName(name)) return ADE_RC_INVALID_PARAMETER;
  if (!g_forceSidecar) {
    std::string key = "user." + name;
    value.resize(64);
    for (;;) {
      ssize_t n = ::getxattr(file.c_str(), key.c_str(), value.data(), value.size());
      if (n >= 0) {
        value.resize(static_cast<std::size_t>(n));
        return ADE_RC_OK;
      }
      if (errno == ERANGE) {
        ssize_t need = ::getxattr(file.c_str(), key.c_str(), nullptr, 0);
        if (need < 0) break;
        value.resize(static_cast<std::size_t>(need) + 1);
        continue;
      }
      break;
    }
    if (!refusesUserAttributes(errno)) return ADE_RC_NOT_FOUND;
  }
  auto attrs = readSidecar(file);
  auto it = attrs.find(name);
  if (it == attrs.end()) return ADE_RC_NOT_FOUND;
  value = it->second;
  return ADE_RC_OK;
}

int setAttributes(const std::string& file,
                  const std::vector<std::pair<std::string, std::string>>& attrs) {
  for (const auto& a : attrs) {
    if (!validName(a.first)) return ADE_RC_INVALID_PARAMETER;
  }
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return ADE_RC_NOT_FOUND;
  bool useSidecar = g_forceSidecar;
  if (!useSidecar) {
    for (const auto& [name, value] : attrs) {
      std::string key = "user." + name;
      int rc = value.empty() ? ::removexattr(file.c_str(), key.c_str())
                             : ::setxattr(file.c_str(), key.c_str(), value.data(), value.size(), 0);
      if (rc == 0 || (value.empty() && errno == ENODATA)) continue;
      if (refusesUserAttributes(errno)) {
        useSidecar = true;
        break;
      }
      return ADE_RC_WRITE_FAILED;
    }
  }
  if (!useSidecar) return ADE_RC_OK;
  auto stored = readSidecar(file);
  for (const auto& [name, value] : attrs) {
    if (value.empty()) {
      stored.erase(name);
    } else {
      stored[name] = value;
    }
  }
  return writeSidecar(file, stored);
}

}  // namespace toolset::detail
