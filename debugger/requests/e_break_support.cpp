#include "requests/e_break_support.h"

#include "model/breaks.h"
#include "model/debugger.h"
#include "model/module.h"
#include "model/position.h"
#include "requests/e_command_support.h"

E_BreakRequestPacket::E_BreakRequestPacket(const ByteReverseVariableCommandString& s)
    : E_RequestPacket(s) {
    ByteReverseVariableCommandString& r = string();
    r.skip_header();
    action_ = static_cast<std::uint16_t>(r.read_short());
    type_ = static_cast<std::uint16_t>(r.read_short());
    attr_ = static_cast<std::uint16_t>(r.read_short());
    every_ = r.read_unsigned();
    to_ = r.read_unsigned();
    from_ = r.read_unsigned();
}

E_BreakRequestPacket::E_BreakRequestPacket(const E_BreakRequestPacket& o)
    : E_RequestPacket(o), action_(o.action_), type_(o.type_), attr_(o.attr_), every_(o.every_),
      to_(o.to_), from_(o.from_), expression_(o.expression_),
      clause_(e_breaks::frequency(from_, every_, to_)) {}

E_BreakRequestPacket::~E_BreakRequestPacket() = default;

void E_BreakRequestPacket::finish(std::uint32_t blockAt) {
    expression_ = e_breaks::read_expression_block(*this, blockAt);
    clause_ = e_breaks::frequency(from_, every_, to_);
}

namespace e_breaks {

BreakManager& manager() {
    BreakManager* m = e_commands::debugger().breakManager();
    if (!m) throw OstrelProcessingException("No break manager", __FILE__, __LINE__);
    return *m;
}

std::unique_ptr<BreakFrequency> frequency(std::uint32_t from, std::uint32_t every,
                                          std::uint32_t to) {
    int result = 0;
    return manager().createFrequency(result, from, every, to);
}

ExpressionBlock read_expression_block(E_IncomingPacket& packet, std::uint32_t offset) {
    ExpressionBlock block;
    if (offset == 0) return block;
    ByteReverseVariableCommandString& s = packet.string();
    const std::uint32_t back = s.cursor();
    s.set_pointer(offset);
    const std::uint32_t locationAt = s.read_unsigned();
    const std::uint32_t textAt = s.read_unsigned();
    block.du = s.read_unsigned();
    block.entryID = s.read_unsigned();
    if (locationAt) {
        s.set_pointer(locationAt);
        block.location = packet.read_std_view();
    }
    if (textAt) block.text = e_commands::read_string_at(s, textAt);
    s.seek(back);
    return block;
}

void verify_and_find_again(Mod& mod, unsigned long viewNumber, unsigned long fileIndex,
                           ModView*& view, File*& file) {
    if (!file || file->status() == File::verified) return;
    file->verify();
    view = mod.findView(viewNumber);
    file = view ? view->findFile(fileIndex) : nullptr;
}

std::unique_ptr<Position> line_position(ModView& view, File& file, std::uint32_t line) {
    return view.getPosition(&file, static_cast<long>(line), 1);
}

}  // namespace e_breaks
