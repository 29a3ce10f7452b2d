// The text window's keyboard handler, the key dispatch with its checkpoint, and KEYREAD's wait.
#include "window/window_keys.h"
#include "files/views.h"

#include "commands/keys.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "window/view_text_window.h"
#include "window/view_window.h"

#include <corvel/application.h>

#include <algorithm>
#include <cctype>

namespace {
using VK = corvel::IKeyboardEvent;

// KEYREAD: the view that waits for a key and the key read (-1: none yet, or the wait ended
// without one).
DocView* g_readView = nullptr;
int g_readKey = -1;
const char g_readToken = 0;

// The named keys a virtual key gives; F1 and F10 stay with the window system (help, menu).
const char* namedKey(VK::VirtualKey k) {
  switch (k) {
    case VK::esc: return "ESC";
    case VK::tab: return "TAB";
    case VK::backTab: return "BACKTAB";
    case VK::backSpace: return "BACKSPACE";
    case VK::enter: case VK::newLine: return "ENTER";
    case VK::insert: return "INS";
    case VK::deleteKey: return "DEL";
    case VK::home: return "HOME";
    case VK::end: return "END";
    case VK::pageUp: return "PGUP";
    case VK::pageDown: return "PGDN";
    case VK::left: return "LEFT";
    case VK::right: return "RIGHT";
    case VK::up: return "UP";
    case VK::down: return "DOWN";
    case VK::f2: return "F2";
    case VK::f3: return "F3";
    case VK::f4: return "F4";
    case VK::f5: return "F5";
    case VK::f6: return "F6";
    case VK::f7: return "F7";
    case VK::f8: return "F8";
    case VK::f9: return "F9";
    case VK::f11: return "F11";
    case VK::f12: return "F12";
    default: return nullptr;
  }
}

void countRepeat(const corvel::IKeyboardEvent& e) {
  if (e.isRepeat()) keyRepeatStep = std::min(4, keyRepeatStep + 1);
}

// A numeric keypad key with Alt down is the window system's character entry, unless Shift and
// Ctrl are down too.
bool altKeypad(const corvel::IKeyboardEvent& e) {
  return e.isKeypad() && e.isAltDown() && !(e.isShiftDown() && e.isCtrlDown());
}

int keyreadhook(DocView* view) {
  files::ensureringwindows();
  if (!view || !view->window || !view->window->textWindow || g_readView) return -1;
  g_readView = view;
  g_readKey = -1;
  corvel::IApplication::runLoop(&g_readToken);
  g_readView = nullptr;
  return g_readKey;
}
}  // namespace

void installwindowkeys() { commandhooks.keyRead = keyreadhook; }
void removewindowkeys() {
  if (commandhooks.keyRead == keyreadhook) commandhooks.keyRead = nullptr;
}

void keyreadended(DocView* view) {
  if (!g_readView) return;
  if (view ? view != g_readView : lexviewalive(g_readView) && g_readView->window) return;
  g_readView = nullptr;
  g_readKey = -1;
  corvel::IApplication::exitLoop(&g_readToken);
}

int windowkeyaction(DocView* view, int key) {
  if (!view || key < 1 || key >= LEX_KEYS) return 0;
  if (view == g_readView) {
    // The key KEYREAD waits for is the answer, not an action.
    g_readKey = rp ? rp->keyMap[key] : key;
    g_readView = nullptr;
    corvel::IApplication::exitLoop(&g_readToken);
    return 1;
  }
  return keyaction(view, key) == 0 ? 1 : 0;
}

int runkeyaction(DocView* view, int key) {
  if (!view) return 0;
  Element* saved = view->checkpointElement;
  lexcheckpt(view);
  if (!lexviewalive(view)) return 1;
  const int handled = windowkeyaction(view, key);
  if (!lexviewalive(view)) return handled;
  if (handled)
    lexpostcmd(view);
  else
    view->checkpointElement = saved;  // an unhandled key does not move the checkpoint
  return handled;
}

bool KeyHandler::key(corvel::IKeyboardEvent& e) {
  if (e.isUpTransition()) {
    keyRepeatStep = 1;
    return false;
  }
  if (e.isVirtual()) {
    // A pending first byte and the space bar make a character of their own.
    if (!(pending_ && e.virtualKey() == VK::space) && virtualKey(e)) return true;
    if (e.virtualKey() != VK::space) return false;
  }
  return characterKey(e);
}

bool KeyHandler::virtualKey(corvel::IKeyboardEvent& e) {
  DocView* v = window_->view();
  if (!v) return true;
  countRepeat(e);
  VK::VirtualKey k = e.virtualKey();
  if (k == VK::tab && e.isShiftDown()) k = VK::backTab;  // as some window systems deliver it
  if (k == VK::shift || k == VK::ctrl) return true;
  if (altKeypad(e)) return true;
  if (k == VK::space) {
    pending_ = false;
    runkeyaction(v, ' ');
    return true;
  }
  const char* name = namedKey(k);
  if (!name) return false;
  int m = (e.isCtrlDown() ? 4 : 0) + (e.isAltDown() ? 2 : 0) + (e.isShiftDown() && k != VK::backTab ? 1 : 0);
  const int key = keynumber(name, 0) + KEY_MODSTEP * m;
  pending_ = false;
  runkeyaction(v, key);
  return true;
}

bool KeyHandler::characterKey(corvel::IKeyboardEvent& e) {
  DocView* v = window_->view();
  if (!v) return true;
  countRepeat(e);
  if (altKeypad(e) || (e.isKeypad() && e.isShiftDown() && !e.isCtrlDown() && !e.isAltDown())) return true;
  int m = (e.isCtrlDown() ? 4 : 0) + (e.isAltDown() ? 2 : 0) + (e.isShiftDown() ? 1 : 0);
  if (m == 1) m = 0;  // Shift alone is in the character itself
  unsigned char c = e.character();
  if (m == 0) {
    if (!c) return false;
    if (lexisdbcs()) {
      if (pending_) {
        // The second byte: one double-byte character.
        const int ch = firstByte_ | (c << 8);
        pending_ = false;
        lexcheckpt(v);
        if (lexviewalive(v)) lexprimop(v, ACT_PRIMITIVE + 2, ch);
        if (lexviewalive(v)) lexpostcmd(v);
        return true;
      }
      if (DBCStab[c]) {
        pending_ = true;
        firstByte_ = c;
        return true;
      }
    }
    runkeyaction(v, c);
    pending_ = false;
    return true;
  }
  // Ctrl or Alt: letters and digits by the key itself, whatever the keyboard made of them.
  const unsigned code = e.keyCode();
  int key = 0;
  if (code >= 'A' && code <= 'Z')
    key = KEY_FIRSTNAMED + KEY_MODSTEP * m + static_cast<int>(code - 'A');
  else if (code >= '0' && code <= '9')
    key = KEY_FIRSTNAMED + KEY_MODSTEP * m + 26 + static_cast<int>(code - '0');
  else if (c >= 'a' && c <= 'z')
    key = KEY_FIRSTNAMED + KEY_MODSTEP * m + (c - 'a');
  else if (c > ' ')
    key = c;
  pending_ = false;
  if (!key) return c != 0;
  runkeyaction(v, key);
  return true;
}
