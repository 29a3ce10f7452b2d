// Windows, frames, canvases, controls, menus, tool bars, keys and mouse.
#include "support.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace corvel;

namespace corvel::detail {
QWidget* widgetOf(const IWindow& w);
}
using corvel::detail::widgetOf;

namespace {

class Commands : public ICommandHandler {
 public:
  std::vector<unsigned long> ids;
  std::vector<ICommandEvent::Source> sources;
  std::vector<unsigned long> system;
  bool takeClose = false;

 protected:
  bool command(ICommandEvent& e) override {
    ids.push_back(e.commandId());
    sources.push_back(e.source());
    return true;
  }
  bool systemCommand(ICommandEvent& e) override {
    system.push_back(e.commandId());
    return takeClose;
  }
};

QAction* topAction(IFrameWindow& f, int i) {
  return static_cast<QMainWindow*>(widgetOf(f))->menuBar()->actions().at(i);
}

}  // namespace

TEST_F(CorvelTest, WindowsAreFoundByIdUnderTheirParentAndKeepTheirState) {
  IFrameWindow frame("Editor", 400, nullptr, IRectangle(10, 10, 610, 410));
  ICanvas client(32776, &frame, &frame);
  frame.setClient(&client);
  ICanvas text(70, &client, &client, IRectangle(0, 0, 200, 100));
  IScrollBar vbar(71, &client, &client, IRectangle(200, 0, 216, 100));
  IStaticText status(64, &text, &text);

  EXPECT_EQ(frame.windowWithId(70), &text);
  EXPECT_EQ(frame.windowWithId(64), &status);  // a grandchild
  EXPECT_EQ(frame.windowWithId(64, false), nullptr);
  EXPECT_EQ(client.windowWithId(999), nullptr);
  EXPECT_EQ(status.parent(), &text);
  EXPECT_EQ(text.owner(), &client);
  EXPECT_EQ(status.frameWindow(), &frame);
  EXPECT_EQ(IWindow::windowWithHandle(vbar.handle()), &vbar);

  frame.show();
  EXPECT_TRUE(text.isVisible());
  text.hide();
  EXPECT_FALSE(text.isVisible());
  EXPECT_FALSE(status.isVisible());  // its parent is hidden
  text.show();
  vbar.disable();
  EXPECT_FALSE(vbar.isEnabled());
  text.moveSizeTo(IRectangle(5, 6, 105, 56));
  EXPECT_EQ(text.rect(), IRectangle(5, 6, 105, 56));
  text.setMinimumSize(ISize(30, 20));
  EXPECT_EQ(text.minimumSize(), ISize(30, 20));
  text.setBackgroundColor(IColor::darkBlue);
  EXPECT_EQ(text.backgroundColor(), IColor(IColor::darkBlue));
  IFont f("DejaVu Sans Mono", 12);
  text.setFont(f);
  EXPECT_EQ(text.font().pointSize(), 12);
  EXPECT_EQ(frame.rect().size(), ISize(600, 400));
}

TEST_F(CorvelTest, ChildObjectsOutliveTheirWindowsUnlessSetToAutoDelete) {
  bool deleted = false;
  struct Tracked : IStaticText {
    bool* flag;
    Tracked(IWindow* p, bool* f) : IStaticText(2, p, p), flag(f) {}
    ~Tracked() override { *flag = true; }
  };
  auto* parent = new ICanvas(1, nullptr, nullptr);
  IStaticText keeps(3, parent, parent);
  auto* goes = new Tracked(parent, &deleted);
  goes->setAutoDeleteObject();
  delete parent;
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(keeps.isValid());
  EXPECT_THROW(keeps.setText("x"), IInvalidRequest);
}

