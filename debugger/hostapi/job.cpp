/*
 * Keeps the identity of a host job and supplies the fallback for debugging operations. Each of
 * those operations ends in notInDebug, which throws, so a derived class has to override the ones
 * it supports. The identity getters and the time stamp work without any debugging state. The
 * machine is kept as a plain pointer that the destructor does not delete.
 */
#include "hostapi/job.h"

#include <cctype>
#include <cstring>

#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"

Job::Job(const SimpleName& name, const SimpleName& user, const JobNumber& number,
         const JobStatus& status, KarnMachine* machine)
    : xname(name), xnumber(number), xuserName(user), xstatus(status), xmachine(machine) {
    // Thirteen bytes are the twelve digits and their terminator.
    std::memcpy(xappTimeStamp, "010101000000", 13);
}

// The time stamp of a default job is set all the same: its text is never read unset.
Job::Job() : xname(SimpleName()), xuserName(SimpleName()) {
    std::memcpy(xappTimeStamp, "010101000000", 13);
}

Job::~Job() = default;

// Leading zeros vanish, so "012345" gives 12345, and a text that starts with another character,
// such as "*ALL  ", gives 0.
long Job::identifier() const {
    long n = 0;
    for (char c : xnumber.str()) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        n = n * 10 + (c - '0');
    }
    return n;
}

Machine* Job::mashine() const { return xmachine; }

// Callers pass their own __LINE__, so the exception points at the operation that was refused and
// not at this helper. It is declared noreturn, which is why the bodies below need no return
// statement even where they promise a pointer or a reference.
void Job::notInDebug(long line) const { throw NotInDebugEcp("job", name(), __FILE__, line); }

Prog* Job::addProgram(const char*, const char*, pgmType, unsigned char&) { notInDebug(__LINE__); }
Prog* Job::changedProgram() const { notInDebug(__LINE__); }
Prog* Job::currentProg() const { notInDebug(__LINE__); }
Prog* Job::debugProgram(const char*, const char*, pgmType, unsigned char&) { notInDebug(__LINE__); }
std::unique_ptr<ProgList> Job::listPrograms() const { notInDebug(__LINE__); }
int Job::undebugProgram(unsigned long) { notInDebug(__LINE__); }
Thread* Job::currentThread() const { notInDebug(__LINE__); }
void Job::debugThread(Thread*) { notInDebug(__LINE__); }
Thread* Job::findThread(long) const { notInDebug(__LINE__); }
std::unique_ptr<ThreadList> Job::listThreads() const { notInDebug(__LINE__); }
Mod* Job::findMod(unsigned long) const { notInDebug(__LINE__); }
Prog* Job::findMain() const { notInDebug(__LINE__); }

Program* Job::addProgram(const SimpleName&, const SimpleName&, const SimpleName&, unsigned char&) {
    notInDebug(__LINE__);
}
Program* Job::addServiceProgram(const SimpleName&, const SimpleName&, const SimpleName&,
                                unsigned char&) {
    notInDebug(__LINE__);
}
Program* Job::currentProgram() const { notInDebug(__LINE__); }
Program* Job::debugProgram(const SimpleName&, const SimpleName&, const SimpleName&, unsigned char&) {
    notInDebug(__LINE__);
}
Program* Job::debugServiceProgram(const SimpleName&, const SimpleName&, const SimpleName&,
                                  unsigned char&) {
    notInDebug(__LINE__);
}
void Job::setCurrentProgram(Program*) { notInDebug(__LINE__); }
Program* Job::findProgram(const SimpleName&, const SimpleName&, const SimpleName&) const {
    notInDebug(__LINE__);
}
Program* Job::findProgram(const SimpleName&) const { notInDebug(__LINE__); }
const PointerList<Program>& Job::programs() const { notInDebug(__LINE__); }
void Job::removeAllBreaks(unsigned char) { notInDebug(__LINE__); }
void Job::removeProgram(Program*) { notInDebug(__LINE__); }
void Job::setUpdateProductionFiles(unsigned char) const { notInDebug(__LINE__); }
unsigned long Job::grantUniqueModID(const Mod*) { notInDebug(__LINE__); }
void Job::revokeModID(unsigned long) { notInDebug(__LINE__); }
unsigned long Job::assignProgID() { notInDebug(__LINE__); }
unsigned long Job::grantUniqueEntryId() { notInDebug(__LINE__); }

// Null leaves the stamp as it was. At most twelve bytes are copied, so the terminator set by the
// constructor in the thirteenth stays in place.
void Job::setStartPgmTimeStamp(const char* text) {
    if (!text) return;
    std::memcpy(xappTimeStamp, text, strnlen(text, 12));
}
