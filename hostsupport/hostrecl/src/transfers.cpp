// Text and binary save and restore of workstation files to and from host members, in pieces
// through QPKWSAPI, with the backup and rollback of a restore and the cached copy COPY.SRV.
#include "hostrecl_internal.h"

#include "hostapi/hostapi.h"
#include "hostapi_internal.h"

#include "toolset/hostcommw.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <strings.h>

namespace hostrecl {
namespace {

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::int32_t dosError() { return SetDosRC(static_cast<std::uint32_t>(errno == ENOENT ? 2 : errno == EACCES ? 5 : errno)); }

struct Piece {
  std::int32_t result = 0;       // the mapped status, or the failure of the call
  std::uint16_t status = 0;
  std::uint32_t returned = 0;    // a restore piece's data length
  std::vector<unsigned char> data;
};

// One request to QPKWSAPI: the block and `length` bytes after it (sent for saves, received for
// restores). `spare` bytes follow them in the buffer (not sent); `total` replaces the
// descriptor's total when not 0; `option` is the block's second option word.
Piece transfer(std::uint16_t code, const std::string& file, const std::string& library,
               const std::string& member, const unsigned char* bytes, std::uint32_t length,
               std::uint32_t sizeHint, std::int32_t number, bool receive, std::size_t spare = 0,
               std::uint16_t total = 0, const char* option = nullptr) {
  Piece p;
  p.data.assign(kBlock + length + spare, 0);
  if (std::int32_t rc = SetRmtParms(p.data.data(), code, file.c_str(), library.c_str(), length, sizeHint,
                                    nullptr, nullptr, option, member.c_str(), number, nullptr,
                                    nullptr, nullptr)) {
    p.result = rc;
    return p;
  }
  if (bytes && length) std::memcpy(p.data.data() + kBlock, bytes, length);
  std::vector<std::uint16_t> descriptor{total ? total : static_cast<std::uint16_t>(kBlock + length), 2, 0, kBlock, 3,
                                        static_cast<std::uint16_t>(kBlock),
                                        static_cast<std::uint16_t>(length),
                                        static_cast<std::uint16_t>(receive ? 2 : 3)};
  descriptor.resize(32, 0);
  std::uint16_t head[3] = {139, 0, 0};
  std::memset(ServerMsg, 0, sizeof ServerMsg);
  std::memcpy(ServerMsg, head, sizeof head);
  std::int32_t code32 = HCXC_Run_Server_Pgm("*LIBL/QPKWSAPI", ReclServerName, descriptor.data(),
                                            p.data.data(), ServerMsg);
  if (code32) {
    p.result = reclCommRCToRC(code32);
    if (p.result == 31)
      p.result = reclMessageToRC(hostapi::returnMessageId(ServerMsg).c_str(),
                                 reinterpret_cast<const char*>(ServerMsg + 19));
    return p;
  }
  Bytes b{p.data.data(), kBlock};
  b.swap16(100);
  b.swap32(96);
  p.status = b.u16(100);
  p.returned = b.u32(96);
  p.result = SetDSPFRC(p.status);
  if (p.result == 3101) {
    char id[8] = {}, data[101] = {};
    std::memcpy(id, p.data.data() + 246, 7);
    std::memcpy(data, p.data.data() + 253, 100);
    HCXR_Convert_BPString_From_Ccsid(id, 7, HostCCSID);
    HCXR_Convert_BPString_From_Ccsid(data, 100, HostCCSID);
    if (std::int32_t m = reclMessageToRC(id, data)) p.result = m;
  }
  return p;
}

std::string readAll(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::size_t readFull(int fd, unsigned char* into, std::size_t want) {
  std::size_t got = 0;
  while (got < want) {
    ssize_t n = ::read(fd, into + got, want - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// The levels of the cached copy, and whether it may be used.
struct CopyPath {
  std::string lib, file, member, path;
  bool usable = false;
};
CopyPath copyPath(const std::string& l, const std::string& f, const std::string& m, std::int32_t flags) {
  CopyPath c{trim(l), trim(f), trim(m), {}, false};
  if (!(flags & 0x10)) return c;
  const char* server = GetServer();
  c.usable = hostapi::cacheLevelsUsable(server, c.lib.c_str(), c.file.c_str(), c.member.c_str());
  if (c.usable)
    BuildCacheDirName(c.path, server, c.lib.c_str(), c.file.c_str(), c.member.c_str(), nullptr, "COPY.SRV");
  return c;
}
void refreshCopy(const CopyPath& c, const char* path) {
  if (!c.usable) return;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  std::string bytes = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? readAll(fd) : std::string();
  ::close(fd);
  CreateCacheDir(GetServer(), c.lib.c_str(), c.file.c_str(), c.member.c_str(), nullptr);
  WriteCacheFile(c.path.c_str(), bytes.data(), static_cast<std::int32_t>(bytes.size()), 0);
}

// A new file of a unique name beside the target, "BACKUPKX" and the target's extension; the
// target's bytes copied into it. Empty when the target does not exist; `rc` the failure.
std::string backup(const std::string& target, std::int32_t& rc) {
  rc = 0;
  int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    if (errno != ENOENT) rc = dosError();
    return {};
  }
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    rc = SetDosRC(5);
    return {};
  }
  std::string bytes = readAll(in);
  ::close(in);
  std::size_t slash = target.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
  std::size_t dot = base.find_last_of('.');
  std::string ext = dot == std::string::npos ? ".BAK" : base.substr(dot, 4);
  std::string name = dir + "BACKUPKX-XXXXXX" + ext;
  int out = ::mkstemps(name.data(), static_cast<int>(ext.size()));
  if (out < 0) {
    rc = dosError();
    return {};
  }
  bool ok = ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::fchmod(out, st.st_mode & 07777);
  ::close(out);
  if (!ok) {
    ::unlink(name.c_str());
    rc = SetDosRC(112);
    return {};
  }
  return name;
}

// Writes all of `bytes`; 0 or the system error.
std::int32_t writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? dosError() : SetDosRC(112);
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// With the cache flag and without a refresh, an existing cached copy stands in for the host:
// it goes over the workstation file (backed up, and put back when the write fails). True when
// it did, `rc` then the result; `copyRC` the cache query's answer.
bool restoreFromCopy(const CopyPath& copy, std::int32_t flags, const char* path, std::int32_t& copyRC,
                     std::int32_t& rc) {
  copyRC = 0;
  if (!copy.usable || (flags & 0x80)) return false;
  std::int32_t size = 0;
  copyRC = GetCacheFileSize(copy.path.c_str(), &size);
  if (copyRC != 0) return false;
  int in = ::open(copy.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  std::string data = readAll(in);
  ::close(in);
  std::string saved = backup(path, rc);
  if (rc) return true;
  int out = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  rc = out >= 0 ? writeAll(out, data.data(), data.size()) : dosError();
  if (out >= 0) ::close(out);
  if (rc && !saved.empty()) std::rename(saved.c_str(), path);
  else if (!saved.empty()) ::unlink(saved.c_str());
  return true;
}

// The end of a restore: a failed one puts the file back as it was (or removes the new one),
// a successful one sounds and refreshes the cached copy. The backup never stays.
void finishRestore(std::int32_t result, const char* path, std::string& saved, const CopyPath& copy) {
  if (result != 0) {
    if (!saved.empty()) {
      if (std::rename(saved.c_str(), path) == 0) saved.clear();
    } else {
      ::unlink(path);
    }
  } else {
    HapiBeep(1, 0);
    refreshCopy(copy, path);
  }
  if (!saved.empty()) ::unlink(saved.c_str());
}

// The start every restore shares: the cached copy used where it may be, else the host reached,
// the target backed up and opened (`fd`, `saved`). A value: the restore's answer, nothing open.
std::optional<std::int32_t> startRestore(const char* library, const char* file, const char* member,
                                         char* path, std::int32_t flags, std::string& l,
                                         std::string& f, std::string& m, CopyPath& copy,
                                         std::string& saved, int& fd) {
  if (!path) return 14;
  l = pad(library, 10);
  f = pad(file, 10);
  m = pad(member, 10);
  ReclServerName = GetServer();
  copy = copyPath(l, f, m, flags);
  std::int32_t copyRC = 0, fromCopy = 0;
  if (restoreFromCopy(copy, flags, path, copyRC, fromCopy)) return fromCopy;
  if (std::int32_t code = HCXC_Get_Server_CCSID(ReclServerName, &HostCCSID))
    return copyRC == 45 ? 45 : reclCommRCToRC(code);
  // The product library first: a target is never emptied for a restore that cannot start.
  if (std::int32_t rc = AddProdLibraryList("QVANT", 1, nullptr, nullptr)) return rc;
  std::int32_t rc = 0;
  saved = backup(path, rc);
  if (rc) return rc;  // an existing target that cannot be backed up is not touched
  fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    rc = dosError();
    if (!saved.empty()) ::unlink(saved.c_str());
    return rc;
  }
  return std::nullopt;
}

// The workstation file opened for a save: regular files only. -1 and `rc` on failure.
int openForSave(const char* path, std::uint32_t& size, std::int32_t& rc) {
  rc = 0;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    rc = dosError();
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    rc = SetDosRC(5);
    return -1;
  }
  size = static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  return fd;
}

// The start every save shares: the host reached (a save always does; the cached copy is
// refreshed after it), the workstation file opened (`fd`, `size`) and the product library added.
// A value: the save's answer, nothing open.
std::optional<std::int32_t> startSave(const char* library, const char* file, const char* member,
                                      char* path, std::int32_t flags, std::string& l,
                                      std::string& f, std::string& m, CopyPath& copy,
                                      std::uint32_t& size, int& fd) {
  if (!path) return 14;
  l = pad(library, 10);
  f = pad(file, 10);
  m = pad(member, 10);
  ReclServerName = GetServer();
  copy = copyPath(l, f, m, flags);
  if (std::int32_t code = HCXC_Get_Server_CCSID(ReclServerName, &HostCCSID)) return reclCommRCToRC(code);
  std::int32_t openRC = 0;
  fd = openForSave(path, size, openRC);
  if (fd < 0) return openRC;
  if (std::int32_t rc = AddProdLibraryList("QVANT", 1, nullptr, nullptr)) {
    ::close(fd);
    return rc;
  }
  return std::nullopt;
}

bool hasExtension(const std::string& path, const char* ext) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return strcasecmp(path.c_str() + dot + 1, ext) == 0;
}
}  // namespace
}  // namespace hostrecl

