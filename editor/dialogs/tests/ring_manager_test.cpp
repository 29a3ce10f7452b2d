// The ring manager frame over real ring windows: what its containers list, how it follows the
// rings, the saved rings it renames and opens, its menus, and the drops on its containers.
#include "window/tests/ring_fixture.h"

#include "dialog_files.h"

#include "commands/rings.h"
#include "commands/setquery/settings_store.h"
#include "dialogs/ring_manager.h"
#include "dialogs/ring_manager_store.h"
#include "files/views.h"
#include "platform/system/profile_store.h"
#include "quiledit/binding.h"
#include "quiledit/model.h"
#include "window/frame_services.h"

#include <corvel/canvas.h>
#include <corvel/controls.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Object = RingManager::Object;

// Drives the ring manager over real ring windows and compares its two containers, active() and
// saved(), with the rings that exist and with the saved rings in the settings store. The fixture
// empties the store of saved rings before and after a test, helpers build the rings, and open()
// brings up the frame, whose one instance ringManager() returns. Entries are named by Object
// handles from ringEntry, viewEntry or children. Some effects arrive through queued events, so
// many cases run the event queue before they look at the result.
class RingManagerTest : public windowtest::RingWindowTest {
 protected:
  void SetUp() override {
    RingWindowTest::SetUp();
    store = editorsettings::open();
    ASSERT_NE(store, nullptr);
    // A ring left in the store would show up in the listed texts and would also keep the ring
    // manager from closing by itself, so each test starts with none.
    for (const std::string& n : saved().names()) saved().remove(n);
  }
  void TearDown() override {
    // The frame goes before the ring windows it lists are torn down. When a test has closed it
    // already the pointer is null and the delete does nothing.
    delete ringManager();
    corvel::testkit::processEvents(20);
    for (const std::string& n : saved().names()) saved().remove(n);
    RingWindowTest::TearDown();
  }
  ringmanager::SavedRings& saved() {
    // Made on first use, over the store that is open at that moment. A test that closes the store
    // has to reset rings_ first, so that the next call binds to the reopened one.
    if (!rings_) rings_ = std::make_unique<ringmanager::SavedRings>(*store, root->instanceName);
    return *rings_;
  }
  RingManager* open() {
    EXPECT_EQ(showRingManager(), 1);
    return ringManager();
  }
  // The texts of a container: each top-level entry followed by its children, indented.
  static std::vector<std::string> texts(corvel::IContainerControl& c) {
    std::vector<std::string> out;
    // Handle 0 stands for the container itself, so its children are the top-level entries. In a
    // drop the same 0 as target means free space.
    for (Object r : c.children(0)) {
      out.push_back(c.objectText(r));
      for (Object k : c.children(r)) out.push_back("  " + c.objectText(k));
    }
    return out;
  }
  // Views a and b in one ring, c in another.
  struct TwoRings {
    DocView *a, *b, *c;
    ViewWindow *wa, *wc;
  };
  TwoRings twoRings() {
    TwoRings r{make({"a"}, "a.c"), make({"b"}, "b.c"), make({"c"}, "c.c"), nullptr, nullptr};
    r.wa = ring(r.a);
    ring(r.b);
    r.wc = ring(r.c);
    // View b is given a window first and then moved into a's ring by number; the number is known
    // only at run time, so the command is put together here. When the move fails both windows are
    // set to null, which the callers check.
    if (qlqli(r.b, ("set ringnum " + std::to_string(r.wa->ringNumber())).c_str()) != 0)
      r.wa = r.wc = nullptr;
    return r;
  }
  // The saved ring "Old" of A.C and an active ring of /w/a.c, both listed by the ring manager.
  struct OldAndActive {
    RingManager* m = nullptr;
    Object old = 0, active = 0;
  };
  // The ring is saved before the frame opens, so that it is listed from the start. Each early
  // return leaves m null, so a caller need only check m to know that the handles are good.
  OldAndActive oldAndActive() {
    OldAndActive r;
    if (!saved().save("Old", {"A.C"})) return r;
    ViewWindow* w = ring(make({"a"}, "/w/a.c"));
    RingManager* m = open();
    if (!m || m->saved().children(0).size() != 1) return r;
    return {m, m->saved().children(0).at(0), m->ringEntry(w)};
  }
  static std::string ringLabel(ViewWindow* w) { return "Ring" + std::to_string(w->ringNumber()); }
  platform::system::ProfileStore* store = nullptr;
  std::unique_ptr<ringmanager::SavedRings> rings_;
};

