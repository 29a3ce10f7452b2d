// TCP line over POSIX sockets (IPv4).
#include "transport/r7kctn.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <mutex>
#include <unordered_map>

namespace {
// The method table shared by all lines, filled once by ctn_initclass; ctn_ready tells that this
// has happened.
ctn_go ctn_table;
bool ctn_ready = false;

// The read-ahead buffer of each line, by its connection socket.
constexpr int kReadAhead = 65536;
// Guards the map below, which ctn_buffered_input searches by socket number.
std::mutex g_buffered_lock;
std::unordered_map<int, ctn_pd*> g_buffered;

// Releases the read-ahead buffer together with any bytes not yet handed out, and takes the line
// out of the map. It does nothing harmful when no buffer was ever made.
void forget_buffer(ctn_pd* p) {
  std::free(p->rcvbuf);
  p->rcvbuf = nullptr;
  p->rcvbuf_start = p->rcvbuf_end = 0;
  std::lock_guard<std::mutex> hold(g_buffered_lock);
  // The entry is looked for by line and not by socket number, so it is found even if
  // connection_socket has changed since it was registered.
  for (auto it = g_buffered.begin(); it != g_buffered.end(); ++it)
    if (it->second == p) {
      g_buffered.erase(it);
      break;
    }
}

// Hands out up to n bytes read ahead; the number handed out.
int take_buffered(ctn_pd* p, char* out, int n) {
  // The unread bytes lie between rcvbuf_start and rcvbuf_end. With start 4 and end 100, a request
  // for 10 copies bytes 4 to 13 and moves start to 14; a request for 200 gets the 96 that are
  // there.
  int k = p->rcvbuf_end - p->rcvbuf_start;
  if (k > n) k = n;
  if (k <= 0) return 0;
  std::memcpy(out, p->rcvbuf + p->rcvbuf_start, static_cast<size_t>(k));
  p->rcvbuf_start += k;
  return k;
}

// The buffer, made on first use and registered under the socket; null when memory is short.
char* read_ahead_buffer(ctn_pd* p) {
  if (!p->rcvbuf) {
    p->rcvbuf = static_cast<char*>(std::malloc(kReadAhead));
    if (!p->rcvbuf) return nullptr;
    std::lock_guard<std::mutex> hold(g_buffered_lock);
    g_buffered[p->connection_socket] = p;
  }
  // Both marks go back to zero, which would discard unread bytes, so callers drain the buffer with
  // take_buffered before they come here.
  p->rcvbuf_start = p->rcvbuf_end = 0;
  return p->rcvbuf;
}

// Lookup errors in the numbering the host line reports them with.
enum { LOOKUP_NOT_FOUND = 11001, LOOKUP_TRY_AGAIN = 11002, LOOKUP_NO_RECOVERY = 11003,
       LOOKUP_NO_DATA = 11004 };

// Set by resolve and read by its callers right after a failure; the next lookup overwrites it.
int g_lookup_error = 0;

// What each lookup error reads as in a connection error's description.
struct LookupErrorText {
  int code;
  const char* text;
};
constexpr LookupErrorText kLookupErrorTexts[] = {
    {0, ""},
    {LOOKUP_NOT_FOUND, "(no such host entry is known)"},
    {LOOKUP_TRY_AGAIN,
     "(try again - local server did not receive a response from an authoritative server)"},
    {LOOKUP_NO_RECOVERY, "(an unexpected server failure was encountered)"},
    {LOOKUP_NO_DATA, "(the requested name is valid but does not have an IP address)"},
};

const char* lookup_error_text(int code) {
  for (const auto& row : kLookupErrorTexts) {
    if (row.code == code) return row.text;
  }
  // A code outside the table is formatted into one static buffer, so the text holds only until the
  // next such code.
  static char other[48];
  std::snprintf(other, sizeof other, "(h_errno = %d)", code);
  return other;
}

// A dotted address is taken as it stands; any other text is looked up (first IPv4 address).
bool resolve(const char* name, in_addr* out) {
  // Cleared first so that no error of an earlier lookup remains after a success.
  g_lookup_error = 0;
  if (inet_pton(AF_INET, name, out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(name, nullptr, &hints, &res);
  if (rc != 0 || !res) {
    // The platform's getaddrinfo codes are mapped to the numbers above, which lookup_error_text
    // can put in words. A code without a counterpart is kept as it is and shown as a number.
    switch (rc) {
      case EAI_NONAME: g_lookup_error = LOOKUP_NOT_FOUND; break;
      case EAI_AGAIN: g_lookup_error = LOOKUP_TRY_AGAIN; break;
      case EAI_FAIL: g_lookup_error = LOOKUP_NO_RECOVERY; break;
#ifdef EAI_NODATA
      case EAI_NODATA: g_lookup_error = LOOKUP_NO_DATA; break;
#endif
#ifdef EAI_ADDRFAMILY
      case EAI_ADDRFAMILY: g_lookup_error = LOOKUP_NO_DATA; break;
#endif
      default: g_lookup_error = rc ? rc : LOOKUP_NO_DATA; break;
    }
    if (res) freeaddrinfo(res);
    return false;
  }
  *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  freeaddrinfo(res);
  return true;
}

// The port in network byte order, as sockaddr_in wants it. A missing or empty text gives 0, with
// which bind lets the system choose a free port.
uint16_t port_of(const char* terminus_id) {
  if (!terminus_id || !*terminus_id) return 0;
  return htons(static_cast<uint16_t>(std::atoi(terminus_id)));
}

bool is_empty(const char* s) { return !s || !*s; }

bool is_loopback(in_addr a) { return (ntohl(a.s_addr) >> 24) == 127; }

bool bound_to_loopback(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // A failed getsockname counts as not bound to loopback, which makes ctn_passive_open bind the
  // terminus afresh.
  return getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 && is_loopback(a.sin_addr);
}

// Fills the shared description buffer from errno, so it must run straight after the failing call,
// before a close or another call can change errno. The format takes exactly one %s.
void describe(const char* format) {
  std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf, format, std::strerror(errno));
}

bool set_nonblocking(int fd, bool on) {
  // The flags are read first so that only O_NONBLOCK changes and the others stay as they are.
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(fd, F_SETFL, flags) == 0;
}

// ctn_write already gathers small pieces in the send buffer, so the system need not hold back a
// flushed short packet to wait for more. A failure is ignored, as the line works without the
// option.
void set_nodelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The errors that mean the peer is gone; the senders report them as 101, and other failures as 2.
bool dropped_on_write(int e) { return e == EPIPE || e == ECONNRESET || e == ESHUTDOWN; }

// An accepted connection that cannot be taken into use is closed again, so that a peer which
// resets at once leaves no socket behind; the terminus goes on listening.
void drop_accepted(ctn* self) {
  ctn_pd* p = self->pdata();
  if (p->connection_socket >= 0 && p->connection_socket != p->terminus_socket) {
    ::close(p->connection_socket);
    p->connection_socket = -1;
  }
}

// The user id that owns this machine's socket whose end is `theirs` and whose peer is `ours`,
// read from the kernel's tables of TCP sockets (a peer that speaks IPv6 stands in the second
// one under its IPv4-mapped address); -1 when no socket of this machine has that end.
long local_owner(const sockaddr_in& theirs, const sockaddr_in& ours) {
  char v4[40], v6[100];
  std::snprintf(v4, sizeof v4, "%08X:%04X %08X:%04X", theirs.sin_addr.s_addr,
                ntohs(theirs.sin_port), ours.sin_addr.s_addr, ntohs(ours.sin_port));
  std::snprintf(v6, sizeof v6, "0000000000000000FFFF0000%08X:%04X 0000000000000000FFFF0000%08X:%04X",
                theirs.sin_addr.s_addr, ntohs(theirs.sin_port), ours.sin_addr.s_addr,
                ntohs(ours.sin_port));
  const struct {
    // The peer's own socket is the one sought, so the peer's end stands first, in the local
    // column, and our end second.
    const char* table;
    const char* ends;
  } tables[] = {{"/proc/net/tcp", v4}, {"/proc/net/tcp6", v6}};
  // A table that can't be opened is skipped, and the second one is searched only when the first
  // has no owner to give.
  for (const auto& t : tables) {
    std::FILE* f = std::fopen(t.table, "re");
    if (!f) continue;
    char line[512];
    long owner = -1;
    const size_t width = std::strlen(t.ends);
    while (owner < 0 && std::fgets(line, sizeof line, f)) {
      // "sl: local rem st tx:rx tr:when retrnsmt uid ..."
      const char* colon = std::strchr(line, ':');
      // The header line and a line without a slot number followed by a colon hold no socket.
      if (!colon) continue;
      const char* ends = colon + 1;
      while (*ends == ' ') ++ends;
      if (strncasecmp(ends, t.ends, width) != 0) continue;
      unsigned long uid = 0;
      // Skips state, the queue sizes, the timer pair and the retransmit count, each in
      // hexadecimal, to reach the decimal user id.
      if (std::sscanf(ends + width, "%*x %*x:%*x %*x:%*x %*x %lu", &uid) == 1)
        owner = static_cast<long>(uid);
    }
    std::fclose(f);
    if (owner >= 0) return owner;
  }
  return -1;
}

// A peer on this machine is let in only when it is our own user; a peer on loopback that has no
// socket to be found is not let in either. A peer elsewhere is left to the host's logon.
bool peer_allowed(const sockaddr_in& theirs, const sockaddr_in& ours, long* owner) {
  *owner = local_owner(theirs, ours);
  // An owner that was found decides alone, even for a peer that uses an address other than
  // loopback. The owner is also handed back for the log line of a refusal.
  if (*owner >= 0) return *owner == static_cast<long>(::geteuid());
  return !is_loopback(theirs.sin_addr);
}

// Sizes and allocates the send buffer and grants both directions (the common end of both opens).
// Returns 0; or raises and returns -1; or, for an accepted peer that may not come in, closes
// its connection and returns 1.
int finish_open(ctn* self, const void* marker, const char* method, const char* malloc_text) {
  // Called once connection_socket is connected. An accepted socket differs from the terminus,
  // while an actively opened one is the terminus itself; drop_accepted relies on that difference
  // and leaves the latter open.
  ctn_pd* p = self->pdata();
  socklen_t len = sizeof p->foreign_addr;
  if (getpeername(p->connection_socket, reinterpret_cast<sockaddr*>(&p->foreign_addr), &len) != 0) {
    // The description is made before drop_accepted, whose close could overwrite errno.
    describe("getpeername error - %s");
    drop_accepted(self);
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 2, seed_exc_descrip_buf);
    return -1;
  }
  // Only accepted peers are checked; in an active open this side chose the peer.
  if (p->connection_socket != p->terminus_socket) {
    sockaddr_in ours{};
    len = sizeof ours;
    long owner = -1;
    if (getsockname(p->connection_socket, reinterpret_cast<sockaddr*>(&ours), &len) != 0 ||
        !peer_allowed(p->foreign_addr, ours, &owner)) {
      char from[INET_ADDRSTRLEN] = "";
      inet_ntop(AF_INET, &p->foreign_addr.sin_addr, from, sizeof from);
      seed_log("%s: peer %s:%u of user %ld refused\n", method, from,
               static_cast<unsigned>(ntohs(p->foreign_addr.sin_port)), owner);
      drop_accepted(self);
      return 1;
    }
  }
  int size = 0;
  len = sizeof size;
  // The send buffer gets the size that the system reports for the socket's own, so a full buffer
  // is about what the socket can take at once.
  if (getsockopt(p->connection_socket, SOL_SOCKET, SO_SNDBUF, &size, &len) != 0) {
    describe("SO_SNDBUFF getsockopt error - %s");
    drop_accepted(self);
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 2, seed_exc_descrip_buf);
    return -1;
  }
  if (size < MIN_SNDBUF_LEN) {
    drop_accepted(self);
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 2,
                     "detected failure to satisfy the internal condition sndbuf_len >= "
                     "MIN_SNDBUF_LEN");
    return -1;
  }
  // A buffer left from an earlier opening is released here; free accepts null on the first one.
  std::free(p->sndbuf);
  p->sndbuf = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  if (!p->sndbuf) {
    describe(malloc_text);
    drop_accepted(self);
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 2, seed_exc_descrip_buf);
    return -1;
  }
  p->sndbuf_len = p->sndbuf_free = size;
  p->sndbuf_pos = p->sndbuf;
  set_nodelay(p->connection_socket);
  // The permissions are granted last, so an opening that failed on the way leaves the line closed
  // to read and write.
  p->perms = CTN_R | CTN_W;
  return 0;
}

