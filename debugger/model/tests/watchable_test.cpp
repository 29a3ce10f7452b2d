#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/watchable.h"

namespace {

// An observer that writes its name into a shared log when told, and may act from its callback.
struct Named : Watchable {
    Named(std::string n, std::vector<std::string>* log) : name(std::move(n)), log(log) {}
    void observedChanged(Watchable* source, long event) override {
        log->push_back(name + ":" + std::to_string(event));
        lastSource = source;
        if (then) then(source);
    }
    std::string name;
    std::vector<std::string>* log;
    Watchable* lastSource = nullptr;
    std::function<void(Watchable*)> then;
};

struct ObserverFixture : ::testing::Test {
    std::vector<std::string> log;
    Watchable subject;
    Named a{"A", &log}, b{"B", &log}, c{"C", &log};
};

TEST_F(ObserverFixture, LastRegisteredIsToldFirstWithTheEventAndSource) {
    subject.addObserver(&a);
    subject.addObserver(&b);
    subject.addObserver(&c);
    subject.notifyObservers(5);
    EXPECT_EQ(log, (std::vector<std::string>{"C:5", "B:5", "A:5"}));
    EXPECT_EQ(a.lastSource, &subject);
}

TEST_F(ObserverFixture, SecondRegistrationIsIgnored) {
    subject.addObserver(&a);
    subject.addObserver(&a);
    EXPECT_EQ(subject.observerCount(), 1);
    subject.notifyObservers(0);
    EXPECT_EQ(log, (std::vector<std::string>{"A:0"}));
}

TEST_F(ObserverFixture, CapacityGrowsByHalf) {
    std::vector<std::unique_ptr<Named>> many;
    std::vector<int> capacities;
    EXPECT_EQ(subject.observerCapacity(), 0);
    for (int i = 0; i < 13; ++i) {
        many.push_back(std::make_unique<Named>("n", &log));
        subject.addObserver(many.back().get());
        capacities.push_back(subject.observerCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 4, 4, 4, 6, 6, 9, 9, 9, 13, 13, 13, 13}));
    for (int i = 0; i < 13; ++i) EXPECT_EQ(subject.findObserver(many[i].get()), i);
}

TEST_F(ObserverFixture, RemovalKeepsTheOrderOfTheOthers) {
    subject.addObserver(&a);
    subject.addObserver(&b);
    subject.addObserver(&c);
    subject.removeObserver(&b);
    EXPECT_FALSE(subject.isObserver(&b));
    EXPECT_EQ(subject.findObserver(&a), 0);
    EXPECT_EQ(subject.findObserver(&c), 1);
    Named stranger{"X", &log};
    subject.removeObserver(&stranger);
    EXPECT_EQ(subject.observerCount(), 2);
    EXPECT_EQ(subject.observerCapacity(), 4);  // never shrunk
    subject.notifyObservers(1);
    EXPECT_EQ(log, (std::vector<std::string>{"C:1", "A:1"}));
}

TEST_F(ObserverFixture, ObserverThatRemovesItselfDoesNotStopThePass) {
    subject.addObserver(&a);
    subject.addObserver(&b);
    subject.addObserver(&c);
    b.then = [&](Watchable* s) { s->removeObserver(&b); };
    subject.notifyObservers(2);
    EXPECT_EQ(log, (std::vector<std::string>{"C:2", "B:2", "A:2"}));
    log.clear();
    subject.notifyObservers(3);
    EXPECT_EQ(log, (std::vector<std::string>{"C:3", "A:3"}));
}

TEST_F(ObserverFixture, ObserverRegisteredDuringAPassIsToldFromTheNextOne) {
    subject.addObserver(&a);
    subject.addObserver(&b);
    a.then = [&](Watchable* s) { s->addObserver(&c); };
    subject.notifyObservers(0);
    EXPECT_EQ(log, (std::vector<std::string>{"B:0", "A:0"}));
    log.clear();
    a.then = nullptr;
    subject.notifyObservers(0);
    EXPECT_EQ(log, (std::vector<std::string>{"C:0", "B:0", "A:0"}));
}

TEST_F(ObserverFixture, ObserversRemovedBelowDuringAPassAreNotCalledFromStaleSlots) {
    // C removes A and B and destroys B: the slots above the new count must not be read.
    auto gone = std::make_unique<Named>("B", &log);
    subject.addObserver(&a);
    subject.addObserver(gone.get());
    subject.addObserver(&c);
    c.then = [&](Watchable* s) {
        s->removeObserver(&a);
        s->removeObserver(gone.get());
        gone.reset();
    };
    subject.notifyObservers(4);
    // The pass goes on from the slot below, which now holds C itself; the removed ones are
    // never called (B is gone: a call would be a use after free).
    for (const std::string& e : log) EXPECT_EQ(e, "C:4");
    EXPECT_EQ(subject.observerCount(), 1);
}

TEST_F(ObserverFixture, CopiesStartWithoutObservers) {
    subject.addObserver(&a);
    Watchable copy(subject);
    EXPECT_EQ(copy.observerCount(), 0);
    EXPECT_FALSE(copy.isObserver(&a));
    Watchable other;
    other.addObserver(&b);
    other = subject;  // the target keeps its own, takes none of the source's
    EXPECT_TRUE(other.isObserver(&b));
    EXPECT_FALSE(other.isObserver(&a));
    EXPECT_TRUE(subject.isObserver(&a));
}

TEST(WatchableNames, BaseTable) {
    Watchable w;
    EXPECT_STREQ(w.className(), "Watchable");
    EXPECT_STREQ(w.eventName(0), "objectChanged");
    EXPECT_STREQ(w.eventName(-1), "objectDestroyed");
    EXPECT_STREQ(w.eventName(7), "Unknown Watchable Event value");
    EXPECT_STREQ(w.eventName(-2), "Unknown Watchable Event value");
}

}  // namespace
