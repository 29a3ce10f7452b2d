// The host call discipline every host API wrapper follows.
#include "hostapi/hostapi.h"

#include "hostapi_internal.h"

#include "toolset/hostcommw.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace hostapi {
namespace {
// The 116 bytes are the bytes provided at 0, the bytes available at 4, the message id at 8 and 100
// bytes of message data at 16.
constexpr std::size_t kErrorCodeSize = 116;
constexpr std::size_t kMaxParameters = 25;

std::uint32_t bigEndian(std::int32_t v) { return HCXR_Swap_U4_Bytes(static_cast<std::uint32_t>(v)); }

// The raw code stays in apiRtnCode, so a caller such as QPKWLIBL can tell a failed call from an
// error that the host program reported in its error code.
std::int32_t fail(std::int32_t code) {
  apiRtnCode = code;
  return commRCToRC(code);
}
}  // namespace

std::int32_t callHostApi(const std::string& api, const std::vector<ApiParameter>& params,
                         const std::function<void(unsigned char*)>& postProcess) {
  HostState& s = state();
  if (params.size() > kMaxParameters) return 7;
  if (std::int32_t rc = HCXC_Get_Server_CCSID(s.server, &s.ccsid)) return fail(rc);
  apiRtnCode = 0;

  // The layout: the parameters one after the other, in the API's order.
  std::vector<std::size_t> offsets;
  std::size_t total = 0;
  for (const auto& p : params) {
    // For the object list call the offsets are 0, 20, 28, 48, 58 and 174: two names, a type and a
    // format, then the 116-byte error code and the receiver.
    offsets.push_back(total);
    std::size_t len = p.kind == ApiParameter::Binary4     ? 4
                      : p.kind == ApiParameter::ErrorCode ? kErrorCodeSize
                      : p.length > 0                      ? static_cast<std::size_t>(p.length)
                                                          : 0;
    total += len;
  }
  if (total > 0xFFFF) return 7;  // more than the descriptor's total can say
  std::vector<unsigned char> data;
  std::vector<std::uint16_t> descriptor;
  try {
    data.assign(total, 0);
    descriptor.assign(2 + 3 * kMaxParameters, 0);
  } catch (const std::bad_alloc&) {
    return 7;
  }

  std::uint16_t count = 0;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const auto& p = params[i];
    unsigned char* at = data.data() + offsets[i];
    std::uint16_t length = 0, type = 3;
    switch (p.kind) {
      case ApiParameter::Receiver:
        length = static_cast<std::uint16_t>(p.length > 0 ? p.length : 0);
        type = 2;
        if (p.pointer) ++count;
        break;
      case ApiParameter::Binary4: {
        length = 4;
        std::uint32_t v = bigEndian(p.value);
        std::memcpy(at, &v, 4);
        ++count;
        break;
      }
      case ApiParameter::Text: {
        length = static_cast<std::uint16_t>(p.length > 0 ? p.length : 0);
        // A parameter with a null pointer keeps its place in the layout and the descriptor and is
        // just not counted. Null therefore suits parameters at the end of the list.
        if (p.pointer) ++count;
        if (p.pointer && length > 0) {
          if (p.unchanged) {
            std::memcpy(at, p.pointer, length);
          } else {
            std::vector<char> field(length + 1u, '\0');
            // The copy stops at the terminator or at the width, so a short C string is not read
            // past its end. The extra byte in the field keeps a full-width text terminated.
            std::size_t n = strnlen(static_cast<const char*>(p.pointer), length);
            std::memcpy(field.data(), p.pointer, n);
            PCParmToQMWParm(field.data(), nullptr, p.length);
            std::memcpy(at, field.data(), length);
          }
          // The conversion works on the copy in the data area, which leaves the caller's text as
          // it was.
          std::int32_t rc = HCXR_Convert_BPString_To_Ccsid(reinterpret_cast<char*>(at), length, s.ccsid);
          if (rc) return fail(rc);
        }
        break;
      }
      case ApiParameter::Bytes:
        length = static_cast<std::uint16_t>(p.length > 0 ? p.length : 0);
        if (p.pointer) {
          std::memcpy(at, p.pointer, length);
          ++count;
        }
        break;
      case ApiParameter::ErrorCode: {
        length = kErrorCodeSize;
        if (p.pointer) {
          // Just the bytes provided go to the host, in its byte order. The rest of the error code
          // is sent as the zeros the data area started with.
          std::int32_t provided;
          std::memcpy(&provided, p.pointer, 4);
          std::uint32_t v = bigEndian(provided);
          std::memcpy(at, &v, 4);
          ++count;
        }
        break;
      }
    }
    // Two words lead the descriptor and three follow for each parameter, so the second parameter
    // fills words 5, 6 and 7.
    descriptor[2 + 3 * i] = static_cast<std::uint16_t>(offsets[i]);
    descriptor[3 + 3 * i] = length;
    descriptor[4 + 3 * i] = type;
  }
  descriptor[0] = static_cast<std::uint16_t>(total);
  descriptor[1] = count;

  std::string program = "*LIBL/" + api;
  // The return block starts with its own size, which returnMessageId uses as its bound when it
  // reads the message id.
  std::uint16_t head[3] = {139, 0, 0};
  std::memset(s.returnBlock, 0, sizeof s.returnBlock);
  std::memcpy(s.returnBlock, head, sizeof head);
  apiRtnCode = HCXC_Run_Server_Pgm(program.c_str(), s.server, descriptor.data(), data.data(),
                                   s.returnBlock);

  std::int32_t result = 0;
  if (apiRtnCode == 0) {
    unsigned char* receiver = nullptr;
    for (std::size_t i = 0; i < params.size(); ++i) {
      const auto& p = params[i];
      unsigned char* at = data.data() + offsets[i];
      if (p.kind == ApiParameter::ErrorCode && p.pointer) {
        auto* caller = static_cast<unsigned char*>(p.pointer);
        std::uint32_t raw;
        std::memcpy(&raw, at + 4, 4);
        std::int32_t available = static_cast<std::int32_t>(HCXR_Swap_U4_Bytes(raw));
        // The id and data, converted, then written back only as far as bytes provided reaches.
        std::int32_t provided;
        std::memcpy(&provided, caller, 4);
        // Bytes provided limits what is written back. With 116 the whole structure is filled, with
        // 16 the caller gets the bytes available and the eight bytes from offset 8, and with less
        // than 8 nothing is written.
        std::size_t room = provided < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(provided), kErrorCodeSize);
        unsigned char copy[kErrorCodeSize];
        std::memcpy(copy, at, kErrorCodeSize);
        if (available > 0) {
          HCXR_Convert_BPString_From_Ccsid(reinterpret_cast<char*>(copy + 8), 7, s.ccsid);
          HCXR_Convert_BPString_From_Ccsid(reinterpret_cast<char*>(copy + 16), 100, s.ccsid);
          result = hostMessageToRC(reinterpret_cast<const char*>(copy + 8));
        }
        if (room >= 8) std::memcpy(caller + 4, &available, 4);
        if (room > 8) std::memcpy(caller + 8, copy + 8, room - 8);
      } else if (p.kind == ApiParameter::Bytes && p.pointer && p.length > 0) {
        std::memcpy(p.pointer, at, static_cast<std::size_t>(p.length));
      } else if (p.kind == ApiParameter::Receiver && p.pointer && p.length > 0) {
        receiver = static_cast<unsigned char*>(p.pointer);
        std::memcpy(receiver, at, static_cast<std::size_t>(p.length));
      }
    }
    // This waits until the loop is over, because an error code may come after the receiver in the
    // list and a reported error must keep the receiver from being processed.
    if (result == 0 && receiver && postProcess) postProcess(receiver);
  }
  if (apiRtnCode != 0) {
    result = commRCToRC(apiRtnCode);
    // The general result 31 is replaced by the one that belongs to the message id in the return
    // block. After a failed call none of the caller's parameters has been written.
    if (result == 31) result = hostMessageToRC(returnMessageId(s.returnBlock).c_str());
  }
  return result;
}

}  // namespace hostapi
