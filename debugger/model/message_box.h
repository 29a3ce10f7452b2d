#pragma once
// The engine's one way to show a message box.
//
// The box is shown by the window layer on a thread of its own while the caller waits, and the
// caller gets the answer (corvel::IMessageBox::Response numbers: 1 OK, 2 Cancel, 6 Yes, 7 No,
// 0 none). style is a message-box style word: buttons in bits 0x00F, icon in 0x0F0, default
// button in 0x300, numbered as the Win32 box numbers them (0x40 information, 0x30 warning,
// 0x10 error); the task-modal and foreground bits (0x2000, 0x10000) are accepted, since the
// layer's box is modal for its caller anyway.
#include <string>

namespace corvel {
class IWindow;
}

namespace dbgreq {

int showMessageBox(corvel::IWindow* owner, const std::string& title, const std::string& text,
                   unsigned style);

}  // namespace dbgreq
