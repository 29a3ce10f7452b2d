#include "model/message_handler.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/system/msgfile.h"
#include "model/message_box.h"

MessageHandler::MessageHandler(std::string fileName) : fileName_(std::move(fileName)) {
    text_[0] = '\0';
}

MessageHandler::MessageHandler(const MessageHandler& other)
    : Ostrel(other), fileName_(other.fileName_) {
    std::memcpy(text_, other.text_, text_size);
}

MessageHandler& MessageHandler::operator=(const MessageHandler& other) {
    if (this != &other) {
        Ostrel::operator=(other);
        std::memcpy(text_, other.text_, text_size);
        fileName_ = other.fileName_;
    }
    return *this;
}

void MessageHandler::_grab(unsigned message, const char* const inserts[5]) {
    // The inserts are copied first: one of them may be the text of the last fetch.
    std::vector<std::string> values;
    for (int i = 0; i < 5; ++i) values.emplace_back(inserts[i] ? inserts[i] : "");
    text_[0] = '\0';
    const platform::system::MessageFile& file = platform::system::MessageFile::shared(fileName_);
    std::optional<std::string> text;
    int error = file_not_found;
    if (file.loaded()) {
        text = file.format(static_cast<int>(message), values);
        error = message_not_found;
    }
    if (!text) {
        std::snprintf(text_, text_size, "Msg File %s: msgID %i, Error %i", fileName_.c_str(),
                      static_cast<int>(message), error);
        throw OstrelProcessingException(text_, __FILE__, __LINE__);
    }
    if (text->size() >= text_size)
        throw OstrelProcessingException("Retrieved message too long", __FILE__, __LINE__);
    std::memcpy(text_, text->data(), text->size());
    text_[text->size()] = '\0';
}

const char* MessageHandler::get(unsigned message, const char* insert1, const char* insert2,
                                const char* insert3, const char* insert4,
                                const char* insert5) {
    const char* inserts[5] = {insert1, insert2, insert3, insert4, insert5};
    _grab(message, inserts);
    return text_;
}

int MessageHandler::show_on_thread(corvel::IWindow* owner, unsigned style) {
    // Fetching the title overwrites the buffer: keep the message first.
    std::string text = text_;
    const char* none[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    _grab(title_message, none);
    std::string title = text_;
    return dbgreq::showMessageBox(owner, title, text, style);
}

int MessageHandler::show(unsigned message, const char* insert1, const char* insert2,
                         const char* insert3, const char* insert4, const char* insert5) {
    const char* inserts[5] = {insert1, insert2, insert3, insert4, insert5};
    _grab(message, inserts);
    return show_on_thread(nullptr, boxStyle_);
}

int MessageHandler::show(unsigned message, corvel::IWindow* owner, unsigned style,
                         const char* insert1, const char* insert2, const char* insert3,
                         const char* insert4, const char* insert5) {
    boxStyle_ = style;
    const char* inserts[5] = {insert1, insert2, insert3, insert4, insert5};
    _grab(message, inserts);
    return show_on_thread(owner, style);
}

int MessageHandler::show_task_modal(unsigned message, std::uint32_t systemStyle,
                                    const char* insert1, const char* insert2,
                                    const char* insert3, const char* insert4,
                                    const char* insert5) {
    systemStyle_ = systemStyle;
    const char* inserts[5] = {insert1, insert2, insert3, insert4, insert5};
    _grab(message, inserts);
    return show_on_thread(nullptr, systemStyle);
}
