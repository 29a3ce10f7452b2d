#pragma once
// Change packets about the debugged thread (a QDLP "DU"): kind 8 (E_DUChangePacket) and kind 3
// (E_LocationChangePacket), both with the same item:
//   0, 2 when the thread has ended (else 0), 0, 0, the thread identifier, the number of view
//   types (3), and, unless the thread has ended, the stop location in views 1, 2 and 3.
// Thread items are only built for a stopped or ended thread: a running one fails in stoppedAt.
#include "requests/e_change_packet.h"

class Thread;

class E_ThreadChangePacket : public E_ChangePacket {
public:
    // OstrelProcessingException "No files" when a view of the stop module has no first file.
    void add_thread(Thread& thread);
    E_ThreadChangePacket& operator<<(Thread& thread) {
        add_thread(thread);
        return *this;
    }

protected:
    E_ThreadChangePacket(std::uint32_t count, std::uint32_t kind) : E_ChangePacket(count, kind) {}
};

class E_DUChangePacket : public E_ThreadChangePacket {
public:
    static constexpr std::uint32_t kind = 8;
    explicit E_DUChangePacket(std::uint32_t count) : E_ThreadChangePacket(count, kind) {}
    explicit E_DUChangePacket(Thread& thread) : E_ThreadChangePacket(1, kind) { add_thread(thread); }
    std::uint32_t type() const override { return kind; }
    std::uint32_t bit_type() const override { return kind_bit(kind); }
    std::unique_ptr<E_ChangePacket> dup() const override {
        return std::unique_ptr<E_ChangePacket>(new E_DUChangePacket(*this));
    }
};

class E_LocationChangePacket : public E_ThreadChangePacket {
public:
    static constexpr std::uint32_t kind = 3;
    explicit E_LocationChangePacket(std::uint32_t count) : E_ThreadChangePacket(count, kind) {}
    explicit E_LocationChangePacket(Thread& thread) : E_ThreadChangePacket(1, kind) {
        add_thread(thread);
    }
    std::uint32_t type() const override { return kind; }
    std::uint32_t bit_type() const override { return kind_bit(kind); }
    std::unique_ptr<E_ChangePacket> dup() const override {
        return std::unique_ptr<E_ChangePacket>(new E_LocationChangePacket(*this));
    }
};
