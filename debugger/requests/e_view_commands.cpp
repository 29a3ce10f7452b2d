// The view commands: GetViewText (8) gives lines of one file of a view, ChangeViewFilename (36)
// points a file at another local file, VerifyViews (28) verifies one file index in every view
// of a part, FindString (24) searches a file forward. A file is addressed by part id, view
// number and file index.
#include <memory>
#include <string>
#include <vector>

#include "model/debugger.h"
#include "model/module.h"
#include "model/position.h"
#include "requests/source_line.h"
#include "requests/e_command_support.h"
#include "requests/e_part_change_packet.h"

namespace {
// The failure numbers and return codes a command gives for a part, view or file not found.
struct Misses {
    std::uint32_t partFailure, viewFailure, fileFailure;
    std::uint32_t partRc, viewRc, fileRc;
};

struct Located {
    Mod* part;
    ModView* view;
    File* file;
};

Located locate(std::uint32_t code, const Misses& m, std::uint16_t partId, std::uint16_t viewNo,
               std::uint32_t fileIndex) {
    Located l{};
    l.part = e_commands::current_process().findMod(partId);
    if (!l.part) throw OstrelFrontEndException(code, m.partFailure, m.partRc, __FILE__, __LINE__);
    l.view = l.part->findView(viewNo);
    if (!l.view) throw OstrelFrontEndException(code, m.viewFailure, m.viewRc, __FILE__, __LINE__);
    l.file = l.view->findFile(fileIndex);
    if (!l.file) throw OstrelFrontEndException(code, m.fileFailure, m.fileRc, __FILE__, __LINE__);
    return l;
}


void queuePartChanged(E_ReplyPacket& reply, Mod& part) {
    reply.add_change_information(
        std::make_unique<E_PartChangePacket>(part, E_PartChangePacket::changed));
}
}  // namespace

// ---- GetViewText -------------------------------------------------------------------------------

class E_GetViewTextRequestPacket : public E_RequestPacket {
public:
    explicit E_GetViewTextRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        part_ = static_cast<std::uint16_t>(string().read_short());
        view_ = static_cast<std::uint16_t>(string().read_short());
        file_ = string().read_unsigned();
        start_ = string().read_unsigned();
        lines_ = string().read_unsigned();
    }
    std::uint16_t part_id() const { return part_; }
    std::uint16_t view_number() const { return view_; }
    std::uint32_t source_file_index() const { return file_; }
    std::uint32_t starting_line() const { return start_; }
    std::uint32_t number_of_lines() const { return lines_; }

private:
    std::uint16_t part_, view_;
    std::uint32_t file_, start_, lines_;
};

class E_GetViewTextReplyPacket : public E_TypedReplyPacket<8> {
public:
    // The lines of the file from the starting line on, at most number lines and never past the
    // packet limit; a null file gives N = 0.
    void put(File* file, ModView* view, std::uint32_t starting, std::uint32_t number) {
        _new_lines();
        _write_local_header(0);
        if (!file || !view) return;
        long last = 0;
        if (std::unique_ptr<Position> end = file->endingLineNumber()) last = source_line_of(end.get());
        std::uint32_t total = 0;
        for (long i = starting; lines_.size() < number && i <= last; ++i) {
            std::unique_ptr<Position> p = view->getPosition(file, i, 1);
            if (!p) continue;
            if (view->mapPositionToFile(p.get()) != file) continue;
            long length = 0;
            unsigned char executable = 0;
            std::optional<std::string> text = file->line(p.get(), length, executable);
            if (!text) continue;
            // What the line costs in the reply: its 9-byte record, its slot in the offset
            // table and its counted text behind the records.
            total += static_cast<std::uint32_t>(text->size()) + line_cost;
            if (!probably_enough_room(total)) break;
            _gotta_line(executable == 1 ? 0x80 : 0, std::move(*text));
        }
        _work_lines();
        _write_local_header(static_cast<std::uint32_t>(lines_.size()));
        _new_lines();
    }

private:
    static constexpr std::uint32_t line_cost = 9 + 4 + 2;
    struct Line {
        unsigned char flag;
        std::string text;
    };
    void _new_lines() { lines_.clear(); }
    void _gotta_line(unsigned char flag, std::string text) { lines_.push_back({flag, std::move(text)}); }
    void _write_local_header(std::uint32_t n) {
        std::uint32_t back = string().cursor();
        string().set_pointer(24);
        string().write_unsigned(n);
        string().set_pointer(back < 28 ? 28 : back);
    }
    void _put_line(const Line& l) {
        string().write_char(l.flag);
        post_string(l.text.c_str());
        string().write_unsigned(0);
        string().write_unsigned(0);
    }
    void _work_lines() {
        string().set_pointer(28);
        if (lines_.size() == 1) {
            _put_line(lines_.front());
            return;
        }
        const std::uint32_t table = 28;
        for (std::size_t i = 0; i < lines_.size(); ++i) string().write_unsigned(0);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            std::uint32_t record = string().cursor();
            string().set_pointer(table + 4 * static_cast<std::uint32_t>(i));
            string().write_unsigned(record);
            string().set_pointer(record);
            _put_line(lines_[i]);
        }
    }
    std::vector<Line> lines_;
};

