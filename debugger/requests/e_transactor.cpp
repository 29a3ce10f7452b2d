#include "requests/e_transactor.h"

#include <map>
#include <mutex>

#include "requests/e_unsupported_command.h"

namespace e_commands {
namespace {
struct Known {
    std::uint32_t code;
    const char* name;
};
// The command table: every other code is answered as unsupported.
const Known known[] = {
    {1, "E_SetBreakpointCommand"},
    {2, "E_ExecuteProgramCommand"},
    {3, "E_MonitorExpressionCommand"},
    {4, "E_DisableExpressionCommand"},
    {5, "E_EnableExpressionCommand"},
    {6, "E_FreeExpressionCommand"},
    {7, "E_ModifyExpressionCommand"},
    {8, "E_GetViewTextCommand"},
    {9, "E_DereferenceExpressionCommand"},
    {10, "E_SearchForEntryCommand"},
    {13, "E_MonitorStackCommand"},
    {14, "E_FreeStackCommand"},
    {15, "E_BuildStackViewCommand"},
    {17, "E_OpenPartCommand"},
    {24, "E_FindStringCommand"},
    {25, "E_TerminateProgramCommand"},
    {28, "E_VerifyViewsCommand"},
    {29, "E_InitializeDebugEngineCommand"},
    {30, "E_PrepareProgramCommand"},
    {31, "E_StartProgramCommand"},
    {32, "E_ClearBreakpointCommand"},
    {33, "E_DisableBreakpointCommand"},
    {34, "E_EnableBreakpointCommand"},
    {35, "E_SetEventBreakpointCommand"},
    {36, "E_ChangeViewFilenameCommand"},
    {37, "E_GetSubexpressionCommand"},
    {38, "E_FreeSubexpressionCommand"},
    {39, "E_SetExpressionRepresentationCommand"},
    {40, "E_MonitorLocalVariablesCommand"},
    {41, "E_FreeLocalVariablesCommand"},
    {42, "E_TerminateDebugEngineCommand"},
    {43, "E_WhereEntryCommand"},
    {50, "E_ConvertContextCommand"},
    {52, "E_AddModuleCommand"},
    {53, "E_RemoveModuleCommand"},
    {58, "E_SetStackEnablementCommand"},
    {209, "E_GetNumberOfTypesCommand"},
    {210, "E_SetDefaultRepresentationCommand"},
    {215, "E_GetJobListCommand"},
    {218, "E_GetStackDetailsCommand"},
};

// Filled by the registrations of the command classes while the library is loaded.
std::map<std::uint32_t, Factory>& table() {
    static std::map<std::uint32_t, Factory> t;
    return t;
}
std::mutex& tableLock() {
    static std::mutex m;
    return m;
}
}  // namespace

Factory register_command(std::uint32_t code, Factory factory) {
    std::lock_guard<std::mutex> g(tableLock());
    auto& t = table();
    Factory old;
    auto it = t.find(code);
    if (it != t.end()) {
        old = std::move(it->second);
        t.erase(it);
    }
    if (factory) t.emplace(code, std::move(factory));
    return old;
}

Factory find(std::uint32_t code) {
    std::lock_guard<std::mutex> g(tableLock());
    auto it = table().find(code);
    return it == table().end() ? Factory() : it->second;
}

bool is_known_code(std::uint32_t code) { return class_name(code) != nullptr; }

const char* class_name(std::uint32_t code) {
    for (const Known& k : known)
        if (k.code == code) return k.name;
    return nullptr;
}
}  // namespace e_commands

E_Transactor::E_Transactor(const void* bytes, std::uint32_t length) {
    ByteReverseVariableCommandString s(bytes, length, QDLP_Command_String::request);
    std::uint32_t code = s.read_unsigned();
    s.seek(0);
    e_commands::Factory make = e_commands::find(code);
    if (make)
        command_ = make(s);
    else
        command_ = std::make_unique<E_UnsupportedCommand>(s, code);
}
