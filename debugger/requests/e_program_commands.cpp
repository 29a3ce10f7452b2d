// PrepareProgram (30) attaches the debugger to the host job a filter names, prepares the named
// program in it, tells the launcher through "DBGSEM01" that the program may be started, and
// waits for the job's first stop; StartProgram (31) then runs the program to the start of its
// main entry. Both answer where the thread stands in thread and location change packets.
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "model/debugger.h"
#include "model/module.h"
#include "model/position.h"
#include "model/thread.h"
#include "requests/engine.h"
#include "model/message_handler.h"
#include "requests/e_command_support.h"
#include "requests/e_stop_reason.h"
#include "requests/e_thread_change_packet.h"
#include "model/named_events.h"
#include "requests/qualified_names.h"

// ---- PrepareProgram ------------------------------------------------------------------------

class E_PrepareProgramRequestPacket : public E_RequestPacket {
public:
    explicit E_PrepareProgramRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        ByteReverseVariableCommandString& r = string();
        r.skip_header();
        const std::uint32_t nameAt = r.read_unsigned();
        const std::uint32_t parmsAt = r.read_unsigned();
        for (std::uint32_t& w : unused_) w = r.read_unsigned();
        const std::uint32_t jobAt = r.read_unsigned();
        name_ = e_commands::read_string_at(r, nameAt);
        parms_ = e_commands::read_string_at(r, parmsAt);
        job_ = e_commands::read_string_at(r, jobAt);
    }
    const char* name() const { return name_.c_str(); }
    // The program's parameters: kept, used by nothing.
    const char* parms() const { return parms_.c_str(); }
    const char* job_name() const { return job_.c_str(); }

private:
    std::string name_, parms_, job_;
    std::uint32_t unused_[3] = {};  // read, never used
};

class E_PrepareProgramReplyPacket : public E_TypedReplyPacket<30> {
public:
    // The time stamp's six numbers, then the machine's and the program's name; null and empty
    // texts are not posted and leave their offsets 0.
    void put(const char* program, const char* machine, const char* timeStamp) {
        const Stamp stamp = _stamp(timeStamp);
        ByteReverseVariableCommandString& s = string();
        s.set_pointer(24);
        // The host's order of the fields is not the text's.
        static const int order[6] = {5, 4, 3, 1, 0, 2};
        for (int i : order) s.write_short(static_cast<std::int16_t>(stamp.d[i]));
        post_string(machine);
        s.write_unsigned(0);
        post_string(program);
        s.write_unsigned(0);
        s.write_unsigned(0);
        s.write_unsigned(0);
    }

private:
    struct Stamp {
        std::uint16_t d[6] = {};
    };
    // The first twelve characters as six two-digit numbers; a pair that is not two digits
    // stays 0.
    static Stamp _stamp(const char* text) {
        Stamp st;
        if (!text) return st;
        const std::size_t n = std::strlen(text);
        for (std::size_t i = 0; i < 6 && 2 * i + 1 < n; ++i) {
            const unsigned char hi = static_cast<unsigned char>(text[2 * i]);
            const unsigned char lo = static_cast<unsigned char>(text[2 * i + 1]);
            if (std::isdigit(hi) && std::isdigit(lo))
                st.d[i] = static_cast<std::uint16_t>((hi - '0') * 10 + (lo - '0'));
        }
        return st;
    }
};

class E_PrepareProgramCommand
    : public E_CommandWith<E_PrepareProgramRequestPacket, E_PrepareProgramReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 30;
    using E_CommandWith::E_CommandWith;

    void work() override;

private:
    // The one job that passes the filter, or null with the return data set.
    Process* _match(Machine& machine, ProcessList& jobs);
    void _prepare(Machine& machine, Process& listed);
};
E_REGISTER_COMMAND(E_PrepareProgramCommand);

void E_PrepareProgramCommand::work() {
    reply().put(request().name(), nullptr, nullptr);
    Machine* machine = e_commands::debugger().currentMachine();
    if (!machine) throw OstrelProcessingException("Expected a machine", __FILE__, __LINE__);
    if (machine->currentProcess()) machine->undebugProcess(nullptr);
    std::unique_ptr<ProcessList> jobs = machine->listProcesses();
    Process* match = jobs ? _match(*machine, *jobs) : nullptr;
    if (!jobs) reply().set_return_data(127, 205u, request().job_name(), machine->name());
    if (!match) return;
    try {
        _prepare(*machine, *match);
    } catch (const DebuggerException& e) {
        reply().remove_change_information();
        throw OstrelDbgAPIException(e, 128, __FILE__, __LINE__);
    }
}

Process* E_PrepareProgramCommand::_match(Machine& machine, ProcessList& jobs) {
    Process* match = nullptr;
    bool ambiguous = false;
    for (const auto& job : jobs) {
        if (!job) continue;
        const unsigned long number = static_cast<unsigned long>(job->identifier());
        if (!JobMaster::job_filter(request().job_name(), job->name(), job->userName(), number))
            continue;
        if (!match) {
            match = job.get();
            continue;
        }
        ambiguous = true;
        reply().set_return_data(127, 206u, request().job_name(), machine.name());
    }
    if (ambiguous) return nullptr;
    if (!match) reply().set_return_data(127, 205u, request().job_name(), machine.name());
    return match;
}

