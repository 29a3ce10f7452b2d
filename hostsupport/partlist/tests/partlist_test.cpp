// Registration tables, vendors and the list exports, over tables written in a directory of the
// test's own (the tables are searched for from the current directory).
#include "partlist/partlist.h"
#include "partlist/pointer_sequence.h"
#include "partlist/pyx.h"
#include "partlist/registry.h"
#include "partlist/vendors.h"

#include "corvel/application.h"
#include "corvel/test_responder.h"
#include "corvel/window.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The include sits between Knob and Slider, so Dial from extra.tbl is expected second in the
// lists.
const char* kTable =
    "Knob KNOBLIB YMP k knob.pkw\n"
    "#include \"extra.tbl\"\n"
    "# parts\n"
    "Slider SLIDELIB CPP\n"
    "Meter METERLIB CPP\n";

// Gives each test its own directory with the standard tables and makes it the current one, since
// the code under test asks for tables by bare name.
class PartList : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vant::testing::homeDir() + "/tables-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    // copy_file reports an error if the target exists, so the directory must not hold a knob.pkw
    // from an earlier run.
    fs::copy_file(PARTLIST_KNOB_PKW, dir_ + "/knob.pkw");
    write("wqtnctrl.tbl", kTable);
    write("extra.tbl", "Dial DIALLIB YMP d dial.pkw\n");
  }
  void TearDown() override {
    // The manager and its cached controls belong to the process, so they are ended here while this
    // test's tables can still be found.
    EXPECT_EQ(termEvtLstMgr(), 0);
    fs::current_path(old_);
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name, std::ios::binary) << text; }

  std::string dir_;
  fs::path old_;
};

// The module and the exception class a call throws.
template <class Ex, class Fn>
std::string moduleOf(Fn fn) {
  // The expected class is caught first. Any other PyxException gets a prefix, so a wrong class
  // fails the comparison even when the module matches.
  try {
    fn();
  } catch (const Ex& e) {
    return e.module();
  } catch (const PyxException& e) {
    return std::string("other exception of ") + e.module();
  }
  return "no exception";
}

TEST_F(PartList, TablesAndIncludes) {
  EXPECT_EQ(getAllVendorPartInfo(), "Knob knob.pkw KNOBLIB Dial dial.pkw DIALLIB ");
  EXPECT_EQ(getAllClassNames(), "Slider Meter ");
  VendorRegistry r("wqtnctrl.tbl");
  // Only the second word of a two-word key is looked up.
  EXPECT_STREQ(r.dllNameOf("x Knob"), "KNOBLIB");
  EXPECT_STREQ(r.dllNameOf("Dial"), "DIALLIB");
  EXPECT_STREQ(r.vendorTypeOf("Slider"), "CPP");
  EXPECT_STREQ(r.definitionFileOf("Slider"), "");
  EXPECT_STREQ(r.fourthWordOf("Knob"), "k");
  // Names are compared with their case, so "knob" does not find Knob.
  EXPECT_EQ(r.dllNameOf("knob"), nullptr);
  EXPECT_EQ(r.dllNameOf("Nothing"), nullptr);
  // Extra blanks, the vendor type and a sixth word make no difference; a different fifth word
  // does.
  EXPECT_TRUE(VendorRegistryEntry("A B YMP c d") == VendorRegistryEntry("A  B CPP c d e"));
  EXPECT_FALSE(VendorRegistryEntry("A B YMP c d") == VendorRegistryEntry("A B YMP c e"));

  // An edited table shows in the next call.
  write("wqtnctrl.tbl", std::string(kTable) + "Gauge GAUGELIB\n");
  // The Gauge line has two words where three are the minimum, so the whole load fails, not just
  // that entry.
  EXPECT_EQ(moduleOf<PyxExBadRegTable>([] { getAllClassNames(); }), "vendreg");
  EXPECT_EQ(initEvtLstMgr(), 1);
  // Covers CR LF endings, an entry of only three words and a last line without a line feed.
  write("wqtnctrl.tbl", "Slider SLIDELIB CPP\r\nC L YMP\r\nLast L2 CPP");
  EXPECT_EQ(getAllClassNames(), "Slider Last ");
  EXPECT_EQ(getAllVendorPartInfo(), "C  L ");
}

