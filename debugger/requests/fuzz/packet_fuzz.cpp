// Feeds arbitrary bytes to the engine as requests, and walks them with the reads that request
// packets are made of, driven by the input's own bytes. Whatever the bytes, every request is
// answered by one well-formed reply and nothing is read outside them.
//
// The engine stands on the in-memory model, with a job in debug whose program has parts, views,
// files and entries, so that the bytes also reach the commands' work: each input is sent once
// more under each command code of the engine's commands, the rest of its bytes unchanged. The
// job's program runs and stops as the model does without a script: a step stops at the next
// line, a run ends the program (and the next input finds a fresh job).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fake_model.h"
#include "requests/e_brenta_cooperative_debugger.h"
#include "platform/system/named_event.h"
#include "requests/e_packet.h"
#include "requests/remote.h"

namespace {

std::uint32_t word(const unsigned char* b) {
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
           b[3];
}

void check(bool ok) {
    if (!ok) std::abort();
}

// The request through the exports: one reply, its header consistent with its bytes, then the
// change packets and a count of 0.
void throughTheEngine(const std::uint8_t* data, std::size_t size) {
    check(remote_send(size ? data : nullptr, static_cast<std::uint32_t>(size)) == 0);
    void* buffer = nullptr;
    std::uint32_t capacity = 0, count = 0;
    check(remote_receive(&buffer, &capacity, &count, 0, 0, 0) == 0);
    check(count >= 24 && count <= 1048576 && capacity >= count);
    const unsigned char* b = static_cast<const unsigned char*>(buffer);
    check(word(b + 20) == count);
    if (size >= 4) check(word(b) == word(data));
    std::uint32_t message = word(b + 12);
    if (message) {
        check(message + 2 <= count);
        check(message + 2 + ((b[message] << 8) | b[message + 1]) <= count);
    }
    for (int i = 0; i < 100000; ++i) {
        buffer = nullptr;
        check(remote_receive(&buffer, &capacity, &count, 0, 0, 0) == 0);
        if (count == 0) return;
    }
    std::abort();
}

// The reads of a request packet, chosen by the bytes at the end of the input.
void throughTheReads(const std::uint8_t* data, std::size_t size) {
    if (size > 1048576) return;
    ByteReverseVariableCommandString s(data, static_cast<std::uint32_t>(size),
                                       QDLP_Command_String::request);
    try {
        E_GenericRequestPacket p(s);
        p.string().skip_header();
        std::size_t op = size;
        for (int steps = 0; steps < 64 && op > 0; ++steps) {
            switch (data[--op] % 8) {
            case 0: p.string().read_integer(); break;
            case 1: p.string().read_short(); break;
            case 2: p.string().read_char(); break;
            case 3: p.string().read_std_string(); break;
            case 4: p.read_std_view(); break;
            case 5: p.string().set_pointer(p.string().read_unsigned()); break;
            case 6: p.string().seek(static_cast<std::uint16_t>(p.string().read_short())); break;
            default: p.string().read_unsigned(); break;
            }
            check(p.string().cursor() <= size);
        }
    } catch (const OstrelFrontEndException& e) {
        check(e.failure_number() == OstrelFrontEndException::shortRequest);
    }
    check(s.size() == size);
}

// The codes whose commands read request fields and work on the model.
const std::uint32_t commandCodes[] = {29, 42, 215, 52, 53, 8,  36, 28, 24, 17, 10, 43, 50, 3,
                                      4,  5,  6,   7,  9,  37, 38, 39, 40, 41, 209, 210,
                                      13, 14, 15,  58, 218, 1,  32, 33, 34, 35, 30, 31,
                                      2,  25};

void setUpHost(fake::FakeMachine& m) {
    m.addJob("ABC", "USER", 1234);
    m.addJob("QPADEV0001", "DEV", 123456);
    fake::FileDesc main = fake::file("/src/MODA.rpg", {"first line", "", "find me"});
    main.executable = {true, false, true};
    fake::ModDesc a = fake::module(
        "MODA",
        {fake::view(ModView::textView, {main, fake::file("/inc/COPY.rpg", {"copy"})}),
         fake::view(ModView::listingView, {fake::file("/lst/MODA.lst", {"1", "2", "3"})})},
        {fake::entry("alpha", 1, 1, true), fake::entry("beta", 3, 3)}, true);
    fake::ModDesc b = fake::module("MODB", {});
    b.debuggable = false;
    fake::ProgDesc p;
    p.modules = {a, b};
    m.catalogue("MYLIB", "PGM") = p;
    m.catalogue("MYLIB", "OTHER") = fake::program({fake::module("MODC", {})});
}

// A connected back end with a job in debug, made again whenever a request ended it or its
// program.
void ensureJob() {
    Debugger* d = CooperativeDebugger->backend();
    Machine* m = d ? d->currentMachine() : nullptr;
    Process* p = m ? m->currentProcess() : nullptr;
    Thread* t = p ? p->currentThread() : nullptr;
    if (t && t->state() != Thread::ended) return;
    const unsigned char init[] = {0, 0, 0, 29, 0, 0, 0, 26, 0, 0, 1, 46, 0, 0,
                                  0, 0, 0, 18, 0, 6, '/', 'e', 'S', 'Y', 'S', '1'};
    remote_send(init, sizeof init);
    d = CooperativeDebugger->backend();
    auto* fm = d ? dynamic_cast<fake::FakeMachine*>(d->currentMachine()) : nullptr;
    if (!fm) std::abort();
    fake::FakeProcess& job = fm->debugJob("QPADEV0001", "DEV", 123456);
    CooperativeDebugger->watch_process(&job);
    unsigned char existed = 0;
    job.debugProgram("MYLIB", "PGM", Process::mainProgram, existed);
    job.fakeProg(0).fakeMod(0).fakeView(0).fakeFile(0).verify();
    job.fakeThread().stepInto(nullptr, 1);
}

void throughTheCommands(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > 65536) return;
    std::vector<std::uint8_t> b(data, data + size);
    for (std::uint32_t code : commandCodes) {
        ensureJob();
        // Watches have no place to collide: without this they would pile up input after input.
        CooperativeDebugger->backend()->breakManager()->removeAll();
        b[0] = static_cast<std::uint8_t>(code >> 24);
        b[1] = static_cast<std::uint8_t>(code >> 16);
        b[2] = static_cast<std::uint8_t>(code >> 8);
        b[3] = static_cast<std::uint8_t>(code);
        throughTheEngine(b.data(), b.size());
    }
}

}  // namespace

// The launcher's event is there, so that preparing a program never waits on a message box.
static platform::system::NamedEvent prepared;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepared = platform::system::NamedEvent::create("DBGSEM01");
    fake::setOnMachine(setUpHost);
    fake::setEvaluation("X", {[](ExpressionTree& t) { t.addScalarSubExpression("X", "int", "5"); }});
    fake::setEvaluation("P", {[](ExpressionTree& t) {
                             t.addStructSubExpression("P", "struct");
                             t.addPointerSubExpression(new fake::FakePointerNode("p", "int *", "1", "int"));
                             t.endStructSubExpression();
                         }});
    fake::setEvaluation("(*(p))", {[](ExpressionTree& t) { t.addScalarSubExpression("*p", "int", "3"); }});
    fake::setEvaluation("%LOCALVARS", {[](ExpressionTree& t) { t.addScalarSubExpression("i", "int", "0"); }});
    return remote_connect();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    throughTheEngine(data, size);
    throughTheReads(data, size);
    throughTheCommands(data, size);
    return 0;
}
