#pragma once
// The packets on the incoming side: the packet base, the request header and the position block
// that many requests carry.
//
// A concrete request packet (nested in its command as <Name>RequestPacket) derives from
// E_RequestPacket; its constructor calls skip_header() on its string and reads its fields in
// order with the string's read operations, jumping to fields reached by offset with
// set_pointer() or seek(). Every read is bounded by the bytes received: a short request raises
// OstrelFrontEndException with failure number 0, which the request boundary answers.
#include <cstdint>
#include <memory>

#include "requests/byte_reverse_variable_command_string.h"
#include "model/ostrel.h"

// The 12-byte position block: part id, view number, source file index, line number.
struct EStdView {
    std::uint16_t part_id = 0;
    std::uint16_t view_number = 0;
    std::uint32_t source_file_index = 0;
    std::uint32_t line_number = 0;

    bool operator==(const EStdView&) const = default;
};

class E_Packet : public Ostrel {
public:
    explicit E_Packet(const ByteReverseVariableCommandString& string) : string_(string) {}
    ~E_Packet() override = default;

    // The number of bytes the packet holds (the string's meaningful length).
    virtual std::uint32_t length() const { return string_.meaningful_length(); }
    virtual std::uint32_t type() const = 0;

    ByteReverseVariableCommandString& string() { return string_; }
    const ByteReverseVariableCommandString& string() const { return string_; }

private:
    ByteReverseVariableCommandString string_;
};

class E_IncomingPacket : public E_Packet {
public:
    using E_Packet::E_Packet;
    // Reads part id, view number, source file index and line number at the cursor.
    virtual EStdView read_std_view();
};

class E_RequestPacket : public E_IncomingPacket {
public:
    // Copies the string with its cursor and reads the two header words through a copy, so that
    // the packet's cursor stays where the caller had it. A string shorter than the header
    // raises OstrelFrontEndException (failure number 0).
    explicit E_RequestPacket(const ByteReverseVariableCommandString& string);

    std::uint32_t type() const override { return type_; }
    // The length word of the header as the front end states it; never checked.
    std::uint32_t length() const override { return length_; }
    // The number of bytes that were received.
    std::uint32_t received() const { return string().meaningful_length(); }

private:
    std::uint32_t type_;
    std::uint32_t length_;
};

// The request of a command without fields of its own.
class E_GenericRequestPacket : public E_RequestPacket {
public:
    using E_RequestPacket::E_RequestPacket;
    std::unique_ptr<E_GenericRequestPacket> dup() const {
        return std::make_unique<E_GenericRequestPacket>(*this);
    }
};
