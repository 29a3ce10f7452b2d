// The TCP line: opening both ways, dropped peers, half closes, buffering and the terminus.
#include "line_fixture.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using wire::Bytes;

namespace {

uint16_t local_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

using Line = ConnectedLine;

int open_descriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

TEST_F(Line, PeerClosingDuringWaitingReadDropsTheLine) {
  ASSERT_TRUE(peer.send({1, 2}));
  peer.close();
  char buf[8];
  seed* landed = SEED_TRAPPED({ line->go()->read(line, 0, buf, 8); });
  EXPECT_EQ(landed, line);
  EXPECT_EQ(last_number(line), 101);
  EXPECT_NE(last_text(line).find("network connection dropped"), std::string::npos);
  EXPECT_EQ(line->pdata()->perms, 0);  // closed in both directions
  landed = SEED_TRAPPED({ line->go()->read(line, 0, buf, 1); });
  EXPECT_EQ(last_number(line), 1);
  EXPECT_NE(last_text(line).find("CTN_PERM_GRANTED(self,CTN_R)"), std::string::npos);
}

TEST_F(Line, PeerClosingWhileOnlyReadingIsGrantedDropsTheLine) {
  // The half-closed line of a closing conversation: the peer leaves without its last words.
  line->go()->close(line, CTN_W);
  peer.close();
  char b;
  seed* landed = SEED_TRAPPED({ line->go()->read(line, 0, &b, 1); });
  EXPECT_EQ(landed, line);
  EXPECT_EQ(last_number(line), 101) << last_text(line);
  EXPECT_NE(last_text(line).find("network connection dropped"), std::string::npos);
  EXPECT_EQ(line->pdata()->perms, 0);
}

TEST_F(Line, ClosingWritingFlushesAndKeepsReading) {
  line->go()->write(line, 0, "hello", 5);
  line->go()->close(line, CTN_W);
  EXPECT_EQ(wire::hex(peer.recv(5)), wire::hex(Bytes{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(peer.at_end(200), 0);  // no end of stream while reading is still granted
  ASSERT_TRUE(peer.send({9}));
  char b = 0;
  EXPECT_EQ(line->go()->read(line, 0, &b, 1), 1);
  EXPECT_EQ(b, 9);
  line->go()->close(line, CTN_R);
  EXPECT_EQ(peer.at_end(), 1);
}

TEST_F(Line, ActiveLineReopensFromTheSameLocalAddress) {
  uint16_t port = local_port(line->pdata()->terminus_socket);
  peer.close();  // the peer ends first, so our side leaves no waiting state on the port
  char b;
  SEED_TRAPPED({ line->go()->read(line, 0, &b, 1); });
  ASSERT_EQ(line->pdata()->perms, 0);
  EXPECT_EQ(local_port(line->pdata()->terminus_socket), port);
  wire::Listener second;
  line->go()->active_open(line, "TCP", "127.0.0.1", second.port_text().c_str());
  ASSERT_EQ(line->go()->perms_granted(line), 1) << log.text();
  wire::Peer p2 = second.accept();
  ASSERT_TRUE(p2.ok());
  EXPECT_EQ(local_port(line->pdata()->connection_socket), port);
}

TEST(LineBuffer, WaitingWriteSendsFullBuffersAndKeepsTheRest) {
  LogCapture log;
  wire::Listener listener;
  ctn* line = ctn_create("127.0.0.1", "");
  // A small socket buffer, so that a full send buffer passes the kernel without a reader.
  int small = 4096;
  setsockopt(line->pdata()->terminus_socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  line->go()->active_open(line, "TCP", "127.0.0.1", listener.port_text().c_str());
  wire::Peer peer = listener.accept();
  ASSERT_TRUE(peer.ok());
  const int size = line->pdata()->sndbuf_len;
  int reported = 0;
  socklen_t len = sizeof reported;
  getsockopt(line->pdata()->connection_socket, SOL_SOCKET, SO_SNDBUF, &reported, &len);
  EXPECT_EQ(size, reported);
  ASSERT_GE(size, MIN_SNDBUF_LEN);
  std::string data(size + 10, 'x');
  EXPECT_EQ(line->go()->write(line, 0, data.data(), size + 10), size + 10);
  EXPECT_EQ(peer.recv(size).size(), size_t(size));
  EXPECT_TRUE(peer.drain(100).empty());
  line->go()->flush(line);
  EXPECT_EQ(peer.recv(10).size(), 10u);
  line->go_->destroy(line);
}

TEST_F(Line, OpenWhileConnectedIsRefused) {
  SEED_TRAPPED({ line->go()->active_open(line, "TCP", "127.0.0.1", "1"); });
  EXPECT_EQ(last_number(line), 1);
  SEED_TRAPPED({ line->go()->passive_open(line); });
  EXPECT_NE(last_text(line).find("!CTN_PERM_GRANTED(self,CTN_R) && !CTN_PERM_GRANTED(self,CTN_W)"),
            std::string::npos);
}

TEST_F(Line, ConnectionSendsWithoutDelay) {
  int nodelay = 0;
  socklen_t len = sizeof nodelay;
  ASSERT_EQ(getsockopt(line->pdata()->connection_socket, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
  EXPECT_NE(nodelay, 0);
}

TEST_F(Line, InputPendingDoesNotWait) {
  EXPECT_EQ(line->go()->input_pending(line), 0);
  ASSERT_TRUE(peer.send({1}));
  for (int i = 0; i < 100 && !line->go()->input_pending(line); ++i) usleep(10000);
  EXPECT_EQ(line->go()->input_pending(line), 1);
}

TEST(LineOpen, ConnectToClosedPortIsRefused) {
  LogCapture log;
  ctn* line = ctn_create("127.0.0.1", "");
  std::string port = std::to_string(wire::closed_port());
  seed* landed = SEED_TRAPPED({ line->go()->active_open(line, "TCP", "127.0.0.1", port.c_str()); });
  EXPECT_EQ(landed, line);
  EXPECT_EQ(last_number(line), 103);
  EXPECT_NE(last_text(line).find("connect error - can't connect to foreign socket - "),
            std::string::npos);
  line->go_->destroy(line);
}

TEST(LineOpen, UnknownHostNameIsReported) {
  setenv("RES_OPTIONS", "attempts:1 timeout:1", 1);  // bounds a resolver that asks the network
  LogCapture log;
  ctn* line = ctn_create("127.0.0.1", "");
  SEED_TRAPPED({ line->go()->active_open(line, "TCP", "no-such-host.invalid", "3001"); });
  EXPECT_EQ(last_number(line), 2);
  EXPECT_NE(last_text(line).find(
                "gethostbyname error - unable to open no-such-host.invalid:3001 - (no such host "
                "entry is known)"),
            std::string::npos)
      << last_text(line);
  line->go_->destroy(line);
}

TEST(LineOpen, EmptyTerminusIdBindsAnEphemeralPort) {
  LogCapture log;
  ctn* line = ctn_create("127.0.0.1", "");
  ASSERT_NE(line, nullptr);
  const char *protocol, *address, *port;
  line->go()->terminus_ids(line, &protocol, &address, &port);
  EXPECT_STREQ(protocol, "TCP");
  EXPECT_STREQ(address, "127.0.0.1");
  EXPECT_EQ(std::atoi(port), local_port(line->pdata()->terminus_socket));
  EXPECT_GT(std::atoi(port), 0);
  line->go_->destroy(line);
}

TEST(LineOpen, PassiveLineAcceptsAgainWithoutListening) {
  LogCapture log;
  ctn* line = ctn_create("127.0.0.1", "");
  uint16_t port = port_of(line);
  int terminus = line->pdata()->terminus_socket;
  wire::Peer first = accept_one(line);
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(line->go()->perms_granted(line), 1);
  line->go()->write(line, 0, "a", 1);
  line->go()->flush(line);  // closing both directions at once sends nothing more
  line->go()->close(line, CTN_R | CTN_W);
  EXPECT_EQ(wire::hex(first.recv(1)), "61");
  EXPECT_EQ(first.at_end(), 1);
  // Still listening: the next peer connects at once and is accepted.
  wire::Peer second = wire::Peer::connect_to(port);
  ASSERT_TRUE(second.ok());
  line->go()->passive_open(line);
  ASSERT_EQ(line->go()->perms_granted(line), 1);
  EXPECT_EQ(line->pdata()->terminus_socket, terminus);
  ASSERT_TRUE(second.send({7}));
  char b = 0;
  EXPECT_EQ(line->go()->read(line, 0, &b, 1), 1);
  EXPECT_EQ(b, 7);
  line->go_->destroy(line);
}

TEST(LineOpen, PeerResettingBeforeTheAcceptLeavesNoSocketBehind) {
  LogCapture log;
  ctn* line = ctn_create("127.0.0.1", "");
  uint16_t port = port_of(line);
  wire::Peer first = accept_one(line);
  ASSERT_TRUE(first.ok());
  line->go()->close(line, CTN_R | CTN_W);  // listening for the next peer
  first.close();
  // A peer that connects and resets at once: its connection is accepted already reset. The
  // reset travels within the peer's close on loopback; a late one is tried again.
  seed* landed = nullptr;
  int before = open_descriptors();
  for (int attempt = 0; attempt < 5 && !landed; ++attempt) {
    wire::Peer gone = wire::Peer::connect_to(port);
    ASSERT_TRUE(gone.ok());
    linger hard{1, 0};
    setsockopt(gone.fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    gone.close();
    usleep(20000);
    before = open_descriptors();
    landed = SEED_TRAPPED({ line->go()->passive_open(line); });
    if (!landed) line->go()->close(line, CTN_R | CTN_W);
  }
  ASSERT_EQ(landed, line);
  EXPECT_NE(last_text(line).find("getpeername error - "), std::string::npos) << last_text(line);
  EXPECT_EQ(open_descriptors(), before);  // the reset connection is not kept open
  // The line still listens and serves the next peer.
  wire::Peer next = wire::Peer::connect_to(port);
  ASSERT_TRUE(next.ok());
  line->go()->passive_open(line);
  ASSERT_EQ(line->go()->perms_granted(line), 1);
  ASSERT_TRUE(next.send({5}));
  char b = 0;
  EXPECT_EQ(line->go()->read(line, 0, &b, 1), 1);
  EXPECT_EQ(b, 5);
  line->go_->destroy(line);
}

}  // namespace

#include "transport/r7ksockm.h"

namespace {

// Two small datums that come in one segment: the first read takes both off the socket, the
// second is served from what was read ahead, and whoever waits on the socket still sees it.
TEST_F(Line, InputReadAheadIsServedAndStillCountsAsWaiting) {
  const int fd = line->pdata()->connection_socket;
  ASSERT_TRUE(peer.send({1, 2, 3, 4, 5, 6}));
  char buf[4] = {};
  ASSERT_EQ(line->go()->read(line, 0, buf, 2), 2);
  EXPECT_EQ(buf[1], 2);
  EXPECT_EQ(ctn_buffered_input(fd), 4);
  EXPECT_EQ(line->go()->input_pending(line), 1);
  SocketManager mgr;
  __file input{fd};
  bool served = false;
  mgr.registerInputHandler(&input, [](__file*, void* flag) { *static_cast<bool*>(flag) = true; }, &served);
  EXPECT_EQ(mgr.interact(0, 1000), 0);
  EXPECT_TRUE(served);
  ASSERT_EQ(line->go()->read(line, 1, buf, 4), 4);
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(buf[3], 6);
  EXPECT_EQ(ctn_buffered_input(fd), 0);
  EXPECT_EQ(line->go()->read(line, 1, buf, 4), 0);  // nothing more: a no-wait read answers 0
  mgr.unregisterInputHandler(&input);
}

}  // namespace
