// Controls that dialogs with keyword fields need besides controls.h: a check box with a third,
// undecided state, a multi-line text control, and the information area, a one-line status area
// at the foot of a frame. Like the other controls they raise their notices to their own handlers
// first, then up the owner chain; programmatic changes raise none, except `click`.
//
//   corvel::IInfoArea info(frame);                       // attaches itself below the client
//   corvel::IFlyOverHelpHandler fly(&info, 100, 100);    // long texts show in the area
//   fly.setHelpText(box.id(), "", "REPLACE(*YES)");
//   fly.handleEventsFor(client);
#pragma once

#include "corvel/controls.h"

#include <string>

namespace corvel {

class IFrameWindow;

// Unchecked, checked or indeterminate. A click moves through the three states in that order
// and raises `select`.
class I3StateCheckBox : public IWindow {
 public:
  enum State { unchecked = 0, checked = 1, indeterminate = 2 };
  I3StateCheckBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
                  Style style = visible | tabStop);
  I3StateCheckBox& setText(const std::string& text);
  std::string text() const;
  I3StateCheckBox& setState(State s);
  State state() const;
  bool isSelected() const { return state() == checked; }
  bool isIndeterminate() const { return state() == indeterminate; }
  I3StateCheckBox& click();
};

// Text on several lines; with wordWrap long lines are broken at word ends.
class IMultiLineEdit : public IWindow {
 public:
  static constexpr Style readOnly = 0x100, wordWrap = 0x200;
  IMultiLineEdit(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
                 Style style = visible | tabStop | wordWrap);
  IMultiLineEdit& setText(const std::string& text);
  std::string text() const;
  bool isWriteable() const;
};

// The status line of a frame, below its client. It is a static text, so a fly-over help
// handler can show its long texts in it; while it shows no text it shows the inactive text.
class IInfoArea : public IStaticText {
 public:
  explicit IInfoArea(IFrameWindow* frame, unsigned long id = 0);
  ~IInfoArea() override;
  IInfoArea& setInactiveText(const std::string& text);
  std::string inactiveText() const;
  // The text shown now (the inactive text while no other text is set).
  std::string shownText() const;
  // Least height of the area, and the height it is given on the frame.
  int minimumHeight() const;
  IInfoArea& setExtensionHeight(int pixels);
  int extensionHeight() const;
};

}  // namespace corvel
