// The first and the last request of a debugging run: initialise (29) tells the front end what
// the engine is and knows, then makes the back end and connects it to the host named in the
// engine arguments; terminate (42) signals the launcher and ends the back end.
#include <cstdint>
#include <string>

#include "model/debugger.h"
#include "model/os_defs.h"
#include "requests/e_brenta_cooperative_debugger.h"
#include "requests/e_command_support.h"
#include "model/named_events.h"
#include "requests/qualified_names.h"

namespace {
constexpr std::uint32_t engineLevel = 302;
constexpr std::uint32_t localHeaderAt = 24;
constexpr std::uint32_t tablesAt = 108;
constexpr std::uint32_t watchBits = 0x08000000u | 0x00008000u;
constexpr std::uint32_t watchesOffered = 0x80000000u;

std::string hostVariableOr(const char* fallback) {
    return OSDefs::varDefined("VQDRNDEBUGHOST") ? OSDefs::getVarValue("VQDRNDEBUGHOST")
                                                 : std::string(fallback);
}
}  // namespace

class E_InitializeDebugEngineRequestPacket : public E_RequestPacket {
public:
    explicit E_InitializeDebugEngineRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        version_ = string().read_unsigned();
        unused_ = static_cast<std::uint16_t>(string().read_short());
        arguments_ = e_commands::read_string_at(string(), string().read_unsigned());
    }
    std::uint32_t front_end_version() const { return version_; }
    const std::string& de_arguments() const { return arguments_; }

private:
    std::uint32_t version_;
    std::uint16_t unused_;  // kept, never used
    std::string arguments_;
};

class E_InitializeDebugEngineReplyPacket : public E_TypedReplyPacket<29> {
public:
    void put(std::uint16_t engineId, std::uint16_t platformId, const EFunctCustTable& table,
             const ViewDatabase& views, const RepresentationDatabase& representations,
             const LanguageDatabase& languages, const ExceptionDatabase& exceptions,
             const char* helpFile, const char* tutorialFile);
    // The front end is told that the host offers no watches.
    void inhibit_watch();

private:
    struct LocalHeader {
        std::uint16_t engine = 0, platform = 0, views = 0, representations = 0;
        std::uint32_t languages = 0, exceptions = 0;
        std::uint32_t viewsAt = 0, representationsAt = 0, languagesAt = 0, exceptionsAt = 0;
        std::uint32_t capabilitiesAt = 0, helpAt = 0, tutorialAt = 0;
    };
    void _write_local_header(const LocalHeader& h);

    std::uint32_t word4_ = 0;
    std::uint32_t word4At_ = 0;
};

void E_InitializeDebugEngineReplyPacket::_write_local_header(const LocalHeader& h) {
    ByteReverseVariableCommandString& s = string();
    std::uint32_t back = s.cursor();
    s.set_pointer(localHeaderAt);
    s.write_unsigned(engineLevel);
    s.write_short(static_cast<std::int16_t>(h.engine));
    s.write_short(static_cast<std::int16_t>(h.platform));
    for (int i = 0; i < 5; ++i) s.write_unsigned(0);
    s.write_short(static_cast<std::int16_t>(h.views));
    s.write_short(static_cast<std::int16_t>(h.representations));
    s.write_unsigned(h.languages);
    s.write_unsigned(h.exceptions);
    s.write_unsigned(0);
    s.write_unsigned(0);
    s.write_unsigned(h.viewsAt);
    s.write_unsigned(h.representationsAt);
    s.write_unsigned(h.languagesAt);
    s.write_unsigned(h.exceptionsAt);
    s.write_unsigned(0);
    s.write_unsigned(0);
    s.write_unsigned(h.capabilitiesAt);
    s.write_unsigned(h.helpAt);
    s.write_unsigned(h.tutorialAt);
    s.set_pointer(back);
}

