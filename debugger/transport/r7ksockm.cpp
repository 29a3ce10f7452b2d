// The line multiplexer over poll(2).
#include "transport/r7ksockm.h"

#include "transport/r7kctn.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <new>

SocketManager socketMgr;

SocketManager::SocketManager() = default;

SocketManager::~SocketManager() {
  while (handlers_) {
    Node* n = handlers_;
    handlers_ = n->next;
    delete n;
  }
}

int SocketManager::registerInputHandler(__file* input, InputHandler handler, void* data) {
  for (Node* n = handlers_; n; n = n->next)
    if (n->input == input) return 0;
  Node* node = new (std::nothrow) Node{input, handler, data, handlers_};
  if (!node) return 0;
  try {
    addInputFp(input);
  } catch (const std::bad_alloc&) {
    delete node;
    return 0;
  }
  handlers_ = node;
  return 1;
}

void SocketManager::unregisterInputHandler(__file* input) {
  for (Node** at = &handlers_; *at; at = &(*at)->next) {
    if ((*at)->input != input) continue;
    Node* gone = *at;
    *at = gone->next;
    deleteInputFp(gone->input);
    delete gone;
    return;
  }
}

void SocketManager::addInputFp(__file* input) {
  int fd = getFileno(input);
  set_.push_back(fd);
  highest_ = std::max(highest_, fd);
}

void SocketManager::deleteInputFp(__file* input) {
  int fd = getFileno(input);
  auto it = std::find(set_.begin(), set_.end(), fd);
  if (it == set_.end()) return;
  set_.erase(it);
  if (fd != highest_) return;
  // Lower the highest socket to the next number the set still holds.
  for (--highest_; highest_ >= 0; --highest_)
    if (std::find(set_.begin(), set_.end(), highest_) != set_.end()) break;
}

int SocketManager::wait(int& count, int timeoutMs, bool* timedOut) {
  count = 0;
  if (timedOut) *timedOut = false;
  if (set_.empty()) {
    errno = EINVAL;
    return -1;
  }
  // Each socket once: the count is of ready sockets, not of the records that stand for them.
  std::vector<pollfd> fds;
  fds.reserve(set_.size());
  for (int fd : set_)
    if (std::none_of(fds.begin(), fds.end(), [fd](const pollfd& p) { return p.fd == fd; }))
      fds.push_back(pollfd{fd, POLLIN, 0});
  // Input a line has read ahead is waiting too, though poll no longer sees it.
  bool buffered = false;
  for (const pollfd& p : fds) buffered = buffered || ctn_buffered_input(p.fd) > 0;
  int r = ::poll(fds.data(), fds.size(), buffered ? 0 : timeoutMs);
  if (r < 0) {
    errno = sock_errno();
    return -1;
  }
  if (buffered)
    for (pollfd& p : fds)
      if (ctn_buffered_input(p.fd) > 0 && !(p.revents & POLLNVAL)) {
        if (!p.revents) ++r;
        p.revents |= POLLIN;
      }
  if (r == 0) {
    if (timedOut) *timedOut = true;
    return -1;
  }
  int result = -1;
  for (const pollfd& p : fds) {
    if (p.revents & POLLNVAL) {  // a closed descriptor fails the whole wait, as select does
      count = 0;
      errno = EBADF;
      return -1;
    }
    // End of stream and errors count as readable: the handler's read then reports them.
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ++count;
    result = std::max(result, p.fd);
  }
  if (preferred_ >= 0 && count > 1)
    for (const pollfd& p : fds)
      if (p.fd == preferred_ && (p.revents & (POLLIN | POLLHUP | POLLERR))) return preferred_;
  return result;
}

int SocketManager::getActiveFd(int& count) { return wait(count, -1, nullptr); }

int SocketManager::dispatch(unsigned char flag, int socket, int count) {
  if (count > 0) {
    for (Node* n = handlers_; n; n = n->next) {
      if (getFileno(n->input) != socket) continue;
      n->handler(n->input, n->data);
      break;
    }
  }
  return flag != 0 || count > 1 ? 1 : 0;
}

int SocketManager::interact(unsigned char flag) {
  int count = 0;
  int socket = getActiveFd(count);
  return dispatch(flag, socket, count);
}

int SocketManager::interact(unsigned char flag, int timeoutMs) {
  int count = 0;
  bool timedOut = false;
  int socket = wait(count, timeoutMs < 0 ? 0 : timeoutMs, &timedOut);
  if (timedOut) return -1;
  return dispatch(flag, socket, count);
}
