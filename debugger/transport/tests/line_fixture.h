// A transport line connected to a hand-written test peer over loopback.
#pragma once

#include "log_capture.h"
#include "transport/r7kctn.h"
#include "wire_peer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <unistd.h>

inline uint16_t port_of(ctn* line) {
  const char* port = nullptr;
  line->go()->terminus_ids(line, nullptr, nullptr, &port);
  return static_cast<uint16_t>(std::atoi(port));
}

// Opens the line passively while a dialer connects to it (the terminus listens only from the
// passive open on, so the dialer keeps trying, at most three seconds).
inline wire::Peer accept_one(ctn* line) {
  wire::Peer peer;
  const uint16_t port = port_of(line);
  std::thread dialer([&] {
    for (int i = 0; i < 300 && !peer.ok(); ++i) {
      peer = wire::Peer::connect_to(port);
      if (!peer.ok()) usleep(10000);
    }
  });
  line->go()->passive_open(line);
  dialer.join();
  return peer;
}

struct ConnectedLine : ::testing::Test {
  LogCapture log;
  wire::Listener listener;
  ctn* line = nullptr;
  wire::Peer peer;

  void SetUp() override {
    line = ctn_create("127.0.0.1", "");
    ASSERT_NE(line, nullptr);
    line->go()->active_open(line, "TCP", "127.0.0.1", listener.port_text().c_str());
    ASSERT_EQ(line->go()->perms_granted(line), 1) << log.text();
    peer = listener.accept();
    ASSERT_TRUE(peer.ok());
  }
  void TearDown() override {
    if (line) line->go_->destroy(line);
    EXPECT_EQ(seed_exc_trap_stack.top, 0);
  }
};
