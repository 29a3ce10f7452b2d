#pragma once
// The byte buffers that every packet between the front end and the engine is read from and
// written to: a buffer with a cursor that moves integers, characters and counted strings.
//
// QDLP_Command_String moves integers in the machine's order; QDLP_Byte_Reverse_Command_String
// makes them big-endian, as every packet wants. Packets use ByteReverseVariableCommandString
// (byte_reverse_variable_command_string.h), which also grows.
//
// A counted string is a 16-bit length and the bytes, without terminator; the text is not
// converted. Reads are bounded by the bytes that hold data (for a request: the bytes received):
// a read past them raises OstrelFrontEndException (failure number 0, return code 1) for a
// request and OstrelProcessingException otherwise, and reads nothing. A fixed-size string raises
// OstrelProcessingException for a write that does not fit.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/ostrel.h"

struct EStdView;

class QDLP_Command_String : public Ostrel {
public:
    enum String_Type : unsigned char { request = 0, reply = 1, change_packet = 2 };

    // The header that skip_header jumps: 8 for a request, 24 for a reply, 20 for a change packet.
    static std::uint32_t header_length(String_Type type);

    QDLP_Command_String(std::uint32_t size, String_Type type);
    QDLP_Command_String(const void* bytes, std::uint32_t length, String_Type type);
    // Copies buffer, size and type; the cursor of the copy is 0.
    QDLP_Command_String(const QDLP_Command_String& other);
    QDLP_Command_String& operator=(const QDLP_Command_String& other);
    ~QDLP_Command_String() override;

    virtual std::int32_t read_integer();
    virtual std::int16_t read_short();
    virtual std::uint32_t read_unsigned();
    virtual void write_integer(std::int32_t value);
    virtual void write_short(std::int16_t value);

    void skip_header() { cursor_ = header_length(type_); }
    // The packet's type word without moving the cursor: offset 0 for requests and replies,
    // offset 4 for change packets; 0 when the string is too short to hold it.
    std::uint32_t command_type() const;

    void write_char(unsigned char c);
    unsigned char read_char();
    void write_unsigned(std::uint32_t value) { write_integer(static_cast<std::int32_t>(value)); }
    // A counted string; a text longer than 65535 bytes raises OstrelProcessingException.
    void write_string(std::uint32_t length, const void* bytes);
    void write_std_string(const char* text);  // null writes an empty string
    void write_std_string(std::string_view text);
    // Reads a counted string and moves the cursor behind it.
    std::string read_std_string();
    void write_std_view(std::uint32_t count, const EStdView* views);

    std::uint32_t cursor() const { return cursor_; }
    std::uint32_t size() const { return size_; }
    String_Type string_type() const { return type_; }
    const unsigned char* buffer() const { return buffer_.get(); }
    unsigned char* buffer() { return buffer_.get(); }

    // Moves the cursor within the buffer; raises like a read for an offset past readable_end.
    void seek(std::uint32_t offset);

protected:
    // The end of the bytes that reads may use.
    virtual std::uint32_t readable_end() const { return size_; }
    // Makes room for n bytes at the cursor (the fixed string raises when they do not fit).
    virtual void make_room(std::uint32_t n);
    // Called after every write with the cursor behind the bytes written.
    virtual void wrote() {}
    [[noreturn]] void read_past_end() const;
    void check_read(std::uint32_t n) const;
    void put_bytes(const void* bytes, std::uint32_t n);
    void get_bytes(void* bytes, std::uint32_t n);
    void replace_buffer(std::unique_ptr<unsigned char[]> block, std::uint32_t size) {
        buffer_ = std::move(block);
        size_ = size;
    }
    void set_cursor(std::uint32_t c) { cursor_ = c; }

private:
    std::unique_ptr<unsigned char[]> buffer_;
    std::uint32_t cursor_ = 0;
    std::uint32_t size_ = 0;
    String_Type type_;
};

class QDLP_Byte_Reverse_Command_String : public QDLP_Command_String {
public:
    using QDLP_Command_String::QDLP_Command_String;

    static std::uint16_t byte_reverse2(std::uint16_t v) {
        return static_cast<std::uint16_t>((v >> 8) | (v << 8));
    }
    static std::uint32_t byte_reverse4(std::uint32_t v) {
        return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }

    std::int32_t read_integer() override;
    std::int16_t read_short() override;
    std::uint32_t read_unsigned() override;
    void write_integer(std::int32_t value) override;
    void write_short(std::int16_t value) override;
};
