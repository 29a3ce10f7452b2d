#include <gtest/gtest.h>

#include <sstream>

#include "model/containers.h"
#include "model/position.h"

namespace {

// Counts live instances, so that a test sees who destroyed what.
struct Counted {
    static int alive;
    Counted() { ++alive; }
    Counted(const Counted&) { ++alive; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --alive; }
};
int Counted::alive = 0;

struct ContainerFixture : ::testing::Test {
    void SetUp() override { Counted::alive = 0; }
    void TearDown() override { EXPECT_EQ(Counted::alive, 0); }
};

TEST_F(ContainerFixture, PointerListsNeverDestroyTheirObjects) {
    Counted a, b;
    {
        PointerList<Counted> list = makeList<PointerList<Counted>>(1, 10);
        EXPECT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0], nullptr);  // the slots of the initial length are null
        EXPECT_GE(list.capacity(), 10u);
        list.push_back(&a);
        list.push_back(&b);
        PointerList<Counted> copy = list;  // copies the addresses
        EXPECT_EQ(copy[1], &a);
        list.erase(list.begin() + 1);
        EXPECT_EQ(list[1], &b);
        list.clear();
        EXPECT_EQ(Counted::alive, 2);
        EXPECT_THROW(list.at(0), std::out_of_range);  // the container bounds error
    }
    EXPECT_EQ(Counted::alive, 2);
}

TEST_F(ContainerFixture, HoldersDeleteThroughTheirListsSkippingNulls) {
    PointerList<Counted> list = makeList<PointerList<Counted>>(1, 10);
    list.push_back(new Counted);
    list.push_back(nullptr);  // a revoked identifier
    list.push_back(new Counted);
    EXPECT_EQ(Counted::alive, 2);
    deleteAll(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(ContainerFixture, OwnedListsDestroyWhatTheyHold) {
    {
        OwnedList<Counted> owned;
        owned.push_back(std::make_unique<Counted>());
        owned.push_back(std::make_unique<Counted>());
        owned.erase(owned.begin());
        EXPECT_EQ(Counted::alive, 1);
        OwnedList<Counted> moved = std::move(owned);  // handed over, not copied
        EXPECT_EQ(Counted::alive, 1);
    }
}

TEST_F(ContainerFixture, ValueListsCopyTheirElements) {
    ValueList<Counted> values(3);
    EXPECT_EQ(Counted::alive, 3);
    {
        ValueList<Counted> copy = values;
        EXPECT_EQ(Counted::alive, 6);
    }
    EXPECT_EQ(Counted::alive, 3);
    values.clear();
}

TEST_F(ContainerFixture, SinglyLinkedListAndSortedSetOfAddresses) {
    Counted objs[3];
    PointerSList<Counted> slist;
    slist.push_back(&objs[2]);
    slist.push_back(&objs[0]);
    slist.remove(&objs[2]);
    EXPECT_EQ(slist.front(), &objs[0]);
    slist.clear();

    PointerSet<Counted> set;
    set.insert(&objs[2]);
    set.insert(&objs[0]);
    set.insert(&objs[1]);
    set.insert(&objs[0]);  // present: nothing changes
    ASSERT_EQ(set.size(), 3u);
    std::vector<Counted*> order(set.begin(), set.end());
    EXPECT_EQ(order, (std::vector<Counted*>{&objs[0], &objs[1], &objs[2]}));  // ascending address
    set.erase(&objs[1]);
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(Counted::alive, 3);
}

TEST_F(ContainerFixture, IdMapOfAddressesAndItsBoundsError) {
    Counted e1, e2;
    IdMap<Counted*> dict;
    dict[5] = &e1;
    dict[28] = &e2;  // same bucket as 5
    EXPECT_EQ(IdMap<Counted*>::bucketOf(28), IdMap<Counted*>::bucketOf(5));
    EXPECT_EQ(dict.at(5), &e1);
    EXPECT_EQ(dict.at(28), &e2);
    EXPECT_THROW(dict.at(6), std::out_of_range);
    EXPECT_EQ(dict.find(6), nullptr);
    EXPECT_EQ(dict[6], nullptr);  // the non-constant access makes a default entry
    EXPECT_EQ(dict.size(), 3u);
    dict.clear();
    EXPECT_EQ(Counted::alive, 2);
}

TEST_F(ContainerFixture, PositionMapsHoldValuesAndCopyThem) {
    PositionMap map;
    map[SourcePosition(nullptr, 3, 1)] = SourcePosition(nullptr, 30, 2);
    PositionMap copy = map;
    copy[SourcePosition(nullptr, 3, 1)] = SourcePosition(nullptr, 31, 2);
    EXPECT_EQ(map.find(SourcePosition(nullptr, 3, 1))->line(0), 30);
    EXPECT_EQ(copy.find(SourcePosition(nullptr, 3, 1))->line(0), 31);
}

TEST(ContainerPrinting, ListOfPairs) {
    ValueList<SourcePosition::Field> pairs{{12, 1}, {13, 1}};
    std::ostringstream o;
    printList(o, pairs);
    EXPECT_EQ(o.str(), "{line 12 column 1 line 13 column 1}");
    // Pairs are equal by their lines.
    EXPECT_EQ((SourcePosition::Field{4, 1}), (SourcePosition::Field{4, 9}));
}

}  // namespace
