#include "requests/e_change_packet.h"

E_ChangePacket::E_ChangePacket(std::uint32_t count, std::uint32_t kind)
    : E_OutgoingPacket(QDLP_Command_String::change_packet), count_(count), kind_(kind) {
    write_header();
    string().set_pointer(header_length);
    if (count > 1) {
        if (count > (ByteReverseVariableCommandString::maximum_size - header_length) / 4)
            throw OstrelMemoryException(__FILE__, __LINE__);
        for (std::uint32_t i = 0; i < count; ++i) string().write_unsigned(0);
    }
}

void E_ChangePacket::write_header() {
    std::uint32_t back = string().cursor();
    string().set_pointer(0);
    string().write_char(0);
    string().write_char(0);
    string().write_char(0);
    string().write_char(0);
    string().write_unsigned(kind_);
    string().write_unsigned(length_);
    string().write_unsigned(total_);
    string().write_unsigned(count_);
    string().set_pointer(back);
}

void E_ChangePacket::another() {
    if (full()) throw OstrelProcessingException("Too many changes", __FILE__, __LINE__);
    ++added_;
    std::uint32_t end = string().meaningful_length();
    if (count_ > 1) {
        string().set_pointer(header_length + 4 * (added_ - 1));
        string().write_unsigned(end);
    }
    string().set_pointer(end);
}

void E_ChangePacket::fixup_header(std::uint32_t total) {
    if (added_ != count_)
        throw OstrelProcessingException("Not enough items in change packet.", __FILE__, __LINE__);
    append_posted_strings();
    length_ = string().meaningful_length();
    total_ = total;
    write_header();
}
