#pragma once
// Change packet of kind 12: programs (QDLP "modules") added to or removed from the debugged job.
//
// Item: flags (0x04 always, 0x08 debuggable, 0x40 added, 0x20 removed), program identifier,
// two references to the program's full name, the number of its modules and their part ids.
#include "requests/e_change_packet.h"

class Prog;

class E_ModuleChangePacket : public E_ChangePacket {
public:
    enum t_module : int { added = 0, removed = 1 };
    static constexpr std::uint32_t kind = 12;

    explicit E_ModuleChangePacket(std::uint32_t count) : E_ChangePacket(count, kind) {}
    E_ModuleChangePacket(const Prog& program, int what);

    std::uint32_t type() const override { return kind; }
    std::uint32_t bit_type() const override { return kind_bit(kind); }
    std::unique_ptr<E_ChangePacket> dup() const override {
        return std::unique_ptr<E_ChangePacket>(new E_ModuleChangePacket(*this));
    }

    // A what value other than 0 or 1 raises OstrelProcessingException "Bad Part Status".
    void add_module(const Prog& program, int what);
    E_ModuleChangePacket& operator<<(const Prog& program) {
        add_module(program, added);
        return *this;
    }
};
