#pragma once
// How often a breakpoint or watch stops: from the f-th hit, every e-th hit, up to the t-th (0:
// no end). The default (1, 1, 0) stops at every hit.
#include <cstdint>

#include "model/breaks.h"

class BreakPointFrequency : public BreakFrequency {
public:
    BreakPointFrequency(std::uint32_t from = 1, std::uint32_t every = 1, std::uint32_t to = 0)
        : xfrom(from), xevery(every), xto(to) {}
    std::uint32_t from() const override { return xfrom; }
    std::uint32_t every() const override { return xevery; }
    std::uint32_t to() const override { return xto; }
    bool operator==(const BreakPointFrequency& o) const {
        return xfrom == o.xfrom && xevery == o.xevery && xto == o.xto;
    }
    // The one shared default, built on first use.
    static const BreakPointFrequency& defaultFrequency();

private:
    std::uint32_t xfrom, xevery, xto;
};
