#include "requests/e_stack_change_packet.h"

#include "model/module.h"
#include "model/position.h"
#include "requests/source_line.h"
#include "model/thread.h"

E_StackChangePacket::E_StackChangePacket(Thread& thread, int what) : E_ChangePacket(1, kind) {
    add_stack(thread, what);
}

void E_StackChangePacket::add_stack(Thread& thread, int what) {
    static const std::uint32_t written[] = {6, 4, 1};
    std::uint32_t code = what >= 0 && what <= 2 ? written[what] : 0;
    const int views = ModView::numberOfViewTypes();
    Stack* stack = thread.getStack();
    int n = stack ? stack->countTotalFrames() : 0;
    std::unique_ptr<FrameList> frames;
    if (n > 0) frames = stack->listFrames();
    // Never more records than the frame list holds.
    if (!frames) n = 0;
    if (frames && static_cast<std::size_t>(n) > frames->size()) n = static_cast<int>(frames->size());

    another();
    string().write_unsigned(static_cast<std::uint32_t>(thread.identifier()));
    string().write_unsigned(static_cast<std::uint32_t>(n));
    string().write_unsigned(1);
    string().write_unsigned(code);
    const std::uint32_t table = string().cursor();
    for (int k = 0; k < n; ++k) string().write_unsigned(0);
    for (int k = 1; k <= n; ++k) {
        Frame* frame = (*frames)[static_cast<std::size_t>(k - 1)];
        std::uint32_t record = string().cursor();
        string().set_pointer(table + 4 * static_cast<std::uint32_t>(k - 1));
        string().write_unsigned(record);
        string().set_pointer(record);
        string().write_short(static_cast<std::int16_t>(k));
        for (int c = 1; c <= 9; ++c) write_reference(frame ? frame->columnData(c) : nullptr);
        string().write_unsigned(0);
        string().write_unsigned(0);
        string().write_unsigned(static_cast<std::uint32_t>(views));
        string().write_unsigned(string().cursor() + 4);
        ModView* fv = frame && frame->isViewable() ? frame->view() : nullptr;
        Mod* fm = fv ? fv->mod() : nullptr;
        for (int i = 1; i <= views; ++i) {
            EStdView b;
            ModView* vi = fm ? fm->findView(static_cast<unsigned long>(i)) : nullptr;
            if (vi) {
                std::unique_ptr<Position> mapped = fm->mapViewPosition(fv, vi, frame->position());
                b.part_id = static_cast<std::uint16_t>(fm->identifier());
                b.view_number = static_cast<std::uint16_t>(i);
                if (mapped && mapped->numberOfPositions() > 0) {
                    File* f = vi->mapPositionToFile(mapped.get());
                    b.source_file_index = f ? static_cast<std::uint32_t>(f->viewIdentifier()) : 0;
                    b.line_number = source_line_of(mapped);
                }
            }
            write_std_view(b);
        }
    }
}
