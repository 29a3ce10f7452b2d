// hostcomm: host programs and commands on the emulated host.
#include "toolset/hostcomm.h"

#include "hostcomm_block.h"

#include "host/programs.h"
#include "host/store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace toolset::hostcomm {
namespace {
std::uint16_t u16(const unsigned char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The server as the store names it; empty when the name cannot be one.
std::string serverName(const char* server) {
  if (!server) return {};
  std::string s = platform::host::upper(server);
  return platform::host::validServerName(s) ? s : std::string();
}

std::int32_t finishMessage(void* returnBlock, const platform::host::CallResult& r) {
  if (returnBlock && !r.outcome.messageId.empty())
    writeMessage(static_cast<unsigned char*>(returnBlock), r.outcome.messageId,
                 r.outcome.messageData);
  return r.code;
}
}  // namespace

std::string& currentServer() {
  thread_local std::string server;
  return server;
}

std::int32_t readDescriptor(const unsigned char* block, std::size_t size, Descriptor& out) {
  out = {};
  if (!block || size < 4) return platform::host::kRcBadDescriptor;
  out.total = u16(block);
  std::uint16_t count = u16(block + 2);
  if (count > kMaxParameters || size < 4 + 6u * count) return platform::host::kRcBadDescriptor;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* t = block + 4 + 6 * i;
    Triple p{u16(t), u16(t + 2), u16(t + 4)};
    if ((p.type != 2 && p.type != 3) || std::size_t(p.offset) + p.length > out.total)
      return platform::host::kRcBadDescriptor;
    out.parameters.push_back(p);
  }
  return platform::host::kRcOk;
}

std::string descriptorText(const Descriptor& d) {
  std::string s = std::to_string(d.total) + "," + std::to_string(d.parameters.size());
  for (const auto& p : d.parameters)
    s += ";" + std::to_string(p.offset) + "*" + std::to_string(p.length) + "*" +
         std::to_string(p.type);
  return s;
}

void writeMessage(unsigned char* block, std::string_view id, std::string_view data) {
  if (!block) return;
  std::size_t size = u16(block);
  std::string idField(id.substr(0, 7));
  idField.resize(7, ' ');
  std::string dataField(data.substr(0, 100));
  dataField.resize(100, ' ');
  for (std::size_t i = 0; i < 7 && 12 + i < size; ++i) block[12 + i] = idField[i];
  for (std::size_t i = 0; i < 100 && 19 + i < size; ++i) block[19 + i] = dataField[i];
}

}  // namespace toolset::hostcomm

using namespace toolset::hostcomm;

extern "C" std::int32_t HCXC_Run_Server_Pgm(const char* program, const char* server,
                                            void* descriptor, void* data, void* returnBlock) {
  if (!program || !server || !descriptor || std::strlen(program) > 21)
    return platform::host::kRcBadArgument;
  std::string name = serverName(server);
  currentServer() = name;
  if (name.empty()) return platform::host::kRcUnknownServer;
  Descriptor d;
  // A descriptor is never longer than its 25 triples.
  if (std::int32_t rc = readDescriptor(static_cast<const unsigned char*>(descriptor),
                                       4 + 6 * kMaxParameters, d))
    return rc;
  if (d.total > 0 && !data) return platform::host::kRcBadArgument;
  auto* bytes = static_cast<unsigned char*>(data);
  // The host works on its own copy; every range comes back, inputs too.
  std::vector<unsigned char> host;
  try {
    host.assign(bytes, bytes + d.total);
  } catch (const std::bad_alloc&) {
    return platform::host::kRcNoMemory;
  }
  std::vector<platform::host::Parameter> params;
  for (const auto& p : d.parameters) params.push_back({host.data() + p.offset, p.length, p.type});
  auto r = platform::host::callProgram(
      name, program, params, descriptorText(d),
      std::string_view(reinterpret_cast<const char*>(bytes), d.total));
  for (const auto& p : d.parameters)
    std::copy_n(host.data() + p.offset, p.length, bytes + p.offset);
  return finishMessage(returnBlock, r);
}

extern "C" std::int32_t HCXC_Get_Server_CCSID(const char* server, std::uint16_t* ccsid) {
  if (!ccsid) return platform::host::kRcBadArgument;
  std::string name = serverName(server);
  currentServer() = name;
  auto config = name.empty() ? std::nullopt : platform::host::loadServer(name);
  if (!config) return platform::host::kRcUnknownServer;
  if (!config->reachable) return platform::host::kRcUnreachable;
  // A query that reaches the server is logged, so that tests count host contacts.
  if (auto f = platform::host::fault(name, "CCSID")) {
    platform::host::logCall(name, {"CCSID", "CCSID", {}, {}, *f, "REFUSED"});
    return *f;
  }
  platform::host::logCall(name, {"CCSID", "CCSID", {}, {}, platform::host::kRcOk,
                                 std::to_string(config->ccsid)});
  *ccsid = static_cast<std::uint16_t>(config->ccsid);
  return platform::host::kRcOk;
}

extern "C" std::int32_t HCXC_Run_Host_Cmd(const char* server, const char* command,
                                          void* returnBlock) {
  if (!command) return platform::host::kRcBadArgument;
  std::string name = serverName(server);
  currentServer() = name;
  if (name.empty()) return platform::host::kRcUnknownServer;
  return finishMessage(returnBlock, platform::host::runCommand(name, command));
}
