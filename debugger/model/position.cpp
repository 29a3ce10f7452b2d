#include "model/position.h"

#include <ostream>

#include "model/dbg_exception.h"
#include "model/module.h"

SourcePosition::SourcePosition(const ModView* view, long line, long column) : view_(view) {
    pairs_.reserve(3);
    addPair(line, column);
}

SourcePosition::SourcePosition(const ModView* view, const ValueList<long>& lines)
    : view_(view) {
    pairs_.reserve(lines.size() > 3 ? lines.size() : 3);
    for (long l : lines) addPair(l, 1);
}

void SourcePosition::addPair(long line, long column) {
    pairs_.push_back(Field{static_cast<std::int32_t>(line), static_cast<std::int32_t>(column)});
}

void SourcePosition::checkIndex(int index, long line) const {
    if (index < 0 || index >= numberOfPositions())
        throw InternalErrorException("index >= numberOfPositions()", "sourceposition.h", line, 1);
}

long SourcePosition::column(int index) const {
    checkIndex(index, __LINE__);
    return pairs_[index].column;
}

long SourcePosition::line(int index) const {
    checkIndex(index, __LINE__);
    return pairs_[index].line;
}

long SourcePosition::sourceLine(int index) const {
    checkIndex(index, __LINE__);
    if (!view_ || !view_->inDebug()) return 0;
    if (index == 0) {
        if (cachedSourceLine_ == -1)
            cachedSourceLine_ = static_cast<long>(view_->mapViewLineToSourceLine(
                static_cast<unsigned long>(pairs_[0].line)));
        return cachedSourceLine_;
    }
    return static_cast<long>(
        view_->mapViewLineToSourceLine(static_cast<unsigned long>(pairs_[index].line)));
}

std::uint32_t SourcePosition::hash(const SourcePosition& p) {
    return p.pairs_.empty() ? 0u : static_cast<std::uint32_t>(p.pairs_[0].line);
}

bool SourcePosition::match(const SourcePosition& a, const SourcePosition& b) {
    if (a.pairs_.empty() || b.pairs_.empty()) return false;
    for (const Field& fa : a.pairs_)
        for (const Field& fb : b.pairs_)
            if (fa.line == fb.line) return true;
    return false;
}

std::ostream& operator<<(std::ostream& out, const SourcePosition::Field& f) {
    return out << "line " << f.line << " column " << f.column;
}

std::ostream& operator<<(std::ostream& out, const SourcePosition& p) {
    if (p.pairs().empty()) return out << "EMPTY sourceposition";
    return printList(out, p.pairs());
}
