#pragma once
// Named locks: exclusive, per user, held by one holder at a time across processes and freed by
// the system when the holder dies. Two NamedLock objects of one name in one process exclude each
// other too.
#include <chrono>
#include <string>
#include <string_view>

namespace platform::system {

enum class LockResult { Acquired, Taken, Failed };

class NamedLock {
 public:
  NamedLock() = default;
  NamedLock(NamedLock&& other) noexcept;
  NamedLock& operator=(NamedLock&& other) noexcept;
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  ~NamedLock();  // releases

  // Takes the lock at once or answers Taken.
  static NamedLock tryAcquire(std::string_view name);
  // Waits for the lock at most `bound`; Taken when it is still held then.
  static NamedLock acquire(std::string_view name, std::chrono::milliseconds bound);

  LockResult result() const { return result_; }  // what the attempt gave
  bool held() const { return fd_ >= 0; }  // acquired and not yet released
  const std::string& error() const { return error_; }
  void release();

 private:
  int fd_ = -1;
  std::string path_;
  LockResult result_ = LockResult::Failed;
  std::string error_;
};

}  // namespace platform::system
