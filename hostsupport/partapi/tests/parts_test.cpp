// The persistent and design-time controls of the knob part.
#include "partapi/parts.h"

#include "partapi/part_interface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Supplies a knob interface read from the unedited definition file. The test framework builds a
// new fixture for every test, so controls made in one do not reach another.
class KnobParts : public ::testing::Test {
 protected:
  VendaraPartInterface knob{"Knob", PARTAPI_TEST_DATA "/knob.pkw", "dial", 0};

  std::unique_ptr<PVendaraPart> restored(const char* text) {
    PControl* p = nullptr;
    EXPECT_EQ(knob.createPControl(&p), 0);
    // The pointer takes over the new control, so tests need not hand it back. The cast relies on
    // createPControl making a PVendaraPart.
    std::unique_ptr<PVendaraPart> part(static_cast<PVendaraPart*>(p));
    part->restore(text);
    return part;
  }
};

TEST_F(KnobParts, RestoreReadsValuesAndLinks) {
  // Eleven values come in the order of the persistent attributes, then the number of links, then
  // four words per link: event, type, subroutine, index. The quoted shade counts as one value, so
  // 90 is ANGLE and the 1 after it announces one link.
  auto p = restored("Knob1 Panel2 12 3 60 70 8 15 1 %&pale blue&% 90 1 TURNED 2 onTurn -4");
  EXPECT_STREQ(p->getObjectName(), "Knob1");
  EXPECT_STREQ(p->getStringAttribute("PARENTNAME"), "Panel2");
  EXPECT_STREQ(p->getClassName(), "Knob");
  EXPECT_EQ(p->getObjectID(), 12u);
  EXPECT_EQ(p->getULongAttribute("VERSION"), 3u);
  EXPECT_EQ(p->getLongAttribute("HEIGHT"), 60);
  EXPECT_EQ(p->getLongAttribute("BOTTOM"), 15);
  EXPECT_EQ(p->getULongAttribute("VISIBLE"), 1u);
  EXPECT_STREQ(p->getStringAttribute("SHADE"), "pale blue");
  EXPECT_EQ(p->getLongAttribute("ANGLE"), 90);
  ASSERT_EQ(p->getNumberOfActionLinks(), 1u);
  EXPECT_TRUE(*p->getActionLink(1) == ActionLink("TURNED", 2, "onTurn", -4));
  const char *event = nullptr, *name = nullptr;
  unsigned long type = 0;
  long index = 0;
  p->getActionLinkInformation(1, event, type, name, index);
  EXPECT_STREQ(event, "TURNED");
  EXPECT_STREQ(name, "onTurn");
  EXPECT_EQ(type, 2u);
  EXPECT_EQ(index, -4);
  EXPECT_EQ(p->persistentString(), "Knob1 Panel2 12 3 60 70 8 15 1 %&pale blue&% 90 1 TURNED 2 onTurn -4");

  // Names must match exactly here, whereas the interface's own lookup ignores case.
  EXPECT_THROW(p->getULongAttribute("visible"), PControl::ExUnknownAttribute);
  unsigned long length = 0;
  // SHADE exists but is a string, and asking for it as binary raises the same exception as an
  // unknown name.
  EXPECT_THROW(p->getBinaryAttribute("SHADE", 0, nullptr, length, 0), PControl::ExUnknownAttribute);
  // Links are numbered from 1. With a single link present, 0 and 2 are the nearest numbers
  // outside.
  EXPECT_THROW(p->getActionLink(0), PControl::ExUnknownIndex);
  EXPECT_THROW(p->getActionLink(2), PControl::ExUnknownIndex);
  EXPECT_THROW(p->getActionLinkInformation(2, event, type, name, index), PControl::Exception);
  // Out of range this lookup returns null, while the link lookups above throw.
  EXPECT_EQ(p->persistentAttribute(0), nullptr);
  EXPECT_EQ(p->persistentAttribute(11)->name(), "ANGLE");
  EXPECT_EQ(p->persistentAttribute(12), nullptr);

  p->restore("Knob1 Panel2 12 3 60 70 8 15 1 %&pale blue&% 90 1 SPUN 0 onSpin 1");
  EXPECT_EQ(p->getNumberOfActionLinks(), 2u);  // restore appends
}