// Replaces the terminus by a fresh socket bound to the local address (or to `where`).
int replace_terminus(ctn* self, const void* marker, const char* method,
                     const sockaddr_in* where = nullptr) {
  // The new socket is made and prepared before the old one is closed, so a failure up to there
  // leaves the line with its working terminus.
  ctn_pd* p = self->pdata();
  if (!where) where = &p->local_addr;
  int fresh = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fresh < 0) {
    describe("socket error - can't create replacement stream socket - %s");
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 2, seed_exc_descrip_buf);
    return -1;
  }
  // Lets the new socket take the same local port although connections of the old one may still
  // linger in the system.
  int one = 1;
  if (setsockopt(fresh, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    describe("setsockopt error - can't reuse local port of terminus socket - %s");
    ::close(fresh);
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 2, seed_exc_descrip_buf);
    return -1;
  }
  if (p->terminus_socket >= 0 && ::close(p->terminus_socket) != 0) {
    describe("close error - can't close client socket - %s");
    p->terminus_socket = p->connection_socket = fresh;
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 2, seed_exc_descrip_buf);
    return -1;
  }
  // Both fields get the new socket before bind, since the old number is closed by now. Equal
  // fields mean a terminus that is neither listening nor replaced by an accepted connection.
  p->terminus_socket = p->connection_socket = fresh;
  if (bind(fresh, reinterpret_cast<const sockaddr*>(where), sizeof *where) != 0) {
    describe("bind error - can't bind local address to replacement stream - %s");
    self->go_->raise(self, marker, SEED_FILE, __LINE__, method, 2, seed_exc_descrip_buf);
    return -1;
  }
  return 0;
}

