#pragma once
// The text window's keyboard: key presses turned into the key numbers of the command language
// and run through the key dispatch; double-byte characters typed as two bytes; KEYREAD's wait
// for the next key.
#include "quiledit/records.h"

#include <corvel/event.h>

class ViewTextWindow;

class KeyHandler : public corvel::IKeyboardHandler {
 public:
  explicit KeyHandler(ViewTextWindow* window) : window_(window) {}
  // Every key press and release of the text window; true when the key was handled.
  bool key(corvel::IKeyboardEvent& e) override;
  bool virtualKey(corvel::IKeyboardEvent& e) override;
  bool characterKey(corvel::IKeyboardEvent& e) override;
  bool firstBytePending() const { return pending_; }

 private:
  ViewTextWindow* window_;
  bool pending_ = false;
  unsigned char firstByte_ = 0;
};

// The window's side of KEYREAD, installed while any text window exists.
void installwindowkeys();
void removewindowkeys();
// A KEYREAD waiting in the view ends without a key; with no view, one waiting in a view that
// has gone or lost its window.
void keyreadended(DocView* view);
