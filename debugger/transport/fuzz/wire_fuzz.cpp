// Feeds arbitrary bytes, as a host peer would send them, to a serving connection-and-call
// object over loopback: call headers, bindings, notifications and parameter datums.
#include "transport/r7ksker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
sker* g_server = nullptr;
uint16_t g_port = 0;

struct Sink {
  int32_t number = 0;
  char* text = nullptr;
  int32_t text_len = 0;
  char* bytes = nullptr;
  int32_t bytes_len = 0;
  int result = 0;
};
Sink g_plain, g_abandon;

int reader(void* ctx, sker* s) {
  auto* k = static_cast<Sink*>(ctx);
  SEED_TRAPPED({
    s->go()->get_params(s, 0, nullptr, netint_create_by_addr(&k->number),
                        netstr_create_by_addr(&k->text, &k->text_len),
                        netopaq_create_by_addr(&k->bytes, &k->bytes_len), nullptr);
  });
  std::free(k->text);
  std::free(k->bytes);
  k->text = k->bytes = nullptr;
  return k->result;
}

int connect_client() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(g_port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the end of a conversation leaves, so that the next input starts a fresh one.
void reset_conversation() {
  sker_pd* p = g_server->pdata();
  ctn* line = g_server->line();
  if (line->pdata()->perms) SEED_TRAPPED({ line->go()->close(line, line->pdata()->perms); });
  p->open = p->closing = 0;
  p->call_abandoned = 0;
  p->prefetched_typeid = 0;
  p->current_procedure = nullptr;
  p->current_context = nullptr;
  g_server->go()->flush_bindings(g_server);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  seed_set_log_to_stream(std::fopen("/dev/null", "w"));
  g_server = sker_create("TCP::127.0.0.1");
  if (!g_server) std::abort();
  g_abandon.result = 1;
  g_server->go()->export_proc(g_server, "Read", reader, &g_plain);
  g_server->go()->export_proc(g_server, "Drop", reader, &g_abandon);
  g_server->go()->export_proc(g_server, "Null", nullptr, nullptr);
  sker_class_export* ce = g_server->go()->export_class(g_server, "C");
  g_server->go()->export_object(g_server, ce, "o", &g_plain);
  g_server->go()->export_method(g_server, ce, "m", reader);
  g_server->go()->import_proc(g_server, "Back");
  const char* port;
  g_server->line()->go()->terminus_ids(g_server->line(), nullptr, nullptr, &port);
  g_port = static_cast<uint16_t>(std::atoi(port));
  // The first accept also starts the listening; a dialler keeps trying until it does.
  int first = -1;
  std::thread dialer([&] {
    for (int i = 0; i < 500 && first < 0; ++i) {
      first = connect_client();
      if (first < 0) usleep(10000);
    }
  });
  g_server->go()->service_exports(g_server, 0);
  dialer.join();
  if (first < 0) std::abort();
  close(first);
  reset_conversation();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 32768) size = 32768;  // stays within the socket buffers without a reader
  int fd = connect_client();
  if (fd < 0) std::abort();
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  shutdown(fd, SHUT_WR);
  SEED_TRAPPED({ g_server->go()->service_exports(g_server, 0); });  // accepts the peer
  for (int i = 0; i < 100000 && g_server->pdata()->open && g_server->line()->pdata()->perms; ++i)
    SEED_TRAPPED({ g_server->go()->service_exports(g_server, 0); });
  if (seed_exc_trap_stack.top != 0) std::abort();
  reset_conversation();
  close(fd);
  return 0;
}