TEST_F(CorvelTest, MenuBarShowsMnemonicsKeepsIdsPositionsAndStates) {
  IFrameWindow frame("Menus", 400);
  Commands cmds;
  cmds.handleEventsFor(&frame);
  IMenuBar bar(&frame);
  EXPECT_EQ(frame.menuBar(), &bar);
  bar.addItem(IMenuItem(4000, "~File").setSubmenu());
  bar.addText(4001, "~Open...\tCtrl+O", 4000);
  bar.addText(4002, "~Save", 4000);
  bar.addText(4003, "E~xit", 4000);
  bar.addItem(IMenuItem(4010, "Save ~as..."), 4000, 2);
  bar.addText(4020, "Fish && ~Chips");

  EXPECT_EQ(topAction(frame, 0)->text().toStdString(), "&File");
  EXPECT_EQ(bar.menuItem(4000).text(), "~File");
  std::vector<unsigned long> order;
  for (auto& it : bar.items(4000)) order.push_back(it.id());
  EXPECT_EQ(order, (std::vector<unsigned long>{4001, 4002, 4010, 4003}));  // third of four
  EXPECT_EQ(bar.itemAt(2, 4000).id(), 4010u);
  EXPECT_EQ(topAction(frame, 0)->menu()->actions().at(0)->text().toStdString(), "&Open...\tCtrl+O");
  EXPECT_EQ(topAction(frame, 1)->text().toStdString(), "Fish && &Chips");

  // A submenu made from an item keeps the item's id.
  bar.addSubmenu(4002);
  bar.addText(4100, "~All", 4002);
  EXPECT_TRUE(bar.menuItem(4002).isSubmenu());
  EXPECT_EQ(bar.submenuOf(4100), 4002u);
  EXPECT_EQ(bar.submenuOf(4002), 4000u);
  EXPECT_EQ(bar.numberOfItems(4002), 1);

  bar.disableItem(4003);
  bar.checkItem(4001);
  EXPECT_FALSE(bar.isItemEnabled(4003));
  EXPECT_TRUE(bar.isItemChecked(4001));
  EXPECT_TRUE(bar.menuItem(4003).isDisabled());
  EXPECT_TRUE(bar.menuItem(4001).isChecked());
  bar.setItem(IMenuItem(4003, "~Quit"));
  EXPECT_TRUE(bar.isItemEnabled(4003));
  EXPECT_EQ(bar.menuItem(4003).text(), "~Quit");

  // Choosing sends the command to the frame; the check mark stays the program's.
  bar.selectItem(4001);
  EXPECT_EQ(cmds.ids, std::vector<unsigned long>{4001});
  EXPECT_EQ(cmds.sources.back(), ICommandEvent::menu);
  EXPECT_TRUE(bar.isItemChecked(4001));

  bar.deleteItem(4010);
  EXPECT_FALSE(bar.hasItem(4010));
  EXPECT_THROW(bar.menuItem(4010), IInvalidParameter);
  EXPECT_THROW(bar.addText(1, "x", 4003), IInvalidParameter);  // 4003 has no submenu
}

TEST_F(CorvelTest, MenuBarAndFrameObjectsMayBeDeletedInEitherOrder) {
  auto* frame = new IFrameWindow("Menus", 400);
  auto* bar = new IMenuBar(frame);
  bar->addText(4000, "~File");
  delete frame;  // the window and its menu go; the menu bar object stays
  EXPECT_THROW(bar->addText(4001, "~Open"), IInvalidRequest);
  delete bar;

  frame = new IFrameWindow("Menus", 401);
  bar = new IMenuBar(frame);
  delete bar;
  EXPECT_EQ(frame->menuBar(), nullptr);
  IMenuBar again(frame);  // the frame takes a new one
  EXPECT_EQ(frame->menuBar(), &again);
  delete frame;
}

TEST_F(CorvelTest, MenuOpenAndCloseNoticesAndPopUpCommandsReachTheOwner) {
  IFrameWindow frame("Menus", 400);
  ICanvas view(1, &frame, &frame);
  frame.setClient(&view);
  struct Notices : IMenuHandler {
    std::vector<std::pair<bool, unsigned long>> seen;
    bool menuShowing(IMenuEvent& e) override {
      seen.emplace_back(true, e.submenuId());
      return false;
    }
    bool menuEnded(IMenuEvent& e) override {
      seen.emplace_back(false, e.submenuId());
      return false;
    }
  } notices;
  notices.handleEventsFor(&frame);
  Commands cmds;
  cmds.handleEventsFor(&view);

  IMenuBar bar(&frame);
  bar.addItem(IMenuItem(4000, "~Edit").setSubmenu());
  QMenu* edit = topAction(frame, 0)->menu();
  QMetaObject::invokeMethod(edit, "aboutToShow");
  QMetaObject::invokeMethod(edit, "aboutToHide");
  EXPECT_EQ(notices.seen, (std::vector<std::pair<bool, unsigned long>>{{true, 4000}, {false, 4000}}));

  IPopUpMenu popup(&view, 77);
  popup.addText(5200, "~Copy");
  popup.addSeparator();
  popup.addText(5201, "~Paste");
  EXPECT_EQ(popup.numberOfItems(), 3);
  EXPECT_TRUE(popup.itemAt(1).isSeparator());
  frame.show();
  popup.show(IPoint(10, 10));
  EXPECT_TRUE(popup.isShowing());
  popup.selectItem(5201);
  popup.hide();
  EXPECT_EQ(cmds.ids, std::vector<unsigned long>{5201});
  EXPECT_EQ(popup.owner(), &view);
}

