#pragma once
// MsgInfo: a toolset message, shown in a message box and appended to the error log.
//
// A message comes from a message file (usage 0, "ZRNRIBNR.MSG") or from the messages of a
// resource library (usage 1, "ZRNUTLRC": its file "ZRNUTLRC.MSG"), both found beside the
// libraries; or it is a ready text whose first word is the severity letter ("I Found %1 ...").
// Its identifier is the prefix, the number in at least four digits and the severity letter
// ("ZRN1080W"). The inserts replace %1 to %4 of the text.
//
// show() appends one line to the error log ("ZRNERROR.LOG" in $XDG_STATE_HOME/vant/) and shows
// the box through the presenter that the window layer's user installs (setPresenter). With no
// presenter, as in a console program, the message goes to standard error and the answer is the
// one that changes nothing: No for Yes/No boxes, Cancel where the box has Cancel, else OK.
#include <functional>
#include <string>

class MsgInfo {
 public:
  enum Usage { FromMessageFile = 0, FromResourceLibrary = 1 };

  // Style word: buttons in bits 16-23, icon in bits 0-7 (0x20 in either byte is ignored).
  enum : unsigned long {
    OkButton = 0x010000,
    OkCancelButtons = 0x020000,
    RetryCancelButtons = 0x040000,
    YesNoButtons = 0x080000,
    YesNoCancelButtons = 0x100000,
    InformationIcon = 0x01,
    WarningIcon = 0x02,
    QueryIcon = 0x04,
    ErrorIcon = 0x08,
  };
  // Answers (the button pressed).
  enum Answer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

  // What a presenter is asked to show; it returns the Answer of the button pressed.
  struct Box {
    void* owner;
    std::string id;    // "ZRN1080W"
    std::string text;  // with the inserts in place
    char severity;
    unsigned long style;
    std::string helpFile;
    unsigned long helpId;
  };
  using Presenter = std::function<int(const Box&)>;
  // Installs the presenter for every message of the process (an empty one removes it).
  static void setPresenter(Presenter presenter);

  // A message by number from a message file or resource library. `flags` is 0 (no other value
  // has a meaning); `origin` and `originLine` name the reporting place for the error log.
  MsgInfo(int usage, const std::string& source, const std::string& prefix, unsigned long number,
          int flags, const std::string& origin, unsigned long originLine, unsigned long style,
          const std::string& insert1 = {}, const std::string& insert2 = {},
          const std::string& insert3 = {}, const std::string& insert4 = {});
  // A ready text: severity letter, a blank, the text.
  MsgInfo(const std::string& prefix, unsigned long number, const std::string& origin,
          unsigned long originLine, unsigned long style, const std::string& readyText,
          const std::string& insert1 = {}, const std::string& insert2 = {},
          const std::string& insert3 = {}, const std::string& insert4 = {});

  // Shows the box over `owner` (null: no owner), logs the message to `logFile` (a bare name is
  // taken in $XDG_STATE_HOME/vant/; empty: not logged) and returns the answer.
  int show(void* owner, const std::string& helpFile, unsigned long helpId,
           const std::string& logFile);

  int answer() const { return answer_; }
  const std::string& text() const { return text_; }
  const std::string& id() const { return id_; }
  char severity() const { return severity_; }
  unsigned long style() const { return style_; }
  // False when the message file or its number was missing; the text then says so.
  bool found() const { return found_; }

  // The directory of the error log, "$XDG_STATE_HOME/vant" (default ~/.local/state/vant).
  static std::string logDirectory();

 private:
  void build(const std::string& prefix, unsigned long number, char severity,
             const std::string& text, const std::string* inserts);

  std::string id_, text_, origin_;
  unsigned long originLine_ = 0;
  unsigned long style_ = 0;
  char severity_ = 'I';
  bool found_ = true;
  int answer_ = 0;
};
