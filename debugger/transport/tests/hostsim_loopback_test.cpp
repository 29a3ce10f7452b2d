// The engine's transport against the host debug simulator, a separate program with a codec of
// its own: the router's logon, the lines it connects back to, and a request and its reply.
#include "hostsim/process.h"
#include "transport/r7ksker.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Got {
  int calls = 0;
  std::string text;
  int32_t number = -1;
  bool closed = false;
  std::vector<int32_t> ints;
};

int exchange_attr(void* ctx, sker* s) {
  auto* got = static_cast<Got*>(ctx);
  char* text = nullptr;
  got->calls++;
  s->go()->get_params(s, 0, nullptr, netstr_create_by_addr(&text), netint_create_by_addr(&got->number),
                      nullptr);
  got->text = text ? text : "";
  std::free(text);
  return 0;
}

int one_int(void* ctx, sker* s) {
  auto* got = static_cast<Got*>(ctx);
  got->calls++;
  s->go()->get_params(s, 0, nullptr, netint_create_by_addr(&got->number), nullptr);
  return 0;
}

int one_text(void* ctx, sker* s) {
  auto* got = static_cast<Got*>(ctx);
  char* text = nullptr;
  got->calls++;
  s->go()->get_params(s, 0, nullptr, netstr_create_by_addr(&text), nullptr);
  got->text = text ? text : "";
  std::free(text);
  return 0;
}

// SuccessCallback of ListJobs: the kind, then the job list's two counts and its 8 fields.
int jobs_reply(void* ctx, sker* s) {
  auto* got = static_cast<Got*>(ctx);
  got->calls++;
  int32_t v = 0;
  for (int i = 0; i < 3; ++i) {
    s->go()->get_params(s, 0, nullptr, netint_create_by_addr(&v), nullptr);
    got->ints.push_back(v);
  }
  for (int i = 0; i < 8; ++i) {
    char* text = nullptr;
    s->go()->get_params(s, 0, nullptr, netstr_create_by_addr(&text), nullptr);
    got->text += text ? text : "";
    std::free(text);
  }
  return 0;
}

int note_close(void* ctx, sker*) {
  static_cast<Got*>(ctx)->closed = true;
  return 0;
}

// Serves one incoming event of a line once its socket has input, waiting at most 5 seconds, so
// that a silent peer fails the test instead of holding it.
bool serve(sker* s, bool accepting = false) {
  int fd = accepting ? s->line()->pdata()->terminus_socket : s->line()->pdata()->connection_socket;
  pollfd p{fd, POLLIN, 0};
  // Input the line has read ahead waits too, though poll no longer sees it.
  if (ctn_buffered_input(fd) == 0 && ::poll(&p, 1, 5000) != 1) return false;
  return SEED_TRAPPED({ s->go()->service_exports(s, 0); }) == nullptr;
}

std::string hex(const char* d, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(d[i]));
    s += b;
  }
  return s;
}


struct HostsimLoopback : ::testing::Test {
  std::string record = vant::testing::homeDir() + "/hostsim.record";
  hostsim::Process sim{HOSTSIM_PROGRAM, {"-hostdir", vant::testing::homeDir(), "-record", record}};
  std::string router;
  void SetUp() override {
    ASSERT_GT(sim.port(), 0);
    router = "TCP:" + std::to_string(sim.port()) + ":127.0.0.1";
  }
  void TearDown() override { EXPECT_EQ(seed_exc_trap_stack.top, 0); }
};

}  // namespace

TEST_F(HostsimLoopback, ConnectIsBoundAndTheNextCallCarriesTheHandle) {
  sker* s = sker_create("TCP");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(SEED_TRAPPED({ s->go()->open(s, router.c_str()); }), nullptr);
  Got got;
  sker_proc_import* imp = s->go()->import_proc(s, "Connect");
  s->go()->export_proc(s, "ExchangeAttr", exchange_attr, &got);
  ASSERT_EQ(SEED_TRAPPED({ s->go()->send_proccall(s, imp, 0, nullptr, netstr_create_by_val("3.3.7"), nullptr); }),
            nullptr);
  // 00 04 with the import id echoed binds the import to a 4-byte handle.
  ASSERT_TRUE(serve(s));
  ASSERT_EQ(imp->export_handle->go()->length(imp->export_handle), 4);
  std::string handle = hex(imp->export_handle->go()->data(imp->export_handle), 4);
  // Then the host calls ExchangeAttr with a text and an integer.
  ASSERT_TRUE(serve(s));
  EXPECT_EQ(got.calls, 1);
  EXPECT_FALSE(got.text.empty());

  ASSERT_EQ(SEED_TRAPPED({ s->go()->send_proccall(s, imp, 0, nullptr, netstr_create_by_val("3.3.7"), nullptr); }),
            nullptr);
  ASSERT_TRUE(serve(s));  // the second ExchangeAttr: the call by handle was served
  EXPECT_EQ(got.calls, 2);
  auto rec = hostsim::readCallRecord(record);
  ASSERT_GE(rec.size(), 2u);
  EXPECT_EQ(rec[0], (std::vector<std::string>{"router", "Connect", "", "str:3.3.7"}));
  EXPECT_EQ(rec[1], (std::vector<std::string>{"router", "Connect", handle, "str:3.3.7"}));
  s->go_->destroy(s);
}

