#pragma once
// A procedure entry of a module: its readable name, the procedure name shown for it, its
// mangled name, its dictionary id and whether it is the program's main procedure, and the
// statement-view lines it covers, which the module fetches for all its entries on first need.
#include <memory>
#include <string>

#include "model/thread.h"

class Module;

class MoxEntry : public Entry {
public:
    // number: its place in the module from 1; identifier: unique within the job.
    MoxEntry(Module* module, std::string name, long dictionaryId, bool isMain, std::string mangled,
             std::string procedure, unsigned long number, unsigned long identifier);

    const char* className() const override { return "MoxEntry"; }

    const char* name() const override { return xname.c_str(); }
    const char* procedureName() const override { return xprocedureName.c_str(); }
    const char* mangledName() const override { return xmangledName.c_str(); }
    // The first (last) line of the entry in the view (the statement view for null); null when
    // the entry has no statements.
    std::unique_ptr<Position> startingPosition(const ModView* view) override;
    std::unique_ptr<Position> endingPosition(const ModView* view) override;
    // The entry's number in its module, from 1.
    unsigned long modIdentifier() const override { return xnumber; }
    // The entry's identifier within the job; the request engine finds entries by it.
    long processIdentifier() const override { return static_cast<long>(xidentifier); }
    Mod* mod() const override;
    bool isMain() const override { return xmain; }

    long dictionaryId() const { return xdictionaryId; }
    unsigned long identifier() const { return xidentifier; }
    long getDictId() const { return xdictionaryId; }
    void setPositions(long start, long end) { xstartLine = start, xendLine = end; }
    long startLine() const { return xstartLine; }
    long endLine() const { return xendLine; }
    // Whether the position of the view lies within the entry's statement lines.
    bool hasPosition(const Position* position, const ModView* view);

private:
    Module* xmodule;
    std::string xname;
    long xdictionaryId;
    bool xmain;
    std::string xmangledName;
    std::string xprocedureName;
    unsigned long xnumber;
    unsigned long xidentifier;
    long xstartLine = -1;  // -1 until fetched, 0 for none
    long xendLine = -1;

    std::unique_ptr<Position> positionAt(long line, const ModView* view);
};
