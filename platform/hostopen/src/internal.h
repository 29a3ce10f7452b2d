// What the dialogs of this library share: the failure switches of the tests, and the frame
// that a modal run builds.
#pragma once

#include "hostopen/hostopen.h"

#include "corvel/canvas.h"
#include "corvel/controls.h"
#include "corvel/frame.h"

#include <memory>
#include <string>
#include <vector>

namespace hostopen::detail {

// Raise DialogError while a test asked for failures.
void checkCreation(const char* dialog);
void checkShow(const char* dialog);

// A dialog frame of rows: a label and a control each, then the OK and Cancel buttons.
class Form {
 public:
  Form(const std::string& title, unsigned long id, corvel::IWindow* owner);
  ~Form();
  corvel::IEntryField& entry(unsigned long id, const std::string& label, const std::string& text);
  corvel::ICheckBox& check(unsigned long id, const std::string& label, bool on);
  corvel::IStaticText& label(unsigned long id, const std::string& label, const std::string& text);
  corvel::IListBox& list(unsigned long id, bool multiple);
  corvel::IPushButton& button(unsigned long id, const std::string& text);
  // Adds the OK and Cancel buttons, shows the frame modally and answers whether OK ended it.
  bool run();
  corvel::IFrameWindow& frame() { return frame_; }

 private:
  corvel::IFrameWindow frame_;
  corvel::IMultiCellCanvas client_;
  unsigned long row_ = 2;
  std::vector<std::unique_ptr<corvel::IWindow>> controls_;
};

}  // namespace hostopen::detail