void ctn_flush(ctn* self);

// Waits for a peer and returns with the line open both ways, or raises. The state lies in the two
// sockets: when they are equal the terminus is not listening yet; when they differ it is, and a
// later call goes straight to accept.
void ctn_passive_open(ctn* self) {
  SEED_ROUTINE;
  ctn_pd* p = self->pdata();
  if (p->perms & (CTN_R | CTN_W)) {
    SEED_RAISE(self, "passive_open", 1,
               "detected failure to satisfy the entrypoint precondition "
               "!CTN_PERM_GRANTED(self,CTN_R) && !CTN_PERM_GRANTED(self,CTN_W)");
    return;
  }
  p->nowait_mark = 0;
  if (p->connection_socket == p->terminus_socket) {
    // A line made with no host that tried a peer elsewhere still listens on loopback only.
    if (p->loopback_default && !bound_to_loopback(p->terminus_socket) &&
        replace_terminus(self, &seed_marker_, "passive_open") != 0)
      return;
    if (listen(p->terminus_socket, 5) != 0) {
      describe("listen error - %s");
      SEED_RAISE(self, "passive_open", 2, seed_exc_descrip_buf);
      return;
    }
    // Marks the terminus as listening while no connection is accepted. Without it the next call
    // would listen again and drop_accepted could not tell the two sockets apart.
    p->connection_socket = -1;
  }
  // A refused peer is closed at once and the terminus waits for the next one.
  for (;;) {
    socklen_t len = sizeof p->foreign_addr;
    int fd;
    // A signal that interrupts the wait only restarts it.
    do {
      fd = accept4(p->terminus_socket, reinterpret_cast<sockaddr*>(&p->foreign_addr), &len,
                   SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      describe("accept error - %s");
      SEED_RAISE(self, "passive_open", 2, seed_exc_descrip_buf);
      return;
    }
    p->connection_socket = fd;
    // Only 1, a refused peer, goes round again; success and a raised error both end the call.
    if (finish_open(self, &seed_marker_, "passive_open", "malloc error - %s") != 1) return;
  }
}

// Connects the terminus itself, so that afterwards it also serves as the connection and the
// conversation leaves from the line's own port. The second parameter is not used.
void ctn_active_open(ctn* self, const char*, const char* foreign_processor_id,
                     const char* foreign_terminus_id) {
  SEED_ROUTINE;
  ctn_pd* p = self->pdata();
  if ((p->perms & (CTN_R | CTN_W)) || !foreign_processor_id || !foreign_terminus_id) {
    SEED_RAISE(self, "active_open", 1,
               "detected failure to satisfy the entrypoint precondition !CTN_PERM_GRANTED(self, "
               "CTN_R) && !CTN_PERM_GRANTED(self, CTN_W) && foreign_processor_id != NULL && "
               "foreign_terminus_id != NULL");
    return;
  }
  p->nowait_mark = 0;
  // The terminus has been set listening by a passive open, and a listening socket can't connect,
  // so a fresh one takes its place.
  if (p->connection_socket != p->terminus_socket) {
    if (replace_terminus(self, &seed_marker_, "active_open") != 0) return;
  }
  sockaddr_in foreign{};
  foreign.sin_family = AF_INET;
  foreign.sin_port = port_of(foreign_terminus_id);
  if (!resolve(foreign_processor_id, &foreign.sin_addr)) {
    std::snprintf(seed_exc_descrip_buf, sizeof seed_exc_descrip_buf,
                  "gethostbyname error - unable to open %s:%s - %s", foreign_processor_id,
                  foreign_terminus_id, lookup_error_text(g_lookup_error));
    SEED_RAISE(self, "active_open", 2, seed_exc_descrip_buf);
    return;
  }
  p->foreign_addr = foreign;
  // A socket on loopback reaches no other machine: for a peer elsewhere the line made with no
  // host speaks from any address, on the same port. Closing binds it to loopback again.
  if (p->loopback_default && !is_loopback(foreign.sin_addr)) {
    // Only a copy gets the open address; local_addr keeps loopback, which is what replace_terminus
    // binds when the line is closed.
    sockaddr_in any = p->local_addr;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (replace_terminus(self, &seed_marker_, "active_open", &any) != 0) return;
  }
  int rc;
  do {
    rc = connect(p->terminus_socket, reinterpret_cast<sockaddr*>(&foreign), sizeof foreign);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // The number is picked before describe runs, as formatting may change errno. 102 is a timeout,
    // 103 a refusal and 2 anything else.
    int number = errno == ETIMEDOUT ? 102 : errno == ECONNREFUSED ? 103 : 2;
    describe("connect error - can't connect to foreign socket - %s");
    SEED_RAISE(self, "active_open", number, seed_exc_descrip_buf);
    return;
  }
  p->connection_socket = p->terminus_socket;
  finish_open(self, &seed_marker_, "active_open", "malloc error - can't allocate send buffer - %s");
}

void ctn_terminus_ids(ctn* self, const char** protocol, const char** processor_id,
                      const char** terminus_id) {
  // The answers point into static buffers shared by all lines, so a caller must copy them before
  // the next call. Each out pointer may be null.
  static char address[INET_ADDRSTRLEN];
  static char port[8];
  ctn_pd* p = self->pdata();
  // The address comes from local_machine_addr, set when the line was created, and the port from
  // local_addr, which holds the one the system really gave.
  in_addr a{};
  a.s_addr = p->local_machine_addr;
  inet_ntop(AF_INET, &a, address, sizeof address);
  std::snprintf(port, sizeof port, "%u", static_cast<unsigned>(ntohs(p->local_addr.sin_port)));
  if (protocol) *protocol = "TCP";
  if (processor_id) *processor_id = address;
  if (terminus_id) *terminus_id = port;
}

// With nowait it hands out what is there, up to n bytes, or 0 when nothing has arrived; without
// it, it returns only when all n bytes are in or an error is raised. Both ways first empty the
// read-ahead buffer, since its bytes came earlier than those in the socket.
int ctn_read(ctn* self, int nowait, void* buffer, int n) {
  SEED_ROUTINE;
  ctn_pd* p = self->pdata();
  if (!(p->perms & CTN_R)) {
    SEED_RAISE(self, "read", 1,
               "detected failure to satisfy the entrypoint precondition CTN_PERM_GRANTED(self,CTN_R)");
    return 0;
  }
  SEED_TRY {
    char* out = static_cast<char*>(buffer);
    if (nowait) {
      // nowait_mark remembers that the socket is already nonblocking, which spares a system call
      // on each further read.
      if (!p->nowait_mark) {
        if (!set_nonblocking(p->connection_socket, true)) {
          describe("F_SETFL fcntl error - can't set nonblocking flag - %s");
          SEED_RAISE(self, "read", 2, seed_exc_descrip_buf);
          return 0;
        }
        p->nowait_mark = 1;
      }
      int buffered = take_buffered(p, out, n);
      if (buffered > 0) {
        // Normal returns from inside the SEED_TRY block go through SEED_POP first; the paths that
        // raise do not.
        SEED_POP;
        return buffered;
      }
      // A small request is served through the buffer: if 4 bytes are asked for and 100 are
      // waiting, one recv takes all 100, 4 are handed out and 96 stay for the next calls. Large
      // requests, or a lack of memory, receive directly into the caller's buffer.
      char* ahead = n < kReadAhead ? read_ahead_buffer(p) : nullptr;
      ssize_t got;
      do {
        got = ahead ? recv(p->connection_socket, ahead, kReadAhead, 0)
                    : recv(p->connection_socket, out, static_cast<size_t>(n), 0);
      } while (got < 0 && errno == EINTR);
      if (ahead && got > 0) {
        p->rcvbuf_end = static_cast<int>(got);
        // From here got is the number handed to the caller and no longer the number received.
        got = take_buffered(p, out, n);
      }
      if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          SEED_POP;
          return 0;
        }
        int number = errno == ECONNRESET ? 101 : 2;
        describe("read error - %s");
        SEED_RAISE(self, "read", number, seed_exc_descrip_buf);
        return 0;
      }
      SEED_POP;
      return static_cast<int>(got);
    }
    int done = take_buffered(p, out, n);
    while (done < n) {
      // Here the read-ahead buffer is empty, because take_buffered gave less than was still
      // wanted; read_ahead_buffer may therefore reset it.
      int ask = n - done < 32767 ? n - done : 32767;
      // A small rest is read ahead with what else the socket holds; a large one goes straight in.
      char* ahead = ask < kReadAhead ? read_ahead_buffer(p) : nullptr;
      ssize_t got = ahead ? recv(p->connection_socket, ahead, kReadAhead, 0)
                          : recv(p->connection_socket, out + done, static_cast<size_t>(ask), 0);
      if (ahead && got > 0) {
        p->rcvbuf_end = static_cast<int>(got);
        // May hand out less than is still missing, in which case the loop receives again; any
        // surplus stays buffered for the next read.
        done += take_buffered(p, out + done, n - done);
        continue;
      }
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {  // left in no-wait mode: wait for input
          // The socket stays nonblocking, so without this unlimited poll the loop would spin until
          // input came.
          pollfd pf{p->connection_socket, POLLIN, 0};
          poll(&pf, 1, -1);
          continue;
        }
        int number = errno == ECONNRESET ? 101 : 2;
        describe("read error - %s");
        SEED_RAISE(self, "read", number, seed_exc_descrip_buf);
        return 0;
      }
      if (got == 0) {
        // Both directions end, or reading alone on a line whose writing was closed already.
        self->go()->close(self, p->perms & (CTN_R | CTN_W));
        SEED_RAISE(self, "read", 101, "network connection dropped");
        return 0;
      }
      done += static_cast<int>(got);
    }
    SEED_POP;
    return n;
  }
  SEED_LANDED(obj) {
    SEED_RAISE(self, "read", 2, seed_describe_landing(obj));
    return 0;
  }
  SEED_END
}

