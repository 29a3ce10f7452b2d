// Message boxes, the standard file and font dialogs, and the clipboard.
//
// All of them may be used from any thread: off the window thread they run there while the
// caller waits (a program without a message loop of its own gets a window thread from the
// layer). A test responder (test_responder.h) answers them instead of a person.
//
//   corvel::IMessageBox box(nullptr);              // no owner: from a thread of its own
//   box.setTitle("Debugger");
//   if (box.show("Program ended.", corvel::IMessageBox::okButton) == corvel::IMessageBox::ok) ...
#pragma once

#include "corvel/graphics.h"

#include <string>
#include <vector>

namespace corvel {

class IWindow;

class IMessageBox {
 public:
  enum Style : unsigned {
    okButton = 0x0, okCancelButton = 0x1, abortRetryIgnoreButton = 0x2, yesNoCancelButton = 0x3,
    yesNoButton = 0x4, retryCancelButton = 0x5, buttonMask = 0xF,
    noIcon = 0x0, errorIcon = 0x10, queryIcon = 0x20, warningIcon = 0x30, informationIcon = 0x40,
    iconMask = 0xF0,
    defButton1 = 0x000, defButton2 = 0x100, defButton3 = 0x200
  };
  // Answers, numbered as the platform numbers them.
  enum Response { unknown = 0, ok = 1, cancel = 2, abort = 3, retry = 4, ignore = 5, yes = 6, no = 7 };

  explicit IMessageBox(IWindow* owner);
  IMessageBox& setTitle(const std::string& t);
  const std::string& title() const { return title_; }
  Response show(const std::string& text, unsigned style = okButton | informationIcon);

  // The answers the buttons of a style give, in order.
  static std::vector<Response> responsesOf(unsigned style);

 private:
  IWindow* owner_;
  std::string title_;
};

class IFileDialog {
 public:
  struct Settings {
    std::string title;
    std::string directory;   // where to start
    std::string fileName;    // the name offered
    std::vector<std::string> filters;  // "C sources (*.c *.h)", tried in order
    bool save = false;       // save dialog (else open)
    bool multipleSelection = false;
    std::string okText;
    // The caller's own controls, shown under the dialog's; read them once show() answers.
    IWindow* pane = nullptr;
  };
  // Answers true with the chosen full names, false when cancelled. A save dialog that names a
  // file that exists asks whether to replace it; "No" counts as cancelled.
  static bool show(IWindow* owner, const Settings& settings, std::vector<std::string>& chosen);
};

class IFontDialog {
 public:
  struct Settings {
    std::string title;
    IFont font;              // offered first
    bool fixedOnly = false;  // fixed-pitch faces only
  };
  // Answers true with the chosen font, false when cancelled.
  static bool show(IWindow* owner, const Settings& settings, IFont& chosen);
};

class IClipboard {
 public:
  static void setText(const std::string& utf8);
  static std::string text();  // UTF-8; empty when the clipboard holds no text
  static bool hasText();
  static void empty();
};

}  // namespace corvel