TEST_F(PartList, MalformedTables) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
  };
  // The last two cases stand on either side of the limit: 8 characters plus 2,100 make 2,108,
  // which is refused, and 8 plus 2,039 make exactly 2,047, which is read.
  const Case cases[] = {
      {"#define is a comment", "#define x\n#\nA B CPP\n", true},
      {"blank before #", " #x y\n", false},
      {"blank line", "A B CPP\n\nC D CPP\n", false},
      {"include of three words", "#include \"a b.tbl\"\n", false},
      {"include of a missing table", "#include nothere.tbl\n", false},
      {"includes itself", "A B CPP\n#include wqtnctrl.tbl\n", false},
      {"includes itself through another", "#include loop.tbl\n", false},
      {"line over 2,047 characters", "A B CPP " + std::string(2100, 'x') + "\n", false},
      {"line of 2,047 characters", "A B CPP " + std::string(2047 - 8, 'x') + "\n", true},
  };
  // With the table including loop.tbl, the chain comes back to wqtnctrl.tbl while that file is
  // still being read.
  write("loop.tbl", "#include \"wqtnctrl.tbl\"\n");
  for (const auto& c : cases) {
    write("wqtnctrl.tbl", c.text);
    bool ok = true;
    try {
      VendorRegistry r("wqtnctrl.tbl");
    } catch (const PyxExBadRegTable&) {
      ok = false;
    }
    EXPECT_EQ(ok, c.ok) << c.what;
  }
  fs::remove(dir_ + "/wqtnctrl.tbl");
  // A missing table counts as a bad one, hence result 1.
  EXPECT_EQ(initEvtLstMgr(), 1);
  EXPECT_EQ(moduleOf<PyxExBadRegTable>([] { getAllClassNames(); }), "vendreg");
  // The reader's own exception shows only in a direct call, because the registry turns it into
  // PyxExBadRegTable.
  EXPECT_EQ(moduleOf<PyxExBadInput>([] { TextFile::readTextFile("nothere.tbl"); }), "ascfile");
}

