#include "requests/e_part_change_packet.h"

#include "model/debugger.h"
#include "model/module.h"
#include "model/position.h"
#include "requests/source_line.h"

E_PartChangePacket::E_PartChangePacket(Mod& part, int what) : E_ChangePacket(1, kind) {
    add_part(part, what);
}

void E_PartChangePacket::add_part(Mod& part, int what) {
    unsigned char flags;
    switch (what) {
    case added: flags = 0xA0; break;
    case removed: flags = 0x10; break;
    case changed: flags = 0x88; break;
    default: throw OstrelProcessingException("Bad Part Packet", __FILE__, __LINE__);
    }
    if (part.isDebuggable()) flags |= 0x02;
    const int views = ModView::numberOfViewTypes();
    Prog* program = part.prog();

    another();
    const std::uint32_t item = string().cursor();
    string().write_short(static_cast<std::int16_t>(part.identifier()));
    string().write_char(flags);
    string().write_char(static_cast<unsigned char>(part.language()));
    string().write_unsigned(static_cast<std::uint32_t>(views));
    write_reference(part.name());
    write_reference(part.name());
    string().write_unsigned(0);
    string().write_unsigned(program ? static_cast<std::uint32_t>(program->identifier()) : 0);

    bool anyVerified = false;
    ModView* firstView = part.findView(1);
    for (int i = 1; i <= views; ++i) {
        ModView* v = part.findView(static_cast<unsigned long>(i));
        std::unique_ptr<FileList> files = v ? v->listFiles() : nullptr;
        std::size_t count = files ? files->size() : 0;
        int labels = v ? v->longestLineLabelLength() : 0;
        string().write_short(static_cast<std::int16_t>(count));
        string().write_char(static_cast<unsigned char>(labels));
        string().write_char(0);
        string().write_char(v ? 0x80 : 0);
        string().write_char(0);
        if (!v) {
            for (std::uint32_t b = 0; b < file_entry_length; ++b) string().write_char(0);
            continue;
        }
        for (std::size_t j = 1; j <= count; ++j) {
            File* f = v->findFile(j);
            int status = f ? f->status() : File::notVerified;
            unsigned char fileFlags;
            switch (status) {
            case File::notVerified: fileFlags = 0x00; break;
            case File::verifyFailed: fileFlags = 0x40; break;
            case File::verified: fileFlags = 0xC0; break;
            default: throw OstrelProcessingException("Bad File Status", __FILE__, __LINE__);
            }
            if (f && f->isOverridable()) fileFlags |= 0x20;
            if (f && status == File::verified) {
                anyVerified = true;
                string().write_unsigned(static_cast<std::uint32_t>(f->longestLineLength() + labels));
                string().write_unsigned(source_line_of(f->startingLineNumber()));
                string().write_unsigned(source_line_of(f->endingLineNumber()));
            } else {
                string().write_unsigned(0);
                string().write_unsigned(0);
                string().write_unsigned(0);
            }
            if (f) {
                write_reference(f->fullName());
                File* same = firstView ? firstView->findFile(j) : nullptr;
                write_reference(same ? same->name() : part.name());
            } else {
                string().write_unsigned(0);
                string().write_unsigned(0);
            }
            string().write_char(fileFlags);
            string().write_char(0);
        }
    }
    if (anyVerified) {
        std::uint32_t end = string().cursor();
        string().set_pointer(item + 2);
        string().write_char(static_cast<unsigned char>(flags | 0x40));
        string().set_pointer(end);
    }
}
