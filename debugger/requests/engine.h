#pragma once
// The request engine as its commands, packets and watchers reach it. The one engine object
// (E_BrentaCooperativeDebugger) exists from remote_connect to remote_disconnect; what lies
// below it reaches it only through these calls, so that none of them includes the engine's
// class and what the engine owns. Where a call answers a pointer, no engine answers null;
// the others expect the engine to exist, as a request always finds it.
class BrentaDatabase;
class Debugger;
class E_ExpressionCollectorManager;
class E_ReplyPacket;
class MessageHandler;
class Process;

namespace engine {

bool exists();
BrentaDatabase& database();
E_ExpressionCollectorManager& expressions();
// The reply of the request being worked, null between requests.
E_ReplyPacket* reply_in_flight();
// The back end, or null while there is none.
Debugger* backend();
// The back end, made on first use (E_BrentaCooperativeDebugger::Brunnet, which may raise).
Debugger* Brunnet();
// Ends the back end (bye_bye_Brunnet).
void bye_bye_Brunnet();
// The process watcher follows the debugged job from now on.
void watch_process(Process* process);
// Inside a catch block: the exception becomes the return data of the reply in flight.
void answer_current_exception();
// The library's one message handler (exists without an engine too).
MessageHandler& messages();

}  // namespace engine
