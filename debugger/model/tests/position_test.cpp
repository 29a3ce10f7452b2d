#include <gtest/gtest.h>

#include <sstream>

#include "fake_model.h"
#include "model/dbg_exception.h"
#include "model/position.h"

namespace {

SourcePosition lines(std::initializer_list<long> ls) {
    SourcePosition p;
    for (long l : ls) p.addPair(l, 1);
    return p;
}

TEST(SourcePosition, PairsAndIndexChecks) {
    SourcePosition empty;
    EXPECT_EQ(empty.numberOfPositions(), 0);
    try {
        empty.line(0);
        FAIL() << "no exception";
    } catch (InternalErrorException& e) {
        EXPECT_EQ(e.flag(), 1);
        EXPECT_STREQ(e.fileName(), "sourceposition.h");
        EXPECT_NE(std::string(e.errorMessage()).find("\"index >= numberOfPositions()\""),
                  std::string::npos);
    }
    SourcePosition one(nullptr, 12, 1);
    EXPECT_EQ(one.numberOfPositions(), 1);
    EXPECT_EQ(one.line(0), 12);
    EXPECT_EQ(one.column(0), 1);
    EXPECT_THROW(one.column(1), InternalErrorException);
    EXPECT_THROW(one.sourceLine(1), InternalErrorException);
    EXPECT_THROW(one.line(-1), InternalErrorException);
    SourcePosition many(nullptr, ValueList<long>{4, 5, 6});
    EXPECT_EQ(many.numberOfPositions(), 3);
    EXPECT_EQ(many.line(2), 6);
    EXPECT_EQ(many.column(2), 1);
}

// A view whose source lines are its view lines minus 100, counting the calls.
struct MappingView : fake::FakeView {
    MappingView(bool live) : fake::FakeView(nullptr, 1, fake::ViewDesc{1, {}, live}) {}
    unsigned long mapViewLineToSourceLine(unsigned long l) const override {
        ++mapCalls;
        return l - 100;
    }
};

TEST(SourcePosition, SourceLineIsMappedByALiveViewAndCachedForTheFirstPair) {
    SourcePosition noView(nullptr, 120, 1);
    EXPECT_EQ(noView.sourceLine(0), 0);
    MappingView dead(false);
    SourcePosition notLive(&dead, 120, 1);
    EXPECT_EQ(notLive.sourceLine(0), 0);
    EXPECT_EQ(dead.mapCalls, 0);

    MappingView live(true);
    SourcePosition p(&live, ValueList<long>{120, 130});
    EXPECT_EQ(p.sourceLine(0), 20);
    EXPECT_EQ(p.sourceLine(0), 20);
    EXPECT_EQ(live.mapCalls, 1);
    SourcePosition copy(p);
    EXPECT_EQ(copy.sourceLine(0), 20);
    EXPECT_EQ(live.mapCalls, 1);  // the copy kept the cached line
    EXPECT_EQ(p.sourceLine(1), 30);
    EXPECT_EQ(p.sourceLine(1), 30);
    EXPECT_EQ(live.mapCalls, 3);  // other pairs are mapped every time
}

TEST(SourcePosition, KeyMatchIgnoresColumnsAndEmptyPositions) {
    SourcePosition a(nullptr, 10, 1), b(nullptr, 11, 1), c(nullptr, 11, 5), d(nullptr, 12, 1);
    SourcePosition ab = lines({10, 11});
    EXPECT_TRUE(SourcePosition::match(ab, c));
    EXPECT_TRUE(SourcePosition::match(b, c));
    EXPECT_FALSE(SourcePosition::match(a, d));
    SourcePosition none;
    EXPECT_FALSE(SourcePosition::match(none, none));
    EXPECT_FALSE(SourcePosition::match(a, none));
    EXPECT_EQ(SourcePosition::hash(none), 0u);
    EXPECT_EQ(SourcePosition::hash(lines({33, 10})), 33u);
}

TEST(SourcePosition, PrintedForms) {
    std::ostringstream o;
    o << SourcePosition() << "|" << SourcePosition(nullptr, 12, 1) << "|" << lines({12, 13});
    EXPECT_EQ(o.str(), "EMPTY sourceposition|{line 12 column 1}|{line 12 column 1 line 13 column 1}");
    std::ostringstream f;
    f << SourcePosition::Field{7, 3};
    EXPECT_EQ(f.str(), "line 7 column 3");
}

TEST(PositionMap, LookupsByBucketAndSharedLine) {
    PositionMap map;
    map[lines({10, 12})] = SourcePosition(nullptr, 500, 1);
    struct Case {
        SourcePosition probe;
        bool found;
    } cases[] = {
        {lines({10}), true},      // shares the first line
        {lines({12}), false},     // shares a line, but 12 lies in another bucket than 10
        {lines({33, 10}), true},  // 33 and 10 share bucket 10, and 10 is shared
        {lines({33}), false},     // same bucket, no shared line
        {SourcePosition(), false},
    };
    for (auto& c : cases) {
        const SourcePosition* v = map.find(c.probe);
        EXPECT_EQ(v != nullptr, c.found) << c.probe;
        if (v) {
            EXPECT_EQ(v->line(0), 500);
        }
    }
    EXPECT_THROW(map.at(lines({12})), std::out_of_range);
    EXPECT_EQ(map.at(lines({10, 99})).line(0), 500);
}

TEST(PositionMap, NewestEntryOfABucketIsFoundFirst) {
    PositionMap map;
    map[lines({10})] = SourcePosition(nullptr, 1, 1);
    map[lines({33, 12})] = SourcePosition(nullptr, 2, 1);  // 10 and 33 share bucket 10
    EXPECT_EQ(map.find(lines({10, 12}))->line(0), 2);  // newest first, and it shares 12
    EXPECT_EQ(map.find(lines({10}))->line(0), 1);      // the newest shares no line: the older
    EXPECT_EQ(map.size(), 2u);
}

TEST(PositionMap, SameLinesOtherColumnsAreOneKeyAndEmptyPositionsNeverMatch) {
    PositionMap map;
    map[SourcePosition(nullptr, 8, 1)] = SourcePosition(nullptr, 80, 1);
    map[SourcePosition(nullptr, 8, 9)] = SourcePosition(nullptr, 81, 1);  // same key
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.find(SourcePosition(nullptr, 8, 4))->line(0), 81);
    map[SourcePosition()];
    map[SourcePosition()];
    EXPECT_EQ(map.size(), 3u);  // two entries that no lookup finds
    EXPECT_EQ(map.find(SourcePosition()), nullptr);
    EXPECT_TRUE(map.remove(SourcePosition(nullptr, 8, 2)));
    EXPECT_EQ(map.size(), 2u);
    int walked = 0;
    map.forEach([&](const SourcePosition&, const SourcePosition&) { ++walked; });
    EXPECT_EQ(walked, 2);
}

}  // namespace