TEST_F(RingManagerTest, ListsTheRingsWithTheirViewsAndTheSavedRingsWithTheirFiles) {
  ASSERT_TRUE(saved().save("Two", {"A.C", "B.C"}));
  auto [a, b, c, wa, wc] = twoRings();
  ASSERT_TRUE(wa && wc);
  corvel::testkit::processEvents(20);

  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  std::vector<std::string> active = texts(m->active());
  // The first ring gives three lines, its own and two views, and the second gives two, which makes
  // five. The second ring's line is therefore at index 3.
  ASSERT_EQ(active.size(), 5u);
  // rfind with position 0 matches only at the start, so this tests a prefix; the rest of the label
  // is left open.
  EXPECT_EQ(active[0].rfind(ringLabel(wa) + " - ", 0), 0u) << active[0];
  EXPECT_EQ(active[3].rfind(ringLabel(wc) + " - ", 0), 0u) << active[3];
  EXPECT_EQ(m->active().children(m->ringEntry(wa)).size(), 2u);
  EXPECT_EQ(texts(m->saved()), (std::vector<std::string>{"Two", "  A.C", "  B.C"}));
  EXPECT_FALSE(m->isEmpty());

  // A view that goes into a ring of its own brings its ring's entry with it.
  ASSERT_EQ(qlqli(b, "goring new"), 0);
  corvel::testkit::processEvents(20);
  // The rings are now those of a, c and b. The window of b has changed with the command, so its
  // ring entry is looked up through b->hostWindow and not through wa.
  EXPECT_EQ(m->active().children(0).size(), 3u);
  EXPECT_EQ(m->active().children(m->ringEntry(wa)).size(), 1u);
  ASSERT_NE(m->viewEntry(b), 0u);
  EXPECT_EQ(m->active().parentObject(m->viewEntry(b)), m->ringEntry(b->hostWindow));
}

TEST_F(RingManagerTest, GoesAndComesBackWithTheMinimisedEditor) {
  DocView* a = make({"a"}, "a.c");
  ring(a);
  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  m->show();
  ASSERT_TRUE(m->isVisible());
  qulminimizeall(a);
  EXPECT_FALSE(m->isVisible());
  qulrestoreall();
  EXPECT_TRUE(m->isVisible());
}

TEST_F(RingManagerTest, ClosesOfItselfWhenTheLastRingGoesAndNothingIsSaved) {
  DocView* a = make({"a"}, "a.c");
  ring(a);
  ASSERT_NE(open(), nullptr);
  qulunringview(a);
  // The frame may still exist when qulunringview returns, so events run until the pointer is null,
  // with 2000 as the limit of the wait.
  EXPECT_TRUE(editortest::pumpUntil([] { return ringManager() == nullptr; }, 2000));
}

TEST_F(RingManagerTest, IsDeletedOnceHoweverOftenItIsClosedBeforeTheDeletionRuns) {
  // The deletion waits for the event window.
  ASSERT_EQ(lexcreateeventwindow(), 0);
  DocView* a = make({"a"}, "a.c");
  ring(a);
  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->run(RingManager::kClose));
  // kClose has only asked for the deletion: the same object still lives here, so the second kClose
  // may be sent to it.
  ASSERT_EQ(ringManager(), m);
  EXPECT_TRUE(m->run(RingManager::kClose));
  // The last ring going while the deletion waits would ask for it once more.
  qulunringview(a);
  EXPECT_TRUE(editortest::pumpUntil([] { return ringManager() == nullptr; }, 2000));
  corvel::testkit::processEvents(20);

  // Deleted at once (as at editor end) while its deletion waits: the waiting one lets it be.
  m = open();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->run(RingManager::kClose));
  delete ringManager();
  corvel::testkit::processEvents(20);
  EXPECT_EQ(ringManager(), nullptr);
  closeeventwindow(1);
}

