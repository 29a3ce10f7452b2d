/*
 * Writes one item that tells which program was added or removed, with its name and the part ids of
 * its modules.
 */
#include "requests/e_module_change_packet.h"

#include "model/debugger.h"
#include "model/module.h"

E_ModuleChangePacket::E_ModuleChangePacket(const Prog& program, int what)
    : E_ChangePacket(1, kind) {
    add_module(program, what);
}

void E_ModuleChangePacket::add_module(const Prog& program, int what) {
    // For example, an added program that is debuggable ends with 0x4C, a removed one that is not
    // with 0x24.
    unsigned char flags = 0x04;
    if (what == added)
        flags |= 0x40;
    else if (what == removed)
        flags |= 0x20;
    else
        throw OstrelProcessingException("Bad Part Status", __FILE__, __LINE__);
    if (program.isDebuggable()) flags |= 0x08;
    std::unique_ptr<ModList> modules = program.listModules();
    another();
    string().write_char(flags);
    string().write_unsigned(static_cast<std::uint32_t>(program.identifier()));
    write_reference(program.fullName());
    write_reference(program.fullName());
    // The count is that of the list the ids come from, so that it always says how many follow.
    std::size_t n = modules ? modules->size() : 0;
    string().write_short(static_cast<std::int16_t>(n));
    // A null entry is written as 0, so that the number of ids still matches the count before them.
    for (std::size_t i = 0; i < n; ++i)
        string().write_short(static_cast<std::int16_t>((*modules)[i] ? (*modules)[i]->identifier() : 0));
}
