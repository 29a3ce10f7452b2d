#pragma once
// Reading and changing the process environment, in which the debugger's settings arrive.
#include <string>
#include <vector>

class OSDefs {
public:
    // The value the environment holds; an unset variable raises NoSuchItemEcp ("variable").
    static const char* getEnv(const char* name);
    static bool varDefined(const std::string& name);
    // The empty string for an unset variable.
    static std::string getVarValue(const std::string& name);
    // Kept for the rest of the process; a refusal raises InternalErrorException.
    static void setVar(const std::string& name, const std::string& value);
    // Removes the variable of exactly that name; none raises NoSuchItemEcp ("variable").
    static void removeVar(const std::string& name);
    // The name part of every entry, in the environment's order.
    static std::vector<std::string> getVars();
};
