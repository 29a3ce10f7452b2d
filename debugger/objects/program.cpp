#include "objects/program.h"

#include "model/dbg_exception.h"

Module* Program::addModule(std::unique_ptr<Module> module) {
    xmodules.push_back(std::move(module));
    return xmodules.back().get();
}

Module* Program::findModule(const SimpleName& name) const {
    for (const auto& m : xmodules)
        if (m->moduleName() == name) return m.get();
    throw NoSuchItemEcp("module", name.text(), __FILE__, __LINE__);
}