TEST_F(RingManagerTest, TheEditorEndDeletesItWithItsSettingsWritten) {
  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->run(RingManager::kTextView));
  // With the key removed, the value read below can only have been written by the editor's end and
  // not by an earlier change of the view.
  store->deleteKey(editorsettings::kApplication, "RINGMGR_ACTIVEVIEW");
  rings::editorEnds();
  EXPECT_EQ(ringManager(), nullptr);
  auto mode = store->getInteger(editorsettings::kApplication, "RINGMGR_ACTIVEVIEW");
  ASSERT_TRUE(mode);
  // The text view chosen above is stored as 0.
  EXPECT_EQ(*mode, 0);
  // With nobody watching the end is heard by none.
  rings::editorEnds();
}

TEST_F(RingManagerTest, AChangedDocumentIsListedAndSavedUnderItsNameAlone) {
  DocView* a = make({"a"}, "a.c");
  ViewWindow* wa = ring(a);
  // The flag is set first and the title made anew from it. Both the entry's text and the stored
  // file name must still be the bare document name.
  a->document->docOptions3 |= DOC3_CHANGED;
  ASSERT_EQ(qulsettitle(a), 1);
  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  const std::string name = a->document->name;
  EXPECT_EQ(m->active().objectText(m->viewEntry(a)), name);
  EXPECT_EQ(m->saveAs(m->ringEntry(wa), "Changed"), 1);
  EXPECT_EQ(saved().files("Changed"), (std::vector<std::string>{name}));
  // Takes the flag off again, so that the teardown does not get a changed document.
  a->document->docOptions3 &= ~DOC3_CHANGED;
}

TEST_F(RingManagerTest, KeepsItsSavedRingsOpenWhenTheLastRingGoes) {
  ASSERT_TRUE(saved().save("Kept", {"A.C"}));
  DocView* a = make({"a"}, "a.c");
  ring(a);
  ASSERT_NE(open(), nullptr);
  qulunringview(a);
  // Nothing is expected to happen, so there is no condition to wait for; a deletion asked for by
  // mistake gets time to run before the check.
  corvel::testkit::processEvents(50);
  EXPECT_NE(ringManager(), nullptr);
}

TEST_F(RingManagerTest, RenamingToAnotherRingsNameShowsMessage583) {
  ASSERT_TRUE(saved().save("One", {"A.C"}));
  ASSERT_TRUE(saved().save("Two", {"B.C"}));
  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  const Object two = m->saved().children(0).at(1);
  corvel::testkit::TestResponder& answers = *corvel::testkit::TestResponder::current();
  // The responder also keeps what was shown before. Clearing it lets the count of one below stand
  // for this rename alone.
  answers.clear();
  answers.answerMessageBox(1);
  EXPECT_EQ(m->renameTo(two, "One"), 0);
  std::vector<corvel::testkit::TestResponder::Shown> shown = answers.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, msg(583, {"One"}));
  EXPECT_EQ(saved().names(), (std::vector<std::string>{"One", "Two"}));

  // Its own name is no clash; a new one is taken over with the files, through the dialog.
  EXPECT_EQ(m->renameTo(two, "Two"), 1);
  answers.answerDialog(1, {{2510, "Three"}});
  // run acts on the current container and the entry under its cursor, so the saved rings are made
  // current and the cursor is put on the ring before the command.
  m->setCurrent(false);
  m->saved().setCursor(two);
  EXPECT_TRUE(m->run(RingManager::kRename));
  EXPECT_EQ(m->saved().objectText(two), "Three");
  EXPECT_EQ(saved().names(), (std::vector<std::string>{"One", "Three"}));
  EXPECT_EQ(saved().files("Three"), (std::vector<std::string>{"B.C"}));
}

