// A hand-written peer dialled into a passive connection-and-call object.
#pragma once

#include "transport/r7ksker.h"
#include "wire_peer.h"

#include <cstdlib>
#include <thread>

// The line listens from its first service on; the peer keeps dialling until then.
inline wire::Peer dial_into(sker* s) {
  const char* port;
  s->line()->go()->terminus_ids(s->line(), nullptr, nullptr, &port);
  uint16_t p = uint16_t(std::atoi(port));
  wire::Peer peer;
  std::thread dialer([&] {
    for (int i = 0; i < 300 && !peer.ok(); ++i) {
      peer = wire::Peer::connect_to(p);
      if (!peer.ok()) usleep(10000);
    }
  });
  s->go()->service_exports(s, 0);
  dialer.join();
  return peer;
}
