// What the logon window needs of the host back end: the machine's host name, user and password
// setters, the back end's logon cache and the engine's message handler. The back end's machine
// implements it; until it lands, LogonCredentials below keeps the three values the way the
// machine does.
#pragma once

#include <string>

class MessageHandler;
class SharedMemory;

class LogonMachine {
 public:
  virtual ~LogonMachine() = default;
  // The host name, read as a NUL-terminated text (owned by the machine).
  virtual const char* name() const = 0;
  virtual void setName(const char* host) = 0;
  virtual void setUser(const char* user) = 0;
  virtual void setPassword(const char* password) = 0;
  // Upper-case the stored user (password), then pad it with blanks to, or cut it at, length.
  virtual void setUserLen(const int length) = 0;
  virtual void setPasswordLen(const int length) = 0;
  // The logon cache the back end holds open while it connects, or null.
  virtual SharedMemory* logonCache() = 0;
  // The handler whose messages the window shows: the engine's, which the back end passes in
  // (the transport stands below the engine). Null: a handler of the window's own over the
  // engine's message file.
  virtual MessageHandler* messageHandler() { return nullptr; }
};

// The machine's copies of host, user and password; the password is wiped when replaced or gone.
class LogonCredentials : public LogonMachine {
 public:
  explicit LogonCredentials(const char* host = "") { setName(host); }
  ~LogonCredentials() override;
  LogonCredentials(const LogonCredentials&) = delete;
  LogonCredentials& operator=(const LogonCredentials&) = delete;

  const char* name() const override { return name_.c_str(); }
  void setName(const char* host) override { name_ = host ? host : ""; }
  const char* user() const { return user_.c_str(); }
  void setUser(const char* user) override { user_ = user ? user : ""; }
  const char* password() const { return password_.c_str(); }
  void setPassword(const char* password) override;
  void setUserLen(const int length) override;
  void setPasswordLen(const int length) override;
  SharedMemory* logonCache() override { return cache_; }
  void setLogonCache(SharedMemory* cache) { cache_ = cache; }
  MessageHandler* messageHandler() override { return messages_; }
  void setMessageHandler(MessageHandler* messages) { messages_ = messages; }

 private:
  std::string name_, user_, password_;
  SharedMemory* cache_ = nullptr;
  MessageHandler* messages_ = nullptr;
};