// Sends the buffered bytes; returns 0, or raises and returns -1.
int send_all(ctn* self, const void* marker) {
  ctn_pd* p = self->pdata();
  const char* at = p->sndbuf;
  size_t left = static_cast<size_t>(p->sndbuf_pos - p->sndbuf);
  while (left > 0) {
    // MSG_NOSIGNAL turns a write to a dropped connection into EPIPE; without it SIGPIPE would by
    // default end the process.
    ssize_t sent = send(p->connection_socket, at, left, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      int number = dropped_on_write(errno) ? 101 : 2;
      describe("write error - %s");
      self->go_->raise(self, marker, SEED_FILE, __LINE__, "write", number, seed_exc_descrip_buf);
      return -1;
    }
    at += sent;
    left -= static_cast<size_t>(sent);
  }
  p->sndbuf_pos = p->sndbuf;
  p->sndbuf_free = p->sndbuf_len;
  return 0;
}

void ctn_flush(ctn* self) {
  SEED_ROUTINE;
  ctn_pd* p = self->pdata();
  if (!(p->perms & CTN_W)) {
    SEED_RAISE(self, "flush", 1,
               "detected failure to satisfy the entrypoint precondition CTN_PERM_GRANTED(self,CTN_W)");
    return;
  }
  if (p->sndbuf_pos == p->sndbuf) return;
  // The socket has to block here, because send_all treats a full socket, EAGAIN, as a write error.
  if (p->nowait_mark) {
    if (!set_nonblocking(p->connection_socket, false)) {
      describe("FIONBIO ioctl error - can't clear nonblocking flag - %s");
      SEED_RAISE(self, "flush", 2, seed_exc_descrip_buf);
      return;
    }
    p->nowait_mark = 0;
  }
  send_all(self, &seed_marker_);
}

