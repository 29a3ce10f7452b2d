#include "platform/system/codepage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace platform::system {
namespace {
std::atomic<int> g_workstation{0};

class Iconv {
 public:
  Iconv(const std::string& to, const std::string& from)
      : cd_(to.empty() || from.empty() ? reinterpret_cast<iconv_t>(-1)
                                       : ::iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (ok()) ::iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  void reset() { ::iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
  // Converts one whole piece; false when any of it fails.
  bool piece(std::string_view in, std::string& out) {
    reset();
    char buf[64];
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size();
    char* op = buf;
    std::size_t ol = sizeof buf;
    if (::iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) return false;
    if (::iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return false;
    out.assign(buf, static_cast<std::size_t>(op - buf));
    return il == 0;
  }
  iconv_t cd() { return cd_; }

 private:
  iconv_t cd_;
};

// Each byte of a single-byte page as a Unicode code point; bytes the page leaves undefined
// stand for the code point of the same value, so that they survive a conversion and back.
bool decodePage(int page, std::array<char32_t, 256>& out) {
  Iconv cv("UTF-32LE", iconvName(page));
  if (!cv.ok()) return false;
  for (int b = 0; b < 256; ++b) {
    std::string u;
    char c = static_cast<char>(b);
    if (cv.piece(std::string_view(&c, 1), u) && u.size() == 4) {
      out[b] = static_cast<char32_t>(static_cast<unsigned char>(u[0]) |
                                     static_cast<unsigned char>(u[1]) << 8 |
                                     static_cast<unsigned char>(u[2]) << 16 |
                                     static_cast<unsigned char>(u[3]) << 24);
    } else if (u.size() > 4) {
      return false;  // not a single-byte page
    } else {
      out[b] = static_cast<char32_t>(b);
    }
  }
  return true;
}

std::string substituteFor(int page) {
  Iconv cv(iconvName(page), "UTF-8");
  std::string out;
  if (cv.ok() && (cv.piece("\x1a", out) || cv.piece("?", out)) && !out.empty()) return out;
  return "?";
}
}  // namespace

int workstationCodePage() {
  int cp = g_workstation.load();
  if (cp > 0) return cp;
  if (const char* v = std::getenv("VANT_CODEPAGE")) {
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (end != v && *end == '\0' && n > 0 && n < 65536) return static_cast<int>(n);
  }
  return kDefaultWorkstationCodePage;
}

void setWorkstationCodePage(int codePage) { g_workstation.store(codePage > 0 ? codePage : 0); }

namespace {
std::string findIconvName(int page) {
  if (page <= 0) return {};
  if (page == 1208) return "UTF-8";  // the CCSIDs of Unicode text
  if (page == 1200 || page == 13488) return "UTF-16BE";
  std::string n = std::to_string(page);
  std::string padded = page < 100 ? std::string(3 - n.size(), '0') + n : n;
  for (const std::string& candidate : {"IBM" + padded, "CP" + padded, "IBM-" + n, "CP" + n,
                                       "WINDOWS-" + n}) {
    iconv_t cd = ::iconv_open("UTF-8", candidate.c_str());
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      ::iconv_close(cd);
      return candidate;
    }
  }
  return {};
}
}  // namespace

std::string iconvName(int page) {
  // Probing iconv's names costs a few opens: done once per page.
  static std::mutex mutex;
  static std::map<int, std::string> names;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = names.find(page);
  if (it == names.end()) it = names.emplace(page, findIconvName(page)).first;
  return it->second;
}

void CodePageTable::apply(char* data, std::size_t size) const {
  for (std::size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>(table_[static_cast<unsigned char>(data[i])]);
}

std::string CodePageTable::convert(std::string_view text) const {
  std::string s(text);
  apply(s);
  return s;
}

const CodePageTable* codePageTable(int from, int to) {
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::unique_ptr<CodePageTable>> tables;
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_pair(from, to);
  if (auto it = tables.find(key); it != tables.end()) return it->second.get();
  std::unique_ptr<CodePageTable> table;
  std::array<char32_t, 256> src{}, dst{};
  if (!isDoubleByteCodePage(from) && !isDoubleByteCodePage(to) && decodePage(from, src) &&
      decodePage(to, dst)) {
    table.reset(new CodePageTable(from, to));
    std::map<char32_t, std::uint8_t> reverse;
    for (int b = 255; b >= 0; --b) reverse[dst[b]] = static_cast<std::uint8_t>(b);  // lowest wins
    // First the same character; then, for a character the target lacks, the target byte that
    // stands for the source byte's own value (as 1252's euro sign at 0x80 goes to the host's
    // U+0080); then the target bytes still free, in order. Between two full pages that makes
    // the tables of the two directions inverse, as the host's round-trip tables are.
    std::array<bool, 256> used{}, done{};
    for (int b = 0; b < 256; ++b)
      if (auto r = reverse.find(src[b]); r != reverse.end() && !used[r->second]) {
        table->table_[b] = r->second;
        used[r->second] = done[b] = true;
      }
    auto take = [&](int b, int t) {
      if (t < 0 || t > 255 || used[t]) return false;
      table->table_[b] = static_cast<std::uint8_t>(t);
      return used[t] = done[b] = true;
    };
    for (int b = 0; b < 256; ++b) {
      if (done[b]) continue;
      auto r = reverse.find(static_cast<char32_t>(b));
      if (r != reverse.end() && take(b, r->second)) continue;
      // The other direction of the same pairing: the source's character is the target's
      // byte value.
      if (src[b] < 256) take(b, static_cast<int>(src[b]));
    }
    std::uint8_t sub = static_cast<std::uint8_t>(substituteFor(to)[0]);
    int next = 0;
    for (int b = 0; b < 256; ++b) {
      if (done[b]) continue;
      while (next < 256 && used[next]) ++next;
      if (next < 256) {
        table->table_[b] = static_cast<std::uint8_t>(next);
        used[next] = true;
      } else {
        table->table_[b] = sub;
      }
    }
  }
  return tables.emplace(key, std::move(table)).first->second.get();
}

namespace {
// Runs the whole text through the converter; each sequence that fails is skipped by `skip`
// bytes (at least one) and `sub` is put in its place.
std::string stream(iconv_t cd, std::string_view text, std::size_t skip, std::string_view sub) {
  std::string out;
  char buf[4096];
  char* ip = const_cast<char*>(text.data());
  std::size_t il = text.size();
  for (;;) {
    char* op = buf;
    std::size_t ol = sizeof buf;
    std::size_t r = ::iconv(cd, &ip, &il, &op, &ol);
    int err = errno;
    out.append(buf, static_cast<std::size_t>(op - buf));
    if (r != static_cast<std::size_t>(-1) || il == 0) break;
    if (err == E2BIG) continue;
    out.append(sub);
    std::size_t n = skip < il ? skip : il;
    ip += n;
    il -= n;
  }
  char* op = buf;
  std::size_t ol = sizeof buf;
  ::iconv(cd, nullptr, nullptr, &op, &ol);  // the closing shift (SI) of a shifted host page
  out.append(buf, static_cast<std::size_t>(op - buf));
  return out;
}
}  // namespace

std::optional<std::string> convertText(std::string_view text, int from, int to) {
  // Through UTF-32, so that a character the target lacks becomes one substitute however many
  // bytes it took in the source.
  Iconv decode("UTF-32LE", iconvName(from));
  Iconv encode(iconvName(to), "UTF-32LE");
  if (!decode.ok() || !encode.ok()) return std::nullopt;
  std::string wide = stream(decode.cd(), text, 1, std::string_view("\x1a\0\0\0", 4));
  return stream(encode.cd(), wide, 4, substituteFor(to));
}

void oemToAnsi(std::string& text) {
  if (const auto* t = codePageTable(kOemCodePage, workstationCodePage())) t->apply(text);
}

void ansiToOem(std::string& text) {
  if (const auto* t = codePageTable(workstationCodePage(), kOemCodePage)) t->apply(text);
}

std::vector<ByteRange> leadByteRanges(int codePage) {
  switch (codePage) {
    case 932: return {{0x81, 0x9F}, {0xE0, 0xFC}};
    case 936:
    case 949:
    case 950: return {{0x81, 0xFE}};
    default: return {};
  }
}

bool isDoubleByteCodePage(int codePage) { return !leadByteRanges(codePage).empty(); }

bool isLeadByte(int codePage, unsigned char byte) {
  for (const auto& r : leadByteRanges(codePage))
    if (byte >= r.first && byte <= r.last) return true;
  return false;
}
}  // namespace platform::system