TEST_F(CorvelTest, FOneInAnOpenMenuAsksTheOwnerForHelpOnTheHighlightedItem) {
  IFrameWindow frame("Menu help", 402);
  struct Help : IHelpHandler {
    struct Asked {
      unsigned long item, submenu;
      int position;
      bool operator==(const Asked&) const = default;
    };
    std::vector<Asked> asked;
    bool help(IControlEvent&) override { return false; }
    bool menuItemHelp(IMenuHelpEvent& e) override {
      asked.push_back({e.itemId(), e.submenuId(), e.position()});
      return e.itemId() != 4002;
    }
  } helps;
  helps.handleEventsFor(&frame);
  IMenuBar bar(&frame);
  bar.addItem(IMenuItem(4000, "~File").setSubmenu());
  bar.addText(4001, "~Open", 4000);
  bar.addSeparator(4000);
  bar.addText(4002, "~Save", 4000);
  bar.addItem(IMenuItem(0, "~More").setSubmenu(), 4000);
  frame.show();
  QMenu* file = topAction(frame, 0)->menu();
  file->popup(QPoint(20, 20));
  file->setActiveAction(file->actions()[3]);
  QTest::keyClick(file, Qt::Key_F1);
  file->setActiveAction(file->actions()[0]);
  QTest::keyClick(file, Qt::Key_F1);
  EXPECT_TRUE(file->isVisible());  // the menu stays open
  file->hide();
  EXPECT_FALSE(bar.requestItemHelp(4002));  // not taken by the handler
  EXPECT_TRUE(bar.requestItemHelpAt(3, 4000));
  EXPECT_FALSE(bar.requestItemHelpAt(1, 4000));  // a separator asks nothing
  EXPECT_EQ(helps.asked, (std::vector<Help::Asked>{{IMenuHelpEvent::noId, 4000, 3},
                                                  {4001, 4000, 0},
                                                  {4002, 4000, 2},
                                                  {IMenuHelpEvent::noId, 4000, 3}}));
}

TEST_F(CorvelTest, AWindowTellsThePointerItShows) {
  IFrameWindow frame("Pointer", 401);
  ICanvas view(1, &frame, &frame);
  EXPECT_EQ(view.pointer(), IWindow::Pointer::arrow);
  for (auto p : {IWindow::Pointer::text, IWindow::Pointer::wait, IWindow::Pointer::hand, IWindow::Pointer::arrow}) {
    view.setPointer(p);
    EXPECT_EQ(view.pointer(), p);
  }
}

TEST_F(CorvelTest, PushButtonsSendCommandsUpToTheFrameAndHelpButtonsAskForHelp) {
  IFrameWindow frame("Dialog", 9500);
  IMultiCellCanvas client(32776, &frame, &frame);
  frame.setClient(&client);
  ISetCanvas buttons(9999, &client, &client);
  IPushButton ok(1, &buttons, &buttons);
  IPushButton help(3, &buttons, &buttons, IRectangle(), IWindow::visible | IPushButton::helpButton);
  ok.setText("~OK");
  client.addToCell(&buttons, 1, 2);
  Commands cmds;
  cmds.handleEventsFor(&frame);
  struct Help : IHelpHandler {
    std::vector<unsigned long> ids;
    bool help(IControlEvent& e) override {
      ids.push_back(e.controlId());
      return true;
    }
  } helps;
  helps.handleEventsFor(&frame);
  ok.click();
  help.click();
  EXPECT_EQ(cmds.ids, std::vector<unsigned long>{1});
  EXPECT_EQ(cmds.sources, std::vector<ICommandEvent::Source>{ICommandEvent::pushButton});
  EXPECT_EQ(helps.ids, std::vector<unsigned long>{3});
  EXPECT_EQ(ok.text(), "&OK");
}

TEST_F(CorvelTest, EntryFieldsComboBoxesAndListBoxes) {
  IFrameWindow frame("Fields", 1);
  ISetCanvas c(2, &frame, &frame);
  frame.setClient(&c);
  IEntryField entry(2204, &c, &c);
  entry.setLimit(5);
  frame.show();
  testkit::typeText(entry, "1234567");
  EXPECT_EQ(entry.text(), "12345");
  entry.selectAll();
  EXPECT_EQ(entry.selectedText(), "12345");
  entry.disableDataUpdate();
  testkit::typeText(entry, "9");
  EXPECT_EQ(entry.text(), "12345");
  EXPECT_FALSE(entry.isWriteable());

  IComboBox combo(1311, &c, &c);
  combo.addAsLast("LOCATE x");
  combo.addAsLast("CHANGE /a/b/");
  combo.addAsFirst("TOP");
  combo.setMinimumRows(8);
  EXPECT_EQ(combo.minimumRows(), 8u);
  EXPECT_TRUE(combo.isEditable());
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(0), "TOP");
  combo.setText("BOTTOM");
  EXPECT_EQ(combo.text(), "BOTTOM");
  EXPECT_EQ(combo.selection(), IComboBox::notFound);
  combo.select(2);
  EXPECT_EQ(combo.text(), "CHANGE /a/b/");
  EXPECT_EQ(combo.locateText("TOP"), 0);
  EXPECT_THROW(combo.select(3), IInvalidParameter);

  IComboBox fixed(1312, &c, &c, IRectangle(), IWindow::visible | IComboBox::readOnlyDropDownType);
  fixed.addAsLast("READ");
  fixed.addAsLast("WRITE");
  EXPECT_FALSE(fixed.isEditable());
  fixed.setText("WRITE");
  EXPECT_EQ(fixed.selection(), 1);
  EXPECT_THROW(fixed.setText("NONE"), IInvalidParameter);

  struct Select : ISelectHandler {
    int selects = 0, enters = 0;
    bool selected(IControlEvent&) override { return ++selects, true; }
    bool enter(IControlEvent&) override { return ++enters, true; }
  } sel;
  sel.handleEventsFor(&frame);
  IListBox list(2010, &c, &c);
  for (const char* m : {"A", "B", "C"}) list.addAsLast(m);
  list.select(1);  // programmatic: no notice
  EXPECT_EQ(sel.selects, 0);
  EXPECT_EQ(list.selection(), 1);
  list.select(2);
  EXPECT_EQ(list.selections(), std::vector<long>{2});  // single selection
  list.remove(0);
  EXPECT_EQ(list.itemText(0), "B");
  EXPECT_EQ(list.locateText("C"), 1);
}

