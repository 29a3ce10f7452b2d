#pragma once
// The results block of a submitted host debug command, and its three decoders. A value: copies
// share the block, which belongs to whoever received the result and is never freed here. The
// decoders read only what lies inside the block's size: an entry or text that does not is
// treated as absent.
#include <string>

#include "model/position.h"
#include "transport/r7ksupp.h"

class SubmitResult {
public:
    explicit SubmitResult(TE_RESULT_BUFFER_T* block = nullptr) : xblock(block) {}

    TE_RESULT_BUFFER_T* block() const { return xblock; }
    // The line of the qualify result in entry 0 (0 without one).
    long qualResult() const;
    // One line per evaluation: its expression text, " = ", its value cut before the first
    // character that is not printable, "\n".
    std::string evalResult() const;
    // The last break position of a break result; InternalErrorException "expected _TE_kBreakR"
    // without one.
    SourcePosition breakResult() const;

private:
    int entries() const;
    // The text at an offset of the block, when the whole of it lies inside.
    bool text(long offset, long length, std::string& out) const;

    TE_RESULT_BUFFER_T* xblock;
};
