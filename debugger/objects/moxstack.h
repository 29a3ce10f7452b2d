#pragma once
// The call stack of the job's thread. While enabled it keeps the rows of the host's call stack
// as frames, oldest (level 1) first; each CallStack reply of the host replaces the frames from
// its first level on and keeps those below. A frame shows eight columns under the headings the
// host supplies once for all frames, and can be made viewable: its program, module and
// statement line are then known.
#include <memory>
#include <string>

#include "model/containers.h"
#include "model/position.h"
#include "model/simple_name.h"
#include "model/thread.h"

class KarnMachine;
class Module;
class MoxThread;

class MoxStackFrame : public Frame {
public:
    MoxStackFrame(unsigned long level, unsigned long hostKey, const SimpleName& library, const SimpleName& program,
                  unsigned char programType, const SimpleName& module, std::string procedure,
                  unsigned long statement, unsigned long entryId, KarnMachine* machine);

    const char* className() const override { return "MoxStackFrame"; }
    const char* name() const override { return xname.c_str(); }
    // NoSuchItemEcp ("position" / "view", the frame's name) while the frame is not viewable.
    const Position* position() const override;
    ModView* view() const override;
    bool isViewable() const override { return xmodule != nullptr; }
    // False when the program cannot be added, its module has no debug data or the statement is
    // not found; a later call tries again.
    bool makeViewable() override;
    // Valid until the next call of any frame.
    const char* columnData(int column) const override;

    unsigned long hostKey() const { return xhostKey; }
    unsigned long level() const { return xlevel; }
    unsigned long entryId() const { return xentryId; }
    const std::string& procedure() const { return xprocedure; }

    // Asks the host for the headings (once the machine has them, they are kept for the process).
    static void retrieveColumnHeadings(KarnMachine& machine);
    // Heading texts in host order; empty until fetched.
    static const std::vector<std::string>& stackHeadings();

private:
    unsigned long xlevel, xhostKey;
    SimpleName xlibrary, xprogram;
    unsigned char xprogramType;
    SimpleName xmodule_name;
    std::string xprocedure;
    unsigned long xstatement, xentryId;
    std::string xname;
    KarnMachine* xmachine;
    Module* xmodule = nullptr;
    SourcePosition xstatementPosition;
    mutable SourcePosition xviewPosition;
};

class MoxStack : public Stack {
public:
    explicit MoxStack(MoxThread* thread) : xthread(thread) {}
    ~MoxStack() override;
    // A copy, and the target of an assignment, are disabled and empty.
    MoxStack(const MoxStack& other) : Stack(), xthread(other.xthread) {}
    MoxStack& operator=(const MoxStack& other);

    const char* className() const override { return "MoxStack"; }

    // NoSuchItemEcp ("call stack", "call stack") while disabled.
    std::unique_ptr<FrameList> listFrames() const override;
    int countTotalFrames() const override;
    int countChangedFrames() const override { return xchangedCount; }
    // The first enable asks the host for the call stack; its reply is built before it returns.
    void enable() override;
    void disable() override;
    bool isEnabled() const override { return xenabled != 0; }

    // Merges the frames of a reply: the held ones from the first new level on are replaced.
    void buildFrameList(OwnedList<MoxStackFrame> frames);
    MoxStackFrame* getYoungestFrame() const;
    void releaseFrames();
    const OwnedList<MoxStackFrame>* frames() const { return xframes.get(); }

private:
    MoxThread* xthread;
    std::unique_ptr<OwnedList<MoxStackFrame>> xframes;
    int xchangedCount = 0;
    unsigned char xenabled = 0;
};