// With nowait it sends directly and returns how many bytes went out, which may be fewer than n or
// 0. Otherwise it copies all n into the send buffer, where they stay until the buffer fills up or
// someone flushes.
int ctn_write(ctn* self, int nowait, const void* buffer, int n) {
  SEED_ROUTINE;
  ctn_pd* p = self->pdata();
  if (!(p->perms & CTN_W)) {
    SEED_RAISE(self, "write", 1,
               "detected failure to satisfy the entrypoint precondition CTN_PERM_GRANTED(self,CTN_W)");
    return 0;
  }
  SEED_TRY {
    const char* in = static_cast<const char*>(buffer);
    if (nowait) {
      // Bytes buffered by earlier calls must go out first, or these would overtake them. The flush
      // may set the socket blocking, so the mark is looked at only afterwards.
      if (p->sndbuf_pos != p->sndbuf) self->go()->flush(self);
      if (!p->nowait_mark) {
        if (!set_nonblocking(p->connection_socket, true)) {
          describe("FIONBIO ioctl error - can't set nonblocking flag - %s");
          SEED_RAISE(self, "write", 2, seed_exc_descrip_buf);
          return 0;
        }
        p->nowait_mark = 1;
      }
      ssize_t sent;
      do {
        sent = send(p->connection_socket, in, static_cast<size_t>(n), MSG_NOSIGNAL);
      } while (sent < 0 && errno == EINTR);
      if (sent < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          SEED_POP;
          return 0;
        }
        int number = dropped_on_write(errno) ? 101 : 2;
        describe("write error - %s");
        SEED_RAISE(self, "write", number, seed_exc_descrip_buf);
        return 0;
      }
      SEED_POP;
      return static_cast<int>(sent);
    }
    if (p->nowait_mark) {
      if (!set_nonblocking(p->connection_socket, false)) {
        describe("FIONBIO ioctl error - can't clear nonblocking flag - %s");
        SEED_RAISE(self, "write", 2, seed_exc_descrip_buf);
        return 0;
      }
      p->nowait_mark = 0;
    }
    int done = 0;
    while (done < n) {
      if (p->sndbuf_free == 0) self->go()->flush(self);
      // Fills what is free and goes round for the rest: with 300 bytes free and 1000 to write, 300
      // are copied, the full buffer is flushed and the other 700 follow.
      int chunk = n - done < p->sndbuf_free ? n - done : p->sndbuf_free;
      std::memcpy(p->sndbuf_pos, in + done, static_cast<size_t>(chunk));
      p->sndbuf_pos += chunk;
      p->sndbuf_free -= chunk;
      done += chunk;
      // A buffer that has just filled is sent at once, even when this call has nothing more to
      // add.
      if (p->sndbuf_free == 0) self->go()->flush(self);
    }
    SEED_POP;
    return n;
  }
  SEED_LANDED(obj) {
    SEED_RAISE(self, "write", 2, seed_describe_landing(obj));
    return 0;
  }
  SEED_END
}

