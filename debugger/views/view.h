#pragma once
// A view of a module (its owner, held as the model's Mod) as the host's program information
// lists it: its number, its type name
// ("*TEXT", "*LISTING", "*STATEMENT"), its time stamp and the compiler identifier of its module.
// A view that is not registered with the host maps nothing and has no files yet; registering it
// (which makes a view in debug of it) comes with the module views.
#include <memory>

#include "hostapi/compilerid.h"
#include "hostapi/timestamp.h"
#include "model/module.h"
#include "model/position.h"
#include "model/simple_name.h"

class View : public ModView {
public:
    // A type name other than the three raises InternalErrorException.
    View(long number, const SimpleName& viewType, const TimeStamp& timeStamp,
         const CompilerID& compilerId, Mod* module);
    ~View() override;

    const char* className() const override { return "View"; }

    void changePosition(const Position* position) override;
    const Position* currentPosition() const override { return &xposition; }
    std::unique_ptr<Position> getPosition(unsigned long fileId, long line, long column) const override;
    std::unique_ptr<Position> getPosition(const File* file, long line, long column) const override;
    Mod* mod() const override;
    // "TEXT", "LISTING" or "STATEMENT".
    const char* name() const override { return xname.c_str(); }
    std::unique_ptr<FileList> listFiles() const override;
    File* findFile(unsigned long fileId) const override;
    int longestLineLabelLength() const override { return 0; }
    int viewType() const override { return xkind; }
    // The host's id once registered; 0 before.
    unsigned long identifier() const override { return 0; }
    File* mapPositionToFile(const Position* position) const override;
    Entry* mapPositionToEntry(const Position* position) override;

    long number() const { return xnumber; }
    const SimpleName& typeName() const { return xviewType; }
    const TimeStamp& timeStamp() const { return xtimeStamp; }
    const CompilerID& compilerId() const { return xcompilerId; }

private:
    long xnumber;
    SimpleName xviewType;
    TimeStamp xtimeStamp;
    CompilerID xcompilerId;
    Mod* xmodule;
    int xkind;
    std::string xname;
    SourcePosition xposition;
};
