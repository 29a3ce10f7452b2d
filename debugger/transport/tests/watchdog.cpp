// Bounds every test of the transport: a test that waits longer than this is ended by the alarm.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {
class Watchdog : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { alarm(30); }
  void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }
};

struct Install {
  Install() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
  }
} install;
}  // namespace
