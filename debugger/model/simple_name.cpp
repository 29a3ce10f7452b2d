#include "model/simple_name.h"

#include <ostream>

#include "model/coherence.h"
#include "model/dbg_exception.h"

namespace {
bool white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

SimpleName::SimpleName(const std::string& t) : xname(t) {
    if (xname.size() >= MaxNameLength)
        xname.resize(MaxNameLength);
    else
        xname.append(MaxNameLength - xname.size(), ' ');
    finish();
}

SimpleName::SimpleName(const char* t) : SimpleName(std::string(t ? t : "")) {}

SimpleName SimpleName::fromField(const char* field) {
    SimpleName n;
    for (std::size_t i = 0; i < MaxNameLength; ++i) n.xname.push_back(field[i]);
    n.finish();
    return n;
}

SimpleName SimpleName::fromFlag(bool flag) {
    SimpleName n;
    n.xname = flag ? "*YES" : "*NO";
    n.xname.append(MaxNameLength - n.xname.size(), ' ');
    n.coherenceCheck(__FILE__, __LINE__);
    return n;
}

bool SimpleName::isQuoted(const std::string& name) {
    std::size_t end = name.find('\0');
    if (end == std::string::npos) end = name.size();
    std::size_t first = 0;
    while (first < end && white(name[first])) ++first;
    if (first == end || name[first] != '"') return false;
    std::size_t last = end - 1;
    while (last > first && white(name[last])) --last;
    return name[last] == '"';
}

void SimpleName::finish() {
    if (!isQuoted(xname))
        for (char& c : xname)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    coherenceCheck(__FILE__, __LINE__);
}

void SimpleName::coherenceCheck(const char* file, long line) const {
    if (xname.size() != MaxNameLength) {
        dbgmodel::writeCoherenceReport("SimpleName::coherenceCheck()",
                                       "xname.len() == MaxNameLength", file, line);
        throw TooLongEcp(xname.c_str(), file, line);
    }
}

std::ostream& operator<<(std::ostream& out, const SimpleName& name) { return out << name.str(); }
