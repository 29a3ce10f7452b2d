// Finding parts and procedure entries by name, and translating positions between the views of
// a part: OpenPart (17), SearchForEntry (10), WhereEntry (43), ConvertContext (50). None of
// them queues change packets.
#include <memory>
#include <string>
#include <vector>

#include "model/debugger.h"
#include "model/module.h"
#include "model/position.h"
#include "requests/source_line.h"
#include "model/thread.h"
#include "requests/e_command_support.h"

namespace {

// The programs of the job: an absent list counts as empty.
std::vector<Prog*> programsOf(Process& job) {
    std::vector<Prog*> out;
    if (std::unique_ptr<ProgList> l = job.listPrograms())
        for (Prog* p : *l)
            if (p) out.push_back(p);
    return out;
}
std::vector<Mod*> partsOf(Prog& program) {
    std::vector<Mod*> out;
    if (std::unique_ptr<ModList> l = program.listModules())
        for (Mod* m : *l)
            if (m) out.push_back(m);
    return out;
}
bool same(const char* a, const std::string& b) { return a && b == a; }
}  // namespace

// ---- OpenPart ------------------------------------------------------------------------------

class E_OpenPartRequestPacket : public E_RequestPacket {
public:
    explicit E_OpenPartRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        module_ = string().read_unsigned();
        name_ = e_commands::read_string_at(string(), string().read_unsigned());
    }
    std::uint32_t moduleID() const { return module_; }
    const std::string& partName() const { return name_; }

private:
    std::uint32_t module_;
    std::string name_;
};

class E_OpenPartReplyPacket : public E_TypedReplyPacket<17> {
public:
    // 0 starts an empty list (the count 0 and two zero bytes); any other id is appended.
    void put(std::uint16_t partId) {
        ByteReverseVariableCommandString& s = string();
        if (partId == 0) {
            count_ = 0;
            s.set_pointer(24);
            s.write_short(0);
            s.write_short(0);
            return;
        }
        if (!probably_enough_room(2)) return;
        s.set_pointer(26 + 2 * count_);
        s.write_short(static_cast<std::int16_t>(partId));
        ++count_;
        s.set_pointer(24);
        s.write_short(static_cast<std::int16_t>(count_));
    }

private:
    std::uint32_t count_ = 0;
};

class E_OpenPartCommand : public E_CommandWith<E_OpenPartRequestPacket, E_OpenPartReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 17;
    using E_CommandWith::E_CommandWith;
    void work() override {
        reply().put(0);
        const std::string& name = request().partName();
        Process& job = e_commands::current_process();
        for (Prog* program : programsOf(job)) {
            if (request().moduleID() != 0 && program->identifier() != request().moduleID()) continue;
            for (Mod* part : partsOf(*program))
                if (matches(*part, name)) reply().put(static_cast<std::uint16_t>(part->identifier()));
        }
    }

private:
    static bool matches(Mod& part, const std::string& name) {
        if (same(part.name(), name)) return true;
        std::unique_ptr<ViewList> views = part.listViews();
        if (!views) return false;
        for (ModView* v : *views) {
            if (!v) continue;
            std::unique_ptr<FileList> files = v->listFiles();
            if (!files) continue;
            for (File* f : *files)
                if (f && (same(f->fullName(), name) || same(f->name(), name))) return true;
        }
        return false;
    }
};
E_REGISTER_COMMAND(E_OpenPartCommand);

// ---- SearchForEntry ----------------------------------------------------------------------------

class E_SearchForEntryRequestPacket : public E_RequestPacket {
public:
    explicit E_SearchForEntryRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        part_ = static_cast<std::uint16_t>(string().read_short());
        std::uint32_t at = string().read_unsigned();
        entry_ = string().read_unsigned();
        case_ = string().read_char();
        name_ = e_commands::read_string_at(string(), at);
    }
    std::uint16_t part_id() const { return part_; }
    const std::string& entry_name() const { return name_; }
    std::uint32_t entry_id() const { return entry_; }  // kept; the search does not use it
    unsigned char case_sensitivity() const { return case_; }

private:
    std::uint16_t part_;
    std::string name_;
    std::uint32_t entry_;
    unsigned char case_;
};

class E_SearchForEntryReplyPacket : public E_TypedReplyPacket<10> {
public:
    static constexpr std::uint32_t record_length = 18;