TEST_F(CorvelTest, ScrollBarsReportUserActionsAndMoveOnlyWhenTheProgramSaysSo) {
  IFrameWindow frame("Scroll", 1);
  ICanvas client(32776, &frame, &frame);
  frame.setClient(&client);
  IScrollBar bar(71, &client, &client, IRectangle(0, 0, 16, 200));
  bar.setScrollBoxRange({1, 500});
  bar.setVisibleCount(40);
  bar.moveScrollBoxTo(100);
  EXPECT_EQ(bar.scrollBoxRange(), (IScrollBar::Range{1, 500}));
  EXPECT_EQ(bar.visibleCount(), 40u);
  EXPECT_EQ(bar.scrollBoxPosition(), 100);

  struct Scrolls : IScrollHandler {
    std::vector<std::pair<IScrollEvent::Kind, int>> seen;
    bool note(IScrollEvent& e) { return seen.emplace_back(e.kind(), e.newPosition()), true; }
    bool lineUp(IScrollEvent& e) override { return note(e); }
    bool lineDown(IScrollEvent& e) override { return note(e); }
    bool pageUp(IScrollEvent& e) override { return note(e); }
    bool pageDown(IScrollEvent& e) override { return note(e); }
    bool scrollBoxTrack(IScrollEvent& e) override { return note(e); }
    bool scrollBoxPosition(IScrollEvent& e) override { return note(e); }
  } scrolls;
  scrolls.handleEventsFor(&client);  // the scroll bar's parent, as the view window binds it

  auto* q = static_cast<QScrollBar*>(widgetOf(bar));
  EXPECT_EQ(q->maximum(), 500 - 40 + 1);  // the box's last position shows the range's end
  const std::pair<QAbstractSlider::SliderAction, IScrollEvent::Kind> table[] = {
      {QAbstractSlider::SliderSingleStepSub, IScrollEvent::lineUp},
      {QAbstractSlider::SliderSingleStepAdd, IScrollEvent::lineDown},
      {QAbstractSlider::SliderPageStepSub, IScrollEvent::pageUp},
      {QAbstractSlider::SliderPageStepAdd, IScrollEvent::pageDown}};
  for (auto& [action, kind] : table) {
    scrolls.seen.clear();
    q->triggerAction(action);
    ASSERT_EQ(scrolls.seen.size(), 1u);
    EXPECT_EQ(scrolls.seen[0].first, kind);
    EXPECT_EQ(bar.scrollBoxPosition(), 100);  // not moved by the bar itself
  }
  scrolls.seen.clear();
  q->setSliderDown(true);
  q->setSliderPosition(250);
  q->setSliderDown(false);
  ASSERT_GE(scrolls.seen.size(), 2u);
  EXPECT_EQ(scrolls.seen.front(), std::make_pair(IScrollEvent::scrollBoxTrack, 250));
  EXPECT_EQ(scrolls.seen.back(), std::make_pair(IScrollEvent::scrollBoxPosition, 250));

  // A range that fits in one screen: the box fills the bar.
  bar.setScrollBoxRange({1, 10});
  bar.setVisibleCount(10);
  EXPECT_EQ(q->maximum(), q->minimum());
}

TEST_F(CorvelTest, ToolBarButtonsByIdGroupsViewsAndFlyOverHelp) {
  IFrameWindow frame("Tools", 400);
  ICanvas client(32776, &frame, &frame);
  frame.setClient(&client);
  IToolBar bar(73, &frame);
  IStaticText fly(69, &bar, &bar);
  IToolBarButton save(4005, &bar, "Save");
  IToolBarButton find(4050, &bar, "Find");
  IToolBarButton user(6900, &bar, "my_macro");
  bar.addAsLast(&save);
  bar.addAsLast(&find, true);
  bar.addAsFirst(&user);
  EXPECT_EQ(bar.buttons(), (std::vector<IWindow*>{&user, &save, &find}));
  EXPECT_EQ(bar.windowWithId(4050), &find);
  bar.setButtonView(IToolBar::textView);
  EXPECT_EQ(save.view(), IToolBar::textView);
  user.setView(IToolBar::bitmapAndTextView);
  bar.setButtonView(IToolBar::bitmapView);
  EXPECT_EQ(user.view(), IToolBar::bitmapAndTextView);  // its own view stays
  EXPECT_EQ(save.view(), IToolBar::bitmapView);
  IImage bitmap(ISize(16, 16), IColor::red);
  save.setBitmap(bitmap);
  EXPECT_TRUE(save.hasBitmap());

  Commands cmds;
  cmds.handleEventsFor(&frame);
  find.click();
  EXPECT_EQ(cmds.ids, std::vector<unsigned long>{4050});
  EXPECT_EQ(cmds.sources, std::vector<ICommandEvent::Source>{ICommandEvent::toolBar});

  IFlyOverHelpHandler help(&fly, 100, 100);
  help.setHelpText(4005, "Save", "Save the current file");
  help.handleEventsFor(&bar);
  frame.show();
  testkit::hover(save);
  EXPECT_EQ(fly.text(), "Save the current file");
  EXPECT_EQ(help.currentWindowId(), 4005u);
  testkit::hover(find);  // no texts for it
  EXPECT_EQ(fly.text(), "");
  help.disable();
  testkit::hover(save);
  EXPECT_EQ(fly.text(), "");
  bar.remove(&save);
  EXPECT_EQ(bar.buttons(), (std::vector<IWindow*>{&user, &find}));
}

