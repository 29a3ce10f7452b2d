#include "ipc_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform::system::detail {
namespace {
void encode(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '.' || c == '-') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
}
}  // namespace

std::string ipcName(std::string_view kind, std::string_view name) {
  std::string out = "vant-" + std::to_string(::geteuid()) + "-";
  if (const char* ns = std::getenv("VANT_IPC_NAMESPACE")) encode(out, ns);
  out += "-";
  out += kind;
  out += "-";
  encode(out, name);
  if (out.size() > 200) {
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a of the whole name
    for (unsigned char c : out) h = (h ^ c) * 1099511628211ULL;
    static const char hex[] = "0123456789abcdef";
    std::string tail;
    for (int i = 0; i < 16; ++i) tail.push_back(hex[(h >> (60 - 4 * i)) & 15]);
    out = out.substr(0, 180) + "~" + tail;
  }
  return out;
}

bool ownedByMe(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
}
}  // namespace platform::system::detail
