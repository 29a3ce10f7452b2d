#pragma once
// The one-line entry dialog the settings and colours dialogs ask their questions with: a title,
// a prompt above the field (id 2510) and an initial text, selected whole.
#include <corvel/window.h>

#include <string>

struct SettingsEntry {
  std::string title;
  std::string prompt;
  std::string initialText;
  std::string result;        // set by OK: the text without leading and trailing white space
  unsigned textLimit = 256;
  unsigned long windowId = 2500;
};

// The dialog's answer: 1 after OK (the result is set), otherwise not confirmed.
unsigned long askentry(corvel::IWindow* owner, SettingsEntry& request);
