#include "requests/e_break_change_packet.h"

#include "model/breaks.h"
#include "model/debugger.h"
#include "model/module.h"
#include "model/position.h"
#include "requests/source_line.h"
#include "model/thread.h"

E_BreakChangePacket::E_BreakChangePacket(Break& brk, int what) : E_ChangePacket(1, kind) {
    add_break(brk, what);
}

void E_BreakChangePacket::add_break(Break& brk, int what) {
    static const std::uint16_t typeCodes[] = {0, 6, 2, 3};
    static const unsigned char whatBits[] = {0x40, 0x80, 0x08};
    const unsigned char type = brk.type();
    if (type > 3) throw OstrelProcessingException("Bad breakpoint type", __FILE__, __LINE__);
    if (what < 0 || what > 2) throw OstrelProcessingException("Bad breakpoint what", __FILE__, __LINE__);
    const bool watch = type == Break::watch;
    unsigned char flags = whatBits[what];
    if (brk.abled()) flags |= 0x10;
    const BreakFrequency* frequency = brk.frequency();
    const int views = ModView::numberOfViewTypes();

    // What the breakpoint's place tells: its entry, program, module, file and thread.
    ModView* view = brk.modView();
    const Position* pos = brk.pos();
    Entry* entry = nullptr;
    Prog* program = nullptr;
    Mod* entryMod = nullptr;
    File* file = nullptr;
    std::uint32_t thread = 0;
    if (view) {
        entry = view->mapPositionToEntry(pos);
        if (!entry) throw OstrelProcessingException("No Entry", __FILE__, __LINE__);
        entryMod = entry->mod();
        program = entryMod ? entryMod->prog() : nullptr;
        file = view->mapPositionToFile(pos);
        Process* job = program ? program->process() : nullptr;
        Thread* t = job ? job->currentThread() : nullptr;
        thread = t ? static_cast<std::uint32_t>(t->identifier()) : 0;
    }
    const std::uint32_t entryId = entry ? static_cast<std::uint32_t>(entry->processIdentifier()) : 0;

    // The position in each view, looked up before the item is opened.
    EStdView blocks[3] = {};
    Mod* m = view ? view->mod() : nullptr;
    if (!watch && m) {
        for (int i = 1; i <= views; ++i) {
            EStdView& b = blocks[i - 1];
            b.part_id = static_cast<std::uint16_t>(m->identifier());
            b.view_number = static_cast<std::uint16_t>(i);
            unsigned long number = static_cast<unsigned long>(i);
            ModView* v = m->findView(number);
            if (!v && i == 1) v = m->findView(number = 2);
            if (!v) continue;
            if (File* first = v->findFile(1); first && first->status() != File::verified) {
                first->verify();
                v = m->findView(number);
                if (!v) continue;
            }
            std::unique_ptr<Position> mapped = m->mapViewPosition(view, v, pos);
            if (!mapped) continue;
            File* f = v->mapPositionToFile(mapped.get());
            b.source_file_index = f ? static_cast<std::uint32_t>(f->viewIdentifier()) : 0;
            b.line_number = source_line_of(mapped.get());
        }
    }

    another();
    string().write_unsigned(static_cast<std::uint32_t>(brk.identifier()));
    string().write_char(flags);
    string().write_char(0);
    string().write_short(static_cast<std::int16_t>(typeCodes[type]));
    string().write_unsigned(0);
    string().write_short(0);
    string().write_unsigned(frequency ? frequency->every() : 0);
    string().write_unsigned(frequency ? frequency->to() : 0);
    string().write_unsigned(frequency ? frequency->from() : 0);
    const bool named = !watch && view;
    write_reference(named ? entry->name() : nullptr);
    write_reference(named && program ? program->fullName() : nullptr);
    write_reference(named && entryMod ? entryMod->name() : nullptr);
    write_reference(named && file ? file->name() : nullptr);
    const std::uint32_t conditionSlot = string().cursor();
    string().write_unsigned(0);
    string().write_unsigned(watch ? static_cast<std::uint32_t>(brk.watchLength()) : 0);
    string().write_unsigned(0);
    string().write_unsigned(entryId);
    write_std_view(EStdView{});
    string().write_unsigned(thread);
    std::string address;
    if (watch) address = std::to_string(brk.watchAddress());
    write_reference(watch ? address.c_str() : nullptr);
    string().write_unsigned(0);
    string().write_short(static_cast<std::int16_t>(views));
    if (!watch)
        for (const EStdView& b : blocks) write_std_view(b);

    if (const char* condition = brk.trigger()) {
        const std::uint32_t block = string().cursor();
        string().set_pointer(conditionSlot);
        string().write_unsigned(block);
        string().set_pointer(block);
        string().write_unsigned(block + 16);
        write_reference(condition);
        string().write_unsigned(thread);
        string().write_unsigned(entryId);
        EStdView own;
        if (view) {
            own.part_id = static_cast<std::uint16_t>(m ? m->identifier() : 0);
            own.view_number = static_cast<std::uint16_t>(view->viewType());
            File* f = view->mapPositionToFile(pos);
            own.source_file_index = f ? static_cast<std::uint32_t>(f->viewIdentifier()) : 0;
            own.line_number = source_line_of(pos);
        }
        write_std_view(own);
    }
}
