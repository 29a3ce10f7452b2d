/*
 * Writes an expression into a change packet as a fixed item, followed by its value tree when there
 * is one and it fits. add_expression() leaves the word for the tree's offset zero and fills it in
 * at the end. TreeWriter walks the tree with its own stack and links the node records by offsets,
 * patching a link once the position of its target is known. Both write at the packet's one cursor,
 * which a patch has to put back.
 */
#include "requests/e_expression_change_packet.h"

#include <vector>

#include "model/debugger.h"
#include "model/evaluator.h"
#include "model/thread.h"
#include "requests/engine.h"
#include "requests/brenta_database.h"
#include "requests/e_expression.h"

namespace {
using Node = ExpressionTree::subExpression;

// Patches a 32-bit word and leaves the cursor where it was.
void patch(ByteReverseVariableCommandString& s, std::uint32_t at, std::uint32_t value) {
    // Offset 0 means there is no such link, as for the root, which has no parent or earlier
    // sibling to update.
    if (!at) return;
    std::uint32_t back = s.cursor();
    s.set_pointer(at);
    s.write_unsigned(value);
    s.set_pointer(back);
}

struct TreeWriter {
    E_OutgoingPacket& packet;
    const ExpressionTree& tree;
    std::uint32_t representation;  // the expression's representation ID

    ByteReverseVariableCommandString& s() { return packet.string(); }
    bool room(std::uint32_t n) const { return packet.probably_enough_room(n); }
    // Posts the text and leaves a zero word at the cursor, so a reference counts four bytes in the
    // room checks.
    void reference(const char* text) {
        packet.post_string(text);
        s().write_unsigned(0);
    }

    // A task writes either a node's record or its kind part. The members named slot are offsets of
    // words to patch, 0 for none, while parent and prev are offsets stored in the record itself.
    struct Task {
        bool kindPart;
        const Node* node;
        std::uint32_t parent, firstSlot, lastSlot, prev, nextSlot;  // for a record
        std::uint32_t record;                                       // for a kind part
    };

    // The root lists all representations of its data type with the position of the current one; a
    // node below it gets a single entry.
    bool representations(bool root) {
        if (!root) {
            if (!room(6)) return false;
            s().write_short(1);
            s().write_short(1);
            s().write_short(static_cast<std::int16_t>(
                engine::database().representation_database().transform(representation)));
            return true;
        }
        const DataTypeDatabase& types = engine::database().data_type_database();
        // The tree numbers data types from 0 and the database from 1, so type 3 is looked up as 4.
        const auto* rec = types.find(static_cast<std::uint32_t>(tree.dataType()) + 1);
        const std::vector<std::uint32_t> ids = rec ? rec->mapping() : std::vector<std::uint32_t>{};
        const std::uint32_t n = static_cast<std::uint32_t>(ids.size());
        // Two counters and n entries of two bytes: three representations need 10 bytes.
        if (!room(2 * n + 4)) return false;
        std::uint32_t current = 0;
        for (std::uint32_t i = 0; i < n; ++i)
            if (ids[i] == representation) {
                // Counted from 1, leaving 0 for not found. With entries 4, 7, 9 and 7 current, the
                // words written are 2, 3, 4, 7, 9. A data type unknown to the database has no
                // entries and so ends in the exception below.
                current = i + 1;
                break;
            }
        if (!current) throw OstrelProcessingException("No current representation", __FILE__, __LINE__);
        s().write_short(static_cast<std::int16_t>(current));
        s().write_short(static_cast<std::int16_t>(n));
        for (std::uint32_t id : ids) s().write_short(static_cast<std::int16_t>(id));
        return true;
    }

    bool kindPart(const Node& node, std::uint32_t record) {
        // The last word of the 40-byte record, at offset 36, points to the kind part, so it has to
        // be patched before anything of that part is written.
        patch(s(), record + 36, s().cursor());
        const bool root = node.id() == Node::_RootSubExpressionID && !node.parent();
        switch (node.kind()) {
        case ExpressionTree::scalar: {
            // Two shorts and three references make 16 bytes, and the short representation list of
            // an inner node 6 more. The root's longer list checks its own room. Arrays and
            // pointers are counted the same way.
            if (!room(22)) return false;
            auto& n = static_cast<const ExpressionTree::scalarSubExpression&>(node);
            s().write_short(3);
            s().write_short(0);
            reference(n.name());
            reference(n.type());
            reference(n.value());
            return representations(root);
        }
        case ExpressionTree::structure:
            // A structure has no value of its own to represent, so 14 bytes cover it and no
            // representations follow.
            if (!room(14)) return false;
            s().write_short(4);
            s().write_unsigned(static_cast<std::uint32_t>(node.progeny()));
            reference(node.name());
            reference(node.type());
            return true;
        case ExpressionTree::array: {
            if (!room(38)) return false;
            auto& n = static_cast<const ExpressionTree::arraySubExpression&>(node);
            s().write_short(5);
            s().write_short(0);
            s().write_unsigned(static_cast<std::uint32_t>(node.progeny()));
            s().write_unsigned(static_cast<std::uint32_t>(n.base()));
            s().write_unsigned(0);
            s().write_unsigned(0);
            reference(n.name());
            reference(n.type());
            reference(n.itemType());
            return representations(root);
        }
        case ExpressionTree::pointer: {
            if (!room(28)) return false;
            auto& n = static_cast<const ExpressionTree::pointerSubExpression&>(node);
            s().write_short(8);
            s().write_short(0);
            s().write_short(0);
            reference(n.name());
            reference(n.type());
            reference(n.derefType());
            reference(n.value());
            return representations(root);
        }
        default: throw OstrelProcessingException("Unknown sub-expression", __FILE__, __LINE__);
        }
    }

