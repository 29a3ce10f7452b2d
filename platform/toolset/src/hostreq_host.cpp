// hostreq: the host operations, over the emulated host's store.
#include "toolset/hostreq.h"

#include "hostreq_names.h"

#include "host/convert.h"
#include "host/programs.h"
#include "host/store.h"

#include "platform/system/file_write.h"

#include <strings.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

using namespace platform::host;

namespace toolset::detail {

std::optional<HostName> parseHostName(std::string_view name) {
  if (name.empty() || name.size() > 33 || name.back() != ')') return std::nullopt;
  auto slash = name.find('/');
  auto open = name.find('(');
  if (slash == std::string_view::npos || open == std::string_view::npos || open < slash)
    return std::nullopt;
  HostName h{upper(name.substr(0, slash)), upper(name.substr(slash + 1, open - slash - 1)),
             upper(name.substr(open + 1, name.size() - open - 2))};
  bool special = h.library == "*LIBL" || h.library == "*ALLLIBL" || h.library == "*CURLIB";
  if (!(special || validName(h.library)) || !validName(h.file) || !validName(h.member))
    return std::nullopt;
  return h;
}

}  // namespace toolset::detail

namespace {
using toolset::detail::HostName;

bool isLocal(const char* server) { return server && ::strcasecmp(server, "LOCAL") == 0; }

struct Target {
  std::string server;
  Job* job = nullptr;
  HostName name;      // the library resolved
  int recordLength = 92;
};

// Checks the server and the fault rule of the operation; 0 when the request may go on.
int openServer(const char* server, const char* operation, Target& t) {
  if (!server) return ADE_RC_SERVER_UNUSABLE;
  t.server = upper(server);
  auto config = validServerName(t.server) ? loadServer(t.server) : std::nullopt;
  if (!config) return ADE_RC_SERVER_UNUSABLE;
  if (!config->reachable) return ADE_RC_SERVER_UNREACHABLE;
  if (auto f = fault(t.server, operation)) return *f;
  t.job = jobFor(t.server);
  return t.job ? ADE_RC_OK : ADE_RC_SERVER_UNUSABLE;
}

// Server, name and the library of the file: 288 no library, 292 no file.
int openMember(const char* server, const char* hostName, const char* operation, Target& t) {
  if (int rc = openServer(server, operation, t)) return rc;
  auto n = hostName ? toolset::detail::parseHostName(hostName) : std::nullopt;
  if (!n) return ADE_RC_BAD_HOST_NAME;
  t.name = *n;
  if (n->library[0] == '*') {
    std::string lib = n->library == "*ALLLIBL" ? "*LIBL" : n->library;
    std::lock_guard lock(t.job->mutex);
    t.name.library = t.job->resolve(lib, n->file, "*FILE");
    if (t.name.library.empty()) return ADE_RC_FILE_NOT_FOUND;
  } else if (!libraryExists(t.server, n->library)) {
    return ADE_RC_LIBRARY_NOT_FOUND;
  }
  auto d = fileDescription(t.server, t.name.library, n->file);
  if (!d) return ADE_RC_FILE_NOT_FOUND;
  t.recordLength = d->recordLength;
  return ADE_RC_OK;
}

bool exists(const Target& t) {
  return memberExists(t.server, t.name.library, t.name.file, t.name.member);
}

std::string text(const HostName& n) { return n.library + "/" + n.file + "(" + n.member + ")"; }

void putStamp(char* out, const std::string& stamp) {
  if (!out) return;
  std::memset(out, 0, 16);
  std::memcpy(out, stamp.data(), std::min<std::size_t>(16, stamp.size()));
}

bool zeroStamp(const char* stamp) {
  if (!stamp) return true;
  for (int i = 0; i < 16; ++i)
    if (stamp[i] != 0) return false;
  return true;
}


int copyOut(const std::string& value, char* buffer, unsigned long size) {
  if (!buffer || value.size() + 1 > size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return ADE_RC_BUFFER_TOO_SMALL;
  }
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return ADE_RC_OK;
}
}  // namespace