// Buttons and the long-text control are the program's objects: one may be deleted while the tool
// bar and the fly-over handler still know it.
TEST_F(CorvelTest, ToolBarAndFlyOverHelpForgetDeletedButtonsAndControls) {
  IFrameWindow frame("Tools", 400);
  ICanvas client(32776, &frame, &frame);
  frame.setClient(&client);
  IToolBar bar(73, &frame);
  auto* fly = new IStaticText(69, &bar, &bar);
  auto* save = new IToolBarButton(4005, &bar, "Save");
  IToolBarButton find(4050, &bar, "Find");
  bar.addAsLast(save).addAsLast(&find, true);
  IFlyOverHelpHandler help(fly);
  help.setHelpText(4005, "Save", "Save the current file").setHelpText(4050, "Find", "Find text");
  help.handleEventsFor(&bar);
  frame.show();

  delete save;
  EXPECT_EQ(bar.buttons(), std::vector<IWindow*>{&find});
  IToolBarButton undo(4010, &bar, "Undo");
  bar.addAsFirst(&undo);  // lays the bar out again
  EXPECT_EQ(bar.buttons(), (std::vector<IWindow*>{&undo, &find}));

  testkit::hover(find);
  EXPECT_EQ(fly->text(), "Find text");
  delete fly;
  EXPECT_EQ(help.longTextControl(), nullptr);
  testkit::hover(undo);  // leaves find: the long text would be cleared
  testkit::hover(find);
  EXPECT_EQ(help.currentWindowId(), 4050u);
}

// The window and the test responder read one key table both ways: every virtual key the
// responder sends arrives as that key.
TEST_F(CorvelTest, EveryVirtualKeySentArrivesAsItself) {
  IFrameWindow frame("Keys", 1, nullptr, IRectangle(0, 0, 300, 200));
  ICanvas text(71, &frame, &frame);
  text.setAcceptsFocus(true);
  frame.setClient(&text);
  struct Keys : IKeyboardHandler {
    std::vector<IKeyboardEvent::VirtualKey> virt;
    bool virtualKey(IKeyboardEvent& e) override {
      if (!e.isUpTransition()) virt.push_back(e.virtualKey());
      return true;
    }
  } keys;
  keys.handleEventsFor(&text);
  frame.show();
  text.setFocus();
  for (int k = IKeyboardEvent::esc; k <= IKeyboardEvent::printScreen; ++k) {
    auto key = static_cast<IKeyboardEvent::VirtualKey>(k);
    keys.virt.clear();
    testkit::keyClick(text, key);
    ASSERT_FALSE(keys.virt.empty()) << k;
    EXPECT_EQ(keys.virt.front(), key) << k;
  }
}

TEST_F(CorvelTest, KeysAndMouseReachTheCanvasHandlers) {
  IFrameWindow frame("Text", 1, nullptr, IRectangle(0, 0, 300, 200));
  ICanvas text(70, &frame, &frame);
  text.setAcceptsFocus(true);
  frame.setClient(&text);
  struct Keys : IKeyboardHandler {
    std::vector<IKeyboardEvent::VirtualKey> virt;
    std::string chars;
    std::vector<bool> ctrl;
    bool virtualKey(IKeyboardEvent& e) override {
      if (e.virtualKey() == IKeyboardEvent::shift || e.virtualKey() == IKeyboardEvent::ctrl) return false;
      virt.push_back(e.virtualKey());
      return true;
    }
    bool characterKey(IKeyboardEvent& e) override {
      chars += static_cast<char>(e.character());
      ctrl.push_back(e.isCtrlDown());
      return true;
    }
  } keys;
  struct Mouse : IMouseHandler {
    std::vector<std::tuple<int, IMouseClickEvent::Action, IPoint, bool>> clicks;
    bool mouseClicked(IMouseClickEvent& e) override {
      clicks.emplace_back(e.mouseButton(), e.mouseAction(), e.mousePosition(), e.isCtrlDown());
      return true;
    }
  } mouse;
  keys.handleEventsFor(&text);
  mouse.handleEventsFor(&text);
  frame.show();
  text.setFocus();

  testkit::keyClick(text, IKeyboardEvent::tab);  // the canvas wants all keys, Tab too
  testkit::keyClick(text, IKeyboardEvent::f3, testkit::shift);
  testkit::keyClick(text, IKeyboardEvent::pageDown);
  testkit::typeText(text, "ab");
  testkit::keyClick(text, 'a', testkit::ctrl);
  EXPECT_EQ(keys.virt, (std::vector<IKeyboardEvent::VirtualKey>{IKeyboardEvent::tab, IKeyboardEvent::f3,
                                                                 IKeyboardEvent::pageDown}));
  EXPECT_EQ(keys.chars, "aba");  // Ctrl+A is the key's own letter, not a control code
  EXPECT_EQ(keys.ctrl.back(), true);

  testkit::mouseClick(text, 1, IPoint(40, 30), testkit::ctrl);
  testkit::mouseDoubleClick(text, 2, IPoint(5, 6));
  ASSERT_EQ(mouse.clicks.size(), 6u);
  EXPECT_EQ(mouse.clicks[0], std::make_tuple(1, IMouseClickEvent::down, IPoint(40, 30), true));
  EXPECT_EQ(mouse.clicks[1], std::make_tuple(1, IMouseClickEvent::up, IPoint(40, 30), true));
  const IMouseClickEvent::Action twice[] = {IMouseClickEvent::down, IMouseClickEvent::up,
                                            IMouseClickEvent::doubleClick, IMouseClickEvent::up};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mouse.clicks[2 + i], std::make_tuple(2, twice[i], IPoint(5, 6), false)) << i;
}

