// hostreq: library parts of the development manager, over the emulated host's store. Every
// request is written to the host's call log (kind "REQ"), as the host's own requests are.
#include "toolset/hostreq.h"

#include "hostreq_names.h"

#include "host/library_parts.h"
#include "host/programs.h"
#include "host/store.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace platform::host;

namespace {

// What the log may hold of a caller's text: no tabs or line ends, which end its fields.
std::string logText(const char* s) {
  std::string t = s ? s : "(null)";
  for (char& c : t)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return t;
}

int logged(const std::string& server, const char* operation, const std::string& arguments, int rc) {
  if (!server.empty()) logCall(server, {"REQ", operation, arguments, "", rc, rc == 0 ? "NORMAL" : "RC"});
  return rc;
}

// A fault rule's 657 or 658 is an answer about a part's information only.
bool informationOnly(int rc) { return rc == ADE_RC_PART_CHECKED_OUT || rc == ADE_RC_PART_OURS; }

// The server and the fault rule "PART"; 0 when the request may go on.
int openServer(const char* server, std::string& name, ServerConfig& config) {
  if (!server) return ADE_RC_SERVER_UNUSABLE;
  name = upper(server);
  auto c = validServerName(name) ? loadServer(name) : std::nullopt;
  if (!c) {
    name.clear();
    return ADE_RC_SERVER_UNUSABLE;
  }
  config = *c;
  if (!c->reachable) return ADE_RC_SERVER_UNREACHABLE;
  if (auto f = fault(name, "PART")) return *f;
  return ADE_RC_OK;
}

// The part in the library "KVD"; 0 when found.
int findPart(const std::string& server, const char* library, const char* part, LibraryPart& out) {
  if (!library || upper(library) != "KVD") return ADE_RC_NOT_A_PART_LIBRARY;
  if (!part || !*part) return ADE_RC_NO_SUCH_PART;
  auto p = findLibraryPart(server, part);
  if (!p) return ADE_RC_NO_SUCH_PART;
  out = *p;
  return ADE_RC_OK;
}

// ' ' free, 'O' another job holds the part's member, 'C' this job does.
char checkoutState(const std::string& server, const LibraryPart& part) {
  auto n = toolset::detail::parseHostName(part.hostName);
  if (!n || n->library[0] == '*') return ' ';
  auto h = lockHolder(server, n->library, n->file, n->member);
  if (!h) return ' ';
  return h->pid == ::getpid() ? 'C' : 'O';
}

void put(char* record, int at, int width, const std::string& text, char pad) {
  std::memset(record + at, pad, static_cast<std::size_t>(width));
  std::memcpy(record + at, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(width)));
}

}  // namespace

