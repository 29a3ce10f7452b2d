#include "requests/e_brenta_cooperative_debugger.h"

#include <cstring>

#include "model/breaks.h"
#include "model/debugger.h"
#include "model/named_events.h"
#include "requests/e_unsupported_command.h"
#include "requests/engine.h"

E_BrentaCooperativeDebugger* CooperativeDebugger = nullptr;

namespace {
const EFunctCustTable functCustTable{{0x60000000u, 0x14400000u, 0xF0000000u, 0x00000000u,
                                      0x89908000u, 0x80000000u, 0xA0000000u, 0x54000000u,
                                      0x00000000u, 0x00000000u}};

// The front end sees 126 for a program that ended and for program information the host
// refused.
std::uint32_t returnCodeFor(std::uint16_t id, std::uint32_t returnCode) {
    return id == 328 || id == 330 ? 126 : returnCode;
}

// The code of a request whose packet could not be read, 0 when it is shorter than the code.
std::uint32_t codeOf(const void* data, std::uint32_t length) {
    if (!data || length < 4) return 0;
    const unsigned char* b = static_cast<const unsigned char*>(data);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
           std::uint32_t(b[3]);
}
}  // namespace

MessageHandler& E_BrentaCooperativeDebugger::message_handler() {
    static MessageHandler handler(message_filename());
    return handler;
}

namespace engine {
bool exists() { return CooperativeDebugger != nullptr; }
BrentaDatabase& database() { return CooperativeDebugger->database(); }
E_ExpressionCollectorManager& expressions() { return CooperativeDebugger->expressionManager(); }
E_ReplyPacket* reply_in_flight() {
    return CooperativeDebugger ? CooperativeDebugger->reply_in_flight() : nullptr;
}
Debugger* backend() { return CooperativeDebugger ? CooperativeDebugger->backend() : nullptr; }
Debugger* Brunnet() { return CooperativeDebugger ? CooperativeDebugger->Brunnet() : nullptr; }
void bye_bye_Brunnet() { CooperativeDebugger->bye_bye_Brunnet(); }
void watch_process(Process* process) { CooperativeDebugger->watch_process(process); }
void answer_current_exception() { CooperativeDebugger->answer_current_exception(); }
MessageHandler& messages() { return E_BrentaCooperativeDebugger::message_handler(); }
}  // namespace engine

E_BrentaCooperativeDebugger::E_BrentaCooperativeDebugger()
    : expressions_(std::make_unique<E_ExpressionCollectorManager>(true)),
      database_(std::make_unique<BrentaDatabase>(message_handler())) {}

E_BrentaCooperativeDebugger::E_BrentaCooperativeDebugger(const E_BrentaCooperativeDebugger& o)
    : Ostrel(o) {
    throw OstrelProcessingException("Called E_BrentaCooperativeDebugger copy constructor",
                                    __FILE__, __LINE__);
}

E_BrentaCooperativeDebugger& E_BrentaCooperativeDebugger::operator=(
    const E_BrentaCooperativeDebugger&) {
    throw OstrelProcessingException("Called E_BrentaCooperativeDebugger assignment operator",
                                    __FILE__, __LINE__);
}

E_BrentaCooperativeDebugger::~E_BrentaCooperativeDebugger() {
    // The expressions go while the database their representations name is still there.
    expressions_->removeObserver(&expressionWatcher_);
    expressions_.reset();
    database_.reset();
    transactor_.reset();
    end_backend();
}

const EFunctCustTable& E_BrentaCooperativeDebugger::FCT() const { return functCustTable; }

Debugger* E_BrentaCooperativeDebugger::Brunnet() {
    if (!backend_) {
        auto ui = std::make_unique<DebuggerUserInterface>();
        std::unique_ptr<Debugger> made(Debugger::create(ui.get()));
        if (!made)
            throw OstrelProcessingException("Could not create the debugger", __FILE__, __LINE__);
        ui_ = std::move(ui);
        backend_ = std::move(made);
        if (BreakManager* bm = backend_->breakManager()) bm->addObserver(&breakWatcher_);
        expressions_->addObserver(&expressionWatcher_);
    }
    return backend_.get();
}

void E_BrentaCooperativeDebugger::end_backend() {
    // The job's end is not news to the front end that ends the run: the watchers let go first,
    // so that nothing the dying back end announces reaches a reply.
    Machine* machine = backend_ ? backend_->currentMachine() : nullptr;
    watcher_.unwatch(machine ? machine->currentProcess() : nullptr);
    if (backend_) {
        if (BreakManager* bm = backend_->breakManager()) bm->removeObserver(&breakWatcher_);
    }
    backend_.reset();
    ui_.reset();
}

void E_BrentaCooperativeDebugger::bye_bye_Brunnet() {
    expressions_->stopFrame();
    // The monitored expressions' evaluators stand on the back end that is ending: they go
    // with it, unannounced, since the front end ends the run.
    expressions_->removeObserver(&expressionWatcher_);
    expressions_->general().removeAll();
    end_backend();
}

void E_BrentaCooperativeDebugger::watch_process(Process* process) { watcher_.watch(process); }

E_ReplyPacket* E_BrentaCooperativeDebugger::reply_packet() {
    return transactor_ ? &transactor_->command().reply_packet() : nullptr;
}

E_Command* E_BrentaCooperativeDebugger::command() {
    return transactor_ ? &transactor_->command() : nullptr;
}

void E_BrentaCooperativeDebugger::answer_failure(std::uint32_t returnCode, unsigned message,
                                                 const char* insert) {
    E_ReplyPacket* r = reply_packet();
    // The return code goes in first: when the text cannot be made, the exception leaves the
    // request (remote_send answers 1) and the reply still says that the request failed.
    if (r) r->set_return_data(returnCode, nullptr);
    const char* text = message_handler().get(message, insert);
    if (r) r->set_return_data(returnCode, text);
}

int E_BrentaCooperativeDebugger::request(const void* data, std::uint32_t length) {
    transactor_.reset();
    try {
        try {
            transactor_ = std::make_unique<E_Transactor>(data, length);
        } catch (...) {
            // No command could be built: its failure is answered in a reply of its own.
            transactor_ = std::make_unique<E_Transactor>(
                std::make_unique<E_UnreadableRequestCommand>(codeOf(data, length)));
            throw;
        }
        struct Working {
            bool& flag;
            explicit Working(bool& f) : flag(f) { flag = true; }
            ~Working() { flag = false; }
        } working(working_);
        transactor_->command().work();
    } catch (...) {
        answer_current_exception();
    }
    return 0;
}

void E_BrentaCooperativeDebugger::answer_current_exception() {
    try {
        throw;
    } catch (const OstrelException& e) {
        std::string insert = e.messageText();
        answer_failure(returnCodeFor(e.exceptionID(), e.return_code()), e.exceptionID(),
                       insert.c_str());
    } catch (const DbgException& e) {
        dbgreq::signal_named_event(dbgreq::debugEndedEvent);
        std::string insert = e.messageText();
        answer_failure(returnCodeFor(e.exceptionID(), 1), e.exceptionID(), insert.c_str());
    } catch (...) {
        answer_failure(1, 301, "9999");
    }
}

int E_BrentaCooperativeDebugger::reply(void** buffer, std::uint32_t* size, std::uint32_t* count) {
    if (!transactor_) {
        *count = 0;
        return 0;
    }
    *count = transactor_->command().reply_packet().send(buffer, size);
    return 0;
}