TEST_F(CorvelTest, SplitMultiCellAndSetCanvasesLayOutTheirWindows) {
  IFrameWindow frame("Layout", 1, nullptr, IRectangle(0, 0, 400, 300));
  ISplitCanvas split(32776, &frame, &frame);
  frame.setClient(&split);
  ICanvas left(1, &split, &split), right(2, &split, &split);
  EXPECT_EQ(split.orientation(), ISplitCanvas::verticalSplit);
  frame.show();
  testkit::processEvents();
  EXPECT_LT(left.rect().left, right.rect().left);  // side by side
  split.setOrientation(ISplitCanvas::horizontalSplit);
  testkit::processEvents();
  EXPECT_LT(left.rect().top, right.rect().top);  // one above the other
  split.setSplitWindowPercentage(&left, 25);
  testkit::processEvents();
  EXPECT_NEAR(split.splitWindowPercentage(&left), 25, 3);

  IFrameWindow dlg("Grid", 2, nullptr, IRectangle(0, 0, 300, 200));
  IMultiCellCanvas grid(32776, &dlg, &dlg);
  dlg.setClient(&grid);
  IStaticText label(10, &grid, &grid);
  label.setText("Line number:");
  IEntryField field(11, &grid, &grid);
  grid.addToCell(&label, 2, 2).addToCell(&field, 3, 2);
  grid.setColumnWidth(1, 10).setRowHeight(1, 10).setColumnWidth(3, 80, true);
  EXPECT_EQ(grid.columnWidth(1), 10);
  EXPECT_THROW(grid.addToCell(&field, 0, 1), IInvalidParameter);
  dlg.show();
  testkit::processEvents();
  EXPECT_GE(label.rect().left, 10);
  EXPECT_GE(label.rect().top, 10);
  EXPECT_GE(field.rect().left, label.rect().right);
  EXPECT_EQ(field.rect().top, label.rect().top);
  EXPECT_GE(field.rect().width(), 80);
}

TEST_F(CorvelTest, FrameCloseGoesThroughTheSystemCommandAndStates) {
  auto* frame = new IFrameWindow("Closing", 1, nullptr, IRectangle(0, 0, 200, 100));
  Commands cmds;
  cmds.takeClose = true;
  cmds.handleEventsFor(frame);
  struct Frames : IFrameHandler {
    int closes = 0;
    bool closed(IFrameEvent&) override { return ++closes, false; }
  } frames;
  frames.handleEventsFor(frame);
  frame->show();
  frame->close();
  EXPECT_EQ(cmds.system, std::vector<unsigned long>{ISystemCommand::close});
  EXPECT_EQ(frames.closes, 0);
  EXPECT_TRUE(frame->isVisible());  // the handler kept it

  frame->maximize();
  EXPECT_TRUE(frame->isMaximized());
  frame->restore();
  EXPECT_FALSE(frame->isMaximized());

  bool gone = false;
  struct Watch : IFrameWindow {
    bool* flag;
    Watch(bool* f) : IFrameWindow("Auto", 2), flag(f) {}
    ~Watch() override { *flag = true; }
  };
  cmds.takeClose = false;
  frame->setAutoDeleteObject();
  auto* other = new Watch(&gone);
  other->setAutoDeleteObject();
  other->show();
  other->close();  // nobody takes it: the frame and its object go
  EXPECT_TRUE(testkit::waitFor([&] { return gone; }));
  delete frame;
}

TEST_F(CorvelTest, AFrameKeepsItsOwnIconUntilItIsTakenAway) {
  IFrameWindow frame("Icon", 3);
  EXPECT_TRUE(frame.icon().isNull());
  frame.setIcon(IImage(ISize(4, 3), IColor(10, 20, 30)));
  const IImage icon = frame.icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.size().width, 4);
  EXPECT_EQ(icon.pixel(1, 1), IColor(10, 20, 30));
  frame.setIcon(IImage());
  EXPECT_TRUE(frame.icon().isNull());
}

