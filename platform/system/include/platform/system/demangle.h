#pragma once
// The compiler run time's demangler: a mangled procedure name turned into its readable text and
// its short name (the unqualified name, without scope, template or parameter list).
#include <string>

namespace platform::system {

// False, with both texts untouched, for a text that is not a mangled name; else the readable
// text ("calc(int)", "ns::Shape::area() const") and the short name ("calc", "area").
bool demangle(const std::string& mangled, std::string& text, std::string& shortName);

}  // namespace platform::system