void E_InitializeDebugEngineReplyPacket::put(std::uint16_t engineId, std::uint16_t platformId,
                                             const EFunctCustTable& table,
                                             const ViewDatabase& views,
                                             const RepresentationDatabase& representations,
                                             const LanguageDatabase& languages,
                                             const ExceptionDatabase& exceptions,
                                             const char* helpFile, const char* tutorialFile) {
    ByteReverseVariableCommandString& s = string();
    LocalHeader h;
    h.engine = engineId;
    h.platform = platformId;
    h.views = static_cast<std::uint16_t>(views.count());
    h.representations = static_cast<std::uint16_t>(representations.count());
    h.languages = languages.count();
    h.exceptions = exceptions.count();
    _write_local_header(LocalHeader{});
    s.set_pointer(tablesAt);

    if (views.count()) h.viewsAt = s.cursor();
    for (std::uint32_t id = 1; id <= views.count(); ++id) {
        s.write_short(2);
        s.write_short(2);
        post_string(views.find(id)->name());
        s.write_unsigned(0);
        s.write_char(0xC0);
        s.write_char(0);
    }
    if (representations.count()) h.representationsAt = s.cursor();
    for (std::uint32_t id = 1; id <= representations.count(); ++id)
        s.write_std_string(representations.find(id)->name());
    if (languages.count()) h.languagesAt = s.cursor();
    for (std::uint32_t id = 1; id <= languages.count(); ++id) {
        s.write_unsigned(id);
        post_string(languages.find(id)->name());
        s.write_unsigned(0);
    }
    if (exceptions.count()) h.exceptionsAt = s.cursor();
    for (std::uint32_t id = 1; id <= exceptions.count(); ++id) {
        s.write_unsigned(1);
        post_string(exceptions.find(id)->name());
        s.write_unsigned(0);
    }
    h.capabilitiesAt = s.cursor();
    for (std::size_t w = 0; w < table.word.size(); ++w) {
        if (w == 4) {
            word4_ = table.word[w];
            word4At_ = s.cursor();
        }
        s.write_unsigned(table.word[w]);
    }
    h.helpAt = s.cursor();
    s.write_std_string(helpFile);
    h.tutorialAt = s.cursor();
    s.write_std_string(tutorialFile);
    _write_local_header(h);
}

void E_InitializeDebugEngineReplyPacket::inhibit_watch() {
    if (!word4At_) return;
    word4_ &= ~watchBits;
    std::uint32_t back = string().cursor();
    string().set_pointer(word4At_);
    string().write_unsigned(word4_);
    string().set_pointer(back);
}

class E_InitializeDebugEngineCommand
    : public E_CommandWith<E_InitializeDebugEngineRequestPacket,
                           E_InitializeDebugEngineReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 29;
    using E_CommandWith::E_CommandWith;
    void work() override;

    // The host the engine arguments name (see work).
    static std::string host_from(const std::string& arguments);
};
E_REGISTER_COMMAND(E_InitializeDebugEngineCommand);

std::string E_InitializeDebugEngineCommand::host_from(const std::string& arguments) {
    std::string host;
    bool found = false;
    if (!arguments.empty()) {
        std::string a = arguments + " ";
        for (std::size_t at = a.find("/e"); at != std::string::npos; at = a.find("/e", at + 2)) {
            // The switch counts only as a word of its own: at the start or after a blank.
            if (at > 0 && a[at - 1] != ' ') continue;
            std::size_t end = a.find(' ', at);
            std::string word = a.substr(at, end - at);
            host = word == "/e" ? hostVariableOr("SLASHEEMP") : word.substr(2);
            found = true;
            break;
        }
    }
    if (!found) host = hostVariableOr("EMPTYHOST");
    return JobMaster::_trim(host).value_or("");
}

void E_InitializeDebugEngineCommand::work() {
    E_BrentaCooperativeDebugger& engine = *CooperativeDebugger;
    const BrentaDatabase& db = engine.database();
    reply().put(engine.ID(), engine.platform_ID(), engine.FCT(), db.view_database(),
                db.representation_database(), db.language_database(), db.exception_database(),
                E_BrentaCooperativeDebugger::help_filename(),
                E_BrentaCooperativeDebugger::tutorial_filename());
    if (request().front_end_version() < engineLevel) {
        reply().set_return_data(1, 201u);
        return;
    }
    std::string host = host_from(request().de_arguments());
    Debugger* backend = engine.Brunnet();
    const char* argv[] = {"", "", host.c_str()};
    if (!backend->parseArgs(3, argv)) {
        reply().set_return_data(3, 204u, "");
        return;
    }
    if (!backend->start()) reply().set_return_data(318, 203u, host.c_str());
    Machine* machine = backend->currentMachine();
    if (machine && !(machine->SupportedServerFunctions() & watchesOffered)) reply().inhibit_watch();
}

class E_TerminateDebugEngineCommand
    : public E_CommandWith<E_GenericRequestPacket, E_TypedReplyPacket<42>> {
public:
    static constexpr std::uint32_t _command_type = 42;
    using E_CommandWith::E_CommandWith;
    void work() override {
        dbgreq::signal_named_event(dbgreq::debugEndedEvent);
        CooperativeDebugger->bye_bye_Brunnet();
    }
};
E_REGISTER_COMMAND(E_TerminateDebugEngineCommand);
