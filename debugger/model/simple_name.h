#pragma once
// A simple host object name (program, library, module, job, user, view type): exactly ten
// characters, blank-padded, upper-cased unless the name is written between double quotes, so
// that names from the user, from host records and from the engine's constants compare equal
// character for character.
#include <cstddef>
#include <iosfwd>
#include <string>

class SimpleName {
public:
    static constexpr std::size_t MaxNameLength = 10;

    // Empty, with room for ten characters (for containers and records still to be filled).
    SimpleName() { xname.reserve(MaxNameLength); }
    // From a text of any length: cut or padded to ten, then upper-cased unless quoted.
    SimpleName(const std::string& text);
    // A NUL-terminated text, read as the string form above (never beyond its NUL).
    SimpleName(const char* text);
    SimpleName(const SimpleName&) = default;
    SimpleName& operator=(const SimpleName&) = default;

    // From a fixed ten-byte field of a host record: exactly ten bytes are taken, NULs included;
    // the field must hold at least ten bytes.
    static SimpleName fromField(const char* field);
    // "*YES" or "*NO", blank-padded to ten.
    static SimpleName fromFlag(bool flag);

    const std::string& str() const { return xname; }
    const char* text() const { return xname.c_str(); }
    std::size_t len() const { return xname.size(); }

    bool operator==(const SimpleName& o) const { return xname == o.xname; }
    bool operator!=(const SimpleName& o) const { return xname != o.xname; }
    bool operator<(const SimpleName& o) const { return xname < o.xname; }

    // The length check; a name that is not ten characters long is reported and raises
    // TooLongEcp with its text.
    void coherenceCheck(const char* file, long line) const;

    // Whether a name counts as quoted: leading white space aside it begins with a double quote,
    // and its last character that is not white space is a double quote (a lone quote counts).
    // Only the characters before the first NUL are looked at.
    static bool isQuoted(const std::string& name);

private:
    void finish();
    std::string xname;
};

std::ostream& operator<<(std::ostream& out, const SimpleName& name);
