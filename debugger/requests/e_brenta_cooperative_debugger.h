#pragma once
// The engine object behind the four exports: it owns what lives from one request to the next
// (the request in flight, the back-end debugger, the database) and is the request boundary:
// every exception a request raises becomes the reply's return code and message here, and
// nothing reaches the front end as an exception.
//
// Commands and watchers reach the engine through CooperativeDebugger, which is null before
// remote_connect and after remote_disconnect.
#include <array>
#include <cstdint>
#include <memory>

#include "model/debugger.h"
#include "requests/brenta_database.h"
#include "requests/e_expression_collector_manager.h"
#include "requests/e_transactor.h"
#include "model/message_handler.h"
#include "model/ostrel.h"
#include "requests/watchers.h"

// The function customisation table: ten capability words the front end interprets.
struct EFunctCustTable {
    std::array<std::uint32_t, 10> word;
};

class E_BrentaCooperativeDebugger : public Ostrel {
public:
    // Builds the database (its names come from the message file: a missing file raises).
    E_BrentaCooperativeDebugger();
    // The engine cannot be copied: both raise OstrelProcessingException.
    E_BrentaCooperativeDebugger(const E_BrentaCooperativeDebugger&);
    E_BrentaCooperativeDebugger& operator=(const E_BrentaCooperativeDebugger&);
    ~E_BrentaCooperativeDebugger() override;

    // Runs one request: destroys the previous one with every packet not yet fetched, builds
    // the command and runs its work; failures become return data. Answers 0.
    virtual int request(const void* data, std::uint32_t length);
    // Hands out the next packet of the request: the reply, then each change packet, then a
    // count of 0. A null *buffer receives the engine's own buffer and *size its capacity.
    virtual int reply(void** buffer, std::uint32_t* size, std::uint32_t* count);

    virtual std::uint16_t ID() const { return 6; }
    virtual std::uint16_t platform_ID() const { return 4; }
    virtual const EFunctCustTable& FCT() const;

    static const char* message_filename() { return "DBGENGINE.MSG"; }
    static const char* tutorial_filename() { return "KPBDBGT.INF"; }
    static const char* help_filename() { return "KPBDBGH.HLP"; }
    // The library's one message handler, also used by the back end.
    static MessageHandler& message_handler();

    // The reply of the command in flight; null before the first request.
    E_ReplyPacket* reply_packet();
    // The reply of the request being worked, null between requests: what the model announces
    // outside a request has no reply to join.
    E_ReplyPacket* reply_in_flight() { return working_ ? reply_packet() : nullptr; }
    E_Command* command();
    BrentaDatabase& database() { return *database_; }
    E_ExpressionCollectorManager& expressionManager() { return *expressions_; }
    // The back-end debugger, or null while there is none.
    Debugger* backend() const { return backend_.get(); }

    // The back end, made on first use through Debugger::create (null from it raises
    // OstrelProcessingException "Could not create the debugger"); the break manager watcher
    // then follows the back end's break manager, the expression manager watcher the
    // expression manager.
    virtual Debugger* Brunnet();
    // Stops the local-variables monitoring and ends the back end (and with it the host
    // connection); a later Brunnet starts over.
    virtual void bye_bye_Brunnet();
    // The process watcher follows the debugged job from now on.
    virtual void watch_process(Process* process);

    // The job the process watcher follows (null when none, or once it is gone).
    Process* watched_process() const { return watcher_.watched(); }

    // Called inside a catch block: the exception being handled becomes the return data of the
    // reply in flight, as every failure of a request does.
    void answer_current_exception();

private:
    void answer_failure(std::uint32_t returnCode, unsigned message, const char* insert);
    void end_backend();

    std::unique_ptr<E_ExpressionCollectorManager> expressions_;
    std::unique_ptr<E_Transactor> transactor_;
    bool working_ = false;
    // Outlives the back end it was handed to.
    std::unique_ptr<DebuggerUserInterface> ui_;
    std::unique_ptr<Debugger> backend_;
    ProcessWatcher watcher_;
    BreakManagerWatcher breakWatcher_;
    ExpressionManagerWatcher expressionWatcher_;
    std::unique_ptr<BrentaDatabase> database_;
};

extern E_BrentaCooperativeDebugger* CooperativeDebugger;
