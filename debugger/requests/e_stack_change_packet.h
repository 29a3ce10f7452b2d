#pragma once
// Change packet of kind 10: the call stack of the debugged thread.
//
// Item: thread identifier, number of frames n (0 while the stack is disabled), 1, the what
// value as written (6 monitored, 4 changed, 1 freed, 0 other), n frame record offsets, then n
// frame records: frame number, nine column text references, 0, 0, 3, the offset of the view
// blocks (the next byte) and one position block for each of views 1, 2, 3.
#include "requests/e_change_packet.h"

class Thread;

class E_StackChangePacket : public E_ChangePacket {
public:
    enum t_stack : int { monitored = 0, changed = 1, freed = 2 };
    static constexpr std::uint32_t kind = 10;

    explicit E_StackChangePacket(std::uint32_t count) : E_ChangePacket(count, kind) {}
    E_StackChangePacket(Thread& thread, int what);

    std::uint32_t type() const override { return kind; }
    std::uint32_t bit_type() const override { return kind_bit(kind); }
    std::unique_ptr<E_ChangePacket> dup() const override {
        return std::unique_ptr<E_ChangePacket>(new E_StackChangePacket(*this));
    }

    void add_stack(Thread& thread, int what);
    E_StackChangePacket& operator<<(Thread& thread) {
        add_stack(thread, monitored);
        return *this;
    }
};
