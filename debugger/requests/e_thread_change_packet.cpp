#include "requests/e_thread_change_packet.h"

#include "model/module.h"
#include "model/position.h"
#include "requests/source_line.h"
#include "model/thread.h"

void E_ThreadChangePacket::add_thread(Thread& thread) {
    const bool ended = thread.state() == Thread::ended;
    const int views = ModView::numberOfViewTypes();
    // The stop location is looked up before the item is opened: a failure leaves no half item.
    EStdView blocks[3] = {};
    if (!ended) {
        Frame* frame = thread.stoppedAt();
        ModView* stopView = frame ? frame->view() : nullptr;
        Mod* m = stopView ? stopView->mod() : nullptr;
        for (int i = 1; i <= views && m; ++i) {
            EStdView& b = blocks[i - 1];
            b.part_id = static_cast<std::uint16_t>(m->identifier());
            b.view_number = static_cast<std::uint16_t>(i);
            ModView* v = m->findView(static_cast<unsigned long>(i));
            if (!v) continue;
            File* first = v->findFile(1);
            if (!first) throw OstrelProcessingException("No files", __FILE__, __LINE__);
            if (first->status() != File::verified) {
                first->verify();
                v = m->findView(static_cast<unsigned long>(i));
                if (!v) continue;
            }
            const Position* pos = v->currentPosition();
            File* f = pos ? v->mapPositionToFile(pos) : nullptr;
            if (f) {
                b.source_file_index = static_cast<std::uint32_t>(f->viewIdentifier());
                b.line_number = source_line_of(pos);
            }
        }
    }
    another();
    string().write_short(0);
    string().write_short(ended ? 2 : 0);
    string().write_unsigned(0);
    string().write_unsigned(0);
    string().write_unsigned(static_cast<std::uint32_t>(thread.identifier()));
    string().write_unsigned(static_cast<std::uint32_t>(views));
    if (!ended)
        for (const EStdView& b : blocks) write_std_view(b);
}