using namespace hostrecl;

extern "C" std::int32_t NotEnoughDiskSpace(const char* path, std::int32_t bytes) {
  std::string p = path ? path : "";
  std::size_t slash = p.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : p.substr(0, slash + 1);
  struct statvfs v {};
  if (::statvfs(dir.c_str(), &v) != 0) return 1;
  return static_cast<unsigned long long>(v.f_bavail) * v.f_frsize < static_cast<unsigned long long>(std::max(bytes, 0)) ? 1 : 0;
}

extern "C" std::int32_t QPKWSaveBinFile(const char* library, const char* file, const char* member,
                                        char* path, const char*, std::uint32_t, std::uint32_t,
                                        std::uint32_t, const char*, std::int32_t flags) {
  std::string l, f, m;
  CopyPath copy;
  std::uint32_t size = 0;
  int fd = -1;
  if (auto answer = startSave(library, file, member, path, flags, l, f, m, copy, size, fd))
    return *answer;
  std::uint32_t hint = HCXR_Swap_U4_Bytes(size);
  std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(size) + 10, kLargest);
  std::int32_t recordLength = 0;
  GetRecordLength(&recordLength, f.c_str(), l.c_str(), m.c_str());
  if (recordLength == 0) {
    Piece create = transfer(8, f, l, m, nullptr, 0, hint, 132, false);
    if (create.result != 0 && create.result != 3043) {
      ::close(fd);
      return create.result;
    }
    GetRecordLength(&recordLength, f.c_str(), l.c_str(), m.c_str());
    if (recordLength == 0) recordLength = 144;
  }
  std::size_t piece = static_cast<std::size_t>(recordLength) * ((room - 10) / static_cast<std::size_t>(recordLength));
  if (piece == 0) piece = room - 9;
  std::vector<unsigned char> buffer(piece + 1);
  std::int32_t result = 0;
  for (std::uint16_t code = 8;; code = 9) {
    std::size_t got = readFull(fd, buffer.data(), piece);
    bool full = got == piece;
    if (!full) buffer[got++] = 0xFF;  // the end of the file
    Piece p = transfer(code, f, l, m, buffer.data(), static_cast<std::uint32_t>(got), hint,
                       recordLength, false);
    result = p.result;
    if (!(result == 0 || result == 3043) || !full) break;
  }
  ::close(fd);
  if (result == 0) {
    HapiBeep(2, 0);
    refreshCopy(copy, path);
  }
  return result;
}