extern "C" {

int AdeLibPartInfo(const char* server, const AdeLibPartRequest* request, AdeLibPartResult* result,
                   int) {
  std::string name;
  ServerConfig config;
  int rc = openServer(server, name, config);
  std::string args = request ? std::to_string(request->kind) + "," + std::to_string(request->fields) + "," +
                                   std::to_string(request->reserved) + "," + logText(request->library) +
                                   "," + logText(request->part)
                             : "(null)";
  if (rc != 0 && !informationOnly(rc))
    return logged(name, "AdeLibPartInfo", args, rc);
  if (!request || !result || !result->information || !result->length)
    return logged(name, "AdeLibPartInfo", args, ADE_RC_INVALID_PARAMETER);
  if (request->kind != ADE_PART_INFO_REQUEST || request->fields != ADE_PART_ALL_FIELDS)
    return logged(name, "AdeLibPartInfo", args, ADE_RC_PART_REQUEST);
  if (*result->length < ADE_PART_INFO_SIZE) return logged(name, "AdeLibPartInfo", args, ADE_RC_BUFFER_TOO_SMALL);
  LibraryPart part;
  if (int found = findPart(name, request->library, request->part, part))
    return logged(name, "AdeLibPartInfo", args, found);
  char* r = result->information;
  std::memset(r, 0, ADE_PART_INFO_SIZE);
  put(r, 0, 34, part.hostName, '\0');
  put(r, 34, 50, part.text, ' ');
  put(r, 84, 4, "KVD", ' ');
  put(r, ADE_PART_INFO_SOURCE_TYPE, 10, part.type, ' ');
  auto change = libraryPartChange(name, part.name);
  put(r, 98, 16, change ? change->stamp : std::string(), ' ');
  char state = checkoutState(name, part);
  put(r, 114, 10, state == ' ' ? std::string() : config.userProfile, ' ');
  r[124] = state;
  put(r, 125, 8, name, ' ');
  *result->length = ADE_PART_INFO_SIZE;
  // A fault rule may stand in for the two answers that still give the record.
  if (rc == 0) rc = state == 'O' ? ADE_RC_PART_CHECKED_OUT : state == 'C' ? ADE_RC_PART_OURS : 0;
  return logged(name, "AdeLibPartInfo", args, rc);
}

int AdeLibGetPart(const char* server, unsigned long mode, const char* library, const char* part,
                  char* hostName) {
  if (hostName) hostName[0] = '\0';
  std::string name;
  ServerConfig config;
  int rc = openServer(server, name, config);
  if (informationOnly(rc)) rc = 0;
  std::string args = std::to_string(mode) + "," + logText(library) + "," + logText(part);
  if (rc) return logged(name, "AdeLibGetPart", args, rc);
  if (!hostName) return logged(name, "AdeLibGetPart", args, ADE_RC_INVALID_PARAMETER);
  if (mode != ADE_PART_CHECKOUT && mode != ADE_PART_BROWSE)
    return logged(name, "AdeLibGetPart", args, ADE_RC_PART_REQUEST);
  LibraryPart p;
  if (int found = findPart(name, library, part, p)) return logged(name, "AdeLibGetPart", args, found);
  if (mode == ADE_PART_CHECKOUT && checkoutState(name, p) == 'O')
    return logged(name, "AdeLibGetPart", args, ADE_RC_MEMBER_IN_USE);
  std::memcpy(hostName, p.hostName.c_str(), p.hostName.size() + 1);
  return logged(name, "AdeLibGetPart", args, ADE_RC_OK);
}

int AdeLibChgPartInfo(const char* server, const char* library, const char* part,
                      const char* hostName, const char* timeStamp16) {
  std::string name;
  ServerConfig config;
  int rc = openServer(server, name, config);
  if (informationOnly(rc)) rc = 0;
  std::string stamp = timeStamp16 ? std::string(timeStamp16, 16) : std::string();
  for (char& c : stamp)
    if (c == '\0') c = '0';  // a new member's stamp of zeros
  std::string args = logText(library) + "," + logText(part) + "," + logText(hostName) + "," + logText(stamp.c_str());
  if (rc) return logged(name, "AdeLibChgPartInfo", args, rc);
  LibraryPart p;
  if (int found = findPart(name, library, part, p)) return logged(name, "AdeLibChgPartInfo", args, found);
  if (!hostName || !timeStamp16) return logged(name, "AdeLibChgPartInfo", args, ADE_RC_INVALID_PARAMETER);
  // The part is kept in its member; an update that names another one is not this part's.
  auto given = toolset::detail::parseHostName(hostName);
  auto own = toolset::detail::parseHostName(p.hostName);
  if (!given || !own || given->library != own->library || given->file != own->file ||
      given->member != own->member)
    return logged(name, "AdeLibChgPartInfo", args, ADE_RC_PART_REQUEST);
  if (!setLibraryPartChange(name, p.name, {p.hostName, stamp}))
    return logged(name, "AdeLibChgPartInfo", args, ADE_RC_WRITE_FAILED);
  return logged(name, "AdeLibChgPartInfo", args, ADE_RC_OK);
}
}
