#pragma once
// Code pages: the workstation's (1252 unless configured), the host's CCSIDs (37 by default),
// conversion tables between two single-byte pages, text conversion through iconv, and the
// lead-byte ranges of the double-byte workstation pages.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {

constexpr int kDefaultWorkstationCodePage = 1252;
constexpr int kDefaultHostCcsid = 37;
constexpr int kOemCodePage = 850;  // the code page of console ("OEM") text

// The workstation code page: set by setWorkstationCodePage, else the environment variable
// VANT_CODEPAGE (a decimal number), else 1252.
int workstationCodePage();
void setWorkstationCodePage(int codePage);

// A fixed 256-byte table from one single-byte code page to another. Bytes with no character in
// the source page, and characters missing from the target page, map so that a conversion there
// and back gives the bytes it started with wherever the two pages allow it; anything else
// becomes the target page's substitute character.
class CodePageTable {
 public:
  int from() const { return from_; }
  int to() const { return to_; }
  std::uint8_t operator[](std::uint8_t byte) const { return table_[byte]; }
  const std::array<std::uint8_t, 256>& bytes() const { return table_; }
  void apply(char* data, std::size_t size) const;
  void apply(std::string& text) const { apply(text.data(), text.size()); }
  std::string convert(std::string_view text) const;

 private:
  friend const CodePageTable* codePageTable(int, int);
  CodePageTable(int from, int to) : from_(from), to_(to) {}
  int from_, to_;
  std::array<std::uint8_t, 256> table_{};
};

// The table for the pair, built on first use and kept for the process (safe from any thread);
// nullptr when iconv knows either page not, or either is a double-byte page.
const CodePageTable* codePageTable(int from, int to);

// Converts text of any pair iconv knows, double-byte and shifted (SO/SI) host pages included;
// a byte sequence with no character in the target becomes the target's substitute character.
// Nothing when the pair is unknown.
std::optional<std::string> convertText(std::string_view text, int from, int to);

// Workstation text to and from the console ("OEM") code page, in place, as single-byte pages.
void oemToAnsi(std::string& text);
void ansiToOem(std::string& text);

// Lead-byte ranges of the double-byte workstation pages (932, 936, 949, 950); empty for others.
struct ByteRange {
  std::uint8_t first;
  std::uint8_t last;
};
std::vector<ByteRange> leadByteRanges(int codePage);
bool isDoubleByteCodePage(int codePage);
bool isLeadByte(int codePage, unsigned char byte);

// The name iconv knows the page by ("CP1252", "IBM037", ...); empty when none.
std::string iconvName(int codePage);

}  // namespace platform::system
