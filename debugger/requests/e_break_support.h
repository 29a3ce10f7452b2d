#pragma once
// What the breakpoint and watch requests share: the hit frequency built from the request's
// three numbers, the expression block their requests may point at, and the look-up of a view's
// file that verifies the file first.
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

// The reply of the breakpoint and watch requests: one breakpoint identifier at 24.
template <std::uint32_t Code>
class E_BreakpointIdReplyPacket : public E_TypedReplyPacket<Code> {
public:
    void put(std::uint32_t id) {
        this->string().set_pointer(24);
        this->string().write_unsigned(id);
    }
};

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
