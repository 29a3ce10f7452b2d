#pragma once
// The reply of a request and the queue of change packets behind it.
//
// Layout (big-endian): 0 reply type (the request's command code), 4 return code, 8 the OR of
// the kind bits of the change packets that follow, 12 offset of the message text (0: none),
// 16 always 0, 20 total length; the command's fields from 24; then the posted strings in
// posting order; then the message text. Header and message are finished at the first send(),
// so return data may be set at any time during the request.
//
// send() hands out the reply on the first call, then one change packet per call, then 0.
// Change packets of one kind stay together, the kinds in the order each first appeared.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "requests/e_outgoing_packet.h"

class E_ChangePacket;

class E_ReplyPacket : public E_OutgoingPacket {
public:
    static constexpr std::uint32_t header_length = 24;
    static constexpr int kind_count = 32;

    E_ReplyPacket();
    E_ReplyPacket(const E_ReplyPacket& other);  // duplicates the queued change packets
    E_ReplyPacket& operator=(const E_ReplyPacket& other);
    ~E_ReplyPacket() override;

    std::uint32_t send(void** buffer, std::uint32_t* size) override;

    void set_return_data(std::uint32_t returnCode, const char* text);
    void set_return_data(std::uint32_t returnCode, const std::string& text) {
        set_return_data(returnCode, text.c_str());
    }
    // The text of message `message` of the engine's message file with up to three inserts.
    void set_return_data(std::uint32_t returnCode, unsigned message, const char* insert1 = nullptr,
                         const char* insert2 = nullptr, const char* insert3 = nullptr);

    // Takes the packet and queues it behind the last packet of its kind.
    void add_change_information(std::unique_ptr<E_ChangePacket> packet);
    void remove_change_information();

    std::uint32_t return_code() const { return header_[1]; }
    std::uint32_t change_kinds() const { return header_[2]; }
    const std::optional<std::string>& message_text() const { return message_; }
    std::size_t change_packet_count() const { return changes_.size(); }
    const E_ChangePacket& change_packet(std::size_t i) const { return *changes_.at(i); }
    // The sum of changed_items of the queued packets of a kind (0 .. 31).
    std::uint32_t item_total(std::uint32_t kind) const;
    unsigned char sent_state() const { return _sent_state; }

protected:
    void _write_header();

    // 0 before the reply was handed out, 1 while change packets remain, 2 when all are out.
    unsigned char _sent_state = 0;

private:
    // A reply whose fields, texts and message would pass 1 MiB is cut to its header and
    // answers return code 302 with message 327.
    void fit_into_packet();
    void copy_changes(const E_ReplyPacket& other);

    std::vector<std::unique_ptr<E_ChangePacket>> changes_;
    std::array<std::uint32_t, 6> header_{};
    std::optional<std::string> message_;
    std::size_t next_ = 0;
    std::array<std::uint32_t, kind_count> totals_{};
};

// The reply of a command that answers no fields; subclasses give type().
class E_EmptyReplyPacket : public E_ReplyPacket {
public:
    using E_ReplyPacket::E_ReplyPacket;
};
