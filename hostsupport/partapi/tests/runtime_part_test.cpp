// The run-time part of the knob: its calls into the part library, attributes, events and
// ownership of its window.
#include "partapi/runtime_part.h"

#include "partapi/part_interface.h"
#include "partapi/parts.h"
#include "platform/system/library.h"

#include "corvel/application.h"
#include "corvel/canvas.h"
#include "corvel/frame.h"
#include "corvel/test_responder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Words in saved order: name, parent name, 12, 3, height 60, width 70, left 8, bottom 15, visible
// 1, shade, angle 90. The marks %& and &% hold together a text with a blank in it.
const char* kRestore = "Knob1 Panel2 12 3 60 70 8 15 1 %&pale blue&% 90 1 TURNED 2 onTurn -4";

// Records each event as event@object/parent, such as "TURNED@Knob1/Panel2", and counts closings
// apart from events, so a test can tell the two notices from each other.
struct Component : ComponentObject {
  std::vector<std::string> events;
  int closed = 0;
  int receiveEvent(DEvent& e) override {
    std::string name;
    EXPECT_EQ(e.queryAttributeType("EVENTNAME"), OIM_STRING);
    // An event answers 1 when it has filled in the value, whereas queryObjectAttributeValue of a
    // control answers 0 on success.
    EXPECT_EQ(e.queryAttributeValue("EVENTNAME", OIM_STRING, &name), 1);
    events.push_back(name + "@" + e.queryObjectName() + "/" + e.queryParentObjectName());
    return 5;
  }
  void partWindowClosed(DControl*) override { ++closed; }
};

// Holds what must outlive the run-time part: its parent canvas, the persistent control and the
// component. The part interface is local to each test, so lib_ may be used only while that
// interface lives.
class RuntimePart : public ::testing::Test {
 protected:
  void SetUp() override {
    corvel::testkit::ensureApplication();
    parent_ = std::make_unique<corvel::ICanvas>(1, corvel::IWindow::desktopWindow(), nullptr,
                                                corvel::IRectangle(0, 0, 300, 400));
    parent_->sizeTo(corvel::ISize(300, 400));
  }

  // The knob's run-time part after the restore above.
  DControl* make(VendaraPartInterface& part, CREATEDCONTROLOPTIONS* options, int* rc = nullptr) {
    PControl* p = nullptr;
    part.createPControl(&p);
    // The fixture owns the persistent control from here on. A second make in the same test deletes
    // the earlier one.
    persistent_.reset(p);
    p->restore(kRestore);
    DControl* d = nullptr;
    int r = part.createDControl(nullptr, p, "", "", 12, parent_.get(), static_cast<corvel::IWindow*>(nullptr),
                                &component_, options, &d);
    if (rc) *rc = r;
    lib_ = part.partLibrary();
    return d;
  }
  // Null without a library, and log and clearLog call the result unchecked, so lib_ must be set
  // before either is used.
  template <class F>
  F* fn(const char* name) {
    return lib_ ? lib_->entryAs<F>(name) : nullptr;
  }
  std::string log() { return fn<const char*()>("knobLog")(); }
  void clearLog() { fn<void()>("knobClearLog")(); }

  std::unique_ptr<corvel::ICanvas> parent_;
  std::unique_ptr<PControl> persistent_;
  Component component_;
  const platform::system::Library* lib_ = nullptr;
};

