#pragma once
// Change packet of kind 1: parts (modules of a program) added, removed or changed.
//
// Item head: part id, flags (0xA0 added, 0x10 removed, 0x88 changed, 0x02 debuggable, 0x40 when
// a file of the part is verified), language, number of view types (3), two references to the
// part's name, 0, the program's identifier. Then for each view number 1, 2, 3 a view block
// (file count, line label length, 0, 0x80 when the view exists, 0) and its file entries: one
// per file of the view, or one empty entry when the part has no view of that number.
#include "requests/e_change_packet.h"

class Mod;

class E_PartChangePacket : public E_ChangePacket {
public:
    enum t_part : int { added = 0, removed = 1, changed = 2 };
    static constexpr std::uint32_t kind = 1;
    static constexpr std::uint32_t file_entry_length = 22;

    explicit E_PartChangePacket(std::uint32_t count) : E_ChangePacket(count, kind) {}
    E_PartChangePacket(Mod& part, int what);

    std::uint32_t type() const override { return kind; }
    std::uint32_t bit_type() const override { return kind_bit(kind); }
    std::unique_ptr<E_ChangePacket> dup() const override {
        return std::unique_ptr<E_ChangePacket>(new E_PartChangePacket(*this));
    }

    // A what value other than 0, 1 or 2 raises OstrelProcessingException "Bad Part Packet"; a
    // file status other than 0, 1 or 2 "Bad File Status".
    void add_part(Mod& part, int what);
    E_PartChangePacket& operator<<(Mod& part) {
        add_part(part, added);
        return *this;
    }
};