TEST_F(RingManagerTest, SavingARingStoresEachFileOnceUnderTheConfirmedName) {
  DocView* a = make({"a"}, "/w/a.c");
  DocView* b = make({"b"}, "/w/b.c");
  ViewWindow* wa = ring(a);
  ring(b);
  // Moves b into a's ring. The view moved in comes ahead of a, which is why the saved list below
  // reads /w/b.c and then /w/a.c.
  ASSERT_EQ(qlqli(b, ("set ringnum " + std::to_string(wa->ringNumber())).c_str()), 0);
  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  const Object r = m->ringEntry(wa);
  EXPECT_EQ(m->saveAs(r, "Pair"), 1);
  EXPECT_EQ(saved().files("Pair"), (std::vector<std::string>{"/w/b.c", "/w/a.c"}));
  EXPECT_EQ(texts(m->saved()), (std::vector<std::string>{"Pair", "  /w/b.c", "  /w/a.c"}));

  corvel::testkit::TestResponder& answers = *corvel::testkit::TestResponder::current();
  answers.clear();
  answers.answerMessageBox(1);
  // The name is taken by the save above, so this one is refused with message 583 and a result of
  // 0, even though it is the same ring.
  EXPECT_EQ(m->saveAs(r, "Pair"), 0);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].text, msg(583, {"Pair"}));
}

// A directory where the store takes its lock file: every write to the store fails, for root too,
// while the store can still be read.
class StoreWritesFail {
 public:
  explicit StoreWritesFail(const platform::system::ProfileStore& store)
      : lock_(store.path() + ".lock") {
    // An earlier write may have left a lock file, and create_directory does not replace a file.
    std::filesystem::remove(lock_);
    std::filesystem::create_directory(lock_);
  }
  // Ends the failure: the directory is empty, so remove takes it away. Tests put the object in a
  // block of its own to get a writable store again right after it.
  ~StoreWritesFail() { std::filesystem::remove(lock_); }

 private:
  std::string lock_;
};

TEST_F(RingManagerTest, ARenameOrSaveTheStoreRefusesIsReportedAndChangesNothing) {
  auto [m, old, active] = oldAndActive();
  ASSERT_NE(m, nullptr);
  corvel::testkit::TestResponder& answers = *corvel::testkit::TestResponder::current();
  answers.clear();
  answers.answerMessageBox(1);
  const std::string refused = msg(546, {store->path()});
  {
    StoreWritesFail failing(*store);
    // A trial write that has to fail; without it the checks below could not tell a refusing store
    // from one that was never blocked.
    ASSERT_FALSE(store->setText("Probe", "Key", "x"));

    EXPECT_EQ(m->renameTo(old, "New"), 0);
    EXPECT_EQ(m->saved().objectText(old), "Old");
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, refused);

    EXPECT_EQ(m->saveAs(active, "Pair"), 0);
    // The responder keeps adding to its list, so the second refusal is the entry at index 1 and
    // the count has gone from one to two.
    ASSERT_EQ(answers.shown().size(), 2u);
    EXPECT_EQ(answers.shown()[1].text, refused);
    EXPECT_EQ(texts(m->saved()), (std::vector<std::string>{"Old", "  A.C"}));
  }
  // Read from the store itself and not from the container, to show that neither attempt left a
  // half-written ring behind.
  EXPECT_EQ(saved().names(), (std::vector<std::string>{"Old"}));
  EXPECT_EQ(saved().files("Old"), (std::vector<std::string>{"A.C"}));

  // The entry still stands for the stored ring: once the store takes writes again it renames.
  EXPECT_EQ(m->renameTo(old, "New"), 1);
  EXPECT_EQ(saved().names(), (std::vector<std::string>{"New"}));
}

