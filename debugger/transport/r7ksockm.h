// The line multiplexer: waits for input on the sockets of the host lines and runs the input
// handler registered for a ready one. One instance, `socketMgr`, serves the engine's request
// thread; nothing is locked.
//
// The wait is poll(2), so sockets of any number are served (select's set stops at 1024). A set
// with no socket at all fails the wait at once (EINVAL) rather than blocking for ever.
#pragma once

#include <vector>

// An input record: one line, of which only the socket number is used.
struct __file {
  int fileno;
};

class SocketManager {
 public:
  typedef void (*InputHandler)(__file* input, void* data);

  SocketManager();
  ~SocketManager();
  SocketManager(const SocketManager&) = delete;
  SocketManager& operator=(const SocketManager&) = delete;

  // 1 when added; 0 when the record is registered already (nothing changes) or memory ran out.
  int registerInputHandler(__file* input, InputHandler handler, void* data);
  // Removes the record's handler and socket; an unknown record changes nothing.
  void unregisterInputHandler(__file* input);

  // Waits until a registered socket is readable and runs the handler of the highest ready one;
  // answers 1 when the flag is nonzero or more than one socket was ready, else 0. A failed wait
  // runs nothing and leaves the socket error in errno. Handlers' exceptions pass through.
  int interact(unsigned char flag);
  // The same wait bounded by `timeoutMs` milliseconds: -1 when nothing became ready in time.
  int interact(unsigned char flag, int timeoutMs);

  // The wait: the chosen socket or -1, and the number of ready sockets in count.
  int getActiveFd(int& count);
  void addInputFp(__file* input);
  void deleteInputFp(__file* input);
  static int getFileno(const __file* input) { return input->fileno; }

  // A socket served first when it is ready together with others (the line whose reply is
  // awaited); -1 for none, the highest ready socket then.
  void setPreferred(int socket) { preferred_ = socket; }
  int preferred() const { return preferred_; }

  int highestSocket() const { return highest_; }
  const std::vector<int>& readSet() const { return set_; }

 private:
  struct Node {
    __file* input;
    InputHandler handler;
    void* data;
    Node* next;
  };
  int wait(int& count, int timeoutMs, bool* timedOut);
  int dispatch(unsigned char flag, int socket, int count);

  Node* handlers_ = nullptr;  // newest registration first
  std::vector<int> set_;      // in registration order
  int highest_ = -1;
  int preferred_ = -1;
};

extern SocketManager socketMgr;