// Tells whether a read would find something, without waiting and without taking any bytes.
int ctn_input_pending(ctn* self) {
  SEED_ROUTINE;
  ctn_pd* p = self->pdata();
  // Bytes read ahead have left the socket, so poll alone would miss them.
  if (p->rcvbuf_end > p->rcvbuf_start) return 1;
  // A connection socket of -1 is passed over by poll and so counts as no input. A peer that has
  // closed counts as input, so the next read notices the end.
  pollfd pf{p->connection_socket, POLLIN, 0};
  int rc;
  do {
    rc = poll(&pf, 1, 0);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    int number = errno == ECONNRESET ? 101 : 2;
    describe("select error - %s");
    SEED_RAISE(self, "input_pending", number, seed_exc_descrip_buf);
    return 0;
  }
  return rc > 0 ? 1 : 0;
}

// Takes back the given permissions, which must all be held. The buffers and the connection go only
// when none is left; until then a half-closed line keeps both.
void ctn_close(ctn* self, int perms) {
  SEED_ROUTINE;
  ctn_pd* p = self->pdata();
  if (perms == 0 || (p->perms & perms) != perms) {
    SEED_RAISE(self, "close", 1,
               "detected failure to satisfy the entrypoint precondition "
               "CTN_PERM_GRANTED(self,access)");
    return;
  }
  SEED_TRY {
    if (perms == CTN_W) self->go()->flush(self);
    p->perms = static_cast<uint16_t>(p->perms & ~perms);
    if (p->perms != 0) {
      // The other direction is still open, so the connection and both buffers stay.
      SEED_POP;
      return;
    }
    std::free(p->sndbuf);
    p->sndbuf = p->sndbuf_pos = nullptr;
    p->sndbuf_len = p->sndbuf_free = 0;
    p->nowait_mark = 0;
    forget_buffer(p);
    if (p->connection_socket != p->terminus_socket) {
      // The accepted connection ends while the terminus goes on listening; -1 in the field sends
      // the next passive open straight to accept.
      int fd = p->connection_socket;
      p->connection_socket = -1;
      if (::close(fd) != 0) {
        describe("close error - can't close server socket - %s");
        SEED_RAISE(self, "close", 2, seed_exc_descrip_buf);
        return;
      }
      sock_term();
    } else if (replace_terminus(self, &seed_marker_, "close") != 0) {
      return;
    }
    SEED_POP;
    return;
  }
  SEED_LANDED(obj) {
    SEED_RAISE(self, "close", 2, seed_describe_landing(obj));
    return;
  }
  SEED_END
}