    void put(const std::vector<Entry*>& entries) {
        ByteReverseVariableCommandString& s = string();
        discard_posted_strings();
        s.truncate(24);
        s.set_pointer(24);
        if (entries.size() <= 1) {
            s.write_unsigned(static_cast<std::uint32_t>(entries.size()));
            _put_record(entries.empty() ? nullptr : entries.front());
            return;
        }
        s.write_unsigned(0);
        const std::uint32_t table = 28;
        if (entries.size() > (ByteReverseVariableCommandString::maximum_size - table) / 4)
            throw OstrelMemoryException(__FILE__, __LINE__);
        for (std::size_t i = 0; i < entries.size(); ++i) s.write_unsigned(0);
        std::uint32_t written = 0;
        for (Entry* e : entries) {
            if (!probably_enough_room(record_length + posted_string_size())) break;
            std::uint32_t record = s.cursor();
            s.set_pointer(table + 4 * written);
            s.write_unsigned(record);
            s.set_pointer(record);
            _put_record(e);
            ++written;
        }
        std::uint32_t back = s.cursor();
        s.set_pointer(24);
        s.write_unsigned(written);
        s.set_pointer(back);
    }

private:
    void _put_record(Entry* e) {
        ByteReverseVariableCommandString& s = string();
        s.write_unsigned(e ? static_cast<std::uint32_t>(e->processIdentifier()) : 0);
        post_string(e ? e->procedureName() : nullptr);
        s.write_unsigned(0);
        post_string(e ? e->name() : nullptr);
        s.write_unsigned(0);
        s.write_unsigned(0);
        Mod* m = e ? e->mod() : nullptr;
        s.write_short(static_cast<std::int16_t>(m ? m->identifier() : 0));
    }
};

class E_SearchForEntryCommand
    : public E_CommandWith<E_SearchForEntryRequestPacket, E_SearchForEntryReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 10;
    using E_CommandWith::E_CommandWith;

    void work() override {
        std::vector<Entry*> found;
        reply().put(found);
        unsigned char cs = request().case_sensitivity();
        if (cs > 1) throw OstrelFrontEndException(_command_type, 1, 1, __FILE__, __LINE__);
        const bool exact = cs == 0;
        const std::string& name = request().entry_name();
        Process& job = e_commands::current_process();
        if (request().part_id() != 0) {
            Mod* part = job.findMod(request().part_id());
            if (!part) throw OstrelFrontEndException(_command_type, 2, 5, __FILE__, __LINE__);
            _search(*part, name.empty() ? nullptr : &name, exact, found);
            if (!name.empty() && found.empty())
                reply().set_return_data(0, 221u, name.c_str(), part->name());
        } else {
            if (name.empty()) throw OstrelFrontEndException(_command_type, 3, 1, __FILE__, __LINE__);
            for (Prog* program : programsOf(job))
                for (Mod* part : partsOf(*program)) _search(*part, &name, exact, found);
            if (found.empty()) reply().set_return_data(0, 220u, name.c_str());
        }
        reply().put(found);
    }

    // Names equal over their whole length; without exactness after upper-casing a-z.
    static bool _compare(const char* a, const std::string& b, bool exact) {
        if (!a) return false;
        std::string x(a), y(b);
        if (!exact) {
            for (char& c : x) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            for (char& c : y) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return x == y;
    }

private:
    // The entries of a debuggable part whose procedure name matches (all without a name).
    static void _search(Mod& part, const std::string* name, bool exact, std::vector<Entry*>& out) {
        if (!part.isDebuggable()) return;
        std::unique_ptr<EntryList> entries = part.listEntries();
        if (!entries) return;
        for (Entry* e : *entries)
            if (e && (!name || _compare(e->procedureName(), *name, exact))) out.push_back(e);
    }
};
E_REGISTER_COMMAND(E_SearchForEntryCommand);

// ---- WhereEntry ----------------------------------------------------------------------------

class E_WhereEntryRequestPacket : public E_RequestPacket {
public:
    explicit E_WhereEntryRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        id_ = string().read_unsigned();
    }
    std::uint32_t entry_id() const { return id_; }

private:
    std::uint32_t id_;
};