extern "C" std::int32_t QPKWRestoreBinFile(const char* library, const char* file,
                                           const char* member, char* path, const char*,
                                           std::uint32_t, std::uint32_t, std::uint32_t,
                                           const char*, std::int32_t flags) {
  std::string l, f, m, saved;
  CopyPath copy;
  int fd = -1;
  if (auto answer = startRestore(library, file, member, path, flags, l, f, m, copy, saved, fd))
    return *answer;
  std::int32_t result = 0;
  for (std::uint16_t code = 12;; code = 13) {
    Piece p = transfer(code, f, l, m, nullptr, static_cast<std::uint32_t>(kLargest), 0, 0, true);
    result = p.result;
    if (!(result == 0 || result == 22 || result == 3043 || result == 3102)) break;
    // More to follow needs data in this piece, or the host would be asked forever.
    if (p.returned > kLargest || (result == 22 && p.returned == 0)) {
      result = 9;
      break;
    }
    if (NotEnoughDiskSpace(path, static_cast<std::int32_t>(p.returned))) {
      result = SetDosRC(112);
      break;
    }
    if (::write(fd, p.data.data() + kBlock, p.returned) != static_cast<ssize_t>(p.returned)) {
      result = SetDosRC(29);
      break;
    }
    if (result != 22) {
      result = 0;  // the last piece is written
      break;
    }
  }
  ::close(fd);
  finishRestore(result, path, saved, copy);
  return result;
}

