// What the ring manager's containers accept from a drag, and what the drop of an entry does.
#include "dialogs/ring_drag.h"

#include <gtest/gtest.h>

namespace {

using namespace ringdrag;
using Items = std::vector<std::optional<int>>;
// Checks the two decisions behind a drag in the ring manager: dropAllowed tells whether the
// dragged items may land on a target, and dropAction what the landing does. Both take a flag that
// is true for the container of active rings and false for that of saved rings, and the kind of the
// target entry, where no value, as here, means free space. The cases are tables, and a failing row
// prints its inputs.
constexpr std::optional<int> kFree;

TEST(RingDrag, ItemTypesFollowTheEntryKinds) {
  EXPECT_STREQ(typeOf(kActiveRing), "ACTIVERING");
  EXPECT_STREQ(typeOf(kSavedRing), "SAVEDRING");
  EXPECT_STREQ(typeOf(kView), "ACTIVEDOC");
  EXPECT_STREQ(typeOf(kSavedFile), "SAVEDDOC");
  // The two compare kinds have no item type, so a null pointer comes back instead of a name.
  EXPECT_EQ(typeOf(kCompareView), nullptr);
  EXPECT_EQ(typeOf(kCompareRing), nullptr);
}

TEST(RingDrag, WhereADropIsAllowed) {
  struct Case {
    bool active;
    std::optional<int> target;
    Items items;
    bool allowed;
  } cases[] = {
      {true, kActiveRing, {kView}, true},
      {true, kActiveRing, {kActiveRing}, true},
      {true, kActiveRing, {kSavedRing}, false},
      {true, kActiveRing, {kSavedFile}, false},
      {true, kActiveRing, {kView, kSavedRing}, false},  // one refusal refuses all
      {true, kView, {kView}, false},
      {true, kCompareView, {kView}, false},
      {true, kCompareRing, {kActiveRing}, false},
      {true, kFree, {kSavedRing, kSavedFile, kView, kActiveRing}, true},
      {false, kFree, {kActiveRing}, true},
      {false, kSavedRing, {kActiveRing}, false},
      {true, kFree, {std::nullopt}, false},  // an item whose entry is gone
      {true, kFree, {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dropAllowed(c.active, c.target, c.items), c.allowed)
        << c.active << " " << c.target.value_or(-1) << " " << c.items.size();
}

TEST(RingDrag, WhatADropDoes) {
  struct Case {
    bool active;
    std::optional<int> target;
    int first;
    // Tells whether the dragged view shares its ring with other views. Dropped on free space, such
    // a view gets a new ring, while a view that is alone in its ring stays where it is.
    bool others;
    Action action;
  } cases[] = {
      {true, kActiveRing, kView, true, Action::moveView},
      {true, kActiveRing, kActiveRing, false, Action::joinRing},
      {true, kActiveRing, kSavedRing, false, Action::none},
      {true, kFree, kSavedRing, false, Action::open},
      {true, kFree, kSavedFile, false, Action::open},
      {true, kFree, kView, true, Action::newRing},
      {true, kFree, kView, false, Action::stay},
      {true, kFree, kActiveRing, false, Action::arrange},
      {false, kFree, kActiveRing, false, Action::saveRing},
      {false, kFree, kView, true, Action::none},
      {false, kSavedRing, kActiveRing, false, Action::none},
  };
  // A target without a value is printed as -1, so a failure on free space can be told from one on
  // an entry.
  for (const Case& c : cases)
    EXPECT_EQ(dropAction(c.active, c.target, c.first, c.others), c.action)
        << c.active << " " << c.target.value_or(-1) << " " << c.first;
}

}  // namespace
