#include "platform/system/demangle.h"

#include <cxxabi.h>

#include <cstdlib>

namespace platform::system {

namespace {
// The unqualified name of a readable text: the part before its parameter list, after its last
// scope operator, both taken outside template brackets.
std::string shortOf(const std::string& text) {
    int depth = 0;
    std::size_t end = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == '(' && depth == 0) {
            end = i;
            break;
        }
    }
    std::size_t start = 0;
    depth = 0;
    for (std::size_t i = 0; i < end; ++i) {
        char c = text[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == ':' && depth == 0 && i + 1 < end && text[i + 1] == ':') start = i + 2;
    }
    std::string name = text.substr(start, end - start);
    // A template's arguments are not part of the short name.
    std::size_t angle = name.find('<');
    if (angle != std::string::npos && angle > 0) name.resize(angle);
    return name;
}
}  // namespace

bool demangle(const std::string& mangled, std::string& text, std::string& shortName) {
    // Only names of the mangling scheme: a plain word would otherwise be read as a type name.
    if (mangled.rfind("_Z", 0) != 0) return false;
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !readable) {
        std::free(readable);
        return false;
    }
    text = readable;
    std::free(readable);
    shortName = shortOf(text);
    return true;
}

}  // namespace platform::system
