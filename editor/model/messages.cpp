// Editor messages by number from "ZRNWMS21.MSG" (message n stored as n + 9000), the view's
// message line, the macro log and the editor clock.
#include "internal.h"
#include "hooks.h"

#include "platform/system/file_write.h"
#include "platform/system/local_time.h"
#include "platform/system/msgfile.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::string& messageFileName() {
  static std::string name = "ZRNWMS21.MSG";
  return name;
}
constexpr size_t kMessageMax = 1024;  // callers' buffers for qulgetm hold this much

// A headless editor also writes what it shows to standard error, one line each; a numbered
// message gets its number first, as the title of its box names it.
std::atomic<int> g_echo{0};
thread_local int t_number = 0;
// The text qulgetm made last and its number: a caller that logs it gets its number too.
thread_local int t_lastNumber = 0;
thread_local std::string t_lastText;

void echo(const char* text) {
  if (!g_echo.load(std::memory_order_relaxed) || !text) return;
  std::string line;
  const int number = t_number > 0 ? t_number : t_lastText == text ? t_lastNumber : 0;
  if (number > 0) {
    const auto& file = platform::system::MessageFile::shared(messageFileName());
    const platform::system::Message* m = file.find(number + 9000);
    char id[32];
    std::snprintf(id, sizeof id, "ZRN%04d%c ", number + 9000, m ? m->severity : 'I');
    line = id;
  }
  line += text;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void appendToMacroLog(const char* text, bool echoed = true) {
  if (!rp) return;
  if (echoed) echo(text);
  // Logging never logs itself: the trace is off while a text goes to the log.
  struct TraceOff {
    uint8_t was = rp->flags & ROOT_TRACE;
    TraceOff() { rp->flags &= ~ROOT_TRACE; }
    ~TraceOff() { rp->flags |= was; }
  } off;
  if (Document* log = rp->macroLogDocument; log && log->views) {
    DocView* v = log->views;
    lexinsert2(text, v, log->bottom ? log->bottom : log->top, 1, nullptr, 1);
    // The newest line is the one shown, from its first column.
    if (log->bottom && log->bottom != log->top) {
      v->currentElement = log->bottom;
      v->cursorPosition = 1;
    }
    return;
  }
  if (!rp->macroLogName || !*rp->macroLogName) return;
  // Appended in one write for each text, so that the log survives a crash; never through a
  // symbolic link or into anything but a regular file.
  platform::system::appendToLog(rp->macroLogName, std::string(text) + "\n");
}

void now(int& h, int& m, int& s) {
  platform::system::LocalTime t = platform::system::localNow();
  h = t.hour;
  m = t.minute;
  s = t.second;
}
}  // namespace

void setmessagefilename(const char* name) { messageFileName() = name ? name : "ZRNWMS21.MSG"; }

extern "C" void lexsetecho(int on) { g_echo.store(on ? 1 : 0); }
extern "C" int lexecho() { return g_echo.load(); }

extern "C" void qullogquiet(const char* text) {
  if (text) appendToMacroLog(text, false);
}

extern "C" char* qulgetm(uint16_t number, char* buffer, uint16_t count,
                         const char* const* inserts) {
  if (!buffer) return buffer;
  const auto& file = platform::system::MessageFile::shared(messageFileName());
  // Without its message file, or without the message in it, the editor can say nothing by
  // number: the user learns it once per lookup in a box, the next refresh sounds the alarm, and
  // the caller gets no text.
  const std::string numbered = std::to_string(static_cast<unsigned>(number) + 9000);
  auto unreadable = [&](const std::string& why) {
    buffer[0] = 0;
    lexhookbox("Editor", why.c_str());
    if (rp) rp->flags |= ROOT_ALARMPENDING;
    return buffer;
  };
  if (!file.loaded())
    return unreadable("The message file " + messageFileName() + " could not be read (message " +
                      numbered + ").");
  // At most nine inserts; the places past the count are empty.
  std::vector<std::string> ins;
  for (int i = 0; i < 9; ++i)
    ins.emplace_back(i < count && inserts && inserts[i] ? inserts[i] : "");
  auto text = file.format(number + 9000, std::span<const std::string>(ins));
  if (!text) return unreadable("The message file " + messageFileName() + " holds no message " +
                                numbered + ".");
  // The file's line holds the severity letter and a blank before the text: the message is
  // what follows them.
  const std::string& out = *text;
  size_t n = out.size() < kMessageMax - 1 ? out.size() : kMessageMax - 1;
  std::memcpy(buffer, out.data(), n);
  buffer[n] = 0;
  if (g_echo.load(std::memory_order_relaxed)) {
    t_lastNumber = number;
    t_lastText.assign(buffer, n);
  }
  return buffer;
}

extern "C" const char* lexgetm(int number) {
  static char shared[kMessageMax];
  return qulgetm(static_cast<uint16_t>(number), shared, 0, nullptr);
}

extern "C" void lexmsgline(DocView* view, const char* text) {
  if (!view || !text || !rp || !(rp->flags & ROOT_MSGON)) return;
  std::memset(view->messageText, 0, sizeof view->messageText);
  std::strncpy(view->messageText, text, sizeof view->messageText - 1);
  view->viewFlags0 |= 0x02;
}

extern "C" int lexmsg(DocView* view, const char* text) {
  if (!text) return 0;
  const bool line = view && (view->window || view->hostWindow ||
                             (modelhooks.windowPending && modelhooks.windowPending(view)));
  // A box reports itself on standard error.
  appendToMacroLog(text, line || !(rp && (rp->flags & ROOT_MSGON)));
  if (line) {
    lexmsgline(view, text);
  } else if (rp && (rp->flags & ROOT_MSGON)) {
    rp->dialogUpCount++;
    lexhookbox("Editor", text);
    rp->dialogUpCount--;
  }
  return 0;
}

extern "C" void qullogmsg(const char* text) {
  if (text) appendToMacroLog(text);
}

extern "C" int lexmsgn(DocView* view, int number, int count, const char* const* inserts) {
  char buffer[kMessageMax];
  qulgetm(static_cast<uint16_t>(number), buffer, static_cast<uint16_t>(count), inserts);
  const int outer = t_number;
  t_number = number;
  int rc = lexmsg(view, buffer);
  t_number = outer;
  return rc;
}

extern "C" int32_t lextime() {
  if (!rp) return 0;
  int h, m, s;
  now(h, m, s);
  int32_t t = (h - rp->startTime.hour) * 3600 + (m - rp->startTime.minute) * 60 +
              (s - rp->startTime.second);
  if (h < rp->startTime.hour) t += 86400;
  return t;
}

// The clock reading lexinit keeps as the editor's start.
void lexclock(ClockTime& t) {
  now(t.hour, t.minute, t.second);
  t.hundredths = 0;
}