// Answers 1 only when both directions are open; a half-closed line gives 0.
int ctn_perms_granted(ctn* self) {
  return (self->pdata()->perms & (CTN_R | CTN_W)) == (CTN_R | CTN_W) ? 1 : 0;
}

// A comparison with null answers 0; any other one writes the message and ends the process with
// code 1.
int ctn_equal(seed*, seed* other) {
  if (!other) return 0;
  std::fprintf(stderr,
               "%s: program terminated due to requested invocation           of unimplemented "
               "method \"equal\".\n",
               "r7kctn");
  std::fflush(stderr);
  std::exit(1);
}
}  // namespace

seed_classdesc_t ctn_classdesc = {&seed_classdesc, &ctn_table};

// For code that waits on the bare socket: bytes already read ahead no longer wake it, so this
// count has to be asked as well. A socket with no registered buffer gives 0.
int ctn_buffered_input(int socket) {
  std::lock_guard<std::mutex> hold(g_buffered_lock);
  auto it = g_buffered.find(socket);
  return it == g_buffered.end() ? 0 : it->second->rcvbuf_end - it->second->rcvbuf_start;
}

// POSIX sockets need no library set up or shut down, so these two have nothing to do; errno
// carries the socket errors.
int sock_init() { return 0; }
void sock_term() {}
int sock_errno() { return errno; }

int ctn_initclass() {
  if (ctn_ready) return 0;
  seed_initclass();
  // The inherited entries come first, so that the assignments below stand over them.
  seed_inherit_table(&ctn_table, seed_classdesc.methods, sizeof(seed_go));
  ctn_table.class_name = "ctn";
  ctn_table.equal = ctn_equal;
  ctn_table.pdata_size = sizeof(ctn_pd);
  // The table's entry takes a seed, so the call is adapted to the line's own type.
  ctn_table.finalizeobj = [](seed* s) { return ctn_finalizeobj(static_cast<ctn*>(s)); };
  ctn_table.passive_open = ctn_passive_open;
  ctn_table.active_open = ctn_active_open;
  ctn_table.terminus_ids = ctn_terminus_ids;
  ctn_table.read = ctn_read;
  ctn_table.write = ctn_write;
  ctn_table.flush = ctn_flush;
  ctn_table.input_pending = ctn_input_pending;
  ctn_table.close = ctn_close;
  ctn_table.perms_granted = ctn_perms_granted;
  ctn_ready = true;
  return 0;
}

