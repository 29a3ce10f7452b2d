// The logon cache over a named shared block of the platform.
#include "transport/logon/shared_memory.h"

#include "platform/system/shared_block.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// A string literal lives as long as the program, which meets the rule that the name outlive the
// object.
const char* const kDefaultName = "KPBDMAN";

// Copies at most `max` characters of a text into a field of max + 1 bytes, NUL-filled.
void put_text(char* field, const char* text, size_t max) {
  // Clearing the whole field first leaves no bytes of an earlier text behind and ends the text:
  // "ANNA" with max 10 gives four letters and seven NULs.
  std::memset(field, 0, max + 1);
  // A null text leaves the field empty; a longer text is cut at max characters without notice.
  if (text) std::memcpy(field, text, strnlen(text, max));
}
// Copies a stored field out as a NUL-terminated text; the field may lack its NUL.
void get_text(char* out, const char* field, size_t size) {
  // A field without a NUL yields size - 1 characters, so the closing NUL still fits in an out
  // buffer of size bytes.
  size_t n = strnlen(field, size - 1);
  std::memcpy(out, field, n);
  out[n] = '\0';
}
// Compares no further than put_text stores, so with max 10 a given "LONGUSERNAME" equals the
// stored "LONGUSERNA". A null given text counts as empty.
bool same_text(const char* stored, const char* given, size_t max) {
  return std::strncmp(stored, given ? given : "", max) == 0;
}
}  // namespace

SharedMemory::SharedMemory() : name_(kDefaultName) {}
SharedMemory::SharedMemory(const char* name) : name_(name) {}
SharedMemory::~SharedMemory() { wipeScratch(); }

void SharedMemory::wipeScratch() {
  // The writes go through a volatile pointer because the compiler could drop a plain clearing of
  // memory that is not read again.
  volatile char* p = reinterpret_cast<volatile char*>(&scratch_);
  for (size_t i = 0; i < sizeof scratch_; ++i) p[i] = 0;
}

void SharedMemory::readHeader() {
  // The methods work on this copy; the block changes only when writeHeader puts it back. The
  // current number is taken as stored, so SharedMemCurrentHost checks its range itself.
  std::memcpy(&header_, view_, sizeof header_);
  // Another process may have left any number here: never reach past the ninth record.
  if (header_.count < 0) header_.count = 0;
  if (header_.count > MaxRecords) header_.count = MaxRecords;
}

void SharedMemory::writeHeader() { std::memcpy(view_, &header_, sizeof header_); }

int SharedMemory::SharedMemCreate() {
  if (!name_ || !*name_) return done(SHM_NO_NAME);
  // An earlier view is released first, since the new pointer would otherwise replace the only
  // reference to it.
  if (view_) SharedMemClose();
  bool existed = false;
  void* p = platform::system::createNamedSharedBlock(name_, BlockSize, &existed);
  if (!p) {
    error_ = errno;
    return done(SHM_CREATE_FAILED);
  }
  view_ = static_cast<char*>(p);
  first_ = reinterpret_cast<LogonRecord*>(view_ + headerSize_);
  creator_ = !existed;
  // The header is zeroed even when the block existed already, so creating always starts an empty
  // cache; SharedMemOpen keeps the records.
  header_ = Header{0, 0};
  writeHeader();
  return done(SHM_DONE);
}

int SharedMemory::SharedMemOpen() {
  if (!name_ || !*name_) return done(SHM_NO_NAME);
  if (view_) SharedMemClose();
  void* p = platform::system::openSharedBlock(name_);
  // Nine records end at byte 8 + 9 * 86 = 782, inside the size demanded here, so no record index
  // below MaxRecords leaves the block.
  if (p && platform::system::sharedBlockSize(p) < static_cast<size_t>(BlockSize)) {
    platform::system::freeSharedBlock(p);  // not a cache block: never read past its end
    p = nullptr;
    // Set after the block is freed, because that call may change errno, which is read just below.
    errno = EINVAL;
  }
  if (!p) {
    error_ = errno ? errno : ENOENT;
    return done(SHM_OPEN_FAILED);
  }
  view_ = static_cast<char*>(p);
  first_ = reinterpret_cast<LogonRecord*>(view_ + headerSize_);
  creator_ = false;
  return done(SHM_DONE);
}

int SharedMemory::SharedMemClose() {
  if (!view_) return done(SHM_NOT_OPEN_CLOSE);
  platform::system::freeSharedBlock(view_);
  view_ = nullptr;
  first_ = nullptr;
  creator_ = false;
  return done(SHM_DONE);
}

// Appends without looking for the host, so a host written twice has two records and
// SharedMemHostSearch finds the older. An overlong host is refused, while user and password are
// cut to 10 characters.
int SharedMemory::SharedMemWrite(const char* host, const char* user, const char* password) {
  if (!view_) return done(SHM_NO_VIEW);
  readHeader();
  if (header_.count >= MaxRecords) return done(SHM_FULL);
  if (!host || strnlen(host, HostSize) >= size_t(HostSize)) return done(SHM_HOST_TOO_LONG);
  put_text(scratch_.host, host, HostSize - 1);
  put_text(scratch_.user, user, UserSize - 1);
  put_text(scratch_.password, password, PasswordSize - 1);
  std::memcpy(record(header_.count), &scratch_, sizeof scratch_);
  wipeScratch();
  // The count grows only after the record is in place. The current number is one-based: with two
  // records stored, the new one goes to index 2 and both numbers become 3.
  header_.count += 1;
  header_.current = header_.count;
  writeHeader();
  return done(SHM_DONE);
}

