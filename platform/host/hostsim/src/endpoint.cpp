/*
 * Speaks the named-call protocol over one line: it gives out handles for exported procedures,
 * sends calls of imported ones and reads what the peer sends. A reader loops on next(), then takes
 * the arguments of a returned call with param() in the order the procedure carries them, since
 * nothing on the wire marks where they end. The export and import tables are shared under lock_,
 * so another thread may call or close while one reads.
 */
#include "hostsim/endpoint.h"
#include "hostsim/log.h"

#include <cstdio>

namespace hostsim {
namespace {
// The tag fills the top byte and the count the lower 24 bits, so export handles and import ids
// cannot collide: tag 0x48000000 with n = 1 gives 0x48000001.
std::string fourBytes(uint32_t tag, uint32_t n) {
  std::string s;
  putI32(s, static_cast<int32_t>(tag | (n & 0x00ffffff)));
  return s;
}
}  // namespace

void Endpoint::exportProc(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  // A repeated export keeps its first handle, because the peer may already hold it from a binding.
  if (!exports_.count(name)) exports_[name] = fourBytes(0x48000000, nextId_++);
}

void Endpoint::importProc(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!imports_.count(name)) imports_[name] = Import{fourBytes(0x49000000, nextId_++), {}};
}

bool Endpoint::bound(const std::string& import) const { return !importHandle(import).empty(); }

std::string Endpoint::importHandle(const std::string& import) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = imports_.find(import);
  return it == imports_.end() ? std::string() : it->second.handle;
}

void Endpoint::call(const std::string& name, const std::vector<Datum>& args) {
  std::string out;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = imports_.find(name);
    // Registers an unknown import here and not through importProc(), which would take the
    // non-recursive lock_ a second time.
    if (it == imports_.end()) it = imports_.emplace(name, Import{fourBytes(0x49000000, nextId_++), {}}).first;
    encodeControl(kProcCall, out);
    // Empty until next() has taken over a binding for this import, which makes this a call by
    // name.
    encode(Datum::opaque(it->second.handle), out);
    encode(Datum::opaque(it->second.id), out);
    encode(Datum::text(name), out);
  }
  for (const Datum& d : args) encode(d, out);
  // Sent as one message, and after lock_ is released, so a slow write does not keep next() from
  // the tables.
  line_.send(out);
}

void Endpoint::sendClosing() {
  std::string out;
  encodeControl(kClosing, out);
  // Set before the send, so that a reader on another thread already knows of it when the peer's
  // bytes arrive.
  closing_ = true;
  line_.send(out);
}

Datum Endpoint::header(uint16_t type) {
  uint16_t got = line_.readTypeId();
  // A mismatch leaves the payload unread, so unlike param() this failure loses step with the peer.
  if (got != type)
    throw WireError(2, type == kOpaque
                           ? "detected failure to satisfy the internal condition fetched_typeid == SKER_TYPE_OPAQUE"
                           : "detected failure to satisfy the internal condition fetched_typeid == SKER_TYPE_STRING");
  return line_.readPayload(type);
}

Endpoint::Incoming Endpoint::next() {
  for (;;) {
    uint16_t id = line_.readTypeId();
    switch (id) {
      case kProcCall: {
        params_.clear();
        paramCount_ = 0;
        Datum handle = header(kOpaque);
        Datum importId = header(kOpaque);
        Datum name = header(kStr);
        Incoming in{Event::Call, name.str(), handle.bytes};
        std::string reply;
        {
          std::lock_guard<std::mutex> hold(lock_);
          auto it = exports_.end();
          if (!handle.bytes.empty()) {
            // Handles are the map's values, hence the scan. An unknown handle ends in 111 even if
            // the name is exported.
            for (auto e = exports_.begin(); e != exports_.end(); ++e)
              if (e->second == handle.bytes) it = e;
          } else {
            it = exports_.find(in.name);
          }
          if (it == exports_.end())
            throw WireError(111, "request to invoke procedure with export name \"" + in.name +
                                     "\" denied - no procedure has been exported with that name");
          // A call by handle runs the export the handle names, whatever name it carries.
          in.name = it->first;
          // A call by name is answered with the caller's import id and our handle before it is
          // served, so that later calls can carry the handle.
          if (handle.bytes.empty()) {
            encodeControl(kProcBinding, reply);
            encode(importId, reply);
            encode(Datum::opaque(it->second), reply);
          }
        }
        if (!reply.empty()) line_.send(reply);
        // The arguments are still on the line; any that param() does not take come back from later
        // next() calls as Stray, one at a time.
        return in;
      }
      case kProcBinding: {
        Datum importId = header(kOpaque);
        Datum handle = header(kOpaque);
        std::lock_guard<std::mutex> hold(lock_);
        for (auto& [name, imp] : imports_)
          if (imp.id == importId.bytes) imp.handle = handle.bytes;
        break;  // a binding for no import of ours is dropped
      }
      case kMethodCall: {
        // The host exports no classes: read the header to stay in step, then refuse the call.
        for (int i = 0; i < 4; ++i) header(kOpaque);
        std::string cls = header(kStr).str();
        std::string object = header(kStr).str();
        std::string method = header(kStr).str();
        throw WireError(108, "request to invoke class \"" + cls + "\" method \"" + method +
                                 "\" against object \"" + object +
                                 "\" denied - no class with name \"" + cls + "\" has been exported");
      }
      case kMethodBinding:
        for (int i = 0; i < 4; ++i) header(kOpaque);
        break;
      case kClosing: {
        // Both sides began closing: ours is under way, so keep reading until the peer's kClosed.
        if (closing_) break;
        std::string out;
        encodeControl(kClosed, out);
        line_.send(out);
        closed_ = true;
        return Incoming{Event::Closed, {}, {}};
      }
      case kClosed:
        closed_ = true;
        return Incoming{Event::Closed, {}, {}};
      case kInt:
      case kStr:
      case kOpaque:
        // A value outside a call: the arguments of a refused call, or a peer out of step.
        line_.readPayload(id);
        logLine("hostsim: %s: unexpected network datum typeid extracted from network: "
                "extracted typeid = %d, interpretation = %s.  Flushing datum.\n",
                label_.c_str(), id, typeidInterpretation(id).c_str());
        return Incoming{Event::Stray, {}, {}};
      // No payload length is known for such an identifier, so only its two bytes are consumed and
      // the next read starts right after them.
      default:
        logLine("hostsim: %s: unexpected network datum typeid extracted from network: "
                "extracted typeid = %d, interpretation = %s.  Flushing datum.\n",
                label_.c_str(), id, typeidInterpretation(id).c_str());
        return Incoming{Event::Stray, {}, {}};
    }
  }
}

Datum Endpoint::param(uint16_t type) {
  // Counted before the read, so the error text numbers parameters from 1.
  ++paramCount_;
  uint16_t got = line_.readTypeId();
  if (got != type) {
    // Keep in step with the peer: a value datum of another type is still read whole.
    if (got == kInt || got == kStr || got == kOpaque) params_.push_back(line_.readPayload(got));
    throw WireError(107, "expected type of parameter " + std::to_string(paramCount_) + " is \"" +
                             typeidInterpretation(type) + "\", value received is  of type \"" +
                             typeidInterpretation(got) + "\"");
  }
  params_.push_back(line_.readPayload(type));
  return params_.back();
}

}  // namespace hostsim
