#include "model/os_defs.h"

#include <cstdlib>
#include <cstring>

#include "model/dbg_exception.h"

extern char** environ;

const char* OSDefs::getEnv(const char* name) {
    const char* v = name ? std::getenv(name) : nullptr;
    if (!v) throw NoSuchItemEcp("variable", name, __FILE__, __LINE__);
    return v;
}

bool OSDefs::varDefined(const std::string& name) {
    try {
        getEnv(name.c_str());
        return true;
    } catch (const NoSuchItemEcp&) {
        return false;
    }
}

std::string OSDefs::getVarValue(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

void OSDefs::setVar(const std::string& name, const std::string& value) {
    // setenv copies the entry and refuses a name with "=" in it, where handing "name=value"
    // over as it stands would set some other variable.
    if (name.empty() || setenv(name.c_str(), value.c_str(), 1) != 0)
        throw InternalErrorException("putenv(p)!=0", __FILE__, __LINE__, 1);
}

void OSDefs::removeVar(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos || !std::getenv(name.c_str()))
        throw NoSuchItemEcp("variable", name.c_str(), __FILE__, __LINE__);
    unsetenv(name.c_str());
}

std::vector<std::string> OSDefs::getVars() {
    std::vector<std::string> names;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        names.emplace_back(*e, eq ? static_cast<std::size_t>(eq - *e) : std::strlen(*e));
    }
    return names;
}
