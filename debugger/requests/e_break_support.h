#pragma once
// What the breakpoint and watch requests share: the words their requests begin with, the hit
// frequency built from the request's three numbers, the expression block their requests may
// point at, their identifier reply, and the look-up of a view's file that verifies the file
// first.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "requests/e_command_support.h"
#include "requests/e_packet.h"

class BreakFrequency;
class BreakManager;
class File;
class Mod;
class ModView;
class Position;

namespace e_breaks {

// The back end's one break manager.
BreakManager& manager();

// The frequency the break manager makes of the numbers; null when it refuses them (from 0,
// every 0, or to below from and not 0).
std::unique_ptr<BreakFrequency> frequency(std::uint32_t from, std::uint32_t every,
                                          std::uint32_t to);

// The block a breakpoint request points at: the offset of a location (an EStdView), the
// offset of a text, a thread and an entry identifier.
struct ExpressionBlock {
    EStdView location;
    std::optional<std::string> text;  // absent when its offset is 0
    std::uint32_t du = 0;
    std::uint32_t entryID = 0;
};
// Reads the block at an offset of the request (0: no block, all empty); the cursor stays.
ExpressionBlock read_expression_block(E_IncomingPacket& packet, std::uint32_t offset);

// When the file is not verified yet, verifies it and finds the view and the file again by
// their numbers (either may then be null).
void verify_and_find_again(Mod& mod, unsigned long viewNumber, unsigned long fileIndex,
                           ModView*& view, File*& file);

// The place of a line of the file in the view, at column 1; null when the view has none.
std::unique_ptr<Position> line_position(ModView& view, File& file, std::uint32_t line);

}  // namespace e_breaks

// The words the breakpoint and watch requests begin with: action, type, attributes and the
// hit frequency's numbers (every, to, from); a request's own fields follow. The packet keeps
// the expression block the request points at and the frequency the break manager makes of
// the numbers, which a copy makes anew for itself.
class E_BreakRequestPacket : public E_RequestPacket {
public:
    E_BreakRequestPacket(const E_BreakRequestPacket& o);
    E_BreakRequestPacket& operator=(const E_BreakRequestPacket&) = delete;
    ~E_BreakRequestPacket() override;

    std::uint16_t bp_action() const { return action_; }
    std::uint16_t bp_type() const { return type_; }
    std::uint16_t bp_attr() const { return attr_; }
    std::uint16_t bp_exp_partID() const { return expression_.location.part_id; }
    std::uint16_t bp_exp_viewNumber() const { return expression_.location.view_number; }
    std::uint32_t bp_exp_sourceFileIndex() const { return expression_.location.source_file_index; }
    std::uint32_t bp_exp_lineNumber() const { return expression_.location.line_number; }
    std::uint32_t bp_exp_du() const { return expression_.du; }
    std::uint32_t bp_exp_entryID() const { return expression_.entryID; }
    // Null when the break manager refused the three numbers.
    const BreakFrequency* bp_clause() const { return clause_.get(); }

protected:
    // Reads the words up to the frequency's; the cursor is then at the request's own fields.
    explicit E_BreakRequestPacket(const ByteReverseVariableCommandString& s);
    // The end of the reading: the block at the offset, and the frequency.
    void finish(std::uint32_t blockAt);
    e_breaks::ExpressionBlock& expression() { return expression_; }
    const e_breaks::ExpressionBlock& expression() const { return expression_; }

private:
    std::uint16_t action_ = 0, type_ = 0, attr_ = 0;
    std::uint32_t every_ = 0, to_ = 0, from_ = 0;
    e_breaks::ExpressionBlock expression_;
    std::unique_ptr<BreakFrequency> clause_;
};

// The reply of the breakpoint and watch requests: one breakpoint identifier at 24.
template <std::uint32_t Code>
class E_BreakpointIdReplyPacket : public E_TypedReplyPacket<Code> {
public:
    void put(std::uint32_t id) {
        this->string().set_pointer(24);
        this->string().write_unsigned(id);
    }
};
