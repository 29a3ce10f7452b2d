#pragma once
// A packet the engine writes: a reply or a change packet.
//
// Texts the packet refers to by offset are posted while the fields are written and placed at
// the end when the packet is closed:
//   packet.post_string(name);        // remembers the text and the cursor
//   packet.string().write_integer(0);  // the placeholder that append_posted_strings patches
// A null or empty text is not posted, and its placeholder stays 0.
#include <cstdint>
#include <string>
#include <vector>

#include "requests/e_packet.h"

// A counted string as the engine keeps it in memory (length in the machine's order).
struct EStdString {
    std::uint16_t length = 0;
    std::string bytes;

    EStdString() = default;
    // A text longer than a 16-bit length can say is refused with OstrelProcessingException.
    explicit EStdString(std::string text)
        : length(checked_length(text.size())), bytes(std::move(text)) {}

private:
    static std::uint16_t checked_length(std::size_t size) {
        if (size > 0xFFFF)
            throw OstrelProcessingException("Text too long for a counted string", __FILE__,
                                            __LINE__);
        return static_cast<std::uint16_t>(size);
    }
};

class E_OutgoingPacket : public E_Packet {
public:
    // The string starts with 4096 bytes; type is reply or change_packet.
    explicit E_OutgoingPacket(QDLP_Command_String::String_Type type);

    // With a null buffer pointer: stores the packet's own buffer and its capacity and answers
    // the packet's length; otherwise copies at most *size bytes and answers how many.
    virtual std::uint32_t send(void** buffer, std::uint32_t* size);

    // Writes the text at the end of the meaningful data; its offset, 0 for a null text.
    virtual std::uint32_t append_string(const char* text);
    virtual std::uint32_t append_string(const EStdString& text);
    // Writes the text as a counted string at the cursor; its offset, 0 for a null text (or an
    // EStdString of length 0).
    virtual std::uint32_t stick_string(const char* text);
    virtual std::uint32_t stick_string(const EStdString& text);
    virtual void post_string(const char* text);
    virtual void post_string(const char* text, std::uint32_t position);
    virtual void post_string(const EStdString& text);
    virtual void post_string(const EStdString& text, std::uint32_t position);
    void post_string(const std::string& text) { post_string(text.c_str()); }
    virtual std::uint32_t posted_string_size() const { return posted_size_; }
    // Appends every posted text in posting order and writes its offset at its position.
    virtual void append_posted_strings();
    // True while the packet has room for n more bytes below 1 MiB.
    virtual bool probably_enough_room(std::uint32_t n) const;
    virtual void write_std_view(const EStdView& view);

    std::size_t posted_count() const { return posted_.size(); }
    void discard_posted_strings() {
        posted_.clear();
        posted_size_ = 0;
    }

private:
    struct Posted {
        std::string text;
        std::uint32_t position;
    };
    std::uint32_t stick(const char* bytes, std::size_t length);
    std::vector<Posted> posted_;
    std::uint32_t posted_size_ = 0;
};
