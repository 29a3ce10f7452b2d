/*
 * Classifies a compiler identifier once, at construction, by comparing its first four bytes with a
 * small table, and turns the resulting type into a language number by array index.
 */
#include "hostapi/compilerid.h"

#include <cstring>

namespace {
struct Known {
    unsigned char head[4];
    CompilerID::compilerType type;
};
// In the order the identifiers are compared.
const Known kKnown[] = {{{0x00, 0x17, 0x00, 0x02}, CompilerID::type1},
                        {{0x00, 0x05, 0x00, 0x00}, CompilerID::type4},
                        {{0x00, 0x05, 0x00, 0x01}, CompilerID::type5},
                        {{0x00, 0x07, 0x00, 0x01}, CompilerID::type2},
                        {{0x00, 0x06, 0x00, 0x00}, CompilerID::type3},
                        {{0x00, 0x14, 0x00, 0x00}, CompilerID::type6},
                        {{0x00, 0x17, 0x00, 0x01}, CompilerID::type7},
                        {{0x00, 0x07, 0x00, 0x00}, CompilerID::type8},
                        {{0x00, 0x06, 0x00, 0x01}, CompilerID::type9}};
}  // namespace

// A null pointer becomes twenty zero bytes, which match no table entry and so stay unknown. The
// explicit length matters because the known identifiers begin with a zero byte.
CompilerID::CompilerID(const char* bytes)
    : xcompilerId(bytes ? std::string(bytes, Length) : std::string(Length, '\0')), xcompilerType(unknown) {
    unsigned char id[Length];
    std::memcpy(id, xcompilerId.data(), Length);
    static const unsigned char zeros[Length - 4] = {};
    if (std::memcmp(id + 4, zeros, sizeof zeros) != 0) return;
    for (const Known& k : kKnown)
        if (std::memcmp(id, k.head, 4) == 0) {
            xcompilerType = k.type;
            return;
        }
}

// The array is indexed by the enumerator's value, so both must keep the same order: type4 gives 1,
// type2 and type8 both give 6.
int CompilerID::language(compilerType type) {
    static const int languages[] = {0, 5, 6, 9, 1, 2, 3, 8, 6, 9};
    return type <= type9 ? languages[type] : 0;
}