class E_GetViewTextCommand
    : public E_CommandWith<E_GetViewTextRequestPacket, E_GetViewTextReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 8;
    using E_CommandWith::E_CommandWith;
    void work() override {
        static const Misses misses{3, 2, 1, 5, 11, 320};
        Located l = locate(_command_type, misses, request().part_id(), request().view_number(),
                           request().source_file_index());
        bool verified = l.file->status() == File::verified;
        reply().put(verified ? l.file : nullptr, l.view, request().starting_line(),
                    request().number_of_lines());
    }
};
E_REGISTER_COMMAND(E_GetViewTextCommand);

// ---- ChangeViewFilename --------------------------------------------------------------------------

class E_ChangeViewFilenameRequestPacket : public E_RequestPacket {
public:
    explicit E_ChangeViewFilenameRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        std::uint32_t at = string().read_unsigned();
        part_ = static_cast<std::uint16_t>(string().read_short());
        view_ = static_cast<std::uint16_t>(string().read_short());
        file_ = string().read_unsigned();
        name_ = e_commands::read_string_at(string(), at);
    }
    const std::string& new_filename() const { return name_; }
    std::uint16_t part_id() const { return part_; }
    std::uint16_t view_number() const { return view_; }
    std::uint32_t source_file_index() const { return file_; }

private:
    std::string name_;
    std::uint16_t part_, view_;
    std::uint32_t file_;
};

class E_ChangeViewFilenameCommand
    : public E_CommandWith<E_ChangeViewFilenameRequestPacket, E_TypedReplyPacket<36>> {
public:
    static constexpr std::uint32_t _command_type = 36;
    using E_CommandWith::E_CommandWith;
    void work() override {
        static const Misses misses{3, 2, 1, 5, 11, 320};
        Located l = locate(_command_type, misses, request().part_id(), request().view_number(),
                           request().source_file_index());
        if (!l.file->isOverridable()) {
            reply().set_return_data(0, 213u, l.view->name());
            return;
        }
        std::string old = l.file->fullName() ? l.file->fullName() : "";
        const std::string& name = request().new_filename();
        l.file->override(name.c_str());
        if (l.file->status() == File::verifyFailed) {
            switch (l.file->whyVerifyFailed()) {
            case 0: break;
            case 1:
                reply().set_return_data(7, 210u, name.c_str());
                l.file->override(old.c_str());
                break;
            default: throw OstrelProcessingException("File verify", __FILE__, __LINE__);
            }
        }
        queuePartChanged(reply(), *l.part);
    }
};
E_REGISTER_COMMAND(E_ChangeViewFilenameCommand);

// ---- VerifyViews -----------------------------------------------------------------------------

class E_VerifyViewsRequestPacket : public E_RequestPacket {
public:
    explicit E_VerifyViewsRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        part_ = static_cast<std::uint16_t>(string().read_short());
        file_ = string().read_unsigned();
    }
    std::uint16_t part_id() const { return part_; }
    std::uint32_t source_file_index() const { return file_; }