int ctn_initobj(ctn* self) {
  seed_initobj(self);
  ctn_pd* p = self->pdata();
  sock_init();
  p->terminus_socket = p->connection_socket = -1;
  // Programs the engine starts must not inherit a line.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    seed_log("ctn_initobj: can't create stream socket - %s\n", std::strerror(errno));
    // Set after the log line, which still needed the real errno; ctn_create passes this number on.
    errno = 2;
    return -1;
  }
  // The line binds its local address again after an active conversation (see close); the
  // system lets the fresh socket have the port only when the first one allowed reuse as well.
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  std::memset(&p->local_addr, 0, sizeof p->local_addr);
  std::memset(&p->foreign_addr, 0, sizeof p->foreign_addr);
  p->local_machine_addr = 0;
  p->host_entry.s_addr = 0;
  // Equal sockets are the state of a line that neither listens nor is connected.
  p->terminus_socket = p->connection_socket = fd;
  p->sndbuf = p->sndbuf_pos = nullptr;
  p->sndbuf_len = p->sndbuf_free = 0;
  p->perms = 0;
  p->nowait_mark = 0;
  p->loopback_default = 0;
  p->rcvbuf = nullptr;
  p->rcvbuf_start = p->rcvbuf_end = 0;
  return 0;
}

// Closes each socket once. On a line opened actively both fields hold the same number, so the
// first close covers it; on one without permissions only the terminus is closed.
int ctn_finalizeobj(ctn* self) {
  ctn_pd* p = self->pdata();
  forget_buffer(p);
  std::free(p->sndbuf);
  p->sndbuf = p->sndbuf_pos = nullptr;
  bool granted = (p->perms & (CTN_R | CTN_W)) != 0;
  if (granted && p->connection_socket >= 0) {
    ::close(p->connection_socket);
    sock_term();
  }
  // A line that is only bound still holds its terminus, which goes with the line too.
  if (p->terminus_socket >= 0 && (p->connection_socket != p->terminus_socket || !granted)) {
    ::close(p->terminus_socket);
    sock_term();
  }
  p->terminus_socket = p->connection_socket = -1;
  p->perms = 0;
  return seed_finalizeobj(self);
}

ctn* ctn_new() {
  ctn_initclass();
  auto* line = static_cast<ctn*>(seed_alloc_object(&ctn_table, "ctn_new"));
  if (!line) return nullptr;
  if (ctn_initobj(line) != 0) {
    // No socket was opened, so releasing the two allocations is enough.
    std::free(line->pdata_);
    std::free(line);
    return nullptr;
  }
  return line;
}

// Makes a line bound to a local address but neither listening nor connected. On failure it answers
// null with the reason in errno.
ctn* ctn_create(const char* processor_id, const char* terminus_id) {
  ctn* line = ctn_new();
  if (!line) {
    // Numbers 3 and 4 are passed on as they are; any other value becomes 2.
    if (errno != 3 && errno != 4) errno = 2;
    return nullptr;
  }
  ctn_pd* p = line->pdata();
  p->local_addr.sin_family = AF_INET;
  p->local_addr.sin_port = port_of(terminus_id);
  auto fail = [&](int number) {
    // The line is destroyed before errno is set, since the calls made on the way may change it.
    line->go_->destroy(line);
    errno = number;
    return static_cast<ctn*>(nullptr);
  };
  if (is_empty(processor_id)) {
    // No host named: the terminus listens where only this machine reaches it, and the address
    // its location gives a peer is that one.
    p->local_addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(p->terminus_socket, reinterpret_cast<sockaddr*>(&p->local_addr),
             sizeof p->local_addr) != 0) {
      seed_log("ctn_create: can't bind local address - %s\n", std::strerror(errno));
      return fail(2);
    }
    p->host_entry = p->local_addr.sin_addr;
    p->local_machine_addr = p->local_addr.sin_addr.s_addr;
    // Remembers that loopback was only the default, which lets ctn_active_open leave it for a peer
    // elsewhere. A line given a host keeps its address.
    p->loopback_default = 1;
  } else {
    in_addr addr{};
    if (!resolve(processor_id, &addr)) {
      seed_log("ctn_create: host name error - %s %s\n", processor_id,
               lookup_error_text(g_lookup_error));
      return fail(2);
    }
    p->host_entry = addr;
    p->local_addr.sin_addr = addr;
    if (bind(p->terminus_socket, reinterpret_cast<sockaddr*>(&p->local_addr),
             sizeof p->local_addr) != 0) {
      seed_log("ctn_create: can't bind local address - %s\n", std::strerror(errno));
      return fail(2);
    }
    p->local_machine_addr = addr.s_addr;
  }
  socklen_t len = sizeof p->local_addr;
  // Reads the address back because port 0 made the system choose one. With the real port in
  // local_addr, ctn_terminus_ids can report it and replace_terminus can bind the same port again.
  if (getsockname(p->terminus_socket, reinterpret_cast<sockaddr*>(&p->local_addr), &len) != 0) {
    seed_log("ctn_create: getsockname error - %s\n", std::strerror(errno));
    return fail(2);
  }
  p->connection_socket = p->terminus_socket;
  return line;
}
