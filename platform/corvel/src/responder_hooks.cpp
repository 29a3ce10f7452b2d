// Where a test responder answers in place of a person. The product has none: the hooks are set
// by the test kit, which only test programs link, so the layer itself needs no Qt Test.
#include "internal.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>

namespace corvel::detail {
namespace {
ResponderHooks g_hooks{};
}

void setResponderHooks(const ResponderHooks& hooks) { g_hooks = hooks; }

bool responderInstalled() { return g_hooks.installed && g_hooks.installed(); }

bool responderMessageBox(const std::string& title, const std::string& text, unsigned style, int& response) {
  return g_hooks.messageBox && g_hooks.messageBox(title, text, style, response);
}

bool responderDialog(IFrameWindow* frame) { return g_hooks.dialog && g_hooks.dialog(frame); }

bool responderFileDialog(const std::string& title, IWindow* pane, bool& ok,
                         std::vector<std::string>& chosen) {
  return g_hooks.fileDialog && g_hooks.fileDialog(title, pane, ok, chosen);
}

bool responderFontDialog(const std::string& title, bool& ok, IFont& chosen) {
  return g_hooks.fontDialog && g_hooks.fontDialog(title, ok, chosen);
}

bool offscreenPlatform() {
  return QGuiApplication::platformName() == QLatin1String("offscreen");
}

bool headlessPlatform() {
  // Before the window system is up, what it will be.
  if (!windowSystemIsUp()) return IApplication::isHeadless();
  return offscreenPlatform() || QGuiApplication::platformName() == QLatin1String("minimal");
}

bool answerAtOnce() { return !responderInstalled() && headlessPlatform(); }

void reportAnswer(const std::string& what, const std::string& answer) {
  // One line each, whatever line breaks the text holds.
  std::string line = what;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line = "corvel: " + line + " -> " + answer + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
}  // namespace corvel::detail
