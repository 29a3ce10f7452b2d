// hostreq: local directory lists, extended attributes of local files and messages; the host
// operations are in hostreq_host.cpp.
#include "toolset/hostreq.h"

#include "toolset/msginfo.h"

#include "extattr.h"
#include "locallist.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace {
bool isLocal(const char* server) { return server && ::strcasecmp(server, "LOCAL") == 0; }

struct List {
  std::vector<std::string> names;
  std::size_t next = 0;
};

std::mutex g_listsMutex;
std::map<unsigned long, List> g_lists;
unsigned long g_nextHandle = 1;
}  // namespace

extern "C" {

int AdeOpenList(const char* server, const char* wildcard, unsigned long kind,
                unsigned long* handle) {
  if (handle) *handle = 0;
  if (!handle || !wildcard) return ADE_RC_INVALID_PARAMETER;
  if (!isLocal(server)) return ADE_RC_SERVER_UNUSABLE;
  if (kind != ADE_LIST_FILES && kind != ADE_LIST_SUBDIRECTORIES) return ADE_RC_INVALID_PARAMETER;
  List list;
  if (!toolset::detail::listLocal(wildcard, kind == ADE_LIST_SUBDIRECTORIES, list.names)) {
    return ADE_RC_PATH_NOT_FOUND;
  }
  std::lock_guard lock(g_listsMutex);
  unsigned long h = g_nextHandle++;
  if (g_nextHandle == 0) g_nextHandle = 1;
  g_lists.emplace(h, std::move(list));
  *handle = h;
  return ADE_RC_OK;
}

int AdeRead(unsigned long handle, char* buffer, unsigned long size, unsigned long* received) {
  if (received) *received = 0;
  if (!buffer || size == 0) return ADE_RC_INVALID_PARAMETER;
  std::lock_guard lock(g_listsMutex);
  auto it = g_lists.find(handle);
  if (it == g_lists.end()) return ADE_RC_INVALID_HANDLE;
  List& list = it->second;
  if (list.next >= list.names.size()) {
    buffer[0] = '\0';
    return ADE_RC_NO_MORE_FILES;
  }
  const std::string& name = list.names[list.next];
  if (name.size() + 1 > size) return ADE_RC_BUFFER_TOO_SMALL;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  if (received) *received = static_cast<unsigned long>(name.size());
  ++list.next;
  return ADE_RC_OK;
}

int AdeClose(unsigned long handle) {
  if (handle == 0) return ADE_RC_OK;
  std::lock_guard lock(g_listsMutex);
  return g_lists.erase(handle) ? ADE_RC_OK : ADE_RC_INVALID_HANDLE;
}

int TarvosGetEA(const char* file, const char* attribute, int, char* buffer,
                unsigned long* length) {
  if (!file || !attribute || !*attribute || !length) return ADE_RC_INVALID_PARAMETER;
  std::string value;
  int rc = toolset::detail::getAttribute(file, attribute, value);
  if (rc != ADE_RC_OK) return rc;
  unsigned long room = *length;
  *length = static_cast<unsigned long>(value.size());
  if (!buffer || value.size() > room) return ADE_RC_BUFFER_TOO_SMALL;
  std::memcpy(buffer, value.data(), value.size());
  if (value.size() < room) buffer[value.size()] = '\0';
  return ADE_RC_OK;
}

int TarvosSetEAs(const char* file, const char* const* names, const char* const* values,
                 const std::uint16_t* lengths, const std::int16_t* types) {
  if (!file || !names || !values || !lengths || !types) return ADE_RC_INVALID_PARAMETER;
  std::vector<std::pair<std::string, std::string>> attrs;
  for (std::size_t i = 0; names[i]; ++i) {
    if (!*names[i] || types[i] != ADE_EA_TEXT || (lengths[i] > 0 && !values[i])) {
      return ADE_RC_INVALID_PARAMETER;
    }
    attrs.emplace_back(names[i], std::string(values[i] ? values[i] : "", lengths[i]));
  }
  return toolset::detail::setAttributes(file, attrs);
}

int AdePutMessage(void* owner, const char* insert, int, int number) {
  MsgInfo m(MsgInfo::FromMessageFile, "ZRNHOSTR.MSG", "ZRN", static_cast<unsigned long>(number), 0,
            "hostreq", 0, MsgInfo::OkButton | MsgInfo::ErrorIcon, insert ? insert : "");
  return m.show(owner, "", 0, "ZRNERROR.LOG");
}
}
