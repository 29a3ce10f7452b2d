// A module's qualification of host expressions by a line, and its printed form.
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "hostapi/karnmachine.h"
#include "model/dbg_exception.h"
#include "objects/module.h"
#include "objects/program.h"
#include "views/view.h"

void Module::qual(const View* view, const SourcePosition& position) {
    if (!belongs(view)) throw InternalErrorException("view.module() != *this", __FILE__, __LINE__);
    View* v = registerView(const_cast<View*>(view));
    if (!v) throw InternalErrorException("view in the module's list", __FILE__, __LINE__);
    SubmitResult result = machine()->submitDebugCommand(v, "QUAL " + std::to_string(position.line(0)));
    // The results block is the receiver's to free.
    std::unique_ptr<TE_RESULT_BUFFER_T, void (*)(void*)> block(result.block(), std::free);
    const long line = result.qualResult();
    xqualPosition = mapViewToView(v, currentView(), SourcePosition(v, line, 1));
}

void Module::qual(const SourcePosition& position) { qual(currentView(), position); }

namespace {
// A name up to its first blank; a name that begins with one gives nothing.
std::string word(const SimpleName& name) {
    const std::string& s = name.str();
    return s.substr(0, s.find(' '));
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const Module& module) {
    const Program* p = module.program();
    if (p) out << word(p->library());
    out << "/";
    if (p) out << word(p->name());
    return out << " " << word(module.moduleName()) << ":";
}
