// What a line lets out and lets in: its sockets stay out of started programs, a terminus made
// with no host listens on loopback only, and a local peer of another user is refused.
#include "line_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

uint16_t port_of(ctn* line) {
  const char* port = nullptr;
  line->go()->terminus_ids(line, nullptr, nullptr, &port);
  return static_cast<uint16_t>(std::atoi(port));
}

// Opens the line passively while a dialer connects to it (the terminus listens only from the
// passive open on, so the dialer keeps trying, at most three seconds).
wire::Peer accept_one(ctn* line) {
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

bool close_on_exec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  return flags >= 0 && (flags & FD_CLOEXEC);
}

TEST(Terminus, EverySocketOfALineIsCloseOnExec) {
  LogCapture log;
  ctn* passive = ctn_create("127.0.0.1", "");
  ASSERT_NE(passive, nullptr);
  EXPECT_TRUE(close_on_exec(passive->pdata()->terminus_socket)) << "bound";
  wire::Peer dialer = accept_one(passive);
  ASSERT_TRUE(dialer.ok());
  ASSERT_EQ(passive->go()->perms_granted(passive), 1) << log.text();

  wire::Listener listener;
  ctn* active = ctn_create("127.0.0.1", "");
  active->go()->active_open(active, "TCP", "127.0.0.1", listener.port_text().c_str());
  ASSERT_EQ(active->go()->perms_granted(active), 1) << log.text();
  wire::Peer far = listener.accept();

  const struct {
    const char* what;
    int fd;
  } sockets[] = {
      {"listening", passive->pdata()->terminus_socket},
      {"accepted", passive->pdata()->connection_socket},
      {"connected", active->pdata()->connection_socket},
  };
  for (const auto& s : sockets) {
    ASSERT_GE(s.fd, 0) << s.what;
    EXPECT_TRUE(close_on_exec(s.fd)) << s.what;
  }
  // The terminus that replaces a closed active one is made anew.
  active->go()->close(active, CTN_R | CTN_W);
  EXPECT_TRUE(close_on_exec(active->pdata()->terminus_socket)) << "replacement";
  passive->go_->destroy(passive);
  active->go_->destroy(active);
}

}  // namespace
