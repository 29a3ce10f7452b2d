// Numbered message boxes: the title names the editor, the message number and its severity;
// severe messages are also written to the error stream with a time stamp.
#include "commands/interpreter.h"
#include "quiledit/model.h"
#include "model/internal.h"
#include "screen/screen.h"

#include "platform/system/msgfile.h"

#if __has_include(<corvel/dialogs.h>)
#include <corvel/dialogs.h>
#define QUL_HAVE_CORVEL 1
#endif

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {
// Titles by severity: I, W, E, S, C, D (any other letter is information).
const char* const kSeverityTitles[6] = {"Information", "Warning", "Error", "Severe Error",
                                        "Critical Error", "Diagnostic Error"};

int severityIndex(char letter) {
  switch (letter) {
    case 'W': return 1;
    case 'E': return 2;
    case 'S': return 3;
    case 'C': return 4;
    case 'D': return 5;
    default: return 0;
  }
}

void appendNumber(std::string& out, int value, bool pad) {
  if (pad && value < 10) out += '0';
  out += std::to_string(value);
}
}  // namespace

// "MM-DD-YYYY  HH:MM AM": the time stamp of the lines written to the error stream.
std::string lexerrortimestamp(const std::tm& t) {
  std::string s;
  appendNumber(s, t.tm_mon + 1, true);
  s += '-';
  appendNumber(s, t.tm_mday, true);
  s += '-';
  appendNumber(s, t.tm_year + 1900, false);
  s += "  ";
  int hour = t.tm_hour % 12;
  if (hour == 0) hour = 12;
  appendNumber(s, hour, true);
  s += ':';
  appendNumber(s, t.tm_min, true);
  s += t.tm_hour >= 12 ? " PM" : " AM";
  return s;
}

int lexshowbox(const char* title, const char* text, unsigned style, unsigned icon) {
#ifdef QUL_HAVE_CORVEL
  unsigned s = style & corvel::IMessageBox::buttonMask;
  if (style & QUL_MB_DEFBUTTON2) s |= corvel::IMessageBox::defButton2;
  s |= icon == QUL_ICON_ERROR     ? corvel::IMessageBox::errorIcon
       : icon == QUL_ICON_WARNING ? corvel::IMessageBox::warningIcon
                                  : corvel::IMessageBox::informationIcon;
  corvel::IMessageBox box(nullptr);
  box.setTitle(title ? title : "");
  return static_cast<int>(box.show(text ? text : "", s));
#else
  // Built without the window layer: nobody can be asked, so the box is written to the error
  // stream and answers that no button was pressed.
  (void)style;
  (void)icon;
  std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
  std::fflush(stderr);
  return 0;
#endif
}

// The box of a message shown without a view window (lexmsg).
int lexmsgbox(const char* title, const char* text) {
  return lexshowbox(title, text, QUL_MB_OK, QUL_ICON_INFORMATION);
}

extern "C" int qulmsgbox(DocView* view, void* /*owner*/, const char* prefix, int number,
                         const char* file, unsigned style, int count,
                         const char* const* inserts) {
  if (!prefix) prefix = "";
  std::vector<std::string> ins;
  for (int i = 0; i < 9; ++i)
    ins.emplace_back(i < count && inserts && inserts[i] ? inserts[i] : "");
  const auto& messages = platform::system::MessageFile::shared(file ? file : "");
  const platform::system::Message* m = messages.find(number);
  auto text = messages.format(number, std::span<const std::string>(ins));
  if (!m || !text) {
    // Not in the file (or malformed there): the line shows that much and the caller learns it.
    char line[160];
    std::snprintf(line, sizeof line, "%s%04d: message not found in %s", prefix, number,
                  file ? file : "");
    lexmsg(nullptr, line);
    return 8;
  }
  const char letter = m->severity;
  const int index = severityIndex(letter);
  const char* editor = rp && rp->instanceName ? rp->instanceName : "Editor";
  char title[256];
  std::snprintf(title, sizeof title, "%s - %s%04u%c - %s", editor, prefix,
                static_cast<unsigned>(number), letter, kSeverityTitles[index]);

  // The log keeps every message the editor shows; headless, the box itself reports it on
  // standard error.
  if (lexecho())
    qullogquiet(text->c_str());
  else
    qullogmsg(text->c_str());
  // The box appears over an up-to-date screen; a window that fails to draw does not keep the
  // message from being shown.
  try {
    lexsshow(view);
  } catch (...) {
  }
  if (rp) rp->dialogUpCount++;
  unsigned icon = index == 0 ? QUL_ICON_INFORMATION : index == 1 ? QUL_ICON_WARNING
                                                                 : QUL_ICON_ERROR;
  int button = lexshowbox(title, text->c_str(), style, icon);
  if (!lexecho() && (letter == 'C' || letter == 'D' || letter == 'E' || letter == 'S')) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::fprintf(stderr, "%s           %s %s\n", lexerrortimestamp(t).c_str(), title,
                 text->c_str());
    std::fflush(stderr);
  }
  if (rp) rp->dialogUpCount--;
  return button;
}

extern "C" int QulShowMsg(DocView* view, int number, int count, const char* const* inserts,
                          unsigned style, void* owner) {
  if (!owner && view) owner = view->window;
  return qulmsgbox(view, owner, "ZRN", number + 9000, "ZRNWMS21.MSG", style, count, inserts);
}
