// Feeds arbitrary bytes to the engine as requests, and walks them with the reads that request
// packets are made of, driven by the input's own bytes. Whatever the bytes, every request is
// answered by one well-formed reply and nothing is read outside them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "requests/e_packet.h"
#include "requests/remote.h"

namespace {

std::uint32_t word(const unsigned char* b) {
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
           b[3];
}

void check(bool ok) {
    if (!ok) std::abort();
}

// The request through the exports: one reply, its header consistent with its bytes, then the
// change packets and a count of 0.
void throughTheEngine(const std::uint8_t* data, std::size_t size) {
    check(remote_send(size ? data : nullptr, static_cast<std::uint32_t>(size)) == 0);
    void* buffer = nullptr;
    std::uint32_t capacity = 0, count = 0;
    check(remote_receive(&buffer, &capacity, &count, 0, 0, 0) == 0);
    check(count >= 24 && count <= 1048576 && capacity >= count);
    const unsigned char* b = static_cast<const unsigned char*>(buffer);
    check(word(b + 20) == count);
    if (size >= 4) check(word(b) == word(data));
    std::uint32_t message = word(b + 12);
    if (message) {
        check(message + 2 <= count);
        check(message + 2 + ((b[message] << 8) | b[message + 1]) <= count);
    }
    for (int i = 0; i < 100000; ++i) {
        buffer = nullptr;
        check(remote_receive(&buffer, &capacity, &count, 0, 0, 0) == 0);
        if (count == 0) return;
    }
    std::abort();
}

// The reads of a request packet, chosen by the bytes at the end of the input.
void throughTheReads(const std::uint8_t* data, std::size_t size) {
    if (size > 1048576) return;
    ByteReverseVariableCommandString s(data, static_cast<std::uint32_t>(size),
                                       QDLP_Command_String::request);
    try {
        E_GenericRequestPacket p(s);
        p.string().skip_header();
        std::size_t op = size;
        for (int steps = 0; steps < 64 && op > 0; ++steps) {
            switch (data[--op] % 8) {
            case 0: p.string().read_integer(); break;
            case 1: p.string().read_short(); break;
            case 2: p.string().read_char(); break;
            case 3: p.string().read_std_string(); break;
            case 4: p.read_std_view(); break;
            case 5: p.string().set_pointer(p.string().read_unsigned()); break;
            case 6: p.string().seek(static_cast<std::uint16_t>(p.string().read_short())); break;
            default: p.string().read_unsigned(); break;
            }
            check(p.string().cursor() <= size);
        }
    } catch (const OstrelFrontEndException& e) {
        check(e.failure_number() == OstrelFrontEndException::shortRequest);
    }
    check(s.size() == size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return remote_connect(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    throughTheEngine(data, size);
    throughTheReads(data, size);
    return 0;
}