TEST_F(HostsimLoopback, LogonConnectsBothLinesAndARequestIsAnswered) {
  Got attrs, signon, complete, jobs, svcClosed, intClosed;
  // The engine's two listening lines.
  sker* service = sker_create("TCP::127.0.0.1");
  sker* interrupt = sker_create("TCP::127.0.0.1");
  ASSERT_TRUE(service && interrupt);
  std::string serviceLoc = service->go()->location(service);
  std::string interruptLoc = interrupt->go()->location(interrupt);
  service->go()->export_proc(service, "ConnectComplete", one_text, &complete);
  service->go()->export_proc(service, "SuccessCallback", jobs_reply, &jobs);
  service->go()->set_close_handler(service, note_close, &svcClosed);
  interrupt->go()->export_proc(interrupt, "SuccessCallback", one_int, &jobs);
  interrupt->go()->set_close_handler(interrupt, note_close, &intClosed);

  // First router line: Connect, ExchangeAttr, closed from our side.
  sker* r1 = sker_create("TCP");
  ASSERT_EQ(SEED_TRAPPED({ r1->go()->open(r1, router.c_str()); }), nullptr);
  r1->go()->export_proc(r1, "ExchangeAttr", exchange_attr, &attrs);
  r1->go()->set_close_handler(r1, note_close, &attrs);
  sker_proc_import* connect = r1->go()->import_proc(r1, "Connect");
  ASSERT_EQ(SEED_TRAPPED({ r1->go()->send_proccall(r1, connect, 0, nullptr, netstr_create_by_val("3.3.7"), nullptr); }),
            nullptr);
  for (int i = 0; i < 3 && attrs.calls == 0; ++i) ASSERT_TRUE(serve(r1));
  ASSERT_EQ(attrs.calls, 1);
  ASSERT_EQ(SEED_TRAPPED({ r1->go()->close(r1); }), nullptr);
  for (int i = 0; i < 3 && !attrs.closed; ++i) ASSERT_TRUE(serve(r1));
  EXPECT_TRUE(attrs.closed);  // the host answered 00 05 with 00 06
  r1->go_->destroy(r1);

  // Second router line: Start_MOX_Debugger_Server, SignonComplete 1.
  sker* r2 = sker_create("TCP");
  ASSERT_EQ(SEED_TRAPPED({ r2->go()->open(r2, router.c_str()); }), nullptr);
  r2->go()->export_proc(r2, "SignonComplete", one_int, &signon);
  r2->go()->set_close_handler(r2, note_close, &signon);
  sker_proc_import* start = r2->go()->import_proc(r2, "Start_MOX_Debugger_Server");
  ASSERT_EQ(SEED_TRAPPED({
              r2->go()->send_proccall(r2, start, 0, nullptr, netint_create_by_val(5),
                                      netstr_create_by_val(serviceLoc.c_str()),
                                      netstr_create_by_val(interruptLoc.c_str()),
                                      netstr_create_by_val("DEVUSER   "),
                                      netstr_create_by_val("PASSWORD  "), netint_create_by_val(850),
                                      nullptr);
            }),
            nullptr);
  for (int i = 0; i < 3 && signon.calls == 0; ++i) ASSERT_TRUE(serve(r2));
  ASSERT_EQ(signon.number, 1);
  ASSERT_EQ(SEED_TRAPPED({ r2->go()->close(r2); }), nullptr);
  for (int i = 0; i < 3 && !signon.closed; ++i) ASSERT_TRUE(serve(r2));
  r2->go_->destroy(r2);

  // The host connects to the interrupt line and the service line, then sends ConnectComplete.
  ASSERT_TRUE(serve(interrupt, true));
  ASSERT_TRUE(serve(service, true));
  for (int i = 0; i < 3 && complete.calls == 0; ++i) ASSERT_TRUE(serve(service));
  EXPECT_EQ(complete.text, "3.3.7");

  sker_proc_import* listJobs = service->go()->import_proc(service, "ListJobs");
  ASSERT_EQ(SEED_TRAPPED({
              service->go()->send_proccall(service, listJobs, 0, nullptr,
                                           netstr_create_by_val("*ALL      *ALL      *ALL  "),
                                           netstr_create_by_val("*ACTIVE   "), nullptr);
            }),
            nullptr);
  for (int i = 0; i < 4 && jobs.calls == 0; ++i) ASSERT_TRUE(serve(service));
  EXPECT_EQ(jobs.ints, (std::vector<int32_t>{3, 2, 76}));

  // Shut_Down is not answered: the host closes both lines.
  sker_proc_import* shut = service->go()->import_proc(service, "Shut_Down");
  ASSERT_EQ(SEED_TRAPPED({ service->go()->send_proccall(service, shut, 0, nullptr, nullptr); }), nullptr);
  for (int i = 0; i < 4 && !svcClosed.closed; ++i) ASSERT_TRUE(serve(service));
  for (int i = 0; i < 4 && !intClosed.closed; ++i) ASSERT_TRUE(serve(interrupt));
  EXPECT_TRUE(svcClosed.closed);
  EXPECT_TRUE(intClosed.closed);

  // The password never reaches the record.
  std::ifstream in(record);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str().find("PASSWORD"), std::string::npos);
  EXPECT_NE(all.str().find("str:<masked>"), std::string::npos);
  service->go_->destroy(service);
  interrupt->go_->destroy(interrupt);
}
