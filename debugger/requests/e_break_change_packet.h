#pragma once
// Change packet of kind 2: one breakpoint or watch.
//
// Item (offsets within the item): 0 identifier, 4 flags (0x10 enabled; 0x40 added, 0x80
// deleted, 0x08 changed), 6 type code (line 0, watch 6, 2, 3), 14 frequency every, to, from,
// 26 references to the entry name, program, module and file (0 for a watch), 42 offset of the
// condition block (0: none), 46 watch length, 54 entry identifier, 58 an empty position block,
// 70 thread identifier, 74 reference to the watch address text, 82 number of view types (3),
// then for a breakpoint one position block per view number 1, 2, 3. A condition block follows
// the item: offset of its position block, reference to the condition, thread and entry
// identifiers, and the breakpoint's own position.
#include "requests/e_change_packet.h"

class Break;

class E_BreakChangePacket : public E_ChangePacket {
public:
    enum t_break : int { added = 0, deleted = 1, changed = 2 };
    static constexpr std::uint32_t kind = 2;

    explicit E_BreakChangePacket(std::uint32_t count) : E_ChangePacket(count, kind) {}
    E_BreakChangePacket(Break& brk, int what);

    std::uint32_t type() const override { return kind; }
    std::uint32_t bit_type() const override { return kind_bit(kind); }
    std::unique_ptr<E_ChangePacket> dup() const override {
        return std::unique_ptr<E_ChangePacket>(new E_BreakChangePacket(*this));
    }

    // OstrelProcessingException "Bad breakpoint type" for a type above 3, "Bad breakpoint
    // what" for a what value above 2, "No Entry" when the position lies in no entry.
    void add_break(Break& brk, int what);
    E_BreakChangePacket& operator<<(Break& brk) {
        add_break(brk, added);
        return *this;
    }
};
