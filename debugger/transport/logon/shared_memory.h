// The logon cache: host logons that the debugger processes of one user share, so that a second
// process connecting to the same host needs no logon window. It is a named shared block
// (default name "KPBDMAN") of 864 bytes: count and current record (32-bit, machine order), then
// room for nine records of 86 bytes: host (64, NUL-terminated), user (11) and password (11).
//
// Passwords: the record format needs the password, since a cached logon signs on again with
// it, so the block holds it for the session: a 0600 named block of this user (owner checked on
// every open) where the platform keeps named blocks, which lives while its keeper runs. That
// place is memory (/dev/shm, or a tmpfs runtime directory) on the usual systems; where it is a
// disk directory the passwords reach that disk with the block. The dump writes zero bytes in
// place of every password, nothing here logs one, and the scratch copies of a record are wiped
// after each operation.
#pragma once

#include <cstdint>

class SharedMemory {
 public:
  enum Result : int {
    SHM_DONE = 0,
    SHM_FULL = 1,
    SHM_NOT_OPEN_CLOSE = 2,
    SHM_NO_NAME = 3,
    SHM_NO_VIEW = 4,
    SHM_HOST_TOO_LONG = 5,  // a host name that no record holds (64 characters or more)
    SHM_CREATE_FAILED = 13,
    SHM_OPEN_FAILED = 14,
    SHM_CLOSE_FAILED = 15,
    SHM_HOST_NOT_FOUND = 100,
    SHM_HOST_COPIED = 101,
    SHM_USER_DIFFERS = 105,
    SHM_PASSWORD_DIFFERS = 110,
    SHM_ALL_EQUAL = 115,
    SHM_NO_CURRENT = 120,
  };
  enum : int {
    HostSize = 64,      // a host name of at most 63 characters and its NUL
    UserSize = 11,      // at most 10 characters and the NUL
    PasswordSize = 11,  // at most 10 characters and the NUL
    MaxRecords = 9,
    HostListEntrySize = HostSize,  // an entry of the host list holds any stored host whole
  };
  static constexpr int BlockSize = 864;
  typedef char HostListEntry[HostListEntrySize];

  SharedMemory();
  // The name is not copied: it must outlive the object.
  explicit SharedMemory(const char* name);
  // Does not unmap: the owner closes first.
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  int SharedMemCreate();
  int SharedMemOpen();
  int SharedMemClose();
  int SharedMemWrite(const char* host, const char* user, const char* password);
  // host out: at least HostSize bytes; user and password out: at least 11 bytes each. With
  // compare 0 they are filled from the record; otherwise they are compared with it.
  int SharedMemHostSearch(const char* host, char* user, char* password, int compare);
  int SharedMemCurrentHost(char* host, char* user, char* password);
  // Up to MaxRecords entries; count out.
  int SharedMemExtractHosts(HostListEntry* hosts, int& count);
  int SharedMemDeleteHost(const char* host);
  int SharedMemDeleteAll();
  // The cache as text: count and current, then each record's 86 bytes, passwords zeroed.
  int SharedMemDump(const char* fileName);

  int lastResult() const { return result_; }
  int lastError() const { return error_; }
  bool isOpen() const { return view_ != nullptr; }

 private:
  struct Header {
    int32_t count;
    int32_t current;
  };
  struct LogonRecord {
    char host[HostSize];
    char user[UserSize];
    char password[PasswordSize];
  };
  static_assert(sizeof(LogonRecord) == 86);

  int done(int result) { return result_ = result; }
  // The header as stored, with a count the block cannot hold read as what it can.
  void readHeader();
  void writeHeader();
  LogonRecord* record(int index) { return first_ + index; }
  void wipeScratch();

  const int headerSize_ = 8;
  const int recordSize_ = 86;
  int result_ = 0;
  const char* name_;
  char* view_ = nullptr;
  LogonRecord* first_ = nullptr;
  Header header_{};
  LogonRecord scratch_{};
  int error_ = 0;
  bool creator_ = false;
};