int SharedMemory::SharedMemHostSearch(const char* host, char* user, char* password, int compare) {
  if (!view_) return done(SHM_NO_VIEW);
  readHeader();
  if (header_.count <= 0 || !host) return done(SHM_HOST_NOT_FOUND);
  for (int i = 0; i < header_.count; ++i) {
    std::memcpy(&scratch_, record(i), sizeof scratch_);
    // The length is checked first because strcmp needs a NUL, which a stored field may lack.
    if (strnlen(scratch_.host, HostSize) >= size_t(HostSize) ||
        std::strcmp(scratch_.host, host) != 0)
      continue;
    int result;
    if (compare == 0) {
      get_text(user, scratch_.user, UserSize);
      get_text(password, scratch_.password, PasswordSize);
      result = SHM_HOST_COPIED;
    } else if (!same_text(scratch_.user, user, UserSize - 1)) {
      result = SHM_USER_DIFFERS;
    } else if (!same_text(scratch_.password, password, PasswordSize - 1)) {
      result = SHM_PASSWORD_DIFFERS;
    } else {
      result = SHM_ALL_EQUAL;
    }
    wipeScratch();
    // Only a copied or fully equal logon becomes the current one; a differing user or password
    // leaves the header alone.
    if (result == SHM_HOST_COPIED || result == SHM_ALL_EQUAL) {
      header_.current = i + 1;
      writeHeader();
    }
    return done(result);
  }
  wipeScratch();
  return done(SHM_HOST_NOT_FOUND);
}

int SharedMemory::SharedMemCurrentHost(char* host, char* user, char* password) {
  if (!view_) return done(SHM_NO_VIEW);
  readHeader();
  // Zero means that no record is current, and the upper bound keeps a stray stored number from
  // reaching past the used records.
  if (header_.count <= 0 || header_.current <= 0 || header_.current > header_.count)
    return done(SHM_NO_CURRENT);
  std::memcpy(&scratch_, record(header_.current - 1), sizeof scratch_);
  get_text(host, scratch_.host, HostSize);
  get_text(user, scratch_.user, UserSize);
  get_text(password, scratch_.password, PasswordSize);
  wipeScratch();
  return done(SHM_DONE);
}

int SharedMemory::SharedMemExtractHosts(HostListEntry* hosts, int& count) {
  if (!view_) return done(SHM_NO_VIEW);
  readHeader();
  if (header_.count <= 0) return done(SHM_HOST_NOT_FOUND);
  for (int i = 0; i < header_.count; ++i) get_text(hosts[i], record(i)->host, HostListEntrySize);
  count = header_.count;
  return done(SHM_DONE);
}

int SharedMemory::SharedMemDeleteHost(const char* host) {
  if (!view_) return done(SHM_NO_VIEW);
  readHeader();
  if (header_.count <= 0 || !host) return done(SHM_HOST_NOT_FOUND);
  for (int i = 0; i < header_.count; ++i) {
    const char* stored = record(i)->host;
    if (strnlen(stored, HostSize) >= size_t(HostSize) || std::strcmp(stored, host) != 0) continue;
    // Closes the gap so that the used records stay contiguous: deleting index 1 of 5 moves 5 - 1 -
    // 1 = 3 records down, and index 4 is then cleared.
    std::memmove(record(i), record(i + 1), sizeof(LogonRecord) * size_t(header_.count - i - 1));
    std::memset(record(header_.count - 1), 0, sizeof(LogonRecord));  // no password left behind
    if (header_.current == i + 1) header_.current = 0;
    header_.count -= 1;
    writeHeader();
    return done(SHM_DONE);
  }
  return done(SHM_HOST_NOT_FOUND);
}

int SharedMemory::SharedMemDeleteAll() {
  if (!view_) return done(SHM_NO_VIEW);
  header_ = Header{0, 0};
  writeHeader();
  // No one reads records beyond the count; the passwords in them need not stay either.
  std::memset(first_, 0, sizeof(LogonRecord) * MaxRecords);
  return done(SHM_DONE);
}

int SharedMemory::SharedMemDump(const char* fileName) {
  if (!view_) return done(SHM_NO_VIEW);
  readHeader();
  std::FILE* f = std::fopen(fileName, "w");
  if (!f) {
    error_ = errno;
    // Unlike the other methods this one answers stdio values, EOF here and the result of fclose
    // below, and leaves lastResult unchanged.
    return EOF;
  }
  int32_t storedCurrent;
  std::memcpy(&storedCurrent, view_ + 4, sizeof storedCurrent);
  std::fprintf(f, "%d\n%d\n", header_.count, storedCurrent);
  for (int i = 0; i < header_.count; ++i) {
    std::memcpy(&scratch_, record(i), sizeof scratch_);
    std::memset(scratch_.password, 0, sizeof scratch_.password);
    std::fwrite(&scratch_, sizeof scratch_, 1, f);
  }
  wipeScratch();
  return std::fclose(f);
}
