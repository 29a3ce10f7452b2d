// Feeds arbitrary bytes, as a host peer would send them, to a serving connection-and-call
// object over loopback: call headers, bindings, notifications and parameter datums.
#include "loopback_server.h"

#include <cstdlib>

namespace {

// One Sink serves one exported procedure or object as its context: reader fills the fields from
// the call's parameters and hands back result unchanged.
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
  // Malformed input can make get_params land partway through the parameters. Trapping it here lets
  // control still reach the frees below with whatever had been stored.
  SEED_TRAPPED({
    s->go()->get_params(s, 0, nullptr, netint_create_by_addr(&k->number),
                        netstr_create_by_addr(&k->text, &k->text_len),
                        netopaq_create_by_addr(&k->bytes, &k->bytes_len), nullptr);
  });
  std::free(k->text);
  std::free(k->bytes);
  // The sinks are global and outlive the call, so a later call that lands before storing new
  // pointers would otherwise free these a second time.
  k->text = k->bytes = nullptr;
  return k->result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Makes "Drop" return 1 where "Read" returns 0, though both run reader.
  g_abandon.result = 1;
  fuzzserver::start([](sker* server) {
    server->go()->export_proc(server, "Read", reader, &g_plain);
    server->go()->export_proc(server, "Drop", reader, &g_abandon);
    server->go()->export_proc(server, "Null", nullptr, nullptr);
    sker_class_export* ce = server->go()->export_class(server, "C");
    server->go()->export_object(server, ce, "o", &g_plain);
    server->go()->export_method(server, ce, "m", reader);
    server->go()->import_proc(server, "Back");
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzserver::feed(data, size);
  return 0;
}
