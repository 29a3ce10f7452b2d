#pragma once
// The host's 20-byte identifier of the compiler that made a module, and the engine's class of
// it: four significant bytes and sixteen zero bytes name one of nine compilers; anything else
// is type 0. The bytes go back to the host as they came.
#include <cstddef>
#include <string>

class CompilerID {
public:
    static constexpr std::size_t Length = 20;
    enum compilerType : unsigned char {
        unknown = 0, type1, type2, type3, type4, type5, type6, type7, type8, type9
    };

    // Copies exactly 20 bytes and classifies them.
    explicit CompilerID(const char* bytes);
    CompilerID(const CompilerID&) = default;
    CompilerID& operator=(const CompilerID&) = default;

    compilerType type() const { return xcompilerType; }
    const char* bytes() const { return xcompilerId.data(); }
    const std::string& str() const { return xcompilerId; }

    // The language number of a module of this compiler type (0 for an unknown one).
    static int language(compilerType type);
    // The OPM compilers: 7, 8 and 9.
    static bool isOPM(compilerType type) { return type >= type7 && type <= type9; }

private:
    std::string xcompilerId;
    compilerType xcompilerType;
};
