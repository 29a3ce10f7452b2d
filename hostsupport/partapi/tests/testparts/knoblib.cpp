// A part library for tests: logs every call (command, attribute, text, long, unsigned) and makes
// a canvas for CONSTRUCT. knobSetMode(1) makes CONSTRUCT answer 0 without a window;
// knobSetAnswer(n) makes GET and VALIDATE answer n, and SET answer n too.
#include "partapi/controls.h"

#include "corvel/canvas.h"
#include "corvel/frame.h"
#include "corvel/notifier.h"

#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_log;
int g_mode = 0;
int g_answer = 0;

// The knob's window: a canvas that tells its observers what happens to it.
class KnobWindow : public corvel::ICanvas, public corvel::IStandardNotifier {
 public:
  KnobWindow(corvel::IWindow* parent, corvel::IWindow* owner) : ICanvas(12, parent, owner) {}
};
class FrameWindow : public corvel::IFrameWindow, public corvel::IStandardNotifier {
 public:
  explicit FrameWindow(corvel::IWindow* owner) : IFrameWindow("frame part", 13, owner) {}
};
}  // namespace

EXPORT int PkwPartInterface(std::string& partType, std::string& command, corvel::IWindow*& parent,
                            corvel::IWindow*& partWindow, std::string& attributeName, std::string& textValue,
                            std::int32_t& longValue, std::uint32_t& unsignedValue) {
  g_log += command + "(" + partType + "," + attributeName + "," + textValue + "," + std::to_string(longValue) +
           "," + std::to_string(unsignedValue) + ")\n";
  if (command == "CONSTRUCT") {
    if (g_mode == 1)
      partWindow = nullptr;
    else if (partType == "Frame")
      partWindow = new FrameWindow(partWindow);
    else
      partWindow = new KnobWindow(parent, partWindow);
    return 0;
  }
  if (command == "GET") {
    textValue = "from-library";
    longValue = 77;
    unsignedValue = 78;
  }
  return command == "INITIALIZE" ? 0 : g_answer;
}

EXPORT const char* knobLog() { return g_log.c_str(); }
EXPORT void knobClearLog() { g_log.clear(); }
EXPORT void knobSetMode(int m) { g_mode = m; }
EXPORT void knobSetAnswer(int a) { g_answer = a; }
// Raises a notification of the part's window.
EXPORT void knobNotify(corvel::IWindow* w, const char* id) {
  if (auto* n = dynamic_cast<corvel::IStandardNotifier*>(w)) n->notifyObservers(id);
}
