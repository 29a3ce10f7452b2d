#pragma once
// The command string of every packet: big-endian, growing on demand in 2048-byte steps up to
// 1 MiB, and remembering its meaningful length (the mark: the highest cursor position any write
// reached), which is the packet's length in bytes.
#include <cstdint>

#include "requests/qdlp_command_string.h"

class ByteReverseVariableCommandString : public QDLP_Byte_Reverse_Command_String {
public:
    static constexpr std::uint32_t initial_size = 4096;
    static constexpr std::uint32_t growth = 2048;
    static constexpr std::uint32_t maximum_size = 1048576;

    // An empty outgoing string of 4096 bytes.
    explicit ByteReverseVariableCommandString(String_Type type);
    // A copy of received bytes; the mark is their number.
    ByteReverseVariableCommandString(const void* bytes, std::uint32_t length, String_Type type);
    ByteReverseVariableCommandString(const ByteReverseVariableCommandString& other);
    ByteReverseVariableCommandString& operator=(const ByteReverseVariableCommandString& other);

    void write_integer(std::int32_t value) override;
    void write_short(std::int16_t value) override;
    virtual std::uint32_t meaningful_length() const { return mark_; }
    virtual void write_bytes(std::uint32_t count, const void* bytes);

    // Grows the buffer until it holds offset bytes, then puts the cursor there (the mark stays).
    // On a received request it only moves the cursor, and an offset past the request's bytes
    // raises OstrelFrontEndException (failure number 0) as a read would.
    void set_pointer(std::uint32_t offset);
    // Grows the buffer until n more bytes fit at the cursor, then advances the cursor by n.
    void increment_pointer(std::uint32_t n);
    // Grows the buffer by one step: OstrelMemoryException beyond 1 MiB or when no memory is
    // left, and the string stays as it was.
    void bump();
    // Forgets everything from length on: the mark and the cursor go back to it.
    void truncate(std::uint32_t length);

protected:
    std::uint32_t readable_end() const override { return mark_; }
    void make_room(std::uint32_t n) override;
    void wrote() override;

private:
    std::uint32_t mark_ = 0;
};
