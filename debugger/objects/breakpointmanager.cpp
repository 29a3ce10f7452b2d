#include "objects/breakpointmanager.h"

#include "model/dbg_exception.h"
#include "objects/breakpointfrequency.h"

Break* BreakpointManager::add(int&, const Position*, ModView*, const char*, const BreakFrequency*) {
    throw UnimplementedEcp("BreakpointManager::add method", __FILE__, __LINE__);
}

Break* BreakpointManager::addWatch(int&, ModView*, const Position*, const char*, long,
                                   const BreakFrequency*) {
    throw UnimplementedEcp("BreakpointManager::addWatch method", __FILE__, __LINE__);
}

Break* BreakpointManager::addWatch(int&, const char*, long, const BreakFrequency*) {
    throw UnimplementedEcp("BreakpointManager::addWatch method", __FILE__, __LINE__);
}

void BreakpointManager::debugBreak(Break* brk) {
    xcurrent = brk;
    notifyObservers(currentBreakChanged);
}

std::unique_ptr<BreakFrequency> BreakpointManager::createFrequency(int& result, std::uint32_t from,
                                                                   std::uint32_t every,
                                                                   std::uint32_t to) {
    result = frequencyResult(from, every, to);
    if (result != 0) return nullptr;
    return std::make_unique<BreakPointFrequency>(from, every, to);
}
