#pragma once
// Conversion of host text: 256-byte tables between the workstation code page and a server's
// CCSID, built from iconv by the system layer. Each pair of tables is a permutation of the 256
// bytes, so converting to the CCSID and back is the identity on every byte. Fixed mappings: the
// line feed (0x0A, the record end of a workstation text) is EBCDIC 0x25; the bytes that one
// page leaves undefined pair up with the other page's leftover bytes in ascending order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::host {

struct ConversionTables {
  int ccsid = 0;
  std::array<std::uint8_t, 256> toHost{};
  std::array<std::uint8_t, 256> fromHost{};
};

// The tables for the workstation code page and `ccsid`; null when iconv knows the CCSID not or
// it is not a single-byte page.
const ConversionTables* conversionTables(int ccsid);

// In place; false (nothing changed) when the CCSID has no tables.
bool toHost(char* data, std::size_t size, int ccsid);
bool fromHost(char* data, std::size_t size, int ccsid);
std::string toHostText(std::string_view text, int ccsid);    // unchanged when no tables
std::string fromHostText(std::string_view text, int ccsid);  // unchanged when no tables

// ---- Members as workstation text ----------------------------------------------------------------
struct SourceRecord;

// A member as lines of workstation text, LF-ended: with `withSequence` each line begins with
// the record's 6-digit sequence number and 6-digit date, then its data with trailing blanks
// removed.
std::string recordsToText(const std::vector<SourceRecord>& records, int ccsid, bool withSequence);

// Lines of workstation text (LF or CR LF ends, a final Ctrl-Z dropped) as records of
// `recordLength`. With `withSequence` each line's first 12 columns are its sequence number and
// date (lines without 12 digits there are numbered on from the line before); without, the
// records are numbered 000100, 000200, ... and dated `date`. A line whose data is longer than
// the record holds is refused: `tooLong` gets its 1-based number and nothing is returned.
std::optional<std::vector<SourceRecord>> textToRecords(std::string_view text, int recordLength,
                                                       int ccsid, bool withSequence,
                                                       const std::string& date,
                                                       std::size_t* tooLong = nullptr);

}  // namespace platform::host
