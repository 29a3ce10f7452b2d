// libFuzzer target: any bytes a peer sends on a router line. The simulator's reader must end
// with a WireError or the end of the stream, never crash or allocate what a length claims.
#include "hostsim/endpoint.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  std::thread feed([&] {
    size_t off = 0;
    while (off < size) {
      ssize_t n = ::send(sv[1], data + off, size - off, MSG_NOSIGNAL);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    ::shutdown(sv[1], SHUT_WR);
  });
  {
    hostsim::Line line(sv[0], 1000);
    hostsim::Endpoint ep(line, "router");
    ep.exportProc("Connect");
    ep.exportProc("Start_MOX_Debugger_Server");
    for (int calls = 0; calls < 1000; ++calls) {
      try {
        auto in = ep.next();
        if (in.event == hostsim::Endpoint::Event::Closed) break;
        if (in.event != hostsim::Endpoint::Event::Call) continue;
        // Read what the router's procedures take.
        if (in.name == "Connect") {
          ep.param(hostsim::kStr);
        } else {
          for (uint16_t t : {hostsim::kInt, hostsim::kStr, hostsim::kStr, hostsim::kStr,
                             hostsim::kStr, hostsim::kInt})
            ep.param(t);
        }
      } catch (const hostsim::WireError& e) {
        if (e.number != 107 && e.number != 108 && e.number != 111) break;
      }
    }
  }
  feed.join();
  ::close(sv[1]);
  return 0;
}
