#pragma once
// The compiler run time's demangler: a mangled procedure name turned into its readable text and
// its short name (the unqualified name, without scope, template or parameter list).
#include <optional>
#include <string>

namespace platform::system {

struct DemangledName {
    std::string text;       // "calc(int)", "ns::Shape::area() const"
    std::string shortName;  // "calc", "area"
};

// None for a text that is not a mangled name.
std::optional<DemangledName> demangle(const std::string& mangled);

}  // namespace platform::system