TEST_F(CorvelTest, ContainerHoldsATreeOfObjectsInTreeAndIconViews) {
  IFrameWindow frame("Rings", 1);
  IContainerControl rings(5001, &frame, &frame);
  frame.setClient(&rings);
  auto ring1 = rings.addObject("Ring 1");
  auto ring2 = rings.addObject("Ring 2");
  auto a = rings.addObject("/src/a.c", ring1);
  auto b = rings.addObject("/src/b.c", ring1);
  auto c = rings.addObject("/src/c.c", ring1, a);  // after a
  EXPECT_EQ(rings.children(), (std::vector<IContainerControl::Object>{ring1, ring2}));
  EXPECT_EQ(rings.children(ring1), (std::vector<IContainerControl::Object>{a, c, b}));
  EXPECT_EQ(rings.parentObject(c), ring1);
  EXPECT_EQ(rings.objectCount(), 5u);
  EXPECT_THROW(rings.addObject("x", ring2, a), IInvalidParameter);  // a is not ring 2's

  struct Select : ISelectHandler {
    int selects = 0;
    bool selected(IControlEvent&) override { return ++selects, true; }
  } sel;
  sel.handleEventsFor(&frame);
  rings.select(b);
  EXPECT_EQ(sel.selects, 0);  // programmatic
  EXPECT_EQ(rings.selectedObjects(), std::vector<IContainerControl::Object>{b});
  rings.expand(ring1);
  EXPECT_TRUE(rings.isExpanded(ring1));
  rings.setView(IContainerControl::iconView);
  EXPECT_EQ(rings.view(), IContainerControl::iconView);
  EXPECT_TRUE(rings.isSelected(b));  // one selection behind both views

  rings.removeObject(ring1);  // takes its files along
  EXPECT_EQ(rings.objectCount(), 1u);
  EXPECT_THROW(rings.objectText(a), IInvalidParameter);
  rings.setObjectText(ring2, "Ring 2 (saved)");
  EXPECT_EQ(rings.objectText(ring2), "Ring 2 (saved)");
}

TEST_F(CorvelTest, KeysTypedIntoAComboBoxReachItsKeyboardHandlerOnce) {
  IFrameWindow frame("Command line", 1);
  ISetCanvas c(2, &frame, &frame);
  frame.setClient(&c);
  IComboBox line(76, &c, &c);
  struct Keys : IKeyboardHandler {
    std::string seen;
    int enters = 0;
    bool characterKey(IKeyboardEvent& e) override {
      seen += static_cast<char>(e.character());
      return e.character() == 'x';  // the command line swallows x
    }
    bool virtualKey(IKeyboardEvent& e) override {
      if (e.virtualKey() == IKeyboardEvent::newLine) ++enters;
      return false;
    }
  } keys;
  keys.handleEventsFor(&line);
  frame.show();
  line.setFocus();
  testkit::typeText(line, "axb");
  testkit::keyClick(line, IKeyboardEvent::newLine);
  EXPECT_EQ(keys.seen, "axb");
  EXPECT_EQ(keys.enters, 1);  // once, though the entry field lets Enter go on to the box
  EXPECT_EQ(line.text(), "ab");
}

TEST_F(CorvelTest, TitleShowsObjectAndViewTextAndHearsTheFrameResize) {
  IFrameWindow frame("Editor", 400, nullptr, IRectangle(0, 0, 300, 200));
  ITitle title(&frame, "Editor");
  EXPECT_EQ(frame.title(), "Editor");
  title.setViewText("/home/u/src/payroll.cbl");
  EXPECT_EQ(frame.title(), "Editor - /home/u/src/payroll.cbl");
  struct Sizes : IResizeHandler {
    std::vector<int> widths;
    bool windowResize(IResizeEvent& e) override { return widths.push_back(e.newSize().width), false; }
  } sizes;
  sizes.handleEventsFor(&title);
  frame.show();
  frame.sizeTo(ISize(500, 200));
  testkit::processEvents();
  ASSERT_FALSE(sizes.widths.empty());
  EXPECT_EQ(sizes.widths.back(), 500);
  EXPECT_EQ(title.size().width, 500);
  EXPECT_GT(title.textWidth(std::string(200, 'W')), title.size().width);  // would need shortening
  EXPECT_LT(title.textWidth("Ed"), title.size().width);
}