    // Answers the root record's offset, or 0 when the tree could not be written.
    std::uint32_t write() {
        const Node* root = tree.getSubExpression(Node::_RootSubExpressionID);
        // A tree without a root gives 0, the same answer as lack of room.
        if (!root) return 0;
        const std::uint32_t rootRecord = s().cursor();
        std::vector<Task> stack;
        stack.push_back({false, root, 0, 0, 0, 0, 0, 0});
        // A stack on the heap replaces recursion, so a deeply nested value does not use up the
        // call stack.
        while (!stack.empty()) {
            Task t = stack.back();
            stack.pop_back();
            if (t.kindPart) {
                // Gives up on the whole tree. What was written stays in the packet, and the 0
                // keeps the item from pointing to it.
                if (!kindPart(*t.node, t.record)) return 0;
                continue;
            }
            const std::uint32_t r = s().cursor();
            patch(s(), t.firstSlot, r);
            // Each sibling overwrites the parent's last-child word, so the final one remains: for
            // children A, B and C it holds A, then B, then C. The first-child word is handed to A
            // alone.
            patch(s(), t.lastSlot, r);
            patch(s(), t.nextSlot, r);
            if (!room(E_ExpressionChangePacket::node_record_length)) return 0;
            s().write_unsigned(static_cast<std::uint32_t>(t.node->id()));
            s().write_short(static_cast<std::int16_t>(t.node->depth()));
            s().write_short(static_cast<std::int16_t>(t.node->width()));
            s().write_short(static_cast<std::int16_t>(t.node->progeny()));
            s().write_short(0);
            s().write_unsigned(t.parent);
            // The zeros are links filled in later: first child at 16, last child at 20, next
            // sibling at 28 and the kind part at 36.
            s().write_unsigned(0);
            s().write_unsigned(0);
            s().write_unsigned(t.prev);
            s().write_unsigned(0);
            s().write_unsigned(0);
            s().write_unsigned(0);
            // Done last: the kind part; before it the children; before them the later siblings.
            stack.push_back({true, t.node, 0, 0, 0, 0, 0, r});
            // The first child gets both child slots of this record, at 16 and 20.
            if (const Node* child = t.node->firstChild())
                stack.push_back({false, child, r, r + 16, r + 20, 0, 0, 0});
            if (const Node* next = t.node->nextSibling())
                stack.push_back({false, next, t.parent, 0, t.lastSlot, r, r + 28, 0});
        }
        return rootRecord;
    }
};
}  // namespace

// Answers whether a tree was written. The item itself is added in either case, so false does not
// mean that the expression is missing from the packet.
bool E_ExpressionChangePacket::add_expression(E_Expression& expression, int what) {
    static const unsigned char whatBits[] = {0x40, 0x80, 0x02, 0x0C};
    Debugger* d = engine::Brunnet();
    Machine* m = d ? d->currentMachine() : nullptr;
    Process* p = m ? m->currentProcess() : nullptr;
    Thread* thread = p ? p->currentThread() : nullptr;
    if (!thread) throw OstrelProcessingException("Expected a thread", __FILE__, __LINE__);
    // Guards the index into whatBits, which has four entries.
    if (what < 0 || what > 3) throw OstrelProcessingException("Bad Expression Which", __FILE__, __LINE__);
    unsigned char flags = whatBits[what];
    // The enabled state is added to the bits for the kind of change: 1 for an enabled expression
    // gives 0x80 and 0x10, that is 0x90.
    if (expression.abled()) flags |= 0x10;

    another();
    ByteReverseVariableCommandString& s = string();
    const std::uint32_t item = s.cursor();
    s.write_short(static_cast<std::int16_t>(expression.id()));
    s.write_unsigned(0);
    // The fields up to the standard view take 34 bytes, so this word points to the view written
    // last. A field added before it changes the number.
    s.write_unsigned(item + 34);
    s.write_unsigned(0);
    write_reference(expression.expression());
    s.write_unsigned(static_cast<std::uint32_t>(thread->identifier()));
    s.write_short(static_cast<std::int16_t>(expression.parentID()));
    s.write_char(flags);
    s.write_char(0);
    s.write_short(0);
    s.write_short(static_cast<std::int16_t>(expression.whichType()));
    s.write_unsigned(0);
    write_std_view(expression.context());

    ExpressionTree* tree = nullptr;
    try {
        tree = expression.tree();
    } catch (const DbgException&) {
        tree = nullptr;  // not (successfully) evaluated: no tree to write
    }
    std::uint32_t root = 0;
    // A tree that is not ready is left out like a missing one, and its offset stays 0.
    if (tree && tree->ready()) {
        TreeWriter w{*this, *tree, expression.representationType()};
        root = w.write();
        // The texts posted along the way need room as well, and their size is known only after the
        // walk. If they do not fit, the tree is given up although its records are written.
        if (root && !probably_enough_room(posted_string_size())) root = 0;
    }
    patch(s, item + 2, root);
    return root != 0;
}
