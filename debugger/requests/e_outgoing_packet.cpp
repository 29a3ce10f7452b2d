#include "requests/e_outgoing_packet.h"

#include <cstring>

E_OutgoingPacket::E_OutgoingPacket(QDLP_Command_String::String_Type type)
    : E_Packet(ByteReverseVariableCommandString(type)) {}

std::uint32_t E_OutgoingPacket::send(void** buffer, std::uint32_t* size) {
    std::uint32_t len = string().meaningful_length();
    if (*buffer == nullptr) {
        *buffer = string().buffer();
        *size = string().size();
        return len;
    }
    std::uint32_t n = len < *size ? len : *size;
    if (n) std::memcpy(*buffer, string().buffer(), n);
    return n;
}

std::uint32_t E_OutgoingPacket::stick(const char* bytes, std::size_t length) {
    std::uint32_t at = string().cursor();
    string().write_std_string(std::string_view(bytes, length));
    return at;
}

std::uint32_t E_OutgoingPacket::stick_string(const char* text) {
    if (!text) return 0;
    return stick(text, std::strlen(text));
}

std::uint32_t E_OutgoingPacket::stick_string(const EStdString& text) {
    if (text.length == 0) return 0;
    return stick(text.bytes.data(), text.length < text.bytes.size() ? text.length : text.bytes.size());
}

// The cursor goes to the end first even when there is nothing to stick.
std::uint32_t E_OutgoingPacket::append_string(const char* text) {
    string().set_pointer(string().meaningful_length());
    return stick_string(text);
}

std::uint32_t E_OutgoingPacket::append_string(const EStdString& text) {
    string().set_pointer(string().meaningful_length());
    return stick_string(text);
}

void E_OutgoingPacket::post_string(const char* text) { post_string(text, string().cursor()); }

void E_OutgoingPacket::post_string(const char* text, std::uint32_t position) {
    if (!text || !*text) return;
    Posted p{text, position};
    posted_size_ += static_cast<std::uint32_t>(p.text.size()) + 2;
    posted_.push_back(std::move(p));
}

void E_OutgoingPacket::post_string(const EStdString& text) {
    post_string(text, string().cursor());
}

void E_OutgoingPacket::post_string(const EStdString& text, std::uint32_t position) {
    std::string t = text.bytes.substr(0, text.length);
    if (t.empty()) return;
    posted_size_ += static_cast<std::uint32_t>(t.size()) + 2;
    posted_.push_back({std::move(t), position});
}

void E_OutgoingPacket::append_posted_strings() {
    std::uint32_t back = string().cursor();
    for (const Posted& p : posted_) {
        string().set_pointer(string().meaningful_length());
        std::uint32_t offset = stick(p.text.data(), p.text.size());
        string().set_pointer(p.position);
        string().write_unsigned(offset);
    }
    string().set_pointer(back);
    posted_.clear();
    posted_size_ = 0;
}

bool E_OutgoingPacket::probably_enough_room(std::uint32_t n) const {
    return n < ByteReverseVariableCommandString::maximum_size &&
           string().meaningful_length() < ByteReverseVariableCommandString::maximum_size - n;
}

void E_OutgoingPacket::write_std_view(const EStdView& view) {
    string().write_std_view(1, &view);
}