extern "C" std::int32_t QPKWSaveAsciiFile(const char* library, const char* file, const char* member,
                                          char* path, const char*, std::uint32_t, std::uint32_t,
                                          std::uint32_t, const char* option, std::int32_t flags) {
  std::string l, f, m;
  CopyPath copy;
  std::uint32_t size = 0;
  int fd = -1;
  if (auto answer = startSave(library, file, member, path, flags, l, f, m, copy, size, fd))
    return *answer;
  std::string option2 = option ? pad(option, 10) : std::string();
  // The piece P and the room R behind it: the whole file in one piece when it fits.
  std::int64_t spare = static_cast<std::int64_t>(size) * 3 / 5 + 3, piece = static_cast<std::int64_t>(size) + 1;
  if (static_cast<std::int64_t>(kLargest) - spare < piece || static_cast<std::int64_t>(kLargest) - spare <= 0) {
    spare = 10621;
    piece = 17695;
  }
  std::size_t p = static_cast<std::size_t>(piece), roomSize = static_cast<std::size_t>(spare + piece);
  std::vector<unsigned char> room(roomSize, 0);
  std::uint32_t hint = HCXR_Swap_U4_Bytes(size);
  std::vector<unsigned char> carry;
  bool afterCR = false, cutAccepted = false;
  std::int32_t result = 0;
  for (std::uint16_t code = 6;; code = 7) {
    std::fill(room.begin(), room.end(), 0);
    std::size_t used = carry.size();
    std::copy(carry.begin(), carry.end(), room.begin());
    carry.clear();
    bool full = true;
    if (afterCR) {
      // The line feed of a carriage return that ended the last piece.
      unsigned char c = 0;
      if (readFull(fd, &c, 1) == 1) {
        if (c != '\n') room[used++] = c;
      } else {
        full = false;
      }
    }
    std::size_t want = p - used, got = full ? readFull(fd, room.data() + used, want) : 0;
    full = full && got == want;
    std::size_t total = used + got;
    if (full) {
      // Whole lines only: what follows the last line end waits for the next piece.
      std::size_t k = total;
      while (k > 0 && room[k - 1] != '\r' && room[k - 1] != '\n') --k;
      if (k > 0 && k < total) {
        carry.assign(room.begin() + static_cast<std::ptrdiff_t>(k), room.begin() + static_cast<std::ptrdiff_t>(total));
        std::fill(room.begin() + static_cast<std::ptrdiff_t>(k), room.begin() + static_cast<std::ptrdiff_t>(total), 0);
        total = k;
      }
      afterCR = total > 0 && room[total - 1] == '\r';
    }
    std::size_t length = 0;
    if (size > 0) {
      if (std::int32_t rc = HCXR_Convert_String_To_Ccsid(reinterpret_cast<char*>(room.data()),
                                                          static_cast<std::int32_t>(room.size()), HostCCSID)) {
        result = reclCommRCToRC(rc);
        break;
      }
      length = strnlen(reinterpret_cast<const char*>(room.data()), room.size());
      // Line ends: CR and the byte after it become FF FF; CR CR becomes a blank and FF FF.
      for (std::size_t i = 0; i < length; ++i) {
        if (room[i] != 13) continue;
        std::size_t from = i;
        if (i + 1 < length && room[i + 1] == 13) room[from++] = 0x40;
        for (std::size_t j = from; j < from + 2 && j < length; ++j) room[j] = 0xFF;
        i = std::min(from + 1, length);
      }
      if (!full && length > 0 && room[length - 1] == 28) room[length - 1] = 0xFF;
    }
    Piece sent = transfer(code, f, l, m, room.data(), static_cast<std::uint32_t>(length), hint, 0,
                          false, 0, 0, option ? option2.c_str() : nullptr);
    result = sent.result;
    if (result == 3003 && (flags & static_cast<std::int32_t>(0x80000000u))) {
      cutAccepted = true;
      result = 0;
    }
    if (!(result == 0 || result == 3043) || !full) break;
  }
  ::close(fd);
  if (result == 0) {
    HapiBeep(2, 0);
    refreshCopy(copy, path);
    if (cutAccepted) result = 3003;
  }
  return result;
}

