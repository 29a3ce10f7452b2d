// The call stack of the debugged thread: MonitorStack (13) and FreeStack (14) switch its
// monitoring on and off, SetStackEnablement (58) does either by an attribute bit, BuildStackView
// (15) answers where one frame stands and GetStackDetails (218) the stack's column headings.
// The frames themselves travel in stack change packets queued behind the replies. The thread
// named in the requests is not used: there is one thread, the debugged job's.
#include <memory>

#include "model/module.h"
#include "model/position.h"
#include "model/thread.h"
#include "requests/e_command_support.h"
#include "requests/e_stack_change_packet.h"
#include "requests/source_line.h"

namespace {
Thread& thread_or_raise() {
    Thread* t = e_commands::current_thread();
    if (!t) throw OstrelProcessingException("No current thread", __FILE__, __LINE__);
    return *t;
}

Stack& stack_of(Thread& thread) {
    Stack* s = thread.getStack();
    if (!s) throw OstrelProcessingException("No current stack", __FILE__, __LINE__);
    return *s;
}
}  // namespace

// ---- MonitorStack and FreeStack ------------------------------------------------------------

class E_MonitorStackRequestPacket : public E_RequestPacket {
public:
    explicit E_MonitorStackRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        du_ = string().read_unsigned();
    }
    std::uint32_t du() const { return du_; }

private:
    std::uint32_t du_;  // kept, never used
};

class E_MonitorStackCommand
    : public E_CommandWith<E_MonitorStackRequestPacket, E_TypedReplyPacket<13>> {
public:
    static constexpr std::uint32_t _command_type = 13;
    using E_CommandWith::E_CommandWith;

    void work() override {
        Thread& thread = thread_or_raise();
        stack_of(thread).enable();
        reply_packet().add_change_information(
            std::make_unique<E_StackChangePacket>(thread, E_StackChangePacket::monitored));
    }
};
E_REGISTER_COMMAND(E_MonitorStackCommand);

class E_FreeStackCommand : public E_MonitorStackCommand {
public:
    static constexpr std::uint32_t _command_type = 14;
    using E_MonitorStackCommand::E_MonitorStackCommand;

    // The packet is built before the stack lets its frames go, so that it still lists them.
    void work() override {
        Thread& thread = thread_or_raise();
        Stack& stack = stack_of(thread);
        reply_packet().add_change_information(
            std::make_unique<E_StackChangePacket>(thread, E_StackChangePacket::freed));
        stack.disable();
    }
    E_ReplyPacket& reply_packet() override { return reply_; }
    const E_ReplyPacket& reply_packet() const override { return reply_; }

private:
    E_TypedReplyPacket<14> reply_;
};
E_REGISTER_COMMAND(E_FreeStackCommand);

// ---- SetStackEnablement --------------------------------------------------------------------

class E_SetStackEnablementRequestPacket : public E_RequestPacket {
public:
    explicit E_SetStackEnablementRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        du_ = string().read_unsigned();
        attributes_ = string().read_unsigned();
    }
    std::uint32_t du() const { return du_; }
    bool enable() const { return (attributes_ & 0x80000000u) != 0; }

private:
    std::uint32_t du_;  // kept, never used
    std::uint32_t attributes_;
};

class E_SetStackEnablementCommand
    : public E_CommandWith<E_SetStackEnablementRequestPacket, E_TypedReplyPacket<58>> {
public:
    static constexpr std::uint32_t _command_type = 58;
    using E_CommandWith::E_CommandWith;

    void work() override {
        Thread& thread = thread_or_raise();
        Stack& stack = stack_of(thread);
        if (!request().enable()) {
            stack.disable();
            return;
        }
        stack.enable();
        reply().add_change_information(
            std::make_unique<E_StackChangePacket>(thread, E_StackChangePacket::changed));
    }
};
E_REGISTER_COMMAND(E_SetStackEnablementCommand);

// ---- BuildStackView ------------------------------------------------------------------------

class E_BuildStackViewRequestPacket : public E_RequestPacket {
public:
    explicit E_BuildStackViewRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        du_ = string().read_unsigned();
        entry_ = string().read_unsigned();
    }
    std::uint32_t du() const { return du_; }
    // 1 for the newest frame.
    std::uint32_t stackEntryID() const { return entry_; }

private:
    std::uint32_t du_;  // kept, never used
    std::uint32_t entry_;
};

class E_BuildStackViewReplyPacket : public E_TypedReplyPacket<15> {
public:
    // The frame's place in its own view; all zero for no frame.
    void put(const Frame* frame) {
        EStdView b;
        ModView* view = frame ? frame->view() : nullptr;
        const Position* position = frame ? frame->position() : nullptr;
        if (view) {
            Mod* m = view->mod();
            b.part_id = static_cast<std::uint16_t>(m ? m->identifier() : 0);
            b.view_number = static_cast<std::uint16_t>(view->identifier());
            File* f = position ? view->mapPositionToFile(position) : nullptr;
            b.source_file_index = f ? static_cast<std::uint32_t>(f->viewIdentifier()) : 0;
            b.line_number = source_line_of(position);
        }
        string().set_pointer(24);
        write_std_view(b);
    }
};

class E_BuildStackViewCommand
    : public E_CommandWith<E_BuildStackViewRequestPacket, E_BuildStackViewReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 15;
    using E_CommandWith::E_CommandWith;

    void work() override {
        reply().put(nullptr);
        Stack& stack = stack_of(thread_or_raise());
        const std::uint32_t n = request().stackEntryID();
        const int total = stack.countTotalFrames();
        if (!stack.isEnabled() || n == 0 || total <= 0 || n > static_cast<std::uint32_t>(total))
            throw OstrelFrontEndException(_command_type, 1, 1, __FILE__, __LINE__);
        std::unique_ptr<FrameList> frames = stack.listFrames();
        Frame* frame = frames && n <= frames->size() ? (*frames)[n - 1] : nullptr;
        if (!frame) throw OstrelProcessingException("Expected Frame", __FILE__, __LINE__);
        if (frame->makeViewable())
            reply().put(frame);
        else
            reply().set_return_data(11, 224u);
    }
};
E_REGISTER_COMMAND(E_BuildStackViewCommand);

// ---- GetStackDetails -----------------------------------------------------------------------

class E_GetStackDetailsReplyPacket : public E_TypedReplyPacket<218> {
public:
    // n, the offset of the descriptors, n again, the column numbers 1 .. n, then per column its
    // number, its heading's reference and two words 1.
    void put(int count, const char* const* headings) {
        const std::uint32_t n = count > 0 ? static_cast<std::uint32_t>(count) : 0;
        ByteReverseVariableCommandString& s = string();
        s.set_pointer(24);
        s.write_unsigned(n);
        s.write_unsigned(36 + 4 * n);
        s.write_unsigned(n);
        for (std::uint32_t i = 1; i <= n; ++i) s.write_unsigned(i);
        for (std::uint32_t i = 1; i <= n; ++i) {
            s.write_unsigned(i);
            post_string(headings ? headings[i - 1] : nullptr);
            s.write_unsigned(0);
            s.write_unsigned(1);
            s.write_unsigned(1);
        }
    }
};

class E_GetStackDetailsCommand
    : public E_CommandWith<E_GenericRequestPacket, E_GetStackDetailsReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 218;
    using E_CommandWith::E_CommandWith;

    void work() override {
        const char* const* headings = Stack::getColumnHeadings();
        reply().put(Stack::numberColumns(), headings);
    }
};
E_REGISTER_COMMAND(E_GetStackDetailsCommand);
