#pragma once
// A program of the job in debug, as far as the stop interpretation needs one: its name and its
// modules, found by name.
#include <memory>

#include "model/containers.h"
#include "model/simple_name.h"
#include "objects/module.h"

class Program {
public:
    explicit Program(const SimpleName& name) : xname(name) {}
    virtual ~Program() = default;

    const SimpleName& programName() const { return xname; }
    Module* addModule(std::unique_ptr<Module> module);
    // NoSuchItemEcp ("module", the name) when the program has none of that name.
    Module* findModule(const SimpleName& name) const;

private:
    SimpleName xname;
    OwnedList<Module> xmodules;
};
