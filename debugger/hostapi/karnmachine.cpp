#include "hostapi/karnmachine.h"

#include <cctype>
#include <cstring>

#include "hostapi/job.h"
#include "model/coherence.h"
#include "model/dbg_exception.h"

namespace {
void wipe(std::string& s) {
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

void setLength(std::string& s, int length) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    if (s.size() > n) {
        // The cut-off characters are wiped, not merely forgotten (the password goes this way).
        volatile char* p = s.data();
        for (std::size_t i = n; i < s.size(); ++i) p[i] = 0;
    }
    s.resize(n, ' ');
}
}  // namespace

KarnMachine* KarnMachine::_xcurrent = nullptr;

KarnMachine::KarnMachine(const char* hostName) : xhostName(hostName ? hostName : "") {
    coherenceCheck(__FILE__, __LINE__);
    _xcurrent = this;
}

KarnMachine::~KarnMachine() {
    if (_xcurrent == this) _xcurrent = nullptr;
    wipe(xpassword);
}

void KarnMachine::removeAllWatches(const ModView*) {
    throw UnimplementedEcp("KarnMachine::removeAllWatches() method", __FILE__, __LINE__);
}

void KarnMachine::callStack() {
    throw UnimplementedEcp("KarnMachine::callStack() method", __FILE__, __LINE__);
}

std::vector<std::string> KarnMachine::stackHeadings() {
    throw UnimplementedEcp("KarnMachine::stackHeadings() method", __FILE__, __LINE__);
}

void KarnMachine::coherenceCheck(const char* file, long line) const {
    if (!xhostName.empty()) return;
    dbgmodel::writeCoherenceReport("KarnMachine::coherenceCheck()", "xhostName.len() > 0", file, line);
    throw InternalErrorException("xhostName.len() > 0", file, line);
}

std::unique_ptr<ModList> KarnMachine::listModules(const char*) {
    throw UnimplementedEcp("KarnMachine::listModules(const char *qualifier) method", __FILE__, __LINE__);
}

std::unique_ptr<ProgList> KarnMachine::listPrograms(const char*) {
    throw UnimplementedEcp("KarnMachine::listPrograms(const char *qualifier) method", __FILE__, __LINE__);
}

Process* KarnMachine::currentProcess() const { return xjobInDebug; }

void KarnMachine::evaluateExpr(unsigned) {
    throw UnimplementedEcp("KarnMachine::evaluateExpr(unsigned flag) method", __FILE__, __LINE__);
}

void KarnMachine::changeVariable(const char*, const char*, int, MoxCEvaluator&) {
    throw UnimplementedEcp("KarnMachine::changeVariable(...) method", __FILE__, __LINE__);
}

std::unique_ptr<ProcessList> KarnMachine::listProcesses() {
    std::unique_ptr<JobList> jobs =
        listJobs(SimpleName("*ALL"), SimpleName("*ALL"), JobNumber(std::string("*ALL")),
                 JobStatus(std::string("*ACTIVE")));
    auto out = std::make_unique<ProcessList>();
    out->reserve(jobs->size() + 1);
    for (auto& job : *jobs) out->push_back(std::move(job));
    out->push_back(nullptr);
    return out;
}

// Replaced as given: the logon window may name no host yet, which the next check reports.
void KarnMachine::setName(const char* host) { xhostName = host ? host : ""; }

void KarnMachine::setPassword(const char* password) {
    wipe(xpassword);
    xpassword = password ? password : "";
}

void KarnMachine::wipePassword() { wipe(xpassword); }

void KarnMachine::setUserLen(const int length) { setLength(xuser, length); }

void KarnMachine::setPasswordLen(const int length) { setLength(xpassword, length); }

void KarnMachine::stateChangedTo(long event) {
    coherenceCheck(__FILE__, __LINE__);
    if (event == connectCompleted) xconnected = true;
    if (event == disconnectCompleted || event == connectionDropped) xconnected = false;
    notifyObservers(event);
    coherenceCheck(__FILE__, __LINE__);
}