extern "C" std::int32_t QPKWRestoreAsciiFile(const char* library, const char* file,
                                             const char* member, char* path, const char*,
                                             std::uint32_t, std::uint32_t, std::uint32_t,
                                             const char* option, std::int32_t flags) {
  std::string l, f, m, saved;
  CopyPath copy;
  int fd = -1;
  if (auto answer = startRestore(library, file, member, path, flags, l, f, m, copy, saved, fd))
    return *answer;
  const char* lineEnd = hasExtension(path, "TXC") ? "\r\r\n" : "\r\n";
  // Line ends as the host's record end FF arrives, by the workstation page and option word.
  bool wide = HCXR_Get_Workstation_Ccsid() >= 900;
  bool plain = option && pad(option, 10) == "*EXT      ";
  auto separator = [&](unsigned char c) {
    if (wide) return c == 127;
    if (plain) return c == 197 || c == 218;
    return c == 159 || c == 197 || c == 201 || c == 218;
  };
  auto skipped = [&](unsigned char c) { return !plain && (c == 127 || c == 197 || c == 218 || c == 255); };
  constexpr std::uint32_t kReceiver = 28315;
  constexpr std::size_t kSpare = 51;  // the conversion's reach past the text
  bool lossAccepted = false;
  std::int32_t result = 0;
  std::string out;
  for (std::uint16_t code = 10;; code = 11) {
    Piece p = transfer(code, f, l, m, nullptr, kReceiver, 0, 0, true, kSpare, 28672);
    result = p.result;
    if (!(result == 0 || result == 22 || result == 3043 || result == 3102)) break;
    if (p.returned > kReceiver || (result == 22 && p.returned == 0)) {
      result = 9;
      break;
    }
    char* text = reinterpret_cast<char*>(p.data.data() + kBlock);
    text[p.returned] = 0;
    if (std::int32_t c = HCXR_Convert_String_From_Ccsid(text, static_cast<std::int32_t>(p.returned + kSpare), HostCCSID)) {
      if (c == 18 && (flags & static_cast<std::int32_t>(0x88000000u))) {
        lossAccepted = true;
      } else {
        result = reclCommRCToRC(c);
        break;
      }
    }
    std::size_t n = strnlen(text, p.returned);
    if (NotEnoughDiskSpace(path, static_cast<std::int32_t>(n))) {
      result = SetDosRC(112);
      break;
    }
    bool last = result != 22;
    out.clear();
    std::size_t start = 0, i = 0;
    bool any = false;
    auto line = [&](std::size_t end, bool final) {
      out.append(text + start, end - start);
      out += final ? "\x1a" : lineEnd;
      any = true;
    };
    while (i < n) {
      if (!separator(static_cast<unsigned char>(text[i]))) {
        ++i;
        continue;
      }
      std::size_t end = i++;
      if (i < n && skipped(static_cast<unsigned char>(text[i]))) ++i;
      line(end, last && i >= n);
      start = i;
    }
    if (start < n) line(n, last);
    else if (last && !any) out += '\x1a';
    if (std::int32_t w = writeAll(fd, out.data(), out.size())) {
      result = w;
      break;
    }
    if (last) break;
  }
  ::close(fd);
  finishRestore(result, path, saved, copy);
  if (result == 0 && lossAccepted) return 6107;
  return result;
}