class E_WhereEntryReplyPacket : public E_TypedReplyPacket<43> {
public:
    // Three position blocks, one for each view number; all zero for a null entry.
    void put(Entry* entry) {
        const int views = ModView::numberOfViewTypes();
        string().set_pointer(24);
        string().write_unsigned(static_cast<std::uint32_t>(views));
        Mod* m = entry ? entry->mod() : nullptr;
        for (int i = 1; i <= views; ++i) {
            EStdView b;
            if (m) {
                b.part_id = static_cast<std::uint16_t>(m->identifier());
                b.view_number = static_cast<std::uint16_t>(i);
                ModView* v = m->findView(static_cast<unsigned long>(i));
                std::unique_ptr<Position> start = v ? entry->startingPosition(nullptr) : nullptr;
                if (v && start) {
                    std::unique_ptr<Position> mapped =
                        m->mapViewPosition(m->currentModView(), v, start.get());
                    File* f = mapped ? v->mapPositionToFile(mapped.get()) : nullptr;
                    if (f) {
                        b.source_file_index = static_cast<std::uint32_t>(f->viewIdentifier());
                        b.line_number = static_cast<std::uint32_t>(source_line_of(mapped.get()));
                    }
                }
            }
            write_std_view(b);
        }
    }
};

class E_WhereEntryCommand
    : public E_CommandWith<E_WhereEntryRequestPacket, E_WhereEntryReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 43;
    using E_CommandWith::E_CommandWith;
    void work() override {
        reply().put(nullptr);
        Process& job = e_commands::current_process();
        for (Prog* program : programsOf(job))
            for (Mod* part : partsOf(*program)) {
                std::unique_ptr<EntryList> entries = part->listEntries();
                if (!entries) continue;
                for (Entry* e : *entries)
                    if (e && static_cast<std::uint32_t>(e->processIdentifier()) == request().entry_id()) {
                        reply().put(e);
                        return;
                    }
            }
        throw OstrelFrontEndException(_command_type, 1, 321, __FILE__, __LINE__);
    }
};
E_REGISTER_COMMAND(E_WhereEntryCommand);

// ---- ConvertContext --------------------------------------------------------------------------

class E_ConvertContextRequestPacket : public E_RequestPacket {
public:
    explicit E_ConvertContextRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        context_ = read_std_view();
        convert_ = static_cast<std::uint16_t>(string().read_short());
    }
    std::uint16_t context_partID() const { return context_.part_id; }
    std::uint16_t context_viewID() const { return context_.view_number; }
    std::uint32_t context_fileID() const { return context_.source_file_index; }
    std::uint32_t context_line() const { return context_.line_number; }
    std::uint16_t convert_viewID() const { return convert_; }

private:
    EStdView context_;
    std::uint16_t convert_;
};

class E_ConvertContextReplyPacket : public E_TypedReplyPacket<50> {
public:
    void put(std::uint16_t part, std::uint16_t view) { write(EStdView{part, view, 0, 0}); }
    void put(ModView* view, const Position* position) {
        EStdView b;
        if (view && position && position->numberOfPositions() > 0) {
            Mod* m = view->mod();
            b.part_id = static_cast<std::uint16_t>(m ? m->identifier() : 0);
            b.view_number = static_cast<std::uint16_t>(view->identifier());
            if (File* f = view->mapPositionToFile(position)) {
                b.source_file_index = static_cast<std::uint32_t>(f->viewIdentifier());
                b.line_number = static_cast<std::uint32_t>(source_line_of(position));
            }
        }
        write(b);
    }

private:
    void write(const EStdView& b) {
        string().set_pointer(24);
        write_std_view(b);
    }
};

class E_ConvertContextCommand
    : public E_CommandWith<E_ConvertContextRequestPacket, E_ConvertContextReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 50;
    using E_CommandWith::E_CommandWith;
    void work() override {
        reply().put(std::uint16_t{0}, std::uint16_t{0});
        Mod* part = e_commands::current_process().findMod(request().context_partID());
        if (!part) throw OstrelFrontEndException(_command_type, 3, 1, __FILE__, __LINE__);
        ModView* from = part->findView(request().context_viewID());
        if (!from) throw OstrelFrontEndException(_command_type, 2, 1, __FILE__, __LINE__);
        std::unique_ptr<Position> position = from->getPosition(
            static_cast<unsigned long>(request().context_fileID()),
            static_cast<long>(request().context_line()), 1);
        if (!position) throw OstrelFrontEndException(_command_type, 1, 1, __FILE__, __LINE__);
        ModView* to = part->findView(request().convert_viewID());
        if (!to) {
            reply().put(request().context_partID(), request().convert_viewID());
            return;
        }
        File* first = to->findFile(1);
        if (first && first->status() != File::verified) {
            first->verify();
            to = part->findView(request().convert_viewID());
            if (!to) {
                reply().put(request().context_partID(), request().convert_viewID());
                return;
            }
        }
        std::unique_ptr<Position> mapped = part->mapViewPosition(from, to, position.get());
        reply().put(to, mapped.get());
    }
};
E_REGISTER_COMMAND(E_ConvertContextCommand);
