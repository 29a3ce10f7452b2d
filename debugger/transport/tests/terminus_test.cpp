// What a line lets out and lets in: its sockets stay out of started programs, a terminus made
// with no host listens on loopback only, and a local peer of another user is refused.
#include "line_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The address a socket is bound to. It starts zeroed, so if the call fails the answer is port 0
// and address 0.0.0.0.
sockaddr_in local_of(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return a;
}

std::string address_of(int fd) {
  char text[INET_ADDRSTRLEN] = "";
  sockaddr_in a = local_of(fd);
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return text;
}

// An IPv4 address of this machine that is not loopback, or "" when it has none.
std::string own_outside_address() {
  std::string found;
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return found;
  for (ifaddrs* i = all; i && found.empty(); i = i->ifa_next) {
    // An interface may have no address at all, so the pointer is tested before its family.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    in_addr a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
    if ((ntohl(a.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof text);
    found = text;
  }
  freeifaddrs(all);
  return found;
}

// A listening socket on the given address and a port of the system's choice.
struct OutsideListener {
  int fd = -1;
  uint16_t port = 0;
  // With listening false the port is bound but nobody listens: no other program can take it, and a
  // connection to it is refused.
  explicit OutsideListener(const std::string& address, bool listening = true) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (listening) listen(fd, 5);
    // Port 0 was bound, so the number the system chose has to be read back from the socket.
    port = ntohs(local_of(fd).sin_port);
  }
  ~OutsideListener() { ::close(fd); }
};

// A bad descriptor makes fcntl answer -1, which counts as not set, since -1 would otherwise have
// every flag bit.
bool close_on_exec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  return flags >= 0 && (flags & FD_CLOEXEC);
}

TEST(Terminus, EverySocketOfALineIsCloseOnExec) {
  LogCapture log;
  ctn* passive = ctn_create("127.0.0.1", "");
  ASSERT_NE(passive, nullptr);
  // Checked while the socket is only bound; the table further down looks at the same terminus once
  // it listens.
  EXPECT_TRUE(close_on_exec(passive->pdata()->terminus_socket)) << "bound";
  wire::Peer dialer = accept_one(passive);
  ASSERT_TRUE(dialer.ok());
  ASSERT_EQ(passive->go()->perms_granted(passive), 1) << log.text();

  wire::Listener listener;
  // Its terminus becomes the connected socket, the third kind to check beside the listening and
  // the accepted one.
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
    // Comes first, so that a socket that was never opened is reported as such and not as a missing
    // flag.
    ASSERT_GE(s.fd, 0) << s.what;
    EXPECT_TRUE(close_on_exec(s.fd)) << s.what;
  }
  // The terminus that replaces a closed active one is made anew.
  active->go()->close(active, CTN_R | CTN_W);
  EXPECT_TRUE(close_on_exec(active->pdata()->terminus_socket)) << "replacement";
  passive->go_->destroy(passive);
  active->go_->destroy(active);
}

TEST(Terminus, ALineMadeWithNoHostListensOnLoopbackOnly) {
  LogCapture log;
  // The cast gives both elements the type const char*; a bare nullptr beside a string literal
  // would leave the list without a common type.
  for (const char* host : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(host ? "empty host" : "no host");
    ctn* line = ctn_create(host, "");
    ASSERT_NE(line, nullptr) << log.text();
    EXPECT_EQ(address_of(line->pdata()->terminus_socket), "127.0.0.1");
    const char* address = nullptr;
    line->go()->terminus_ids(line, nullptr, &address, nullptr);
    EXPECT_STREQ(address, "127.0.0.1");  // the location a peer is told to reach
    // Lets a peer in so that the address is checked again on the listening socket, not only on the
    // freshly bound one.
    wire::Peer dialer = accept_one(line);
    ASSERT_TRUE(dialer.ok());
    EXPECT_EQ(address_of(line->pdata()->terminus_socket), "127.0.0.1");  // the listening socket
    line->go_->destroy(line);
  }
}

// The loopback address suits listening but not reaching a peer elsewhere. The line must therefore
// change its address for the call out, keep its port, and be back on loopback whenever it listens.
TEST(Terminus, ALineMadeWithNoHostReachesAPeerElsewhereAndThenListensOnLoopbackAgain) {
  const std::string outside = own_outside_address();
  if (outside.empty()) GTEST_SKIP() << "this machine has no IPv4 address but loopback";
  LogCapture log;
  ctn* line = ctn_create(nullptr, "");
  ASSERT_NE(line, nullptr);
  // Noted before the call out, to show afterwards that the outgoing connection left from the same
  // port.
  const uint16_t port = ntohs(local_of(line->pdata()->terminus_socket).sin_port);
  {
    OutsideListener far(outside);
    // The far listener never accepts; the system completes the connection from its queue, which is
    // enough for active_open.
    line->go()->active_open(line, "TCP", outside.c_str(), std::to_string(far.port).c_str());
    ASSERT_EQ(line->go()->perms_granted(line), 1) << log.text();
    EXPECT_NE(address_of(line->pdata()->connection_socket), "127.0.0.1");
    EXPECT_EQ(ntohs(local_of(line->pdata()->connection_socket).sin_port), port);
    line->go()->close(line, CTN_R | CTN_W);
  }
  EXPECT_EQ(address_of(line->pdata()->terminus_socket), "127.0.0.1");
  // A refused peer elsewhere leaves the terminus on the outside address; listening moves it
  // back to loopback.
  OutsideListener closed(outside, false);
  // The port is bound but not listening, so the call out fails with 103 after the line has already
  // left loopback.
  SEED_TRAPPED({ line->go()->active_open(line, "TCP", outside.c_str(),
                                         std::to_string(closed.port).c_str()); });
  EXPECT_EQ(last_number(line), 103) << last_text(line);
  wire::Peer dialer = accept_one(line);
  ASSERT_TRUE(dialer.ok());
  EXPECT_EQ(address_of(line->pdata()->terminus_socket), "127.0.0.1");
  line->go_->destroy(line);
}

