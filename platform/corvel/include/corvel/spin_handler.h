#pragma once
// The arrows of a spin button: each use of the up or the down arrow (by mouse or arrow key) is
// a notice of its own, which the value notice (IEditHandler) does not tell apart from typing.
#include "corvel/event.h"

namespace corvel {

class ISpinHandler : public IHandler {
 public:
  // The notices' event ids; parameter 1 is the spin button's id.
  static constexpr unsigned long arrowUpEvent = IEvent::userBase - 2;
  static constexpr unsigned long arrowDownEvent = IEvent::userBase - 1;

  bool dispatchHandlerEvent(IEvent& e) override;

 protected:
  virtual bool arrowUp(IControlEvent&) { return false; }
  virtual bool arrowDown(IControlEvent&) { return false; }
};

}  // namespace corvel
