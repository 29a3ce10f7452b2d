// The named-call side of one line as the host speaks it: exports answered by bindings,
// imports called by name until the peer binds them, and the closing notifications.
#pragma once

#include "hostsim/line.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hostsim {

class Endpoint {
 public:
  Endpoint(Line& line, std::string label) : line_(line), label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  Line& line() { return line_; }

  void exportProc(const std::string& name);
  void importProc(const std::string& name);
  bool bound(const std::string& import) const;
  // The export handle the peer gave for an import, empty while unbound.
  std::string importHandle(const std::string& import) const;

  // Sends one call of an import: by handle once bound, always with the import id and the name.
  void call(const std::string& name, const std::vector<Datum>& args);
  // Starts the closing of the conversation (00 05); the peer's 00 06 ends it.
  void sendClosing();

  enum class Event { Call, Closed, Stray };
  struct Incoming {
    Event event = Event::Stray;
    std::string name;    // procedure name of a call
    std::string handle;  // export handle it carried, empty for a call by name
  };
  // Reads until a call of one of our exports arrives or the conversation ends. Bindings are
  // taken over, a closing notification is answered, stray datums are read and dropped. A call
  // of a procedure that is not exported raises 111 after its header has been read.
  Incoming next();

  // Reads the next parameter of the call being served; another type identifier raises 107.
  Datum param(uint16_t type);
  int32_t paramInt() { return param(kInt).value; }
  std::string paramStr() { return param(kStr).str(); }
  // The parameters read so far for the call being served, for the call record.
  const std::vector<Datum>& params() const { return params_; }
  bool closed() const { return closed_; }
  bool closing() const { return closing_; }

 private:
  Datum header(uint16_t type);

  Line& line_;
  std::string label_;
  mutable std::mutex lock_;
  uint32_t nextId_ = 1;
  std::map<std::string, std::string> exports_;  // name -> 4-byte handle
  struct Import {
    std::string id;
    std::string handle;
  };
  std::map<std::string, Import> imports_;
  std::vector<Datum> params_;
  int paramCount_ = 0;
  std::atomic<bool> closing_{false};  // set by the thread that ends the session
  std::atomic<bool> closed_{false};
};

}  // namespace hostsim
