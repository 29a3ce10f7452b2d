#include "requests/byte_reverse_variable_command_string.h"

#include <cstring>
#include <new>

ByteReverseVariableCommandString::ByteReverseVariableCommandString(String_Type type)
    : QDLP_Byte_Reverse_Command_String(initial_size, type) {}

ByteReverseVariableCommandString::ByteReverseVariableCommandString(const void* bytes,
                                                                   std::uint32_t length,
                                                                   String_Type type)
    : QDLP_Byte_Reverse_Command_String(bytes, length, type), mark_(length) {}

ByteReverseVariableCommandString::ByteReverseVariableCommandString(
    const ByteReverseVariableCommandString& other)
    : QDLP_Byte_Reverse_Command_String(other), mark_(other.mark_) {
    set_cursor(other.cursor());
}

ByteReverseVariableCommandString& ByteReverseVariableCommandString::operator=(
    const ByteReverseVariableCommandString& other) {
    if (this == &other) return *this;
    QDLP_Byte_Reverse_Command_String::operator=(other);
    mark_ = other.mark_;
    set_cursor(other.cursor());
    return *this;
}

void ByteReverseVariableCommandString::bump() {
    std::uint32_t old = size();
    if (old > maximum_size - growth) throw OstrelMemoryException(__FILE__, __LINE__);
    std::uint32_t grown = old + growth;
    std::unique_ptr<unsigned char[]> block;
    try {
        block.reset(new (std::nothrow) unsigned char[grown]());
    } catch (...) {
        block.reset();
    }
    if (!block) throw OstrelMemoryException(__FILE__, __LINE__);
    if (old) std::memcpy(block.get(), buffer(), old);
    replace_buffer(std::move(block), grown);
}

void ByteReverseVariableCommandString::make_room(std::uint32_t n) {
    // Beyond 1 MiB nothing can fit: refuse at once rather than grow to the limit first.
    if (cursor() > maximum_size || maximum_size - cursor() < n)
        throw OstrelMemoryException(__FILE__, __LINE__);
    while (cursor() > size() || size() - cursor() < n) bump();
}

void ByteReverseVariableCommandString::wrote() {
    if (cursor() > mark_) mark_ = cursor();
}

void ByteReverseVariableCommandString::write_integer(std::int32_t value) {
    QDLP_Byte_Reverse_Command_String::write_integer(value);
}

void ByteReverseVariableCommandString::write_short(std::int16_t value) {
    QDLP_Byte_Reverse_Command_String::write_short(value);
}

void ByteReverseVariableCommandString::write_bytes(std::uint32_t count, const void* bytes) {
    put_bytes(bytes, count);
}

void ByteReverseVariableCommandString::set_pointer(std::uint32_t offset) {
    // A received request is only read: an offset past its bytes is the request's fault.
    if (string_type() == request) {
        seek(offset);
        return;
    }
    if (offset > maximum_size) throw OstrelMemoryException(__FILE__, __LINE__);
    while (size() < offset) bump();
    set_cursor(offset);
}

void ByteReverseVariableCommandString::increment_pointer(std::uint32_t n) {
    make_room(n);
    set_cursor(cursor() + n);
}

void ByteReverseVariableCommandString::truncate(std::uint32_t length) {
    if (length > size()) length = size();
    if (length < mark_) std::memset(buffer() + length, 0, mark_ - length);
    mark_ = length;
    set_cursor(length);
}