TEST_F(CorvelTest, CheckRadioAndSpinButtonsAndTheDefaultButton) {
  IFrameWindow frame("Options", 1);
  ISetCanvas c(2, &frame, &frame);
  c.setDeckOrientation(ISetCanvas::verticalDecks);
  frame.setClient(&c);
  ICheckBox wrap(10, &c, &c);
  wrap.setText("~Wrap");
  ISetCanvas group(11, &c, &c);
  IRadioButton r1(12, &group, &group), r2(13, &group, &group), r3(14, &group, &group);
  ISpinButton spin(15, &c, &c);
  IPushButton ok(1, &c, &c, IRectangle(), IWindow::visible | IPushButton::defaultButton);
  struct Both : IHandler {
    std::vector<unsigned long> selects, edits;
    bool dispatchHandlerEvent(IEvent& e) override {
      if (e.eventId() == IEvent::select) return selects.push_back(e.parameter1()), true;
      if (e.eventId() == IEvent::change) return edits.push_back(e.parameter1()), true;
      return false;
    }
  } notes;
  notes.handleEventsFor(&frame);
  Commands cmds;
  cmds.handleEventsFor(&frame);
  frame.show();

  wrap.select();
  EXPECT_TRUE(wrap.isSelected());
  EXPECT_TRUE(notes.selects.empty());  // programmatic
  wrap.click();
  EXPECT_FALSE(wrap.isSelected());
  EXPECT_EQ(notes.selects, std::vector<unsigned long>{10});

  r2.select();
  EXPECT_EQ(r1.selectedIndex(), 1);
  r3.click();
  EXPECT_FALSE(r2.isSelected());  // one of a group
  EXPECT_EQ(r1.selectedIndex(), 2);
  EXPECT_EQ(notes.selects.back(), 14u);

  spin.setRange(1, 15);
  spin.spinTo(40);
  EXPECT_EQ(spin.value(), 15);  // kept within the range
  EXPECT_EQ(spin.lowerLimit(), 1);
  EXPECT_TRUE(notes.edits.empty());
  spin.setFocus();
  testkit::keyClick(spin, IKeyboardEvent::down);
  EXPECT_EQ(spin.value(), 14);
  EXPECT_EQ(notes.edits, std::vector<unsigned long>{15});

  EXPECT_TRUE(ok.isDefault());
  wrap.setFocus();
  testkit::keyClick(wrap, IKeyboardEvent::newLine);  // Enter in the dialog presses its default button
  EXPECT_EQ(cmds.ids, std::vector<unsigned long>{1});
}

TEST_F(CorvelTest, FocusHandlersHearTheFocusComeAndGo) {
  IFrameWindow frame("Focus", 1);
  ISetCanvas c(2, &frame, &frame);
  frame.setClient(&c);
  ICanvas text(70, &c, &c, IRectangle(0, 0, 50, 50));
  text.setAcceptsFocus(true);
  IEntryField line(76, &c, &c);
  struct Focus : IFocusHandler {
    std::vector<std::string> seen;
    bool gotFocus(IFocusEvent&) override { return seen.push_back("got"), false; }
    bool lostFocus(IFocusEvent&) override { return seen.push_back("lost"), false; }
  } focus;
  focus.handleEventsFor(&text);
  frame.show();
  frame.activate();
  text.setFocus();
  EXPECT_TRUE(testkit::waitFor([&] { return text.hasFocus(); }));
  EXPECT_EQ(IWindow::focusWindow(), &text);
  line.setFocus();
  EXPECT_TRUE(testkit::waitFor([&] { return line.hasFocus(); }));
  EXPECT_EQ(focus.seen, (std::vector<std::string>{"got", "lost"}));
}

// A handler may destroy its own window (a pop-up that goes when it loses the focus, a key that
// closes a pane) and still let the event go on: nothing of the window may be touched afterwards.
TEST_F(CorvelTest, AHandlerThatDestroysItsWindowEndsTheEventThere) {
  IFrameWindow frame("Gone", 1);
  ISetCanvas c(2, &frame, &frame);
  frame.setClient(&c);
  IEntryField line(76, &c, &c);
  struct Closer : IHandler {
    IWindow* target = nullptr;
    unsigned long onEvent = 0;
    int calls = 0;
    bool dispatchHandlerEvent(IEvent& e) override {
      bool lost = e.eventId() == IEvent::focus && e.parameter1() == 0;
      bool f1 = e.eventId() == IEvent::key && static_cast<IKeyboardEvent&>(e).virtualKey() == IKeyboardEvent::f1 &&
                !static_cast<IKeyboardEvent&>(e).isUpTransition();
      if (!target || !((onEvent == IEvent::focus && lost) || (onEvent == IEvent::key && f1))) return false;
      ++calls;
      IWindow* t = target;
      target = nullptr;
      delete t;
      return false;  // not consumed: the window is gone all the same
    }
  };
  frame.show();
  frame.activate();

  for (unsigned long kind : {IEvent::focus, IEvent::key}) {
    SCOPED_TRACE(kind == IEvent::focus ? "focus lost" : "F1");
    auto* pane = new ICanvas(70, &c, &c, IRectangle(0, 0, 50, 50));
    pane->setAcceptsFocus(true);
    Closer closer;
    closer.target = pane;
    closer.onEvent = kind;
    closer.handleEventsFor(pane);
    pane->setFocus();
    ASSERT_TRUE(testkit::waitFor([&] { return pane->hasFocus(); }));
    if (kind == IEvent::focus) {
      line.setFocus();
      EXPECT_TRUE(testkit::waitFor([&] { return line.hasFocus(); }));
    } else {
      testkit::keyClick(*pane, IKeyboardEvent::f1);
    }
    testkit::processEvents();
    EXPECT_EQ(closer.calls, 1);
    EXPECT_EQ(c.windowWithId(70), nullptr);
  }
}