// A peer on an IPv6 socket can reach an IPv4 line through a mapped address. The check of which
// user it belongs to must recognise such a peer as our own.
TEST(Terminus, APeerOfOurOwnUserSpeakingIPv6IsLetIn) {
  LogCapture log;
  ctn* line = ctn_create("127.0.0.1", "");
  ASSERT_NE(line, nullptr);
  const uint16_t port = port_of(line);
  // Listening starts early so that both connections can queue before passive_open runs; the order
  // of dialling is then the order of serving.
  ASSERT_EQ(listen(line->pdata()->terminus_socket, 5), 0);
  int six = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (six < 0) GTEST_SKIP() << "no IPv6 sockets here";
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(port);
  inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr);
  ASSERT_EQ(connect(six, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  sockaddr_in6 from{};
  socklen_t len = sizeof from;
  getsockname(six, reinterpret_cast<sockaddr*>(&from), &len);
  wire::Peer fallback = wire::Peer::connect_to(port);  // served instead if the first is refused
  line->go()->passive_open(line);
  // The source port tells which peer was let in; had the first been refused, the fallback's port
  // would be here. Both sides are in network order, so they compare as they are.
  EXPECT_EQ(line->pdata()->foreign_addr.sin_port, from.sin6_port) << log.text();
  ::close(six);
  line->go_->destroy(line);
}

TEST(Terminus, APeerOfAnotherUserIsRefusedAndTheNextPeerIsServed) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  LogCapture log;
  ctn* line = ctn_create("127.0.0.1", "");
  ASSERT_NE(line, nullptr);
  const uint16_t port = port_of(line);
  ASSERT_EQ(listen(line->pdata()->terminus_socket, 5), 0);  // so both peers queue in order
  // The child writes one byte here once it is connected, so the parent dials only after the
  // stranger is first in the queue.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The group is given up before the user, because a process that is no longer root may not change
  // its group. Each failing step has its own exit code, from 3 to 6, and _exit leaves without
  // running the test program's own cleanup.
  if (child == 0) {
    // Another user connects, then waits (bounded) to see its connection closed on it.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) _exit(4);
    if (write(ready[1], "c", 1) != 1) _exit(5);
    pollfd pf{fd, POLLIN, 0};
    char b;
    // 0 only if the socket became readable in time and the read gave no data, which means the line
    // closed it. A timeout or a received byte gives 6.
    _exit(poll(&pf, 1, wire::kWaitMs) == 1 && read(fd, &b, 1) <= 0 ? 0 : 6);
  }
  ::close(ready[1]);
  // A bounded wait: a child that fails before writing cannot hang the test.
  pollfd pf{ready[0], POLLIN, 0};
  char b = 0;
  ASSERT_EQ(poll(&pf, 1, wire::kWaitMs), 1);
  ASSERT_EQ(read(ready[0], &b, 1), 1);
  ::close(ready[0]);
  wire::Peer own = wire::Peer::connect_to(port);
  ASSERT_TRUE(own.ok());

  // One call has to do both: refuse the stranger at the head of the queue and go on to serve the
  // peer behind it.
  line->go()->passive_open(line);
  ASSERT_EQ(line->go()->perms_granted(line), 1) << log.text();
  // The stranger's connection would have another source port, so this proves who was let in.
  EXPECT_EQ(ntohs(line->pdata()->foreign_addr.sin_port), ntohs(local_of(own.fd()).sin_port));
  EXPECT_NE(log.text().find("of user 65534 refused"), std::string::npos) << log.text();
  int status = -1;
  // Waits at most about 3 seconds, 300 times 10 ms. If the child never ends, status stays -1,
  // which does not count as a normal exit, and the check fails.
  for (int i = 0; i < 300 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(10000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // A byte sent all the way through shows that the kept connection is usable, not merely recorded.
  ASSERT_TRUE(own.send({7}));
  EXPECT_EQ(line->go()->read(line, 0, &b, 1), 1);
  EXPECT_EQ(b, 7);
  line->go_->destroy(line);
}

}  // namespace
