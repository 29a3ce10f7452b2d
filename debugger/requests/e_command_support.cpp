#include "requests/e_command_support.h"

#include "model/debugger.h"
#include "model/thread.h"
#include "requests/engine.h"

namespace e_commands {

std::string read_string_at(ByteReverseVariableCommandString& s, std::uint32_t offset) {
    if (offset == 0) return {};
    std::uint32_t back = s.cursor();
    s.set_pointer(offset);
    std::string text = s.read_std_string();
    s.seek(back);
    return text;
}

Debugger& debugger() {
    if (!engine::exists())
        throw OstrelProcessingException("Not active state", __FILE__, __LINE__);
    return *engine::Brunnet();
}

Machine& current_machine() {
    Machine* m = debugger().currentMachine();
    if (!m) throw OstrelProcessingException("Not active state", __FILE__, __LINE__);
    return *m;
}

Process& current_process() {
    Process* p = current_machine().currentProcess();
    if (!p) throw OstrelProcessingException("Not active state", __FILE__, __LINE__);
    return *p;
}

Thread* current_thread() {
    Machine* m = debugger().currentMachine();
    Process* p = m ? m->currentProcess() : nullptr;
    return p ? p->currentThread() : nullptr;
}

}  // namespace e_commands
