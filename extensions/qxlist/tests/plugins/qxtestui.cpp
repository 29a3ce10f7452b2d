// TESTUI: a test-only plug-in that lets a program test drive the windows of a running editor
// from a macro, synchronously on the window thread:
//   TESTUI KEYS DOWN ENTER       keys for the window that has the focus
//   TESTUI COMMAND 1093          a command for the frame of that window
//   TESTUI ANSWER 1 1024=text    queues a dialog answer: field 1024 typed "text", button 1 pressed
// Results: 0, or -1 for a word it does not know or no window to key.
#include "quiledit/extension.h"

#include <corvel/frame.h>
#include <corvel/test_responder.h>
#include <corvel/window.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
using VK = corvel::IKeyboardEvent::VirtualKey;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const std::map<std::string, VK>& keyNames() {
  static const std::map<std::string, VK> names = {
      {"DOWN", VK::down},   {"UP", VK::up},         {"LEFT", VK::left},     {"RIGHT", VK::right},
      {"ENTER", VK::enter}, {"TAB", VK::tab},       {"ESC", VK::esc},       {"HOME", VK::home},
      {"END", VK::end},     {"SPACE", VK::space},   {"PAGEUP", VK::pageUp}, {"PAGEDOWN", VK::pageDown},
      {"DELETE", VK::deleteKey}, {"BACKSPACE", VK::backSpace}, {"F1", VK::f1}, {"F10", VK::f10}};
  return names;
}

// The responder installed, or one of the module's own for its life (edithost has none).
corvel::testkit::TestResponder& responder() {
  if (auto* r = corvel::testkit::TestResponder::current()) return *r;
  static corvel::testkit::TestResponder* own = new corvel::testkit::TestResponder;
  return *own;
}

// The window with the focus; a window activated a moment ago gets it once its events ran.
corvel::IWindow* focused() {
  corvel::testkit::waitFor([] { return corvel::IWindow::focusWindow() != nullptr; }, 2000);
  return corvel::IWindow::focusWindow();
}

int keys(const std::vector<std::string>& words) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    corvel::IWindow* w = focused();
    if (!w) return -1;
    auto it = keyNames().find(upper(words[i]));
    if (it != keyNames().end())
      corvel::testkit::keyClick(*w, it->second);
    else if (words[i].size() == 1)
      corvel::testkit::keyClick(*w, words[i][0]);
    else
      return -1;
    corvel::testkit::processEvents();
  }
  return 0;
}

int commandFrame(const std::vector<std::string>& words) {
  if (words.size() < 2) return -1;
  corvel::IWindow* w = focused();
  corvel::IWindow* frame = w ? w->frameWindow() : nullptr;
  if (!frame) return -1;
  unsigned long id = std::strtoul(words[1].c_str(), nullptr, 10);
  frame->sendEvent(corvel::IEvent::command, id, 0);
  corvel::testkit::processEvents();
  return 0;
}

int answer(const std::vector<std::string>& words) {
  if (words.size() < 2) return -1;
  corvel::testkit::TestResponder::Fields fields;
  for (std::size_t i = 2; i < words.size(); ++i) {
    auto eq = words[i].find('=');
    if (eq == std::string::npos) return -1;
    fields.emplace_back(std::strtoul(words[i].substr(0, eq).c_str(), nullptr, 10), words[i].substr(eq + 1));
  }
  responder().answerDialogAsUser(std::strtoul(words[1].c_str(), nullptr, 10), fields);
  return 0;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int QuilEntry(char* parms) {
  std::istringstream in(parms ? parms : "");
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return -1;
  const std::string what = upper(words[0]);
  if (what == "KEYS") return keys(words);
  if (what == "COMMAND") return commandFrame(words);
  if (what == "ANSWER") return answer(words);
  return -1;
}
