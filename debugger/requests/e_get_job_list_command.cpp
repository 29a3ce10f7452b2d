// GetJobList (215): the qualified names of the host's active jobs that match a filter, so that
// the front end can offer a job to debug. It needs no job in debug.
#include <string>
#include <vector>

#include "model/debugger.h"
#include "requests/e_command_support.h"
#include "requests/qualified_names.h"

class E_GetJobListRequestPacket : public E_RequestPacket {
public:
    explicit E_GetJobListRequestPacket(const ByteReverseVariableCommandString& s)
        : E_RequestPacket(s) {
        string().skip_header();
        filter_ = e_commands::read_string_at(string(), string().read_unsigned());
    }
    const std::string& list_qualification() const { return filter_; }

private:
    std::string filter_;
};

class E_GetJobListReplyPacket : public E_TypedReplyPacket<215> {
public:
    static constexpr std::uint32_t names_at = 32;

    // N at 24, 32 at 28, the names from 32; a name that would pass the packet limit is left
    // out and N counts the names written.
    void put(const std::vector<std::string>& names) {
        ByteReverseVariableCommandString& s = string();
        s.set_pointer(24);
        s.write_unsigned(static_cast<std::uint32_t>(names.size()));
        s.write_unsigned(names_at);
        std::uint32_t written = 0;
        for (const std::string& n : names) {
            if (n.size() > 0xFFFF || !probably_enough_room(static_cast<std::uint32_t>(n.size()) + 3))
                continue;
            s.set_pointer(s.meaningful_length());
            s.write_std_string(n);
            ++written;
        }
        if (written != names.size()) {
            std::uint32_t back = s.cursor();
            s.set_pointer(24);
            s.write_unsigned(written);
            s.set_pointer(back);
        }
    }
};

class E_GetJobListCommand : public E_CommandWith<E_GetJobListRequestPacket, E_GetJobListReplyPacket> {
public:
    static constexpr std::uint32_t _command_type = 215;
    using E_CommandWith::E_CommandWith;

    void work() override {
        std::unique_ptr<ProcessList> jobs = e_commands::current_machine().listProcesses();
        std::vector<std::string> names;
        names.reserve(10);
        const char* filter = request().list_qualification().c_str();
        if (jobs)
            for (const auto& job : *jobs) {
                if (!job) continue;
                unsigned long number = static_cast<unsigned long>(job->identifier());
                if (JobMaster::job_filter(filter, job->name(), job->userName(), number))
                    names.push_back(JobMaster::job_glom(job->name(), job->userName(), &number));
            }
        jobs.reset();
        reply().put(names);
    }
};
E_REGISTER_COMMAND(E_GetJobListCommand);
