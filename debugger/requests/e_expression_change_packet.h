#pragma once
// Change packet of kind 4: one monitored expression with its whole value tree.
//
// Item (offsets within the item): 0 expression identifier, 2 offset of the root node record
// (0: the tree could not be written), 6 offset of the context block (item offset 34), 14
// reference to the expression text, 18 thread identifier, 22 parent identifier, 24 flags (0x40
// new, 0x80 removed, 0x02 enablement changed, 0x0C value changed; 0x10 enabled), 28 monitor
// type, 34 the context, 46 the value tree.
//
// The value tree: one 40-byte record per node (identifier, depth, width, progeny, 0, the
// offsets of parent, first and last child, previous and next sibling, 0, and of the node's kind
// part), written node record first, then its later siblings with all below them, then its
// children, then its kind part. The writer keeps its own stack, so a tree of any depth or width
// is written without deep recursion, and it stops, answering false, before the packet would
// pass 1 MiB.
#include "requests/e_change_packet.h"

class E_Expression;

class E_ExpressionChangePacket : public E_ChangePacket {
public:
    enum t_expr : int { newExpression = 0, removed = 1, enablementChanged = 2, valueChanged = 3 };
    static constexpr std::uint32_t kind = 4;
    static constexpr std::uint32_t node_record_length = 40;

    explicit E_ExpressionChangePacket(std::uint32_t count) : E_ChangePacket(count, kind) {}

    std::uint32_t type() const override { return kind; }
    std::uint32_t bit_type() const override { return kind_bit(kind); }
    std::unique_ptr<E_ChangePacket> dup() const override {
        return std::unique_ptr<E_ChangePacket>(new E_ExpressionChangePacket(*this));
    }

    // False when the value tree could not be written (not ready, or no room): the builder then
    // drops the packet. OstrelProcessingException "Expected a thread" without a current thread,
    // "Bad Expression Which" for a what value above 3.
    bool add_expression(E_Expression& expression, int what);
};
