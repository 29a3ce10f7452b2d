/*
 * Stores the logon values, with wipe and fit doing the work on the strings. The volatile pointer
 * keeps the compiler from dropping the zeroing as dead writes. At length 4, "abcdef" becomes
 * "ABCD" and "ab" becomes "AB" plus two blanks; a negative length counts as 0.
 */
#include "transport/logon/logon_machine.h"

namespace {
void wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}
// Upper-cased, then padded with blanks to or cut at the length.
void fit(std::string& s, int length) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  if (s.size() > n) {
    volatile char* p = s.data();
    for (size_t i = n; i < s.size(); ++i) p[i] = 0;
  }
  s.resize(n, ' ');
}
}  // namespace

LogonCredentials::~LogonCredentials() { wipe(password_); }

void LogonCredentials::setPassword(const char* password) {
  wipe(password_);
  password_ = password ? password : "";
}

void LogonCredentials::setUserLen(const int length) { fit(user_, length); }
void LogonCredentials::setPasswordLen(const int length) { fit(password_, length); }
