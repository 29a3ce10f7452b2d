#pragma once
// A job in debug on the simulated host with MYLIB/PAYROLL, made from the fixture text a test
// gives, prepared as its main program; the calls of a procedure with the line each came on.
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend_fixture.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/moxthread.h"
#include "objects/program.h"

namespace bktest {

class DebuggedJob : public Host {
protected:
    // Writes PAYROLL (and any other programs of MYLIB, name and text), starts the host and
    // prepares PAYROLL in the first job; stops are waited for 5 s at most. `connectedHook` runs
    // once the back end is connected, before the job is debugged.
    void debugPayroll(const std::string& payroll,
                      const std::vector<std::pair<std::string, std::string>>& others = {},
                      const std::function<void()>& connectedHook = {}) {
        const std::string lib = vant::testing::homeDir() + "/host/MYLIB";
        std::filesystem::create_directories(lib);
        std::ofstream(lib + "/PAYROLL.dbgpgm") << payroll;
        for (const auto& [name, text] : others) std::ofstream(lib + "/" + name + ".dbgpgm") << text;
        Host::SetUp();
        if (HasFatalFailure()) return;
        KarnBackend::WaitBounds b = KarnBackend::waitBounds();
        b.stopMs = 5000;
        KarnBackend::setWaitBounds(b);
        machine = connected();
        if (connectedHook) connectedHook();
        jobs = machine->listProcesses();
        machine->debugProcess((*jobs)[0].get());
        job = machine->currentJob();
        unsigned char existed = 0;
        job->debugProgram(nullptr, "PAYROLL", Process::mainProgram, existed);
        program = job->findProgram(SimpleName("PAYROLL"));
        module = program->findModule(SimpleName("PAYMOD"));
        thread = job->moxThread();
    }
    void endJob() {
        if (machine) machine->removeObserver(&events);
        machine.reset();
        Host::TearDown();
    }
    // The calls of the procedure with the line each came on first.
    std::vector<Call> onLines(const std::string& name) {
        std::vector<Call> out;
        for (const Call& c : calls())
            if (c.size() >= 2 && c[1] == name) {
                Call x{c[0]};
                x.insert(x.end(), c.begin() + 3, c.end());
                out.push_back(x);
            }
        return out;
    }

    std::unique_ptr<KarnBackend> machine;
    std::unique_ptr<ProcessList> jobs;
    JobInDebug* job = nullptr;
    Program* program = nullptr;
    Module* module = nullptr;
    MoxThread* thread = nullptr;
};

}  // namespace bktest
