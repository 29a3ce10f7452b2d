// Three-state check boxes, multi-line texts, the information area, resource libraries and the
// responder's answers set as the user would.
#include "support.h"

#include <memory>

namespace corvel {
namespace {

using testkit::TestResponder;

// Builds small forms from real controls, drives them by click, hover, key or scripted answer, and
// checks both the state they end in and the notices they send. The two recording handlers are
// attached to a canvas rather than to single controls and log the id of the control an event came
// from, so one vector shows who spoke and in what order. Children are locals declared after their
// parents, so they are destroyed first. Scripted answers have to be queued before the modal run
// that uses them.
class DialogControls : public CorvelTest {};

// Records the select and change notices that reach a canvas.
struct Notices : ISelectHandler {
  std::vector<unsigned long> ids;
  bool selected(IControlEvent& e) override {
    // Repeats are kept, so two clicks on one box leave two entries.
    ids.push_back(e.controlId());
    return true;
  }
};
struct Changes : IEditHandler {
  std::vector<unsigned long> changed;
  bool edit(IControlEvent& e) override {
    changed.push_back(e.controlId());
    return true;
  }
};

TEST_F(DialogControls, ThreeStateBoxClicksGoUncheckedCheckedIndeterminate) {
  IFrameWindow frame("three", 1);
  ICanvas canvas(2, &frame, &frame);
  I3StateCheckBox box(3, &canvas, &canvas);
  Notices notices;
  notices.handleEventsFor(&canvas);
  EXPECT_EQ(box.state(), I3StateCheckBox::unchecked);
  box.click();
  EXPECT_EQ(box.state(), I3StateCheckBox::checked);
  box.click();
  EXPECT_EQ(box.state(), I3StateCheckBox::indeterminate);
  box.click();
  EXPECT_EQ(box.state(), I3StateCheckBox::unchecked);
  // One notice per click, the wrap back to unchecked included; the id is the box's even though the
  // handler sits on the canvas.
  EXPECT_EQ(notices.ids, (std::vector<unsigned long>{3, 3, 3}));
  box.setState(I3StateCheckBox::indeterminate);
  EXPECT_TRUE(box.isIndeterminate());
  EXPECT_EQ(notices.ids.size(), 3u) << "a programmatic change raises no notice";
}

TEST_F(DialogControls, MultiLineTextKeepsItsLinesAndReadOnlyStyle) {
  IFrameWindow frame("mle", 1);
  IMultiLineEdit text(2, &frame, &frame, IRectangle(), IWindow::visible | IMultiLineEdit::readOnly);
  // Read-only does not bind the program: setText() still replaces the contents.
  text.setText("one\ntwo");
  EXPECT_EQ(text.text(), "one\ntwo");
  EXPECT_FALSE(text.isWriteable());
}

TEST_F(DialogControls, InfoAreaShowsTheLongTextOfTheControlUnderThePointer) {
  IFrameWindow frame("info", 1);
  IMultiCellCanvas client(2, &frame, &frame);
  frame.setClient(&client);
  IInfoArea info(&frame);
  ICheckBox first(3, &client, &client);
  ICheckBox second(4, &client, &client);
  client.addToCell(&first, 1, 1);
  client.addToCell(&second, 1, 2);
  IFlyOverHelpHandler fly(&info, 100, 100);
  // Control 4 gets no help text, so hovering it must clear the text left by control 3.
  fly.setHelpText(3, "", "FIRST(*YES)");
  fly.handleEventsFor(&client);
  info.setInactiveText("ready");
  frame.show();
  EXPECT_GT(info.minimumHeight(), 0);
  info.setExtensionHeight(info.minimumHeight() + 5);
  EXPECT_EQ(info.shownText(), "ready");
  testkit::hover(first);
  EXPECT_EQ(info.text(), "FIRST(*YES)");
  testkit::hover(second);
  // text() is what the hovered control supplied, here nothing, while shownText() falls back to the
  // inactive text.
  EXPECT_EQ(info.text(), "");
  EXPECT_EQ(info.shownText(), "ready");
  EXPECT_GT(info.rect().top, client.rect().top) << "the area sits below the client";
}

TEST_F(DialogControls, ResourceLibrariesAreStringTablesFoundByName) {
  // The setting is static and outlives the test, so it is saved here and put back at the end.
  const std::string before = IResourceLibrary::userResourceLibrary();
  EXPECT_FALSE(IResourceLibrary::setUserResourceLibrary("NOSUCHRES"));
  EXPECT_EQ(IResourceLibrary::userResourceLibrary(), before) << "a failed switch keeps the old one";
  // A name with a path in it is refused even though the library itself can be found, as the next
  // switch shows.
  EXPECT_FALSE(IResourceLibrary::setUserResourceLibrary("../CORVTEST"));
  ASSERT_TRUE(IResourceLibrary::setUserResourceLibrary("corvtest")) << "found without regard to case";
  EXPECT_EQ(IResourceLibrary::loadString(10), "First label");
  EXPECT_EQ(IResourceLibrary::loadString(12), "With  two blanks");
  // A missing id yields an empty string and no error; hasString() is the way to ask whether it
  // exists.
  EXPECT_EQ(IResourceLibrary::loadString(13), "");
  EXPECT_TRUE(IResourceLibrary::hasString(11));
  EXPECT_FALSE(IResourceLibrary::hasString(13));
  ASSERT_TRUE(IResourceLibrary::setUserResourceLibrary(""));
  EXPECT_EQ(IResourceLibrary::loadString(10), "");
  EXPECT_EQ(IResourceLibrary::loadString(10, "CORVTEST"), "First label");
  IResourceLibrary::setUserResourceLibrary(before);
}

TEST_F(DialogControls, ResponderSetsFieldsAsTheUserWouldAndActsOnTheDialog) {
  IFrameWindow frame("form", 50, nullptr, IRectangle(), IFrameWindow::dialogStyle);
  IMultiCellCanvas client(2, &frame, &frame);
  frame.setClient(&client);
  IEntryField entry(3, &client, &client);
  IComboBox combo(4, &client, &client);
  combo.addAsLast("*ONE");
  IListBox list(5, &client, &client);
  list.addAsLast("A");
  I3StateCheckBox box(6, &client, &client);
  IRadioButton radio(7, &client, &client);
  IPushButton ok(1, &client, &client);
  // The id doubles as the second cell coordinate, so the controls take cells 1 and 3 to 7 without
  // colliding. The list type is spelled out because the pointers have different types and none
  // could be deduced.
  for (IWindow* w : std::initializer_list<IWindow*>{&entry, &combo, &list, &box, &radio, &ok})
    client.addToCell(w, 1, w->id());
  Notices selects;
  Changes changes;
  selects.handleEventsFor(&client);
  changes.handleEventsFor(&client);

  TestResponder answers;
  // Without this flag the checks inside the callback would be skipped unnoticed if it never ran.
  bool acted = false;
  answers.actOnDialog([&](IFrameWindow& f) {
    acted = true;
    EXPECT_EQ(&f, &frame);
    // No control has id 99, and list 5 has no item "missing"; both calls report failure and leave
    // no notice behind.
    EXPECT_FALSE(testkit::enterField(f, 99, "x"));
    EXPECT_FALSE(testkit::enterField(f, 5, "missing"));
  });
  // Fields are filled in the order listed. Control 4 comes twice: "*ONE" picks the item and raises
  // a select notice, "other" is typed and raises a change. For box 6, "2" takes two clicks, from
  // unchecked through checked to indeterminate.
  answers.answerDialogAsUser(1, {{3, "typed"}, {4, "*ONE"}, {4, "other"}, {5, "A"}, {6, "2"}, {7, "1"}});
  EXPECT_EQ(frame.showModally(), 1u);
  EXPECT_TRUE(acted);
  EXPECT_EQ(entry.text(), "typed");
  EXPECT_EQ(combo.text(), "other");
  EXPECT_EQ(list.selection(), 0);
  EXPECT_EQ(box.state(), I3StateCheckBox::indeterminate);
  EXPECT_TRUE(radio.isSelected());
  EXPECT_EQ(changes.changed, (std::vector<unsigned long>{3, 4}));
  // The combination box's item chosen, the list item, the box clicked twice, the radio button.
  EXPECT_EQ(selects.ids, (std::vector<unsigned long>{4, 5, 6, 6, 7}));
  EXPECT_EQ(answers.unanswered(), 0);
}

TEST_F(DialogControls, TabPassesAWindowThatIsNoTabStop) {
  IFrameWindow frame("form", 51, nullptr, IRectangle(100, 100, 400, 300), IFrameWindow::dialogStyle);
  IMultiCellCanvas client(2, &frame, &frame);
  frame.setClient(&client);
  IEntryField first(3, &client, &client);
  IPushButton button(4, &client, &client);
  IEntryField last(5, &client, &client);
  for (IWindow* w : std::initializer_list<IWindow*>{&first, &button, &last}) client.addToCell(w, 1, w->id());
  frame.show();
  testkit::processEvents();
  EXPECT_TRUE(button.isTabStop());
  // The last round shows that a tab stop can be switched back on after it was off.
  for (bool stop : {true, false, true}) {
    button.enableTabStop(stop);
    EXPECT_EQ(button.isTabStop(), stop);
    first.setFocus();
    testkit::processEvents();
    // Stops here if the focus is elsewhere, since the Tab key would then prove nothing.
    ASSERT_TRUE(first.hasFocus());
    testkit::keyClick(first, IKeyboardEvent::tab);
    testkit::processEvents();
    // With stop true, Tab goes from field 3 to button 4; with false it passes over to field 5.
    EXPECT_EQ(button.hasFocus(), stop);
    EXPECT_EQ(last.hasFocus(), !stop);
  }
}

TEST_F(DialogControls, FrameRectIsWhereMoveToPlacesTheFrame) {
  IFrameWindow frame("placed", 1, nullptr, IRectangle(), IFrameWindow::dialogStyle);
  frame.moveTo(IPoint(30, 40));
  frame.show();
  testkit::processEvents(10);
  EXPECT_EQ(frame.frameRect().left, 30);
  EXPECT_EQ(frame.frameRect().top, 40);
  // Feeding the reported corner back into moveTo() must not shift the frame, or a saved position
  // would creep with each restore.
  IRectangle r = frame.frameRect();
  frame.moveTo(IPoint(r.left, r.top));
  EXPECT_EQ(frame.frameRect().left, 30);
}

}  // namespace
}  // namespace corvel
