#pragma once
// The host's program information of one program (the reply of R7KRetrievePgmInfo) turned into
// its modules, with their procedure entries and views. The block is checked before it is read:
// its size against its counts, each module's first procedure and view index with its count,
// and each name's place in the string pool; a block that fails raises DbgException
// (InternalErrorException) and builds no module.
#include <memory>

#include "model/containers.h"
#include "transport/r7ksupp.h"

class Program;
class Module;

class PgmInfo {
public:
    // The block stays the caller's.
    PgmInfo(ShortMatBPgm_T* info, Program* program) : xinfo(info), xprogram(program) {}

    // The program's modules in the order of the information; once per PgmInfo.
    std::unique_ptr<OwnedList<Module>> modules();
    bool isOPM() const { return xisOPM; }

private:
    void check() const;

    ShortMatBPgm_T* xinfo;
    Program* xprogram;
    bool xisOPM = true;
};
