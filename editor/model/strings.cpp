// Owned texts and the byte strings of elements.
#include "internal.h"

#include <cstdlib>
#include <cstring>

char* lexstrdup(const char* text) { return text ? lexstrndup(text, std::strlen(text)) : nullptr; }

char* lexstrndup(const char* text, size_t length) {
  auto* p = static_cast<char*>(std::malloc(length + 1));
  if (!p) return nullptr;
  if (length) std::memcpy(p, text, length);
  p[length] = 0;
  return p;
}

void lexstrset(char** field, const char* text) {
  char* copy = text ? lexstrdup(text) : nullptr;
  std::free(*field);
  *field = copy;
}

bool lexstrassign(LexString& s, const char* data, size_t length) {
  if (length == 0) {
    lexstrfree(s);
    return true;
  }
  if (!s.data || s.capacity < length || s.capacity > 2 * length + 32) {
    // Texts are allocated to size: a document of many lines keeps little slack.
    auto* p = static_cast<char*>(std::malloc(length + 1));
    if (!p) return false;
    std::memmove(p, data, length);
    std::free(s.data);
    s.data = p;
    s.capacity = static_cast<uint32_t>(length);
  } else {
    std::memmove(s.data, data, length);
  }
  s.data[length] = 0;
  s.length = static_cast<uint32_t>(length);
  return true;
}

void lexstrfree(LexString& s) {
  std::free(s.data);
  s.data = nullptr;
  s.length = s.capacity = 0;
}
