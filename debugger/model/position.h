#pragma once
// Places in a view: the abstract Position and its one implementation SourcePosition, a list of
// (view line, column) pairs (a statement may span lines) with the view they belong to.
#include <cstdint>
#include <iosfwd>

#include "model/containers.h"

class ModView;

class Position {
public:
    virtual ~Position() = default;
    // An index at or beyond numberOfPositions() raises InternalErrorException.
    virtual long column(int index) const = 0;
    virtual long line(int index) const = 0;
    // The view line of the pair mapped to the line of its source file; 0 without a live view.
    virtual long sourceLine(int index) const = 0;
    virtual int numberOfPositions() const = 0;
};

class SourcePosition : public Position {
public:
    struct Field {
        std::int32_t line = 0;
        std::int32_t column = 0;
        // Pairs compare by line; the column takes no part.
        bool operator==(const Field& o) const { return line == o.line; }
    };

    SourcePosition() { pairs_.reserve(3); }
    SourcePosition(const ModView* view, long line, long column);
    // One pair per line, each at column 1.
    SourcePosition(const ModView* view, const ValueList<long>& lines);
    SourcePosition(const SourcePosition&) = default;
    SourcePosition& operator=(const SourcePosition&) = default;
    ~SourcePosition() override = default;

    long column(int index) const override;
    long line(int index) const override;
    long sourceLine(int index) const override;
    int numberOfPositions() const override { return static_cast<int>(pairs_.size()); }

    void addPair(long line, long column);
    const ValueList<Field>& pairs() const { return pairs_; }
    const ModView* view() const { return view_; }
    void setView(const ModView* view) { view_ = view; }
    // The source line of the first pair when it is known without asking the view.
    void setSourceLine(long line) { cachedSourceLine_ = line; }

    // Key rules of the position maps: hash is the first pair's line as unsigned (0 without
    // pairs); two positions match when some line of one equals some line of the other, and a
    // position without pairs matches nothing.
    static std::uint32_t hash(const SourcePosition& p);
    static bool match(const SourcePosition& a, const SourcePosition& b);

private:
    void checkIndex(int index, long line) const;

    ValueList<Field> pairs_;
    mutable long cachedSourceLine_ = -1;
    const ModView* view_ = nullptr;
};

// "line <l> column <c>"
std::ostream& operator<<(std::ostream& out, const SourcePosition::Field& f);
// The pairs in list form, or "EMPTY sourceposition" for a position without pairs.
std::ostream& operator<<(std::ostream& out, const SourcePosition& p);

struct PositionKeyTraits {
    static std::uint32_t hash(const SourcePosition& p) { return SourcePosition::hash(p); }
    static bool match(const SourcePosition& a, const SourcePosition& b) {
        return SourcePosition::match(a, b);
    }
};

// A position map: source position to target position, both values.
using PositionMap = DbgHashMap<SourcePosition, SourcePosition, PositionKeyTraits>;
