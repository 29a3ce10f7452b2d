#pragma once
// A procedure entry of a module: its readable name, the procedure name shown for it, its
// mangled name, its dictionary id and whether it is the program's main procedure. Statement
// ranges come with the module views.
#include <memory>
#include <string>

#include "model/thread.h"

class Module;

class MoxEntry : public Entry {
public:
    MoxEntry(Module* module, std::string name, long dictionaryId, bool isMain, std::string mangled,
             std::string procedure, unsigned long identifier);

    const char* className() const override { return "MoxEntry"; }

    const char* name() const override { return xname.c_str(); }
    const char* procedureName() const override { return xprocedureName.c_str(); }
    const char* mangledName() const override { return xmangledName.c_str(); }
    std::unique_ptr<Position> startingPosition(const ModView*) override { return nullptr; }
    std::unique_ptr<Position> endingPosition(const ModView*) override { return nullptr; }
    unsigned long modIdentifier() const override;
    long processIdentifier() const override;
    Mod* mod() const override;
    bool isMain() const override { return xmain; }

    long dictionaryId() const { return xdictionaryId; }
    unsigned long identifier() const { return xidentifier; }

private:
    Module* xmodule;
    std::string xname;
    long xdictionaryId;
    bool xmain;
    std::string xmangledName;
    std::string xprocedureName;
    unsigned long xidentifier;
};
