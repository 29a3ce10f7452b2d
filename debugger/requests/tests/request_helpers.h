#pragma once
// Helpers for the request engine's tests: building request bytes, reading big-endian packets,
// commands of the tests' own under codes the engine leaves free, and fetching every packet
// of a request through the exports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "requests/e_change_packet.h"
#include "requests/e_command.h"
#include "requests/remote.h"

namespace reqtest {

using Bytes = std::vector<unsigned char>;

struct Writer {
    Bytes b;
    Writer& u32(std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
        return *this;
    }
    Writer& u16(std::uint16_t v) {
        b.push_back(static_cast<unsigned char>(v >> 8));
        b.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Writer& str(const std::string& s) {
        u16(static_cast<std::uint16_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// A request: code, length word, then the fields.
inline Bytes request(std::uint32_t code, const Bytes& fields = {}, std::uint32_t lengthWord = 0) {
    Writer w;
    w.u32(code).u32(lengthWord ? lengthWord : static_cast<std::uint32_t>(8 + fields.size()));
    w.b.insert(w.b.end(), fields.begin(), fields.end());
    return w.b;
}

inline std::uint32_t u32(const Bytes& b, std::size_t at) {
    EXPECT_LE(at + 4, b.size());
    if (at + 4 > b.size()) return 0xDEADBEEF;
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
           (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}
inline std::uint16_t u16(const Bytes& b, std::size_t at) {
    EXPECT_LE(at + 2, b.size());
    if (at + 2 > b.size()) return 0xDEAD;
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
// The counted string at an offset.
inline std::string str(const Bytes& b, std::size_t at) {
    std::uint16_t n = u16(b, at);
    if (at + 2 + n > b.size()) {
        ADD_FAILURE() << "string at " << at << " runs past the packet";
        return {};
    }
    return std::string(reinterpret_cast<const char*>(b.data() + at + 2), n);
}

struct Reply {
    Bytes bytes;
    std::uint32_t type() const { return u32(bytes, 0); }
    std::uint32_t rc() const { return u32(bytes, 4); }
    std::uint32_t kinds() const { return u32(bytes, 8); }
    std::uint32_t messageOffset() const { return u32(bytes, 12); }
    std::uint32_t length() const { return u32(bytes, 20); }
    std::string message() const { return messageOffset() ? str(bytes, messageOffset()) : ""; }
};

// Sends a request through the exports and fetches the reply and every change packet.
struct Exchange {
    int sent = -1;
    Reply reply;
    std::vector<Bytes> changes;
};

inline Bytes receiveOne(int* result = nullptr) {
    void* buffer = nullptr;
    std::uint32_t size = 0, count = 0;
    int r = remote_receive(&buffer, &size, &count, 0, 0, 0);
    if (result) *result = r;
    if (count == 0 || !buffer) return {};
    EXPECT_GE(size, count);
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    return Bytes(p, p + count);
}

inline Exchange exchange(const Bytes& req) {
    Exchange e;
    e.sent = remote_send(req.data(), static_cast<std::uint32_t>(req.size()));
    e.reply.bytes = receiveOne();
    for (int i = 0; i < 1000; ++i) {
        Bytes c = receiveOne();
        if (c.empty()) break;
        e.changes.push_back(std::move(c));
    }
    return e;
}

// A command of the tests' own: its work is the test's function; the reply has no fields.
class TestCommand : public E_Command {
public:
    using Work = std::function<void(TestCommand&)>;
    class Reply : public E_EmptyReplyPacket {
    public:
        explicit Reply(std::uint32_t code) : code_(code) {}
        std::uint32_t type() const override { return code_; }

    private:
        std::uint32_t code_;
    };

    TestCommand(const ByteReverseVariableCommandString& s, std::uint32_t code, Work work)
        : request_(s), reply_(code), work_(std::move(work)) {}
    void work() override { work_(*this); }
    E_ReplyPacket& reply_packet() override { return reply_; }
    const E_ReplyPacket& reply_packet() const override { return reply_; }
    const E_RequestPacket& request_packet() const override { return request_; }
    E_GenericRequestPacket& request() { return request_; }

private:
    E_GenericRequestPacket request_;
    Reply reply_;
    Work work_;
};

// Registers a test command for a code while it lives.
class ScopedCommand {
public:
    ScopedCommand(std::uint32_t code, TestCommand::Work work) : code_(code) {
        old_ = e_commands::register_command(
            code, [code, work](const ByteReverseVariableCommandString& s) {
                return std::unique_ptr<E_Command>(new TestCommand(s, code, work));
            });
    }
    // A command class of the test's own making.
    ScopedCommand(std::uint32_t code, e_commands::Factory factory) : code_(code) {
        old_ = e_commands::register_command(code, std::move(factory));
    }
    ~ScopedCommand() { e_commands::register_command(code_, std::move(old_)); }
    ScopedCommand(const ScopedCommand&) = delete;
    ScopedCommand& operator=(const ScopedCommand&) = delete;

private:
    std::uint32_t code_;
    e_commands::Factory old_;
};

// Change packets of a kind of the tests' own, with items of one 32-bit value and one text.
class TestChangePacket : public E_ChangePacket {
public:
    TestChangePacket(std::uint32_t count, std::uint32_t kind) : E_ChangePacket(count, kind) {}
    std::uint32_t type() const override { return string().command_type(); }
    std::uint32_t bit_type() const override { return kind_bit(type()); }
    std::unique_ptr<E_ChangePacket> dup() const override {
        return std::make_unique<TestChangePacket>(*this);
    }
    void add_item(std::uint32_t value, const char* text = nullptr) {
        another();
        string().write_unsigned(value);
        post_string(text);
        string().write_unsigned(0);
    }
};

inline std::unique_ptr<TestChangePacket> changePacket(std::uint32_t kind,
                                                      std::vector<std::uint32_t> values) {
    auto p = std::make_unique<TestChangePacket>(static_cast<std::uint32_t>(values.size()), kind);
    for (std::uint32_t v : values) p->add_item(v);
    return p;
}

// Codes that no command of the engine has.
constexpr std::uint32_t testCode = 1000;
constexpr std::uint32_t otherTestCode = 1001;

}  // namespace reqtest