TEST_F(KnobParts, StringTokens) {
  EXPECT_STREQ(restored("K P 1 3 0 0 0 0 1 %&&% 5 0")->getStringAttribute("SHADE"), "");
  // Both blanks survive because the text is cut from the original string, not put together from
  // the split words.
  EXPECT_STREQ(restored("K P 1 3 0 0 0 0 1 %&pale  blue&% 5 0")->getStringAttribute("SHADE"), "pale  blue");
  auto plain = restored("K P 1 3 0 0 0 0 1 grey 5 0");
  EXPECT_STREQ(plain->getStringAttribute("SHADE"), "grey");
  // 5 is the word right after "grey", so an unquoted value uses up exactly one word.
  EXPECT_EQ(plain->getLongAttribute("ANGLE"), 5);
  // An unclosed quote runs to the last word; what follows reads empty.
  auto open = restored("K P 1 3 0 0 0 0 1 %&pale blue 5 1 X");
  EXPECT_STREQ(open->getStringAttribute("SHADE"), "pale blue 5 1 X");
  EXPECT_EQ(open->getLongAttribute("ANGLE"), 0);
  EXPECT_EQ(open->getNumberOfActionLinks(), 0u);
}

TEST_F(KnobParts, MissingWordsReadEmpty) {
  auto p = restored("Knob1");
  EXPECT_STREQ(p->getObjectName(), "Knob1");
  EXPECT_STREQ(p->getStringAttribute("PARENTNAME"), "");
  EXPECT_EQ(p->getObjectID(), 0u);
  EXPECT_STREQ(p->getStringAttribute("SHADE"), "");
  EXPECT_EQ(p->getLongAttribute("ANGLE"), 0);
  EXPECT_EQ(p->getNumberOfActionLinks(), 0u);
  // A link count far beyond the words present makes no more links than the words hold.
  auto q = restored("K P 1 3 0 0 0 0 1 x 5 2000000000 A 1 b 2");
  // Four words follow the count, just enough for one link. The reading has to end with the words,
  // not with the announced number.
  EXPECT_EQ(q->getNumberOfActionLinks(), 1u);
  // An empty part reads nothing.
  PVendaraPart empty("ignored");
  empty.restore("a b c");
  EXPECT_STREQ(empty.getObjectName(), "");
  // The restored text is given back although none of it was read into attributes.
  EXPECT_EQ(empty.persistentString(), "a b c");
}

TEST_F(KnobParts, NewPersistentPartHoldsTheDefaults) {
  PControl* p = nullptr;
  knob.createPControl(&p);
  // Nothing was restored, so these are the values of the definition file, the id 10 among them.
  EXPECT_STREQ(p->getObjectName(), "Knob");
  EXPECT_STREQ(p->getStringAttribute("PARENTNAME", 0), "Knob");
  EXPECT_EQ(p->getObjectID(), 10u);
  EXPECT_STREQ(p->getStringAttribute("SHADE", 0), "pale blue");
  knob.destroyPControl(p);
}

