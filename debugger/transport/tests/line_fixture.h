// A transport line connected to a hand-written test peer over loopback.
#pragma once

#include "log_capture.h"
#include "transport/r7kctn.h"
#include "wire_peer.h"

#include <gtest/gtest.h>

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