extern "C" {

int AdeAlias(int, int, char* buffer) {
  std::vector<std::string> names{"LOCAL"};
  std::string def = defaultServer();
  if (!def.empty()) names.push_back(def);
  for (const auto& s : servers())
    if (s != def) names.push_back(s);
  int count = 0;
  std::size_t at = 0;
  for (const auto& n : names) {
    if (at + n.size() + 2 > ADE_ALIAS_BUFFER_SIZE) break;  // room for it and the ending NUL
    if (buffer) std::memcpy(buffer + at, n.c_str(), n.size() + 1);
    at += n.size() + 1;
    ++count;
  }
  if (buffer) buffer[at] = '\0';
  return count;
}

int AdeHostBusy(const char*) { return 0; }

int AdeHostType(const char* server, char* buffer) {
  if (buffer) buffer[0] = '\0';
  if (isLocal(server)) return ADE_RC_OK;
  Target t;
  return openServer(server, "TYPE", t);
}

int AdeCheckObject(const char* server, const char* name, void*, void* result, int) {
  if (result) std::memset(result, 0, ADE_CHECK_RESULT_SIZE);
  Target t;
  if (int rc = openMember(server, name, "CHECK", t)) return rc;
  if (!exists(t)) return ADE_RC_NO_SUCH_MEMBER;
  if (auto* r = static_cast<unsigned char*>(result)) {
    std::memcpy(r + 4, t.name.library.c_str(), t.name.library.size());
    std::memcpy(r + 15, t.name.file.c_str(), t.name.file.size());
    std::memcpy(r + 26, t.name.member.c_str(), t.name.member.size());
    r[3] |= 0x40;    // source members carry sequence numbers
    r[183] |= 0x08;  // the resolved name is given
  }
  return ADE_RC_OK;
}

int AdeGetFile(const char* server, const char* hostName, const char* localFile,
               unsigned long flags, char* timeStamp16) {
  if (!localFile || !*localFile) return ADE_RC_INVALID_PARAMETER;
  Target t;
  if (int rc = openMember(server, hostName, "GET", t)) return rc;
  if (!exists(t)) return ADE_RC_NO_SUCH_MEMBER;
  auto records = readMember(t.server, t.name.library, t.name.file, t.name.member);
  auto info = memberInfo(t.server, t.name.library, t.name.file, t.name.member);
  if (!records || !info) return ADE_RC_NOT_FOUND;
  std::string stamp = info->changed;
  bool newLock = false;
  if ((flags & ADE_XFER_LOCK) == ADE_XFER_LOCK) {
    newLock = !lockHolder(t.server, t.name.library, t.name.file, t.name.member);
    LockResult lr = lockMember(t.server, t.name.library, t.name.file, t.name.member, stamp);
    if (lr == LockResult::HeldByOther) return ADE_RC_MEMBER_IN_USE;
    if (lr != LockResult::Locked) return ADE_RC_WRITE_FAILED;
  }
  // A copy that cannot be written gives back the lock this get took: the caller drops the open.
  auto failed = [&](int rc) {
    if (newLock) unlockMember(t.server, t.name.library, t.name.file, t.name.member, stamp);
    return rc;
  };
  // 0x400 asks for the data alone, without the sequence and date columns.
  std::string body = recordsToText(*records, t.job->ccsid(), (flags & ADE_XFER_NO_SEQUENCE) == 0);
  if (!platform::system::replaceFile(localFile, body)) return failed(ADE_RC_WRITE_FAILED);
  std::string where = text(t.name), lrecl = std::to_string(t.recordLength);
  std::string when = stamp;
  when.resize(16, '0');
  const char* names[] = {".WHEREFROM", ".WHENFROM", ".SEQNUM", ".LRECL", nullptr};
  const char* values[] = {where.c_str(), when.c_str(), "QMW", lrecl.c_str(), nullptr};
  std::uint16_t lengths[] = {static_cast<std::uint16_t>(where.size() + 1), 17, 4,
                             static_cast<std::uint16_t>(lrecl.size() + 1), 0};
  std::int16_t types[] = {ADE_EA_TEXT, ADE_EA_TEXT, ADE_EA_TEXT, ADE_EA_TEXT, 0};
  if (int rc = TarvosSetEAs(localFile, names, values, lengths, types)) return failed(rc);
  putStamp(timeStamp16, when);
  return ADE_RC_OK;
}

int AdePutFile(const char* server, const char* localFile, const char* hostName,
               unsigned long flags, char* timeStamp16) {
  if (!localFile) return ADE_RC_INVALID_PARAMETER;
  Target t;
  if (int rc = openMember(server, hostName, "PUT", t)) return rc;
  auto holder = lockHolder(t.server, t.name.library, t.name.file, t.name.member);
  if (holder) {
    if (holder->pid != ::getpid()) return ADE_RC_MEMBER_IN_USE;
    if (!zeroStamp(timeStamp16) && std::string(timeStamp16, 16) != holder->stamp)
      return ADE_RC_MEMBER_IN_USE;
  }
  auto body = readWholeFile(localFile);
  if (!body) return ADE_RC_NOT_FOUND;
  auto records = textToRecords(*body, t.recordLength, t.job->ccsid(),
                               (flags & ADE_XFER_NO_SEQUENCE) == 0, todayDate());
  if (!records) return ADE_RC_RECORD_TOO_LONG;
  if (!writeMember(t.server, t.name.library, t.name.file, t.name.member, *records))
    return ADE_RC_WRITE_FAILED;
  return ADE_RC_OK;  // the stamp goes back as it came, zeros included
}

int AdeLock(const char* server, const char* hostName, unsigned long mode, char* timeStamp16) {
  Target t;
  if (int rc = openMember(server, hostName, "LOCK", t)) return rc;
  if (mode == 0) {
    std::string stamp = timeStamp16 ? std::string(timeStamp16, 16) : std::string(16, '\0');
    switch (unlockMember(t.server, t.name.library, t.name.file, t.name.member, stamp)) {
      case LockResult::Released: return ADE_RC_OK;
      case LockResult::HeldByOther:
      case LockResult::StampMismatch: return ADE_RC_MEMBER_IN_USE;
      default: return ADE_RC_WRITE_FAILED;
    }
  }
  if (!exists(t)) return ADE_RC_NO_SUCH_MEMBER;
  std::string stamp;
  switch (lockMember(t.server, t.name.library, t.name.file, t.name.member, stamp)) {
    case LockResult::Locked: putStamp(timeStamp16, stamp); return ADE_RC_OK;
    case LockResult::HeldByOther: return ADE_RC_MEMBER_IN_USE;
    default: return ADE_RC_WRITE_FAILED;
  }
}

int AdeGetFileInfo(const char* server, const char* name, unsigned long kind, char* buffer,
                   unsigned long size) {
  if (buffer && size > 0) buffer[0] = '\0';
  if (isLocal(server)) {
    struct stat st {};
    return name && ::stat(name, &st) == 0 && S_ISREG(st.st_mode) ? ADE_RC_OK : ADE_RC_NOT_FOUND;
  }
  Target t;
  if (int rc = openMember(server, name, "INFO", t)) return rc;
  auto info = memberInfo(t.server, t.name.library, t.name.file, t.name.member);
  if (!info) return ADE_RC_NO_SUCH_MEMBER;
  if (kind & ADE_INFO_SOURCE_TYPE) return copyOut(info->sourceType, buffer, size);
  if (kind & ADE_INFO_DESCRIPTION) return copyOut(info->text, buffer, size);
  return copyOut(text(t.name), buffer, size);
}

int AdeSetFileInfo(const char* server, const char* name, const char* information,
                   unsigned long kind) {
  if (!information) return ADE_RC_INVALID_PARAMETER;
  Target t;
  if (int rc = openMember(server, name, "INFO", t)) return rc;
  auto info = memberInfo(t.server, t.name.library, t.name.file, t.name.member);
  if (!info) return ADE_RC_NO_SUCH_MEMBER;
  std::string type = information;
  std::string description = information + type.size() + 1;
  if (type == "*NONE") type.clear();
  if (type.size() > 10 || description.size() > 50) return ADE_RC_INVALID_PARAMETER;
  if (kind & ADE_INFO_SOURCE_TYPE) info->sourceType = upper(type);
  if (kind & ADE_INFO_DESCRIPTION) info->text = description;
  return setMemberInfo(t.server, t.name.library, t.name.file, t.name.member, *info)
             ? ADE_RC_OK
             : ADE_RC_WRITE_FAILED;
}

int AdeExecute(const char* server, const char* command, char* buffer, unsigned long,
               unsigned long* out1, unsigned long* out2, unsigned long* out3) {
  for (unsigned long* o : {out1, out2, out3})
    if (o) *o = 0;
  if (buffer) buffer[0] = '\0';
  if (!command) return ADE_RC_INVALID_PARAMETER;
  Target t;
  if (int rc = openServer(server, "EXECUTE", t)) return rc;
  CallResult r = runCommand(t.server, command);
  if (out1) *out1 = static_cast<unsigned long>(static_cast<std::uint32_t>(r.code));
  if (buffer && !r.outcome.messageId.empty()) {
    std::memcpy(buffer, r.outcome.messageId.c_str(), std::min<std::size_t>(7, r.outcome.messageId.size()));
    buffer[std::min<std::size_t>(7, r.outcome.messageId.size())] = '\0';
  }
  return r.code == kRcOk || r.code == kRcWarning ? ADE_RC_OK : ADE_RC_COMMAND_FAILED;
}

int AdeDeleteFile(const char* server, const char* path, int, int) {
  Target t;
  if (int rc = openMember(server, path, "DELETE", t)) return rc;
  auto holder = lockHolder(t.server, t.name.library, t.name.file, t.name.member);
  if (holder && holder->pid != ::getpid()) return ADE_RC_MEMBER_IN_USE;
  return deleteMember(t.server, t.name.library, t.name.file, t.name.member) ? ADE_RC_OK
                                                                             : ADE_RC_NO_SUCH_MEMBER;
}
}
