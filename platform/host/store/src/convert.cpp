// Host text conversion tables.
#include "host/convert.h"

#include "platform/system/codepage.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform::host {
namespace {
// Makes `to` a permutation: a byte whose image another byte already took, or that has no image,
// gets one of the images nobody took, both in ascending order. The line feed is fixed first.
void makePermutation(std::array<std::uint8_t, 256>& to, int ccsid) {
  // An entry of fixedSource means the byte's image is final, and an entry of taken means the host
  // value is used. Each step below sets one of each, so both hold equally many marks.
  std::array<bool, 256> fixedSource{}, taken{};
  if (ccsid != 0) {  // the workstation's record end
    // This runs before the scan, so another byte that the table also sends to 0x25 counts as a
    // duplicate and gets a leftover value.
    to[0x0A] = 0x25;
    fixedSource[0x0A] = true;
    taken[0x25] = true;
  }
  // The lowest byte wins a shared image: if 0x41 and 0x80 both map to 0xC1, 0x41 keeps it and 0x80
  // waits for the second pass.
  for (int b = 0; b < 256; ++b) {
    if (fixedSource[b]) continue;
    if (!taken[to[b]]) {
      taken[to[b]] = true;
      fixedSource[b] = true;
    }
  }
  // As many images are free as bytes are left, so the search for a free one stops before 256.
  int free = 0;
  for (int b = 0; b < 256; ++b) {
    if (fixedSource[b]) continue;
    while (taken[free]) ++free;
    to[b] = static_cast<std::uint8_t>(free);
    taken[free] = true;
  }
}
}  // namespace

const ConversionTables* conversionTables(int ccsid) {
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::unique_ptr<ConversionTables>> cache;
  int ws = platform::system::workstationCodePage();
  // The lock covers both lookup and building. The returned pointer stays valid after it is
  // released, because entries are not removed and each table lives in its own allocation.
  std::lock_guard lock(mutex);
  auto key = std::make_pair(ws, ccsid);
  if (auto it = cache.find(key); it != cache.end()) return it->second.get();
  const auto* table = ccsid > 0 ? platform::system::codePageTable(ws, ccsid) : nullptr;
  std::unique_ptr<ConversionTables> t;
  if (table) {
    t = std::make_unique<ConversionTables>();
    t->ccsid = ccsid;
    t->toHost = table->bytes();
    makePermutation(t->toHost, ccsid);
    // Since toHost is now a permutation, this fills each of the 256 slots exactly once, and host
    // text converts back to the same bytes.
    for (int b = 0; b < 256; ++b) t->fromHost[t->toHost[b]] = static_cast<std::uint8_t>(b);
  }
  // A null entry is cached too, so an unknown CCSID is looked up once per workstation code page.
  return cache.emplace(key, std::move(t)).first->second.get();
}

bool toHost(char* data, std::size_t size, int ccsid) {
  const auto* t = conversionTables(ccsid);
  // The data is left unchanged when this fails.
  if (!t) return false;
  for (std::size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>(t->toHost[static_cast<unsigned char>(data[i])]);
  return true;
}

bool fromHost(char* data, std::size_t size, int ccsid) {
  const auto* t = conversionTables(ccsid);
  if (!t) return false;
  for (std::size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>(t->fromHost[static_cast<unsigned char>(data[i])]);
  return true;
}

// The result of toHost is ignored, so with an unknown CCSID the text comes back unconverted. The
// length stays the same either way.
std::string toHostText(std::string_view text, int ccsid) {
  std::string s(text);
  toHost(s.data(), s.size(), ccsid);
  return s;
}

std::string fromHostText(std::string_view text, int ccsid) {
  std::string s(text);
  fromHost(s.data(), s.size(), ccsid);
  return s;
}

}  // namespace platform::host

#include "host/store.h"

#include <cstdio>

namespace platform::host {

std::string recordsToText(const std::vector<SourceRecord>& records, int ccsid, bool withSequence) {
  std::string out;
  for (const auto& r : records) {
    std::string data = fromHostText(r.data, ccsid);
    std::size_t n = data.size();
    while (n > 0 && data[n - 1] == ' ') --n;
    if (withSequence) out += r.sequence + r.date;
    out.append(data, 0, n);
    out += '\n';
  }
  return out;
}

std::optional<std::vector<SourceRecord>> textToRecords(std::string_view text, int recordLength,
                                                       int ccsid, bool withSequence,
                                                       const std::string& date,
                                                       std::size_t* tooLong) {
  if (recordLength < 13) return std::nullopt;
  // One trailing 0x1A, the DOS end-of-file mark, is not data.
  if (!text.empty() && text.back() == '\x1a') text.remove_suffix(1);
  std::vector<SourceRecord> out;
  std::size_t width = static_cast<std::size_t>(recordLength) - 12;
  unsigned long last = 0;
  auto digits = [](std::string_view s) {
    return s.size() == 6 && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  std::size_t lineNo = 0;
  // A final line feed ends the last record and starts no empty one: "a\n" gives one record,
  // "a\n\n" two.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNo;
    SourceRecord r;
    // A line without twelve leading digits is taken whole as data, even when sequence numbers are
    // expected.
    if (withSequence && line.size() >= 12 && digits(line.substr(0, 6)) && digits(line.substr(6, 6))) {
      r.sequence = std::string(line.substr(0, 6));
      r.date = std::string(line.substr(6, 6));
      last = std::strtoul(r.sequence.c_str(), nullptr, 10);
      line.remove_prefix(12);
    } else {
      // Numbering continues from the last number seen: after 000250 comes 000350. Past 999999 it
      // stays there, so the field keeps six digits.
      last = last + 100 > 999999 ? 999999 : last + 100;
      char buf[8];
      std::snprintf(buf, sizeof buf, "%06lu", last);
      r.sequence = buf;
      r.date = date.size() == 6 ? date : "000000";
    }
    std::size_t n = line.size();
    while (n > width && line[n - 1] == ' ') --n;  // trailing blanks fit anywhere
    if (n > width) {
      if (tooLong) *tooLong = lineNo;
      return std::nullopt;
    }
    r.data = toHostText(line.substr(0, n), ccsid);
    // Padding must use the host's blank, because the data is already converted.
    r.data.resize(width, static_cast<char>(toHostText(" ", ccsid)[0]));
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace platform::host