TEST_F(KnobParts, DesignTimeControl) {
  TControl* t = nullptr;
  ASSERT_EQ(knob.createTControl(&t), 0);
  TControl* again = nullptr;
  knob.createTControl(&again);
  // The interface makes this control once and hands out the same pointer again, unlike the
  // persistent ones.
  EXPECT_EQ(t, again);
  knob.destroyTControl(t);  // lives as long as the interface
  // ID and VERSION are missing, while USERDATA, which is not persistent, is listed.
  EXPECT_STREQ(t->getAttrList(), "PARTNAME PARENTNAME USERDATA HEIGHT WIDTH LEFT BOTTOM VISIBLE SHADE ANGLE ");
  EXPECT_STREQ(t->getEventList(), "CREATE DESTROY TURNED ");
  EXPECT_STREQ(t->getClassName(), "Knob");
  OIM_ATTR_RW access = 9;
  OIM_ATTR_TYPE type = 9;
  EXPECT_EQ(t->queryObjectAttributeType("PARTNAME", access, type), 0);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(access, 1);
  EXPECT_EQ(t->queryObjectAttributeType("ID", access, type), 0);  // not run-time, still an attribute
  EXPECT_EQ(type, 2);
  // Set back to 9 so that a write on the failing lookups would be seen; the access is still 9
  // afterwards.
  access = type = 9;
  EXPECT_EQ(t->queryObjectAttributeType("NOSUCH", access, type), 2);
  EXPECT_EQ(t->queryObjectAttributeType("shade", access, type), 2);  // exact names
  EXPECT_EQ(access, 9);
  EXPECT_EQ(t->isEventAttributeValid("TURNED", "x"), 2);
  // The answer is 2, yet the type is written: it goes from 9 to 0.
  EXPECT_EQ(t->queryEventAttributeType("TURNED", type), 2);
  EXPECT_EQ(type, 0);

  // One value to judge: `l` or `s` is used, depending on `type`. `valid` is the expected output,
  // and 7 there means that the call left it alone.
  struct Case {
    const char* name;
    OIM_ATTR_TYPE type;
    std::int32_t l;
    std::string s;
    int rc;
    unsigned long valid;
  };
  // ANGLE runs from 0 to 359, so 359 passes while 400 and -1 do not. A refused value still returns
  // 0 and shows only in `valid`; a wrong type returns 28 and an unknown name 2.
  const Case cases[] = {
      {"ANGLE", OIM_LONG, 90, "", 0, 1},     {"ANGLE", OIM_LONG, 359, "", 0, 1},
      {"ANGLE", OIM_LONG, 400, "", 0, 0},    {"ANGLE", OIM_LONG, -1, "", 0, 0},
      {"WIDTH", OIM_STRING, 0, "9", 28, 7},  {"WIDTH", OIM_LONG, -500, "", 0, 1},
      {"SHADE", OIM_STRING, 0, "any", 0, 1}, {"NOSUCH", OIM_LONG, 0, "", 2, 7},
  };
  for (const auto& c : cases) {
    unsigned long valid = 7;
    // The value travels as an untyped pointer, so it must point to what the type announces: a
    // std::string for strings, a 32-bit integer otherwise.
    const void* value = c.type == OIM_STRING ? static_cast<const void*>(&c.s) : &c.l;
    EXPECT_EQ(t->isObjectAttributeValueValid(c.name, c.type, value, valid), c.rc) << c.name << " " << c.l;
    EXPECT_EQ(valid, c.valid) << c.name << " " << c.l;
  }
}

TEST(DesignTimeControl, EnumeratedValues) {
  // Enumerations of words and of quoted values.
  VendaraPartInterface part{"Knob", PARTAPI_TEST_DATA "/knob_values.pkw", "dial", 0};
  TControl* t = nullptr;
  part.createTControl(&t);
  std::string left = "Left side", center = "Center";
  std::int32_t two = 2, four = 4;
  unsigned long valid = 0;
  // Accepted and refused values alternate, so every call has to overwrite the result the one
  // before left in `valid`. "Left side" is passed without quote marks.
  EXPECT_EQ(t->isObjectAttributeValueValid("ALIGN", OIM_STRING, &left, valid), 0);
  EXPECT_EQ(valid, 1u);
  t->isObjectAttributeValueValid("ALIGN", OIM_STRING, &center, valid);
  EXPECT_EQ(valid, 0u);
  t->isObjectAttributeValueValid("STEPS", OIM_LONG, &two, valid);
  EXPECT_EQ(valid, 1u);
  t->isObjectAttributeValueValid("STEPS", OIM_LONG, &four, valid);
  EXPECT_EQ(valid, 0u);
}

TEST(DesignTimeControl, EmptyWithoutInterface) {
  TVendaraPart t;
  EXPECT_STREQ(t.getAttrList(), "");
  OIM_ATTR_RW access = 0;
  OIM_ATTR_TYPE type = 0;
  // Without an interface there are no attributes to search, and the answer is the same 2 as for an
  // unknown name.
  EXPECT_EQ(t.queryObjectAttributeType("PARTNAME", access, type), 2);
}

}  // namespace
