// Shared bits of the window layer's tests.
#pragma once

#include "corvel/corvel.h"
#include "corvel/test_responder.h"

#include <gtest/gtest.h>

// Every test but the one about a process without a message loop makes the application first.
class CorvelTest : public ::testing::Test {
 protected:
  void SetUp() override { corvel::testkit::ensureApplication(); }
};
