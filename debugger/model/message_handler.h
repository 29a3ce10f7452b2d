#pragma once
// The one source of the engine's texts: messages of the engine's message file "DBGENGINE.MSG"
// (beside the library), fetched by number with up to five inserts (%1 .. %5; a null insert is
// empty), and shown in message boxes titled with message 19.
//
// There is one handler for the library: E_BrentaCooperativeDebugger::message_handler(); the
// back end uses the same one and passes it to what lies below the engine (the transport's
// logon window). get() is not guarded: the text buffer is shared, so use the text
// before the next fetch.
//
// A missing file or message raises OstrelProcessingException and leaves "Msg File <name>:
// msgID <n>, Error <e>" in the buffer, e being 2 when the file cannot be read and 317 when it
// lacks the message; a text of 1024 characters or more raises "Retrieved message too long".
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/ostrel.h"

namespace corvel {
class IWindow;
}

// Message numbers of the engine's own callers and the model's exception identifiers index the
// same file.
using tMessageHandlerMsg = std::uint8_t;
using DebuggerExceptionID = std::uint16_t;

class MessageHandler : public Ostrel {
public:
    static constexpr std::size_t text_size = 1024;
    static constexpr unsigned title_message = 19;
    static constexpr int file_not_found = 2;
    static constexpr int message_not_found = 317;
    // Information icon, OK button.
    static constexpr unsigned default_box_style = 0x40;
    // Information icon, task-modal, set-foreground, OK button.
    static constexpr std::uint32_t default_system_style = 0x12040;

    explicit MessageHandler(std::string fileName = "DBGENGINE.MSG");
    // Copies the text; the copy starts with the default styles.
    MessageHandler(const MessageHandler& other);
    MessageHandler& operator=(const MessageHandler& other);

    // The last message fetched.
    const char* get() const { return text_; }
    const char* get(unsigned message, const char* insert1 = nullptr,
                    const char* insert2 = nullptr, const char* insert3 = nullptr,
                    const char* insert4 = nullptr, const char* insert5 = nullptr);

    // Shows the message in a box of the handler's style, owned by the desktop; returns the
    // answer when the box has been closed.
    int show(unsigned message, const char* insert1 = nullptr, const char* insert2 = nullptr,
             const char* insert3 = nullptr, const char* insert4 = nullptr,
             const char* insert5 = nullptr);
    // The same with an owner (null: the desktop) and a style, which becomes the handler's.
    int show(unsigned message, corvel::IWindow* owner, unsigned style,
             const char* insert1 = nullptr, const char* insert2 = nullptr,
             const char* insert3 = nullptr, const char* insert4 = nullptr,
             const char* insert5 = nullptr);
    // The system box: no owner, the given style (kept as the handler's system style).
    int show_task_modal(unsigned message, std::uint32_t systemStyle,
                        const char* insert1 = nullptr, const char* insert2 = nullptr,
                        const char* insert3 = nullptr, const char* insert4 = nullptr,
                        const char* insert5 = nullptr);

    unsigned box_style() const { return boxStyle_; }
    std::uint32_t system_style() const { return systemStyle_; }
    const std::string& file_name() const { return fileName_; }

private:
    void _grab(unsigned message, const char* const inserts[5]);
    int show_on_thread(corvel::IWindow* owner, unsigned style);

    char text_[text_size];
    unsigned boxStyle_ = default_box_style;
    std::uint32_t systemStyle_ = default_system_style;
    std::string fileName_;
};