TEST_F(RingManagerTest, ADeletionTheStoreRefusesKeepsItsEntriesAndIsReportedOnce) {
  // The saved ring Two and the file B.C of the saved ring One, selected together.
  auto selectTwoAndB = [](RingManager& m) {
    // Commands act on the current container, so the saved rings are made current before their
    // entries are selected. The entries are found by their texts, because each pass of the loop
    // below has a new frame with new handles.
    m.setCurrent(false);
    for (Object r : m.saved().children(0)) {
      if (m.saved().objectText(r) == "Two") m.saved().select(r);
      for (Object f : m.saved().children(r))
        if (m.saved().objectText(f) == "B.C") m.saved().select(f);
    }
    return m.saved().selectedObjects().size() == 2;
  };
  corvel::testkit::TestResponder& answers = *corvel::testkit::TestResponder::current();
  const std::vector<std::string> all{"One", "  A.C", "  B.C", "Two", "  C.C"};
  // Both commands must treat saved entries alike. Each pass stores the two rings afresh and opens
  // its own frame.
  for (unsigned long command : {RingManager::kDelete, RingManager::kCloseSelected}) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(saved().save("One", {"A.C", "B.C"}));
    ASSERT_TRUE(saved().save("Two", {"C.C"}));
    RingManager* m = open();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(texts(m->saved()), all);
    answers.clear();
    answers.answerMessageBox(1);
    {
      StoreWritesFail failing(*store);
      ASSERT_FALSE(store->setText("Probe", "Key", "x"));
      ASSERT_TRUE(selectTwoAndB(*m));
      // The result is true although the store refuses both removals; the refusal shows in the
      // message and in the unchanged entries.
      EXPECT_TRUE(m->run(command));
      EXPECT_EQ(texts(m->saved()), all);
      // Two entries are refused, but the user gets one message.
      ASSERT_EQ(answers.shown().size(), 1u);
      EXPECT_EQ(answers.shown()[0].text, msg(546, {store->path()}));
    }
    EXPECT_EQ(saved().names(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(saved().files("One"), (std::vector<std::string>{"A.C", "B.C"}));

    // Once the store takes writes again the same selection goes, and nothing is said.
    ASSERT_TRUE(selectTwoAndB(*m));
    EXPECT_TRUE(m->run(command));
    EXPECT_EQ(texts(m->saved()), (std::vector<std::string>{"One", "  A.C"}));
    // The list was not cleared since the refusal, so a count that is still one means that this run
    // showed nothing.
    EXPECT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(saved().names(), (std::vector<std::string>{"One"}));
    EXPECT_EQ(saved().files("One"), (std::vector<std::string>{"A.C"}));
    // Ring One is still stored and the frame still open. Both have to go, or the next pass would
    // not find the container as listed in all.
    ASSERT_TRUE(saved().remove("One"));
    delete ringManager();
    corvel::testkit::processEvents(20);
  }
}

TEST_F(RingManagerTest, WithoutASettingsStoreNothingIsSavedOrRenamed) {
  auto [m, old, active] = oldAndActive();
  ASSERT_NE(m, nullptr);
  {
    // The store comes back however the checks end, for the next tests.
    struct Reopen {
      std::function<void()> again;
      ~Reopen() { again(); }
    } reopen{[this] { store = editorsettings::open(); }};
    // The object refers to the store that is about to be closed, so it is dropped first; saved()
    // makes a new one once the store is open again.
    rings_.reset();
    editorsettings::close();
    EXPECT_EQ(m->renameTo(old, "New"), 0);
    EXPECT_EQ(m->saved().objectText(old), "Old");
    EXPECT_EQ(m->saveAs(active, "Pair"), 0);
    EXPECT_EQ(texts(m->saved()), (std::vector<std::string>{"Old", "  A.C"}));
  }
  // Checked only after the block, whose end has run Reopen and set store to the newly opened one.
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(saved().names(), (std::vector<std::string>{"Old"}));
}

TEST_F(RingManagerTest, TheSelectedEntryTakesAwayTheItemsThatDoNotApply) {
  ASSERT_TRUE(saved().save("One", {"A.C"}));
  DocView* a = make({"a"}, "a.c");
  ViewWindow* wa = ring(a);
  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  corvel::IMenuBar& bar = m->menuBar();
  ASSERT_TRUE(bar.hasItem(1759));
  struct Case {
    bool active;
    Object entry;
    // An item listed as disabled is also listed as present: it stays in the menu but cannot be
    // chosen, while an absent one is taken out.
    std::vector<unsigned long> present, absent, disabled;
  };
  const Object savedRing = m->saved().children(0).at(0);
  const Case cases[] = {
      {true, m->ringEntry(wa), {1757, 1758, 4128, 4121, 4123}, {4122, 4141, 4129, 4127, 1760},
       {4121, 4123}},
      {true, m->viewEntry(a), {1757, 1758, 4122, 4141}, {4121, 4123, 4127, 4128, 1760, 4129},
       {4122, 4141}},
      {false, savedRing, {1760, 4127, 4129}, {4122, 4141, 4123, 4121, 1758, 4128, 1757}, {}},
      // The items come back for the next entry.
      {true, m->ringEntry(wa), {1757, 1758, 4128}, {1760}, {}},
  };
  for (const Case& c : cases) {
    // The menu is adjusted for the entry under the cursor of the current container, so both are
    // set before adjustMenu is called. The rows share one menu bar, so what one row took out must
    // be back for the next.
    m->setCurrent(c.active);
    (c.active ? m->active() : m->saved()).setCursor(c.entry);
    m->adjustMenu(bar, 1759);
    for (unsigned long id : c.present) EXPECT_TRUE(bar.hasItem(id)) << id;
    for (unsigned long id : c.absent) EXPECT_FALSE(bar.hasItem(id)) << id;
    for (unsigned long id : c.disabled) EXPECT_FALSE(bar.isItemEnabled(id)) << id;
  }
  // SET RING goes to the current view window and VIEW shows it.
  const bool ringOn = rp->flags2 & ROOT2_RING;
  EXPECT_TRUE(m->run(RingManager::kDefault));
  EXPECT_NE((rp->flags2 & ROOT2_RING) != 0, ringOn);
  // The check mark is looked at only after this call, which brings the menu up to date with the
  // flag.
  m->adjustMenu(bar, 4090);
  EXPECT_EQ(bar.isItemChecked(RingManager::kDefault), !ringOn);
  EXPECT_TRUE(m->run(RingManager::kDefault));
  EXPECT_EQ((rp->flags2 & ROOT2_RING) != 0, ringOn);
}

// Files loaded along an editor path of their own, whose profile does nothing.
class RingManagerFiles : public WithDialogFiles<RingManagerTest> {
 protected:
  void SetUp() override {
    WithDialogFiles<RingManagerTest>::SetUp();
    std::ofstream(dir_ / "PROFILE.QL") << "/* profile */\n";
    // The test's name is part of the path, so that no two of these tests share a directory.
    dir = std::filesystem::temp_directory_path() /
          ("ringmgr-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    for (const char* n : {"one.txt", "two.txt", "three.txt"}) std::ofstream(dir / n) << n << "\n";
  }
  void TearDown() override {
    // The documents the test loaded go with the test's own.
    for (Document* d : lexdocuments())
      if (d->name && std::string(d->name).rfind(dir.string(), 0) == 0) made.push_back(d);
    WithDialogFiles<RingManagerTest>::TearDown();
    std::error_code ec;
    // Comes after the base teardown, which still deals with the documents loaded from here. With
    // an error code passed in, a failed removal does not throw.
    std::filesystem::remove_all(dir, ec);
  }
  std::string file(const char* n) { return (dir / n).string(); }
  // The ring window that shows a view of the file, or none.
  static ViewWindow* ringOf(const std::string& name) {
    for (Document* d : lexdocuments())
      if (d->name && name == d->name)
        for (DocView* v = d->views; v; v = v->next)
          if (v->hostWindow) return v->hostWindow;
    return nullptr;
  }
  // Counts the views of every document with this name, whether or not a view is in a ring window.
  static int views(const std::string& name) {
    int n = 0;
    for (Document* d : lexdocuments())
      if (d->name && name == d->name)
        for (DocView* v = d->views; v; v = v->next) ++n;
    return n;
  }
  std::filesystem::path dir;
};

TEST_F(RingManagerFiles, ASavedRingOpensInOneNewRingWithTheLoadedFileGivenANewView) {
  DocView* start = make({"x"}, "start.c");
  ViewWindow* ws = ring(start);
  // Loads two.txt beforehand, so that opening the saved ring meets one file that already has a
  // view and two that do not.
  qlqli(start, ("ql " + file("two.txt")).c_str());
  corvel::testkit::processEvents(20);
  ASSERT_NE(ringOf(file("two.txt")), nullptr);
  ASSERT_EQ(views(file("two.txt")), 1);
  ASSERT_TRUE(saved().save("Three", {file("one.txt"), file("two.txt"), file("three.txt")}));

  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  const Object three = m->saved().children(0).at(0);
  EXPECT_EQ(m->open(false, three), 1);
  corvel::testkit::processEvents(20);
  ViewWindow* r = ringOf(file("one.txt"));
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r, ws);
  // The earlier view stays in its ring and the new ring gets a second one. That is also why
  // two.txt is not looked up with ringOf, which returns only the first window it finds.
  EXPECT_EQ(views(file("two.txt")), 2);
  // One view for each of the three saved files, all in the same new ring.
  EXPECT_EQ(countringviews(r->shownView(), 0), 3);
  EXPECT_EQ(ringOf(file("three.txt")), r);
}

TEST_F(RingManagerFiles, QlPutsTheFileInTheRingItsOptionsNameWhateverSetRingSays) {
  DocView* start = make({"x"}, "start.c");
  ViewWindow* ws = ring(start);
  std::ofstream(dir / "four.txt") << "four\n";
  const bool ringWas = (rp->flags2 & ROOT2_RING) != 0;
  struct Case {
    bool ringOn;
    const char* file;
    const char* options;
    // startsRing tells whether the file lands in the ring of the start view, sameFrame whether its
    // window lies in the same frame. The two differ for four.txt: "/nr split" makes a new ring but
    // keeps it in the start view's frame.
    bool startsRing, sameFrame;
  };
  const Case cases[] = {
      {true, "one.txt", " /nr", false, false},
      {false, "two.txt", " /nnr", true, true},
      {true, "three.txt", " -NEWRING", false, false},
      {true, "four.txt", " /nr split", false, true},
  };
  for (const Case& c : cases) {
    // Each row sets the mode against its option where it can: two.txt joins the start ring through
    // "/nnr" although ring mode is off.
    setringmode(c.ringOn);
    EXPECT_EQ(qlqli(start, ("ql " + file(c.file) + c.options).c_str()), 2) << c.file;
    corvel::testkit::processEvents(20);
    ViewWindow* r = ringOf(file(c.file));
    ASSERT_NE(r, nullptr) << c.file;
    EXPECT_EQ(r == ws, c.startsRing) << c.file;
    EXPECT_EQ(r->editFrame() == ws->editFrame(), c.sameFrame) << c.file;
  }
  // The mode is shared by the whole editor, so the value found at the start is put back.
  setringmode(ringWas);
}

TEST_F(RingManagerFiles, DropsFollowTheRulesOfTheContainers) {
  ASSERT_TRUE(saved().save("Saved", {file("one.txt")}));
  auto [a, b, c, wa, wc] = twoRings();
  ASSERT_TRUE(wa && wc);
  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  const Object savedRing = m->saved().children(0).at(0);

  // A saved ring on an active ring: refused, nothing opens.
  EXPECT_FALSE(m->dropAllowed(true, m->ringEntry(wa), {savedRing}, false));
  // drop refuses by itself too, so a caller that did not ask dropAllowed first opens nothing. The
  // last argument tells where the entries come from: false for the saved rings, true for the
  // active ones.
  EXPECT_FALSE(m->drop(true, m->ringEntry(wa), {savedRing}, false));
  EXPECT_EQ(ringOf(file("one.txt")), nullptr);

  // The only view of its ring stays put.
  EXPECT_TRUE(m->drop(true, 0, {m->viewEntry(c)}, true));
  EXPECT_EQ(c->hostWindow, wc);

  // A view of a ring of two gets a ring of its own.
  EXPECT_TRUE(m->drop(true, 0, {m->viewEntry(a)}, true));
  corvel::testkit::processEvents(20);
  EXPECT_NE(a->hostWindow, wa);
  // With a gone, b is the only view left in the ring of two.
  EXPECT_EQ(countringviews(b, 0), 1);

  // A view onto another ring moves there.
  EXPECT_TRUE(m->drop(true, m->ringEntry(wc), {m->viewEntry(b)}, true));
  corvel::testkit::processEvents(20);
  EXPECT_EQ(b->hostWindow, wc);

  // On free space the saved ring opens.
  const Object s = m->saved().children(0).at(0);
  EXPECT_TRUE(m->drop(true, 0, {s}, false));
  corvel::testkit::processEvents(20);
  EXPECT_NE(ringOf(file("one.txt")), nullptr);
}

TEST_F(RingManagerFiles, DropsArriveThroughTheDragEventsOfTheContainers) {
  ASSERT_TRUE(saved().save("Saved", {file("one.txt")}));
  DocView* a = make({"a"}, "a.c");
  ViewWindow* wa = ring(a);
  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  m->show();
  corvel::testkit::processEvents(20);
  const Object s = m->saved().children(0).at(0);
  using corvel::testkit::dropEntries;

  // Goes through the containers' own drag events instead of calling drop, and must come to the
  // same refusal as the direct call in the test before.
  EXPECT_FALSE(dropEntries(m->saved(), {s}, m->active(), m->ringEntry(wa)));
  EXPECT_EQ(ringOf(file("one.txt")), nullptr);
  // The only view of its ring, dropped on free space, stays; the drop still takes place.
  EXPECT_TRUE(dropEntries(m->active(), {m->viewEntry(a)}, m->active(), 0));
  EXPECT_EQ(a->hostWindow, wa);
  // Nothing dropped over an entry of the saved rings.
  EXPECT_FALSE(dropEntries(m->active(), {m->ringEntry(wa)}, m->saved(), s));
  // The same saved ring that was refused over an active ring is accepted on free space and opens.
  EXPECT_TRUE(dropEntries(m->saved(), {s}, m->active(), 0));
  corvel::testkit::processEvents(20);
  EXPECT_NE(ringOf(file("one.txt")), nullptr);
  // The dragged entries stay in their own container.
  EXPECT_EQ(texts(m->saved()).front(), "Saved");
}

TEST_F(RingManagerFiles, EntriesOfAnotherContainerAreNotDroppedAsItsOwn) {
  ASSERT_TRUE(saved().save("Saved", {file("one.txt")}));
  DocView* a = make({"a"}, "a.c");
  ring(a);
  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  m->show();
  corvel::testkit::processEvents(20);
  // Another container numbers its entries as the saved rings do: its first is the saved ring's.
  corvel::ICanvas canvas(1, nullptr, nullptr, corvel::IRectangle(0, 0, 200, 200));
  corvel::IContainerControl other(2, &canvas, &canvas, corvel::IRectangle(0, 0, 200, 200));
  const Object taken = m->saved().children(0).at(0);
  // Entries are added until the handle equals that of the saved ring. Handle 0 names no entry, so
  // at least one is added, and the check after the loop makes sure that the numbers really meet.
  Object foreign = 0;
  while (foreign < taken) foreign = other.addObject("one.txt");
  ASSERT_EQ(foreign, taken);
  // The handle alone would name the saved ring and open one.txt. The drop must be refused because
  // the entry comes from a container that is not the ring manager's.
  EXPECT_FALSE(corvel::testkit::dropEntries(other, {foreign}, m->active(), 0));
  corvel::testkit::processEvents(20);
  EXPECT_EQ(ringOf(file("one.txt")), nullptr);
}

TEST_F(RingManagerFiles, AViewThatJoinsARingAsItIsShownIsListedUnderIt) {
  DocView* start = make({"x"}, "start.c");
  ViewWindow* ws = ring(start);
  RingManager* m = open();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(qlqli(start, ("ql " + file("one.txt") + " /nnr").c_str()), 2);
  corvel::testkit::processEvents(20);
  ASSERT_EQ(ringOf(file("one.txt")), ws);
  // The file just loaded is the current document, so its first view is the one that joined the
  // ring.
  DocView* joined = rp->currentDocument->views;
  // A handle of 0 would mean that the view is not listed at all; the line after checks that it
  // also hangs under the right ring.
  ASSERT_NE(m->viewEntry(joined), 0u);
  EXPECT_EQ(m->active().parentObject(m->viewEntry(joined)), m->ringEntry(ws));
}

}  // namespace