private:
    std::uint16_t part_;
    std::uint32_t file_;
};

class E_VerifyViewsCommand
    : public E_CommandWith<E_VerifyViewsRequestPacket, E_TypedReplyPacket<28>> {
public:
    static constexpr std::uint32_t _command_type = 28;
    using E_CommandWith::E_CommandWith;
    void work() override {
        Mod* part = e_commands::current_process().findMod(request().part_id());
        if (!part) throw OstrelFrontEndException(_command_type, 1, 5, __FILE__, __LINE__);
        if (!part->isDebuggable()) {
            reply().set_return_data(0, 106u);
            return;
        }
        for (int v = 1; v <= ModView::numberOfViewTypes(); ++v) {
            ModView* view = part->findView(static_cast<unsigned long>(v));
            File* file = view ? view->findFile(request().source_file_index()) : nullptr;
            if (!file) continue;
            file->verify();
            if (file->status() == File::verifyFailed && file->whyVerifyFailed() != 0 &&
                file->whyVerifyFailed() != 1)
                throw OstrelProcessingException("File verify", __FILE__, __LINE__);
        }
        queuePartChanged(reply(), *part);
    }
};
E_REGISTER_COMMAND(E_VerifyViewsCommand);

// ---- FindString ------------------------------------------------------------------------------

class E_FindStringRequestPacket : public E_RequestPacket {
public:
    explicit E_FindStringRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        start_ = read_std_view();
        std::uint32_t at = string().read_unsigned();
        count_ = string().read_unsigned();
        column_ = string().read_unsigned();
        options_ = string().read_unsigned();
        text_ = e_commands::read_string_at(string(), at);
    }
    std::uint16_t start_partID() const { return start_.part_id; }
    std::uint16_t start_viewID() const { return start_.view_number; }
    std::uint32_t start_fileIndex() const { return start_.source_file_index; }
    std::uint32_t start_lineNumber() const { return start_.line_number; }
    const std::string& searchString() const { return text_; }
    std::uint32_t lineCount() const { return count_; }
    std::uint32_t start_columnNumber() const { return column_; }
    bool caseSensitive() const { return (options_ & 0x80000000u) != 0; }

private:
    EStdView start_;
    std::string text_;
    std::uint32_t count_, column_, options_;
};

class E_FindStringReplyPacket : public E_TypedReplyPacket<24> {
public:
    // Line and column of the position's first pair; 0 and 0 for none.
    void put(const Position* p) {
        bool some = p && p->numberOfPositions() > 0;
        string().set_pointer(24);
        string().write_unsigned(some ? static_cast<std::uint32_t>(p->sourceLine(0)) : 0);
        string().write_unsigned(some ? static_cast<std::uint32_t>(p->column(0)) : 0);
    }
};

class E_FindStringCommand
    : public E_CommandWith<E_FindStringRequestPacket, E_FindStringReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 24;
    using E_CommandWith::E_CommandWith;
    void work() override {
        reply().put(nullptr);
        static const Misses misses{4, 3, 2, 300, 300, 300};
        Located l = locate(_command_type, misses, request().start_partID(),
                           request().start_viewID(), request().start_fileIndex());
        std::unique_ptr<Position> start =
            l.view->getPosition(l.file, static_cast<long>(request().start_lineNumber()),
                                static_cast<long>(request().start_columnNumber()));
        if (!start) throw OstrelFrontEndException(_command_type, 1, 300, __FILE__, __LINE__);
        const std::string& text = request().searchString();
        std::unique_ptr<Position> found =
            l.file->searchForward(start.get(), static_cast<long>(request().lineCount()),
                                  text.c_str(), request().caseSensitive());
        bool match = found && found->numberOfPositions() > 0 &&
                     (found->sourceLine(0) != 0 || found->column(0) != 0);
        if (match)
            reply().put(found.get());
        else
            reply().set_return_data(300, 111u, text.c_str());
    }
};
E_REGISTER_COMMAND(E_FindStringCommand);
