#include "requests/qdlp_command_string.h"

#include <cstring>
#include <new>

#include "requests/e_packet.h"

std::uint32_t QDLP_Command_String::header_length(String_Type type) {
    switch (type) {
    case request: return 8;
    case reply: return 24;
    case change_packet: return 20;
    }
    return 0;
}

QDLP_Command_String::QDLP_Command_String(std::uint32_t size, String_Type type)
    : buffer_(new unsigned char[size ? size : 1]()), size_(size), type_(type) {}

QDLP_Command_String::QDLP_Command_String(const void* bytes, std::uint32_t length, String_Type type)
    : buffer_(new unsigned char[length ? length : 1]()), size_(length), type_(type) {
    if (length) std::memcpy(buffer_.get(), bytes, length);
}

QDLP_Command_String::QDLP_Command_String(const QDLP_Command_String& other)
    : Ostrel(other),
      buffer_(new unsigned char[other.size_ ? other.size_ : 1]()),
      size_(other.size_),
      type_(other.type_) {
    if (size_) std::memcpy(buffer_.get(), other.buffer_.get(), size_);
}

QDLP_Command_String& QDLP_Command_String::operator=(const QDLP_Command_String& other) {
    if (this == &other) return *this;
    std::unique_ptr<unsigned char[]> b(new unsigned char[other.size_ ? other.size_ : 1]());
    if (other.size_) std::memcpy(b.get(), other.buffer_.get(), other.size_);
    Ostrel::operator=(other);
    buffer_ = std::move(b);
    size_ = other.size_;
    type_ = other.type_;
    cursor_ = 0;
    return *this;
}

QDLP_Command_String::~QDLP_Command_String() = default;

void QDLP_Command_String::read_past_end() const {
    if (type_ == request) {
        std::uint32_t code = 0;
        if (readable_end() >= 4) {
            std::uint32_t v;
            std::memcpy(&v, buffer_.get(), 4);
            code = QDLP_Byte_Reverse_Command_String::byte_reverse4(v);
        }
        throw OstrelFrontEndException(code, OstrelFrontEndException::shortRequest, 1, __FILE__,
                                      __LINE__);
    }
    throw OstrelProcessingException("Read past the end of the packet", __FILE__, __LINE__);
}

void QDLP_Command_String::check_read(std::uint32_t n) const {
    std::uint32_t end = readable_end();
    if (cursor_ > end || end - cursor_ < n) read_past_end();
}

void QDLP_Command_String::make_room(std::uint32_t n) {
    if (cursor_ > size_ || size_ - cursor_ < n)
        throw OstrelProcessingException("Write past the end of the command string", __FILE__,
                                        __LINE__);
}

void QDLP_Command_String::put_bytes(const void* bytes, std::uint32_t n) {
    make_room(n);
    if (n) std::memcpy(buffer_.get() + cursor_, bytes, n);
    cursor_ += n;
    wrote();
}

void QDLP_Command_String::get_bytes(void* bytes, std::uint32_t n) {
    check_read(n);
    if (n) std::memcpy(bytes, buffer_.get() + cursor_, n);
    cursor_ += n;
}

void QDLP_Command_String::seek(std::uint32_t offset) {
    if (offset > readable_end()) read_past_end();
    cursor_ = offset;
}

std::int32_t QDLP_Command_String::read_integer() {
    std::int32_t v;
    get_bytes(&v, 4);
    return v;
}

std::int16_t QDLP_Command_String::read_short() {
    std::int16_t v;
    get_bytes(&v, 2);
    return v;
}

std::uint32_t QDLP_Command_String::read_unsigned() {
    std::uint32_t v;
    get_bytes(&v, 4);
    return v;
}

void QDLP_Command_String::write_integer(std::int32_t value) { put_bytes(&value, 4); }
void QDLP_Command_String::write_short(std::int16_t value) { put_bytes(&value, 2); }

std::uint32_t QDLP_Command_String::command_type() const {
    std::uint32_t at = type_ == change_packet ? 4 : 0;
    if (size_ < at + 4) return 0;
    std::uint32_t v;
    std::memcpy(&v, buffer_.get() + at, 4);
    // The type word is big-endian in every packet.
    return QDLP_Byte_Reverse_Command_String::byte_reverse4(v);
}

void QDLP_Command_String::write_char(unsigned char c) { put_bytes(&c, 1); }

unsigned char QDLP_Command_String::read_char() {
    unsigned char c;
    get_bytes(&c, 1);
    return c;
}

void QDLP_Command_String::write_string(std::uint32_t length, const void* bytes) {
    if (length > 0xFFFF)
        throw OstrelProcessingException("Text too long for a counted string", __FILE__, __LINE__);
    // Room for the length and the bytes at once, so that a failed growth writes nothing.
    make_room(length + 2);
    write_short(static_cast<std::int16_t>(length));
    put_bytes(bytes, length);
}

void QDLP_Command_String::write_std_string(const char* text) {
    write_std_string(std::string_view(text ? text : ""));
}

void QDLP_Command_String::write_std_string(std::string_view text) {
    write_string(static_cast<std::uint32_t>(text.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : text.size()),
                 text.data());
}

std::string QDLP_Command_String::read_std_string() {
    std::uint32_t start = cursor_;
    std::uint16_t length = static_cast<std::uint16_t>(read_short());
    if (readable_end() - cursor_ < length) {
        cursor_ = start;
        read_past_end();
    }
    std::string s(reinterpret_cast<const char*>(buffer_.get() + cursor_), length);
    cursor_ += length;
    return s;
}

void QDLP_Command_String::write_std_view(std::uint32_t count, const EStdView* views) {
    for (std::uint32_t i = 0; i < count; ++i) {
        write_short(static_cast<std::int16_t>(views[i].part_id));
        write_short(static_cast<std::int16_t>(views[i].view_number));
        write_unsigned(views[i].source_file_index);
        write_unsigned(views[i].line_number);
    }
}

// ---- big-endian ------------------------------------------------------------------------------

std::int32_t QDLP_Byte_Reverse_Command_String::read_integer() {
    return static_cast<std::int32_t>(byte_reverse4(QDLP_Command_String::read_unsigned()));
}

std::int16_t QDLP_Byte_Reverse_Command_String::read_short() {
    return static_cast<std::int16_t>(
        byte_reverse2(static_cast<std::uint16_t>(QDLP_Command_String::read_short())));
}

std::uint32_t QDLP_Byte_Reverse_Command_String::read_unsigned() {
    return byte_reverse4(QDLP_Command_String::read_unsigned());
}

void QDLP_Byte_Reverse_Command_String::write_integer(std::int32_t value) {
    QDLP_Command_String::write_integer(
        static_cast<std::int32_t>(byte_reverse4(static_cast<std::uint32_t>(value))));
}

void QDLP_Byte_Reverse_Command_String::write_short(std::int16_t value) {
    QDLP_Command_String::write_short(
        static_cast<std::int16_t>(byte_reverse2(static_cast<std::uint16_t>(value))));
}