void E_PrepareProgramCommand::_prepare(Machine& machine, Process& listed) {
    machine.debugProcess(&listed);
    Process* job = machine.currentProcess();
    if (!job) throw OstrelProcessingException("Expected a process", __FILE__, __LINE__);
    engine::watch_process(job);

    std::optional<std::string> program, library;
    if (!KarnObjectMaster::obj_unglom(request().name(), program, library) || !program) {
        reply().set_return_data(128, 209u, request().name());
        return;
    }
    unsigned char existed = 0;
    job->debugProgram(library ? library->c_str() : nullptr, program->c_str(),
                      Process::mainProgram, existed);
    Prog* prog = job->currentProg();
    if (!prog) {
        reply().set_return_data(128, 207u, request().name(), machine.name());
        return;
    }
    Mod* main = prog->findMain();
    if (!main) throw OstrelProcessingException("Bad Bound Program", __FILE__, __LINE__);
    if (main->isDebuggable()) prog->debugModule(main->name());

    Machine* host = job->mashine();
    const char* hostName = host ? host->name() : nullptr;
    reply().put(prog->qualifiedName(), hostName, job->applicationTimeStamp());
    Thread* thread = job->currentThread();
    if (!thread) throw OstrelProcessingException("No current thread", __FILE__, __LINE__);
    thread->stepIntoDelayedWait();
    if (!dbgreq::signal_named_event(dbgreq::programPreparedEvent)) {
        // Started without the launcher: the user starts the program on the host.
        const unsigned long number = static_cast<unsigned long>(job->identifier());
        const std::string qualified = JobMaster::job_glom(job->name(), job->userName(), &number);
        engine::messages().show(101, prog->fullName(),
                                                            qualified.c_str(), hostName);
    }
    thread->waitForStop();
    if (thread->state() == Thread::ended) {
        machine.undebugProcess(nullptr);
        reply().set_return_data(128, 104u);
        reply().remove_change_information();
        return;
    }
    reply().add_change_information(std::make_unique<E_DUChangePacket>(*thread));
    reply().add_change_information(std::make_unique<E_LocationChangePacket>(*thread));
}

// ---- StartProgram --------------------------------------------------------------------------

class E_StartProgramReplyPacket : public E_TypedReplyPacket<31> {
public:
    // The thread, why it stands there, and a zero word; all zero for no thread.
    void put(Thread* thread) {
        const std::uint16_t reason = thread ? e_stops::stop_reason(*thread, *this) : 0;
        ByteReverseVariableCommandString& s = string();
        s.set_pointer(24);
        s.write_unsigned(thread ? static_cast<std::uint32_t>(thread->identifier()) : 0);
        s.write_short(static_cast<std::int16_t>(reason));
        s.write_unsigned(0);
    }
};

class E_StartProgramCommand
    : public E_CommandWith<E_GenericRequestPacket, E_StartProgramReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 31;
    using E_CommandWith::E_CommandWith;

    void work() override;

private:
    // Runs the thread to the entry's first statement unless it stands there already.
    void _to_start_of_main(Thread& thread, Entry& entry, Mod& main);
};
E_REGISTER_COMMAND(E_StartProgramCommand);

void E_StartProgramCommand::work() {
    reply().put(nullptr);
    Machine* machine = e_commands::debugger().currentMachine();
    Process* job = machine ? machine->currentProcess() : nullptr;
    Thread* thread = job ? job->currentThread() : nullptr;
    Prog* program = job ? job->findMain() : nullptr;
    Mod* main = program ? program->findMain() : nullptr;
    Entry* entry = main ? main->findMain() : nullptr;
    if (!thread || !entry || !main->isDebuggable()) {
        reply().set_return_data(0, 103u);
    } else {
        Mod* entryMod = entry->mod();
        ModView* view = entryMod ? entryMod->currentModView() : nullptr;
        File* first = view ? view->findFile(1) : nullptr;
        if (first) {
            first->verify();
            _to_start_of_main(*thread, *entry, *main);
        }
    }
    if (!thread) return;
    reply().put(thread);
    reply().add_change_information(std::make_unique<E_DUChangePacket>(*thread));
    reply().add_change_information(std::make_unique<E_LocationChangePacket>(*thread));
}

void E_StartProgramCommand::_to_start_of_main(Thread& thread, Entry& entry, Mod& main) {
    std::unique_ptr<Position> start = entry.startingPosition(nullptr);
    // Without a first statement there is nowhere to run to.
    if (!start || start->numberOfPositions() == 0)
        throw OstrelProcessingException("start of main", __FILE__, __LINE__);
    ModView* view = main.currentModView();
    Frame* frame = thread.currentFrame();
    const Position* here = frame ? frame->position() : nullptr;
    if (here && here->numberOfPositions() > 0 && here->line(0) == start->line(0) &&
        frame->view() == view)
        return;
    if (thread.runTo(view, start.get()) < 0)
        throw OstrelProcessingException("start of main", __FILE__, __LINE__);
}
