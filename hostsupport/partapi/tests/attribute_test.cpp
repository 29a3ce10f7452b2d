// The attribute, event and action-link values: the settings check, initial values, access and
// the trace texts.
#include "partapi/attribute.h"

#include <gtest/gtest.h>

namespace {

// One row of the settings check. `bounds` counts only when `range` is true, so a flag decides it
// and {0, 0} never has to mean "no range". A `code` of 0 goes with `valid` 1, and the failing rows
// expect a negative code.
struct SettingsCase {
  const char* what;
  OIM_ATTR_TYPE type;
  int gettable, persistent, runTime;
  bool range;
  IRange bounds;
  const char* enumeration;  // nullptr: not enumerated
  int valid;
  int code;
};

// The first two rows differ only in persistence and yet expect -3 and -2, so the code tells a
// missing type on a persistent attribute from one on a run-time attribute.
TEST(PartAttribute, SettingsCheck) {
  const SettingsCase cases[] = {
      {"gettable persistent without type", 0, 1, 1, 1, false, {0, 0}, nullptr, 0, -3},
      {"gettable without type", 0, 1, 0, 1, false, {0, 0}, nullptr, 0, -2},
      {"neither persistent nor run time", OIM_LONG, 1, 0, 0, false, {0, 0}, nullptr, 0, -1},
      {"string with range", OIM_STRING, 1, 0, 1, true, {0, 5}, nullptr, 0, -5},
      {"unsigned with negative low", OIM_UNSIGNEDLONG, 1, 0, 1, true, {-1, 5}, nullptr, 0, -4},
      {"long high below low", OIM_LONG, 1, 0, 1, true, {5, 1}, nullptr, 0, -7},
      {"long range in order", OIM_LONG, 1, 0, 1, true, {1, 5}, nullptr, 1, 0},
      {"signed words for long", OIM_LONG, 1, 0, 1, false, {0, 0}, "1 -2 3", 1, 0},
      {"signed words for unsigned", OIM_UNSIGNEDLONG, 1, 0, 1, false, {0, 0}, "1 -2 3", 0, -6},
      {"a lone minus", OIM_LONG, 1, 0, 1, false, {0, 0}, "1 - 3", 0, -6},
      {"words for a string are free", OIM_STRING, 1, 0, 1, false, {0, 0}, "a -b", 1, 0},
  };
  for (const auto& c : cases) {
    // A fresh attribute for each row. Access adds up over calls, as ReadWriteAccumulates shows, so
    // a reused object would carry settings from one row into the next.
    VendaraPartAttribute a("X", nullptr);
    a.setAttributeType(c.type);
    if (c.gettable) a.setAttributeReadWrite(OIM_GETTABLE);
    a.setPersistent(c.persistent);
    a.setRunTime(c.runTime);
    if (c.range) a.setRange(c.bounds);
    if (c.enumeration) a.setEnumeration(c.enumeration);
    // The check runs after all the setters, because it judges the settings in combination, such as
    // a range together with the type.
    a.validatePkwSettings();
    EXPECT_EQ(a.isValid(), c.valid) << c.what;
    EXPECT_EQ(a.invalidCode(), c.code) << c.what;
  }
}

TEST(PartAttribute, InitialValues) {
  VendaraPartAttribute l("L", nullptr);
  l.setAttributeType(OIM_LONG);
  l.setRange({1, 5});
  // 9 lies above the range 1 to 5 and the value becomes the low bound 1. It is not moved to the
  // nearer bound, which would give 5.
  l.setInitialValue("9");
  EXPECT_EQ(l.longValue(), 1);
  // The quote marks come off before the number is read, so a quoted 4 counts as 4.
  l.setInitialValue("%&4&%");
  EXPECT_EQ(l.longValue(), 4);
  l.setInitialValue("");  // nothing changes
  EXPECT_EQ(l.longValue(), 4);
  l.setInitialValue("99999999999");  // held at the limit, so outside the range
  EXPECT_EQ(l.longValue(), 1);

  VendaraPartAttribute u("U", nullptr);
  u.setAttributeType(OIM_UNSIGNEDLONG);
  // Reading stops at the x. 4000000000 is above the signed limit 2147483647, so this value passes
  // only when it is read as unsigned.
  u.setInitialValue("4000000000x");
  EXPECT_EQ(u.unsignedLongValue(), 4000000000u);

  VendaraPartAttribute s("S", nullptr);
  s.setAttributeType(OIM_STRING);
  s.setEnumeration("LEFT RIGHT");
  // A word outside the enumeration gives way to its first word, LEFT.
  s.setInitialValue("CENTER");
  EXPECT_EQ(s.stringValue(), "LEFT");
  // Moves the value off LEFT, so that the fallback in the next step shows as a change.
  s.setInitialValue("RIGHT");
  EXPECT_EQ(s.stringValue(), "RIGHT");
  s.setInitialValue("RIG");  // whole words only
  EXPECT_EQ(s.stringValue(), "LEFT");

  VendaraPartAttribute e("E", nullptr);
  e.setAttributeType(OIM_STRING);
  // The token for the empty text is a value to set, unlike the empty initial value above, which
  // leaves the attribute as it was.
  e.setInitialValue("%&&%");
  EXPECT_EQ(e.stringValue(), "");
}

// Access works as a set of bits: 1 and 2 join to 3 in either order, and 0 clears both.
TEST(PartAttribute, ReadWriteAccumulates) {
  VendaraPartAttribute a("X", nullptr);
  a.setAttributeReadWrite(1);
  EXPECT_EQ(a.accessType(), 1);
  a.setAttributeReadWrite(2);
  EXPECT_EQ(a.accessType(), 3);
  EXPECT_TRUE(a.isGettable() && a.isSettable());
  // 7 contains the bits of 1 and 2 but is refused as a whole, not masked down to them.
  a.setAttributeReadWrite(7);  // no such access: unchanged
  EXPECT_EQ(a.accessType(), 3);
  a.setAttributeReadWrite(0);
  EXPECT_EQ(a.accessType(), 0);
  EXPECT_FALSE(a.isGettable() || a.isSettable());
  a.setAttributeReadWrite(2);
  a.setAttributeReadWrite(1);
  EXPECT_EQ(a.accessType(), 3);
}

// The first two attributes are compared as complete texts, so a change in the order of the parts,
// a comma or a bracket fails here.
TEST(PartAttribute, TraceTexts) {
  VendaraPartAttribute x("X", nullptr);
  // Type 3 is the string type, as the trace shows. A string that has not been given a value prints
  // as <?>.
  x.setAttributeType(3);
  EXPECT_EQ(x.asString(),
            "<X> valid, string, not gettable, not settable, not persistent, runtime, not enumerated, no range, "
            "value = <?>, Description <>, Error <>");
  VendaraPartAttribute y("Y", nullptr);
  y.setAttributeType(OIM_LONG);
  y.setRange({-3, 9});
  y.setEnumeration("1 2");
  y.setLongValue(-2);
  y.setDescription("d");
  // Marking the attribute by hand changes the first word of the trace, while the Error text stays
  // empty.
  y.setInvalid();
  EXPECT_EQ(y.asString(),
            "<Y> not valid, long, not gettable, not settable, not persistent, runtime, enumerated <1 2>, "
            "range (-3,9), value = <-2>, Description <d>, Error <>");
  VendaraPartAttribute z("Z", nullptr);
  EXPECT_NE(z.asString().find("no type, "), std::string::npos);
  EXPECT_NE(z.asString().find("no value, "), std::string::npos);
  EXPECT_EQ(z.asStringValue(), "");
  // Without a type the call still returns 0, so the return code does not tell that a value was
  // stored.
  EXPECT_EQ(z.setFromString("1"), 0);
  EXPECT_EQ(VendaraPartEvent("CREATE", "Dial::Dial").asString(), "<CREATE><Dial::Dial>");
}

TEST(PartAttribute, FromStringWithoutLivePart) {
  VendaraPartAttribute a("A", nullptr);
  a.setAttributeType(OIM_UNSIGNEDLONG);
  EXPECT_EQ(a.setFromString("12abc"), 0);
  EXPECT_EQ(a.unsignedLongValue(), 12u);
  // 13 differs from the stored 12, so storing by mistake would show in the next check.
  EXPECT_EQ(a.validate("13"), 0);
  EXPECT_EQ(a.unsignedLongValue(), 12u);  // validating stores nothing
}

// Each unequal link differs from `base` in a single field, so a comparison that left out one field
// would fail. Both names are compared with regard to case.
TEST(ActionLinkValue, EqualOnlyWhenAllFourFieldsAre) {
  ActionLink base("TURNED", 2, "onTurn", -4);
  EXPECT_TRUE(base == ActionLink("TURNED", 2, "onTurn", -4));
  EXPECT_FALSE(base == ActionLink("turned", 2, "onTurn", -4));
  EXPECT_FALSE(base == ActionLink("TURNED", 3, "onTurn", -4));
  EXPECT_FALSE(base == ActionLink("TURNED", 2, "onturn", -4));
  EXPECT_FALSE(base == ActionLink("TURNED", 2, "onTurn", 4));
  ActionLink copy = base;
  EXPECT_TRUE(copy == base);
  EXPECT_STREQ(copy.getEventName(), "TURNED");
  EXPECT_STREQ(copy.getActionSubroutineName(), "onTurn");
  EXPECT_EQ(copy.getActionSubroutineType(), 2u);
  EXPECT_EQ(copy.getActionSubroutineIndex(), -4);
}

// Callers may catch the base type alone. If one of the two did not derive from it, the exception
// would pass the handler and end the test.
TEST(PartControls, PersistentExceptionsShareTheirBase) {
  int caught = 0;
  try {
    throw PControl::ExUnknownAttribute();
  } catch (const PControl::Exception&) {
    ++caught;
  }
  try {
    throw PControl::ExUnknownIndex();
  } catch (const PControl::Exception&) {
    ++caught;
  }
  EXPECT_EQ(caught, 2);
  static_assert(sizeof(OIM_ATTR_TYPE) == 1 && sizeof(OIM_ATTR_RW) == 1);
}

}  // namespace