TEST_F(PartList, Vendors) {
  write("wqtnctrl.tbl",
        "Slider SLIDELIB CPP\nSlider2 SLIDELIB CPP\nRes1 SLIDELIB CPP\nRes7 SLIDELIB CPP\nBad2 SLIDELIB CPP\n"
        "Broken NODESTROYLIB CPP\nOdd ODDLIB ZZZ\nKnob KNOBLIB YMP k knob.pkw\nKnob2 KNOBLIB YMP k other.pkw\n"
        "Pathed ./slidelib CPP\n");
  ::unsetenv("SLIDELIB_LOADS");
  // The manager reads the table once, here, so the lines above must be written before it is made.
  VendorControlManager m;
  TControl* a = m.createStatic("Slider");
  TControl* b = m.createStatic("Slider2");
  ASSERT_TRUE(a && b);
  EXPECT_STREQ(a->getClassName(), "Slider");
  EXPECT_STREQ(b->getClassName(), "Slider2");
  // Slider and Slider2 name the same library and therefore share one vendor, which also means a
  // single load.
  EXPECT_EQ(m.numberOfVendors(), 1u);
  EXPECT_STREQ(std::getenv("SLIDELIB_LOADS"), "1");
  m.destroyStatic(a);
  m.destroyStatic(b);

  // The test library reports success but hands back no control, so null comes out and nothing is
  // thrown.
  EXPECT_EQ(m.createDynamic("A Slider", "Panel", nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
  // A "YMP" class's run-time control, through the part interface and the knob's part library.
  {
    corvel::testkit::ensureApplication();
    VendorControlManager ymp;
    PControl* saved = ymp.createPersistent("Knob");
    saved->restore("Knob1 Panel2 12 3 60 70 8 15 1 grey 90 0");
    DControl* live = ymp.createDynamic("Knob", "Panel2", saved, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(live, nullptr);
    // The name was read from the saved text by restore and passed on by the vendor when it made
    // the live control.
    EXPECT_STREQ(live->objectName(), "Knob1");
    EXPECT_NE(static_cast<corvel::IWindow*>(*live), nullptr);
    // Both controls must go back before ymp leaves scope, because its vendor destroys them.
    ymp.destroyDynamic(live);
    ymp.destroyPersistent(saved);
  }

  CppVendor v("SLIDELIB");  // the same library, loaded once more
  auto* last = reinterpret_cast<const char* (*)()>(v.entryPoint("slideLastDynamic"));
  ASSERT_NE(last, nullptr);
  // A library loaded twice in one process has one set of variables, so v sees the name that the
  // call through m left there. It is the full name, not the key.
  EXPECT_STREQ(last(), "A Slider");

  // Results 1 and 7 both count as exhausted resources; only 2, given for Bad2, means a class the
  // library does not handle.
  EXPECT_EQ(moduleOf<PyxExResources>([&] { m.createStatic("Res1"); }), "vendllcp");
  EXPECT_EQ(moduleOf<PyxExResources>([&] { m.createStatic("Res7"); }), "vendllcp");
  EXPECT_EQ(moduleOf<PyxExBadVendorType>([&] { m.createStatic("Bad2"); }), "vendllcp");
  // NODESTROYLIB fails in the CppVendor constructor, so the module is "vendllcp", although the
  // manager has changed the exception class.
  EXPECT_EQ(moduleOf<PyxExBadVendorType>([&] { m.createStatic("Broken"); }), "vendllcp");
  EXPECT_EQ(moduleOf<PyxExBadVendorType>([&] { m.createStatic("Broken"); }), "vendllcp");  // tried again
  // Here the manager itself refuses, for an unknown type and then for an unregistered class, and
  // the module names it.
  EXPECT_EQ(moduleOf<PyxExBadVendorType>([&] { m.createStatic("Odd"); }), "vndctlmg");
  EXPECT_EQ(moduleOf<PyxExBadVendorType>([&] { m.createStatic("Unregistered"); }), "vndctlmg");
  // A table name with a directory loads nothing.
  EXPECT_EQ(moduleOf<PyxExBadVendorType>([&] { m.createStatic("Pathed"); }), "vendllcp");
  // None of the failed requests left a vendor behind; the one counted is SLIDELIB's.
  EXPECT_EQ(m.numberOfVendors(), 1u);

  TControl* knob = m.createStatic("Knob");
  ASSERT_NE(knob, nullptr);
  EXPECT_STREQ(knob->getEventList(), "CREATE DESTROY TURNED ");
  EXPECT_EQ(m.createStatic("Knob2"), knob);  // the vendor of KNOBLIB made first
  EXPECT_EQ(m.numberOfVendors(), 2u);
  m.destroyStatic(knob);  // the design-time control lives with its part interface
  EXPECT_STREQ(m.createStatic("Knob")->getClassName(), "Knob");
  // A two-word name works for saved controls too, since the manager passes on only the key.
  PControl* p = m.createPersistent("x Knob");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->getObjectName(), "Knob");
  m.destroyPersistent(p);

  EXPECT_NE(v.entryPoint("slideDestroyed"), nullptr);
  EXPECT_EQ(v.entryPoint("noSuchEntry"), nullptr);
  EXPECT_EQ(moduleOf<PyxExBadVendorDLLProcName>([&] { v.entryPoint(""); }), "vendllcp");
}

TEST_F(PartList, EventListExports) {
  // Before initEvtLstMgr there is no manager, so even a registered class gives null.
  EXPECT_EQ(getAttrList("Knob"), nullptr);
  ASSERT_EQ(initEvtLstMgr(), 0);
  EXPECT_EQ(initEvtLstMgr(), 0);
  const char* attrs = getAttrList("Knob");
  ASSERT_NE(attrs, nullptr);
  EXPECT_STREQ(attrs, "PARTNAME PARENTNAME USERDATA HEIGHT WIDTH LEFT BOTTOM VISIBLE SHADE ANGLE ");
  // Comparing the pointers, not the text, shows that the list comes from the same cached control.
  EXPECT_EQ(getAttrList("Knob"), attrs);
  EXPECT_STREQ(getEventList("Knob"), "CREATE DESTROY TURNED ");
  // The two-word name misses the cache, but the manager leads to the same part and so to the same
  // list.
  EXPECT_STREQ(getAttrList("x Knob"), attrs);
  // The manager's exception stops inside the export and the caller just gets null.
  EXPECT_EQ(getAttrList("Unregistered"), nullptr);
  EXPECT_EQ(getAttrList(nullptr), nullptr);
  EXPECT_EQ(getAttrList("Meter"), nullptr);  // its library is nowhere
  ::unsetenv("SLIDELIB_STATICS");
  EXPECT_STREQ(getAttrList("Slider"), "POSITION ");
  EXPECT_STREQ(getAttrList("Slider"), "POSITION ");
  EXPECT_STREQ(getEventList("Slider"), "MOVED ");
  EXPECT_STREQ(std::getenv("SLIDELIB_STATICS"), "1");  // one control for the three calls
  EXPECT_STREQ(getAttrList("x Slider"), "POSITION ");
  EXPECT_STREQ(getAttrList("x Slider"), "POSITION ");
  EXPECT_STREQ(std::getenv("SLIDELIB_STATICS"), "3");  // a two-word name asks every time
  EXPECT_EQ(termEvtLstMgr(), 0);
  // Ending the manager brings back the state before initEvtLstMgr, and ending it a second time
  // does no harm.
  EXPECT_EQ(getAttrList("Knob"), nullptr);
  EXPECT_EQ(termEvtLstMgr(), 0);
}

TEST(PointerSequenceTest, GrowsAndChecksPositions) {
  PointerSequence<int> s(32);
  int items[40];
  // add returns the index from 0, while elementAt counts from 1: the item added with result 32 is
  // read at position 33.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(s.add(&items[i]), static_cast<unsigned>(i));
  EXPECT_EQ(s.capacity(), 32u);
  EXPECT_EQ(s.add(&items[32]), 32u);
  // The 33rd item no longer fits in 32 places, and the capacity goes to 64.
  EXPECT_EQ(s.capacity(), 64u);
  EXPECT_EQ(s.elementAt(33), &items[32]);
  EXPECT_THROW(s.elementAt(0), PyxExBadInput);
  // With 33 items held, 34 is the first position past the end; unused capacity does not count.
  EXPECT_THROW(s.elementAt(34), PyxExBadInput);
  s.removeAt(1);
  EXPECT_EQ(s.count(), 32u);
  // Removal closes the gap: the second item is now at position 1, and the last one has moved from
  // 33 to 32.
  EXPECT_EQ(s.elementAt(1), &items[1]);
  PointerSequence<int> small(1);
  small = s;
  // Assignment brings over the capacity as well as the items, replacing the 1 that small started
  // with.
  EXPECT_EQ(small.capacity(), 64u);
  EXPECT_EQ(small.elementAt(32), &items[32]);
  PointerSequence<int> copy(s);
  EXPECT_EQ(copy.count(), 32u);
  // A capacity of 0 is raised to 1.
  EXPECT_EQ(PointerSequence<int>(0).capacity(), 1u);
}

}  // namespace
