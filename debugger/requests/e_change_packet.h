#pragma once
// The framing that every change packet shares: a 20-byte header, an item offset table when the
// packet holds more than one item, the items, and the string area of the texts they refer to.
//
// Header (big-endian): 0 one byte 0, 1 three bytes 0, 4 kind value, 8 total length, 12 number
// of items of this kind behind the same reply, 16 number of items in this packet; the offset
// table (only for more than one item) at 20.
//
// A kind derives from E_ChangePacket and gives type() (its kind value), bit_type() (use
// kind_bit(kind)) and dup(); its item writers call another() first and then write the item's
// fields at the cursor, posting texts with post_string() before their 32-bit placeholder.
#include <cstdint>
#include <memory>

#include "requests/e_outgoing_packet.h"

class E_ChangePacket : public E_OutgoingPacket {
public:
    static constexpr std::uint32_t header_length = 20;

    // An empty packet of a kind for `count` items.
    E_ChangePacket(std::uint32_t count, std::uint32_t kind);
    ~E_ChangePacket() override = default;

    // The bit of a kind in the reply's mask of changed kinds.
    static constexpr std::uint32_t kind_bit(std::uint32_t kind) {
        return kind >= 1 && kind <= 32 ? 0x80000000u >> (kind - 1) : 0;
    }

    // Closes the packet: OstrelProcessingException "Not enough items in change packet." unless
    // full; appends the string area and rewrites the header with the length and the total.
    virtual void fixup_header(std::uint32_t total);
    virtual std::uint32_t bit_type() const = 0;
    virtual std::uint32_t changed_items() const { return added_; }
    virtual bool full() const { return added_ == count_; }
    virtual std::unique_ptr<E_ChangePacket> dup() const = 0;

    std::uint32_t item_count() const { return count_; }

protected:
    E_ChangePacket(const E_ChangePacket&) = default;
    E_ChangePacket& operator=(const E_ChangePacket&) = default;

    // Opens the next item: OstrelProcessingException "Too many changes" when full; records the
    // item's offset in the table and puts the cursor at the end of the packet.
    void another();
    void write_header();
    // A string reference: the text is posted and its 32-bit placeholder written at the cursor
    // (0 stays for a null or empty text).
    void write_reference(const char* text) {
        post_string(text);
        string().write_unsigned(0);
    }

private:
    std::uint32_t count_;
    std::uint32_t added_ = 0;
    std::uint32_t kind_;
    std::uint32_t length_ = header_length;
    std::uint32_t total_ = 0;
};