TEST_F(RuntimePart, CreateSendsTheSavedValues) {
  VendaraPartInterface knob("Knob", PARTAPI_TEST_DATA "/knob.pkw", "knoblib", 0);
  // The second member asks for the window to be shown, which the visibility check below depends
  // on.
  CREATEDCONTROLOPTIONS options{0, 1};
  int rc = -1;
  DControl* d = make(knob, &options, &rc);
  EXPECT_EQ(rc, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(knob.get_P_DControl(), d);
  // The whole log is compared without clearing it first, so it must be empty before make. BOTTOM
  // arrives as 385 because mode 0 counts from the other edge of the parent: 400 - 15. VISIBLE is
  // 0,1 because its value travels in the unsigned slot, while the sizes use the long one.
  EXPECT_EQ(log(),
            "CONSTRUCT(Knob,,,3,12)\n"
            "INITIALIZE(Knob,,,3,12)\n"
            "SET(Knob,PARTNAME,Knob1,0,0)\n"
            "SET(Knob,PARENTNAME,Panel2,0,0)\n"
            "SET(Knob,HEIGHT,,60,0)\n"
            "SET(Knob,WIDTH,,70,0)\n"
            "SET(Knob,LEFT,,8,0)\n"
            "SET(Knob,BOTTOM,,385,0)\n"
            "SET(Knob,VISIBLE,,0,1)\n"
            "SET(Knob,SHADE,pale blue,0,0)\n"
            "SET(Knob,ANGLE,,90,0)\n");
  corvel::IWindow* w = *d;
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_STREQ(d->objectName(), "Knob1");
  EXPECT_STREQ(d->parentName(), "Panel2");
  EXPECT_STREQ(d->className(), "Knob");
  EXPECT_EQ(d->getPartObject(), nullptr);
  // The CREATE that the window's handler routed when it was attached.
  ASSERT_FALSE(component_.events.empty());
  EXPECT_EQ(component_.events.front(), "CREATE@Knob1/Panel2");
  // Destroying any run-time control forgets the one made last.
  knob.destroyDControl(new DVendaraPart(&knob, 0));
  EXPECT_EQ(knob.get_P_DControl(), nullptr);
  // Only the remembered pointer was dropped above; d itself is still alive and has to be handed
  // back.
  knob.destroyDControl(d);
  EXPECT_EQ(knob.get_P_DControl(), nullptr);
}

TEST_F(RuntimePart, ModeOneKeepsBottomAndNoWindowMeansNoMore) {
  VendaraPartInterface knob("Knob", PARTAPI_TEST_DATA "/knob.pkw", "knoblib", 1);
  DControl* d = make(knob, nullptr);
  // In mode 1 the saved 15 reaches the library unconverted, where mode 0 would send 385.
  EXPECT_NE(log().find("SET(Knob,BOTTOM,,15,0)"), std::string::npos);
  knob.destroyDControl(d);

  VendaraPartInterface empty("Knob", PARTAPI_TEST_DATA "/knob.pkw", "knoblib", 0);
  // The library is loaded ahead of the create because its mode must be set before CONSTRUCT is
  // called.
  empty.loadPartDLL();
  lib_ = empty.partLibrary();
  fn<void(int)>("knobSetMode")(1);
  clearLog();
  int rc = -1;
  DControl* e = make(empty, nullptr, &rc);
  EXPECT_EQ(rc, 0);
  // Without a window creation ends after CONSTRUCT, with no INITIALIZE and no SET, yet it still
  // answers 0 and yields a control.
  EXPECT_EQ(log(), "CONSTRUCT(Knob,,,3,12)\n");
  EXPECT_EQ(static_cast<corvel::IWindow*>(*e), nullptr);
  // The 5 is a marker: the query answers 0 but writes nothing, so a 0 alone does not prove that a
  // value was delivered.
  std::int32_t width = 5;
  EXPECT_EQ(e->queryObjectAttributeValue("WIDTH", OIM_LONG, &width), 0);
  EXPECT_EQ(width, 5);
  empty.destroyDControl(e);
  // The mode is a global of the library and lasts as long as the library stays loaded, so it is
  // put back for later creates.
  fn<void(int)>("knobSetMode")(0);
}

TEST_F(RuntimePart, Attributes) {
  VendaraPartInterface knob("Knob", PARTAPI_TEST_DATA "/knob.pkw", "knoblib", 0);
  DControl* d = make(knob, nullptr);
  auto* part = static_cast<DVendaraPart*>(d);
  clearLog();
  part->setUserData("note");
  std::string text = "untouched";
  EXPECT_EQ(d->queryObjectAttributeValue("USERDATA", OIM_STRING, &text), 0);
  EXPECT_EQ(text, "note");
  EXPECT_EQ(d->queryObjectAttributeValue("PARTNAME", OIM_STRING, &text), 0);
  EXPECT_EQ(text, "Knob1");
  EXPECT_EQ(log(), "");  // not asked of the library
  // Four sets are refused before the library hears of them, as the empty log shows: 38 for
  // PARTNAME, 28 for a string given to WIDTH, 39 for ANGLE at 400, and 2 for an undeclared name.
  std::string name = "Other";
  EXPECT_EQ(d->setObjectAttributeValue("PARTNAME", OIM_STRING, &name), 38);
  std::string nine = "9";
  EXPECT_EQ(d->setObjectAttributeValue("WIDTH", OIM_STRING, &nine), 28);
  std::int32_t angle = 400;
  EXPECT_EQ(d->setObjectAttributeValue("ANGLE", OIM_LONG, &angle), 39);
  EXPECT_EQ(d->setObjectAttributeValue("NOSUCH", OIM_LONG, &angle), 2);
  EXPECT_EQ(log(), "");
  // The library now answers 17 to SET, but setObjectAttributeValue still answers 0: the library's
  // answer to a SET is not passed on.
  fn<void(int)>("knobSetAnswer")(17);
  std::int32_t width = 90;
  EXPECT_EQ(d->setObjectAttributeValue("WIDTH", OIM_LONG, &width), 0);
  EXPECT_EQ(log(), "SET(Knob,WIDTH,,90,0)\n");
  clearLog();
  fn<void(int)>("knobSetAnswer")(0);
  EXPECT_EQ(d->queryObjectAttributeValue("WIDTH", OIM_LONG, &width), 0);
  // 77 is the fixed answer of the test library to GET, not the 90 just set, so the value was
  // fetched from the library and not from a stored copy.
  EXPECT_EQ(width, 77);
  EXPECT_EQ(log(), "GET(Knob,WIDTH,,0,0)\n");
  clearLog();
  // Unlike a SET, a validation hands the library's answer back. 90 is an acceptable angle, so the
  // 39 can only come from the library.
  fn<void(int)>("knobSetAnswer")(39);
  std::int32_t ninety = 90;
  EXPECT_EQ(part->validateObjectAttributeValue("ANGLE", OIM_LONG, &ninety), 39);
  EXPECT_EQ(log(), "VALIDATE(Knob,ANGLE,,90,0)\n");
  std::string userData = "set";
  EXPECT_EQ(d->setObjectAttributeValue("USERDATA", OIM_STRING, &userData), 0);
  EXPECT_EQ(part->userData(), "set");
  fn<void(int)>("knobSetAnswer")(0);
  // The reserved operations.
  EXPECT_EQ(d->reserved1(), 0);
  EXPECT_EQ(d->reserved2(), 0);
  EXPECT_EQ(d->reserved4(), 0);
  EXPECT_EQ(d->reserved7(), 1);
  EXPECT_EQ(d->reserved8(), 1);
  EXPECT_EQ(d->reserved9(), 0);
  knob.destroyDControl(d);

  // Without a part library: the query answers 0 and leaves the value.
  DVendaraPart bare(&knob, 0);
  bare.create(nullptr, nullptr, nullptr, "", "", 0, nullptr, nullptr, nullptr, nullptr);
  text = "kept";
  EXPECT_EQ(bare.queryObjectAttributeValue("USERDATA", OIM_STRING, &text), 2);  // no design-time control
  TControl* t = nullptr;
  knob.createTControl(&t);
  // The same object is created again, now with a design-time control, so USERDATA is known and the
  // answer changes from 2 to 0.
  bare.create(nullptr, nullptr, t, "", "", 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(bare.queryObjectAttributeValue("USERDATA", OIM_STRING, &text), 0);
  EXPECT_EQ(text, "kept");
}

// An attribute's own text operations reach the live part: setting sends SET, validating sends
// VALIDATE and answers what the library says.
TEST_F(RuntimePart, AttributeTextsGoToTheLivePart) {
  VendaraPartInterface knob("Knob", PARTAPI_TEST_DATA "/knob.pkw", "knoblib", 0);
  DControl* d = make(knob, nullptr);
  clearLog();
  VendaraPartAttribute* angle = knob.attribute("ANGLE");
  ASSERT_NE(angle, nullptr);
  fn<void(int)>("knobSetAnswer")(39);
  EXPECT_EQ(angle->validate("90"), 39);
  EXPECT_EQ(log(), "VALIDATE(Knob,ANGLE,,90,0)\n");
  // 45 is the attribute's own value, untouched both by the 90 restored into the persistent control
  // and by the 90 just validated.
  EXPECT_EQ(angle->longValue(), 45);  // validating stores nothing
  clearLog();
  EXPECT_EQ(angle->validate("400"), 39);  // outside its range: refused before the library
  EXPECT_EQ(log(), "");
  fn<void(int)>("knobSetAnswer")(0);
  EXPECT_EQ(angle->setFromString("120"), 0);
  EXPECT_EQ(angle->longValue(), 120);
  EXPECT_EQ(log(), "SET(Knob,ANGLE,,120,0)\n");
  knob.destroyDControl(d);
  // The library is still callable after the control is gone, since it is held by the interface and
  // not by the part.
  clearLog();
  EXPECT_EQ(angle->validate("90"), 0);  // no run-time part
  EXPECT_EQ(log(), "");
}

// Mode 0 passes on declared events alone, under their event name. Mode 1 puts the notification id
// in front of that name and also passes undeclared ids, so "Knob::wobbled" arrives there and is
// dropped in mode 0.
TEST_F(RuntimePart, EventsAndModes) {
  for (int mode : {0, 1}) {
    VendaraPartInterface knob("Knob", PARTAPI_TEST_DATA "/knob.pkw", "knoblib", mode);
    component_.events.clear();
    PControl* p = nullptr;
    knob.createPControl(&p);
    persistent_.reset(p);
    p->restore(kRestore);
    // Before actions are enabled only CREATE and DESTROY pass.
    DVendaraPart part(&knob, mode);
    TControl* t = nullptr;
    knob.createTControl(&t);
    knob.loadPartDLL();
    lib_ = knob.partLibrary();
    ASSERT_EQ(part.create(nullptr, p, t, "", "", 12, parent_.get(), nullptr, knob.partLibrary(), &component_), 0);
    corvel::IWindow* w = part;
    fn<void(corvel::IWindow*, const char*)>("knobNotify")(w, "Knob::turned");
    // The "Knob::turned" raised just above left no trace; the one entry dates from create.
    EXPECT_EQ(component_.events, std::vector<std::string>{"CREATE@Knob1/Panel2"});
    part.enableActions(1);
    component_.events.clear();
    fn<void(corvel::IWindow*, const char*)>("knobNotify")(w, "Knob::turned");
    fn<void(corvel::IWindow*, const char*)>("knobNotify")(w, "Knob::wobbled");
    if (mode == 0)
      EXPECT_EQ(component_.events, std::vector<std::string>{"TURNED@Knob1/Panel2"});
    else
      EXPECT_EQ(component_.events,
                (std::vector<std::string>{"Knob::turned TURNED@Knob1/Panel2", "Knob::wobbled@Knob1/Panel2"}));
  }
}

TEST_F(RuntimePart, WindowDestroyedWithItsParentIsLetGo) {
  VendaraPartInterface knob("Knob", PARTAPI_TEST_DATA "/knob.pkw", "knoblib", 0);
  DControl* d = make(knob, nullptr);
  component_.events.clear();
  corvel::IWindow* w = *d;
  delete w;  // as its parent would
  EXPECT_EQ(component_.events, std::vector<std::string>{"DESTROY@Knob1/Panel2"});
  knob.destroyDControl(d);  // deletes nothing twice (the sanitizer would tell)
  // Still the single DESTROY: giving back a control whose window has already gone announces
  // nothing more.
  EXPECT_EQ(component_.events.size(), 1u);
}

TEST_F(RuntimePart, FrameCloseRoutesTheDeclaredEvent) {
  VendaraPartInterface frame("Frame", PARTAPI_TEST_DATA "/frame.pkw", "knoblib", 0);
  EXPECT_TRUE(frame.isFrameWindow());
  // The knob's saved string is reused for the frame, which is why its events carry Knob1/Panel2.
  DControl* d = make(frame, nullptr);
  ASSERT_NE(static_cast<corvel::IWindow*>(*d), nullptr);
  component_.events.clear();
  auto* part = static_cast<DVendaraPart*>(d);
  corvel::IFrameEvent close(*d, corvel::IEvent::frameClose);
  // One closing reaches the component twice, as the CLOSED event and as partWindowClosed. The
  // handler is called directly here; the later close() takes the real path and raises both counts
  // to 2.
  EXPECT_TRUE(part->closed(close));
  EXPECT_EQ(component_.events, std::vector<std::string>{"CLOSED@Knob1/Panel2"});
  EXPECT_EQ(component_.closed, 1);
  // Asked to close through the window layer.
  static_cast<corvel::IFrameWindow*>(static_cast<corvel::IWindow*>(*d))->close();
  EXPECT_EQ(component_.events.size(), 2u);
  EXPECT_EQ(component_.closed, 2);
  frame.destroyDControl(d);
}

TEST_F(RuntimePart, CreateControlWithoutSavedValues) {
  VendaraPartInterface knob("Knob", PARTAPI_TEST_DATA "/knob.pkw", "knoblib", 0);
  corvel::IWindow* w = knob.createControl(parent_.get(), nullptr);
  ASSERT_NE(w, nullptr);
  // With no persistent control there is no saved VISIBLE or name: the window stays hidden and the
  // object is called "Knob".
  EXPECT_FALSE(w->isVisible());
  ASSERT_NE(knob.get_P_DControl(), nullptr);
  EXPECT_STREQ(knob.get_P_DControl()->objectName(), "Knob");
  knob.destroyControl();
  EXPECT_EQ(knob.get_P_DControl(), nullptr);

  VendaraPartInterface missing("Knob", PARTAPI_TEST_DATA "/knob.pkw", "nosuchlib", 0);
  try {
    missing.createControl(parent_.get(), nullptr);
    ADD_FAILURE() << "loaded";
  } catch (const corvel::IAccessError& e) {
    ASSERT_FALSE(e.locations().empty());
    // The last location recorded in the exception is createControl itself, so the caller sees
    // which call failed.
    EXPECT_EQ(e.locations().back().function, "VendaraPartInterface::createControl(IWindow*,IWindow*)");
  }
  // Must cope with a create that threw and left no control behind.
  missing.destroyControl();
}

TEST(NullEvent, EventNameIsItsOneAttribute) {
  VNullEvent e("TURNED", corvel::IEvent(nullptr, 0));
  std::string v = "kept";
  EXPECT_EQ(e.queryAttributeType("EVENTNAME"), OIM_STRING);
  EXPECT_EQ(e.queryAttributeType("OTHER"), 0);
  // The value is written only if both the name and the type match; otherwise the answer is 0 and
  // the caller's string keeps "kept".
  EXPECT_EQ(e.queryAttributeValue("OTHER", OIM_STRING, &v), 0);
  EXPECT_EQ(e.queryAttributeValue("EVENTNAME", OIM_LONG, &v), 0);
  EXPECT_EQ(v, "kept");
  EXPECT_EQ(e.queryAttributeValue("EVENTNAME", OIM_STRING, &v), 1);
  EXPECT_EQ(v, "TURNED");
  EXPECT_EQ(e.queryDControl(), nullptr);
}

}  // namespace
