#pragma once
// The source line of a position's first line/column pair, as packets carry it: 0 for no
// position or one without pairs.
#include <cstdint>
#include <memory>

#include "model/position.h"

inline std::uint32_t source_line_of(const Position* p) {
    return p && p->numberOfPositions() > 0 ? static_cast<std::uint32_t>(p->sourceLine(0)) : 0;
}
inline std::uint32_t source_line_of(const std::unique_ptr<Position>& p) {
    return source_line_of(p.get());
}
