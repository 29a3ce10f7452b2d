// lexpars: handlers take their parameter text apart one argument at a time.
#include "commands/interpreter.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstring>

extern "C" {
int32_t parserr = 0;
}

namespace {
// Copies at most `limit` bytes of [from, to) into the buffer; sets parserr when cut.
void take(char* buffer, const char* from, const char* to, size_t limit) {
  size_t n = static_cast<size_t>(to - from);
  parserr = n > limit ? 1 : 0;
  if (n > limit) n = limit;
  std::memmove(buffer, from, n);
  buffer[n] = 0;
}

void keepRest(char* text, const char* rest) {
  std::memmove(text, rest, std::strlen(rest) + 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

extern "C" char* lexpars(char* text, char mode, char* buffer) {
  if (!buffer) return buffer;
  buffer[0] = 0;
  parserr = 0;
  if (!text) return buffer;
  switch (mode) {
    case 'I': {
      const char* p = SkipLeadingBlanks(text);
      const char* start = p;
      if (*p == '+' || *p == '-') ++p;
      while (isDigit(*p)) ++p;
      // A sign alone is no number; it stays in the rest.
      if (p == start + 1 && !isDigit(*start)) p = start;
      // The buffer may be the text itself: copy the argument before moving the rest.
      char arg[16];
      take(arg, start, p, 9);
      std::memcpy(buffer, arg, std::strlen(arg) + 1);
      keepRest(text, p);
      return buffer;
    }
    case 'M':
    case 'W': {
      const char* start = SkipLeadingBlanks(text);
      const char* end = SkipToNextBlank(start);
      char arg[40];
      take(arg, start, end, 32);
      const char* rest = end;
      if (int b = IsBlankAt(rest)) rest += b;
      std::memcpy(buffer, arg, std::strlen(arg) + 1);
      keepRest(text, rest);
      if (mode == 'W') UpStrNls(buffer);
      return buffer;
    }
    case 'N': {
      const char* p = SkipLeadingBlanks(text);
      char arg[2] = {*p, 0};
      if (*p) ++p;
      std::memcpy(buffer, arg, 2);
      keepRest(text, p);
      return buffer;
    }
    default: {
      const char* p = text;
      while (*p && *p != mode) {
        if (DBCStab[static_cast<unsigned char>(*p)] && lexisdbcs() && p[1])
          p += 2;
        else
          ++p;
      }
      char arg[256];
      take(arg, text, p, 255);
      std::memcpy(buffer, arg, std::strlen(arg) + 1);
      keepRest(text, p);
      return buffer;
    }
  }
}
