// A host program embedding the editor through its exported classes: the files it opens, the
// commands and queries of its views, a view in the host's own window, and what the objects hear
// when the editor ends their views.
#include "command_fixture.h"

#include "commands/seams.h"
#include "commands/setquery.h"
#include "window/popup_menu.h"
#include "quiledit/binding.h"
#include "quiledit/extension.h"
#include "quiledit/quil.h"
#include "vant_testing/home.h"

#include <corvel/application.h>
#include <corvel/frame.h>
#include <corvel/menu.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

extern "C" void lexsetchanged(DocView* view, int changed);

namespace {

using commandtest::CommandTest;

// An observer that keeps the ids it hears.
struct Heard : corvel::IObserver {
  // Kept in order of arrival, so comparing the whole vector also checks that nothing else was
  // heard.
  std::vector<std::string> ids;
  corvel::IObserver& dispatchNotificationEvent(const corvel::INotificationEvent& e) override {
    ids.emplace_back(e.notificationId());
    return *this;
  }
};

// An object that says when it is deleted.
struct Counted : IQuilView {
  // The cast picks the constructor that takes a window; a bare nullptr would fit the one that
  // takes a file name as well.
  explicit Counted(bool& deleted) : IQuilView(static_cast<IQuilWindow*>(nullptr)), gone(deleted) {}
  ~Counted() override { gone = true; }
  // Refers to the test's own flag, which must outlive the object because the destructor writes to
  // it.
  bool& gone;
};

class QuilClasses : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    corvel::testkit::ensureApplication();
  }
  // Makes the view's document current, its view the document's current view.
  static void current(DocView* v) {
    // The window constructor of IQuilView is given no view, so tests settle here which document
    // and view it will find.
    rp->currentDocument = v->document;
    lexgotoview(v);
  }
  static int viewCount(Document* d) {
    int n = 0;
    for (DocView* v = d->views; v; v = v->next) ++n;
    return n;
  }
  // Compares addresses only, so it may be asked about a document that is already gone. The walk
  // stops at a null link or on coming back to the first document; with no current document the
  // answer is false.
  static bool documentExists(Document* d) {
    Document* first = rp->currentDocument;
    for (Document* x = first; x; x = x->next == first ? nullptr : x->next)
      if (x == d) return true;
    return false;
  }
};

// Each case opens through a recorded QL and compares the parameter string the constructor built. A
// plain name gains quotes, one already quoted keeps its own, and null and empty both give "". In
// the last case asis and noprofile become -as -np, between the document type and -lb; -nw ends
// every string.
TEST_F(QuilClasses, TheOpeningConstructorPassesTheFileAndItsOptionsToQL) {
  struct Case {
    const char* file;
    const char* docType;
    IQuilView::ProfileOpts options;
    const char* lb;
    // 1 adds a bare -nfl; 0 leaves it out.
    int nfl;
    const char* pf;
    const char* pt;
    const char* expected;
  } cases[] = {
      {"", nullptr, IQuilView::classDefaultProfileOpts, nullptr, 0, nullptr, nullptr, "\"\" -nw"},
      {nullptr, nullptr, IQuilView::classDefaultProfileOpts, nullptr, 0, nullptr, nullptr, "\"\" -nw"},
      {"\"my file.c\"", nullptr, IQuilView::noprofsys, nullptr, 0, nullptr, nullptr,
       "\"my file.c\" -ns -nw"},
      {"/w/a.c", "C", IQuilView::asis | IQuilView::noprofile, "L", 1, "P", "T",
       "\"/w/a.c\" -dt C -as -np -lb L -nfl -pf P -pt T -nw"},
  };
  for (const Case& c : cases) {
    DocView* v = make({"a"});
    current(v);
    record("QL", 3);
    // Emptied so that entry 0 below is the constructor's own call.
    calls().clear();
    char before[2536] = "", after[2536] = "";
    lexquer(v, "MESSAGES", before);
    {
      IQuilView view(c.file, nullptr, c.docType, c.options, c.lb, c.nfl, c.pf, c.pt);
      ASSERT_EQ(calls().size(), 1u);
      EXPECT_EQ(calls()[0].parameters, c.expected);
      // QL found the document current: a new view of it is the object's.
      EXPECT_GE(view.lasterror(), 0);
      ASSERT_NE(view.docView(), nullptr);
      EXPECT_EQ(view.docView()->document, v->document);
      EXPECT_EQ(view.docView()->hostView, &view);
      // One view from make and one that the constructor added.
      EXPECT_EQ(viewCount(v->document), 2);
      EXPECT_EQ(IQuilView::currentView(), &view);
      // QL ran without messages; the setting is back.
      lexquer(v, "MESSAGES", after);
      EXPECT_STREQ(after, before);
    }
    // Its end quits the view it made (the document has another).
    EXPECT_EQ(viewCount(v->document), 1);
  }
}

// Follows one object from attached to detached, with the answers told apart by lasterror: 0 for
// success, -1 for an unknown query item, -3 for a refused quit and -5 once there is no view.
TEST_F(QuilClasses, CommandsAndQueriesRunOnTheViewAndADetachedObjectAnswersMinusFive) {
  DocView* v = make({"a", "b"});
  current(v);
  ASSERT_GE(initview(v->document, v, nullptr, 0, nullptr, 0), 0);
  // The new view is taken from the head of the document's list; the check on docView below
  // confirms that the object got this one and not v.
  DocView* second = v->document->views;
  IQuilView view(static_cast<IQuilWindow*>(nullptr));
  ASSERT_EQ(view.docView(), second);
  Heard heard;
  view.addObserver(heard);

  // Starts non-empty so that the unknown item can be seen to clear it.
  std::string answer = "x";
  view.query("MESSAGES", answer);
  EXPECT_EQ(answer, "ON");
  EXPECT_EQ(view.lasterror(), 0);
  view.query("NOSUCHITEM", answer);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(view.lasterror(), -1);
  EXPECT_EQ(view.doit("NEXT").lasterror(), 0);
  // The top element comes before the first line: top->next is "a", so NEXT from there lands on
  // "b", which is top->next->next.
  EXPECT_EQ(second->currentElement, v->document->top->next->next);
  EXPECT_EQ(view.doit("LOCATE", "NOWHERE").lasterror() != 0, true);

  // The quit of a view whose object disables it is refused.
  view.setQuitDisable(1);
  EXPECT_EQ(view.doit("QUITVIEW").lasterror(), -3);
  EXPECT_EQ(viewCount(v->document), 2);
  // The block has to be lifted here, or the QUITVIEW sent straight to the view below would meet it
  // too.
  view.setQuitDisable(0);

  // The editor ends the view: the object hears it and is detached.
  ASSERT_EQ(qlqli(second, "QUITVIEW"), 0);
  // The exact list shows that the earlier commands and the refused quit notified nobody; only the
  // real end of the view did.
  EXPECT_EQ(heard.ids, (std::vector<std::string>{IQuilView::quitViewId}));
  EXPECT_EQ(view.docView(), nullptr);
  EXPECT_EQ(view.doit("NEXT").lasterror(), -5);
  // Unlike an unknown item, which empties the string, a query on a detached object leaves the
  // caller's string as it was.
  answer = "kept";
  view.query("MESSAGES", answer);
  EXPECT_EQ(answer, "kept");
  EXPECT_EQ(view.lasterror(), -5);
}

// Two ways out are tried: an explicit resetView on a document with two views, which must leave the
// other one, and the destructor on the last view, which must take the document along.
TEST_F(QuilClasses, ResettingAViewWithoutARingWindowQuitsItOrItsDocument) {
  DocView* v = make({"a"});
  current(v);
  ASSERT_GE(initview(v->document, v, nullptr, 0, nullptr, 0), 0);
  {
    IQuilView view(static_cast<IQuilWindow*>(nullptr));
    ASSERT_NE(view.docView(), v);
    view.resetView();
    // The object is detached while still alive, so its destructor has no view left to quit and the
    // count below stays at 1.
    EXPECT_EQ(view.docView(), nullptr);
  }
  EXPECT_EQ(viewCount(v->document), 1);

  // The document's only view: the document goes, its changes discarded.
  Document* d = v->document;
  // Gives the document an unsaved change, so that its end is tested where something would be lost.
  ASSERT_EQ(qlqli(v, "INSERT changed"), 0);
  current(v);
  {
    IQuilView last(static_cast<IQuilWindow*>(nullptr));
    ASSERT_EQ(last.docView(), v);
  }
  EXPECT_FALSE(documentExists(d));
  // The pointer dangles now, so it must leave the fixture's list of documents.
  made.erase(std::remove(made.begin(), made.end(), d), made.end());
}

TEST_F(QuilClasses, AutoDeleteTurnsOnWhateverItIsGivenAndTheObjectGoesWithItsView) {
  DocView* v = make({"a"});
  current(v);
  ASSERT_GE(initview(v->document, v, nullptr, 0, nullptr, 0), 0);
  DocView* second = v->document->views;
  bool deleted = false;
  // Allocated with new and not deleted here, because the object's own end comes from inside
  // QUITVIEW.
  auto* object = new Counted(deleted);
  EXPECT_EQ(object->isAutoDeleteObject(), 0);
  // Passing 0 still switches the setting on; the two checks around it show it going from 0 to 1.
  object->setAutoDeleteObject(0);
  EXPECT_EQ(object->isAutoDeleteObject(), 1);
  ASSERT_EQ(qlqli(second, "QUITVIEW"), 0);
  EXPECT_TRUE(deleted);
}

TEST_F(QuilClasses, TheObjectHearsItsDocumentChangeAndBeRenamed) {
  DocView* v = make({"a"});
  current(v);
  ASSERT_GE(initview(v->document, v, nullptr, 0, nullptr, 0), 0);
  IQuilView view(static_cast<IQuilWindow*>(nullptr));
  Heard heard;
  view.addObserver(heard);
  // The rename is run on v while the object holds the other view, so the news has to reach it by
  // way of the document.
  ASSERT_EQ(qlqli(v, "SET NAME renamed.c"), 0);
  // The refresh sets the changed mark once the document holds changes.
  lexsetchanged(v, 1);
  // Looks for each id separately, so neither the order nor further notifications matter.
  EXPECT_NE(std::find(heard.ids.begin(), heard.ids.end(), IQuilView::renamedId), heard.ids.end());
  EXPECT_NE(std::find(heard.ids.begin(), heard.ids.end(), IQuilView::dirtyId), heard.ids.end());

}

// The IQuil takes a new view of the document that source is attached to, and shows it inside the
// host's frame. The inner block ends it while the frame and source still exist, so the view count
// can be checked before and after.
TEST_F(QuilClasses, AViewShownInTheHostsWindow) {
  DocView* v = make({"a", "b", "c"});
  current(v);
  IQuilView source(static_cast<IQuilWindow*>(nullptr));
  corvel::IFrameWindow frame("host");
  frame.moveSizeToClient(corvel::IRectangle(0, 0, 400, 300));
  {
    IQuil quil(101, &frame, &frame, source, nullptr, nullptr, nullptr, nullptr, nullptr, 1,
               nullptr, nullptr, nullptr, corvel::IRectangle(0, 0, 300, 200));
    ASSERT_GE(quil.lasterror(), 0);
    DocView* shown = quil.docView();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, v);
    EXPECT_EQ(shown->document, v->document);
    // The cast compares addresses as the IQuilWindow base, the type quilWindow returns.
    EXPECT_EQ(quil.quilWindow(), static_cast<IQuilWindow*>(&quil));
    ASSERT_NE(quil.clientWindow(), nullptr);
    EXPECT_EQ(IQuilWindow::quilWindowFromClient(quil.clientWindow()), &quil);
    // A window that is not an editor client gives null, and an object built without a window, like
    // source, has none to report.
    EXPECT_EQ(IQuilWindow::quilWindowFromClient(&frame), nullptr);
    EXPECT_EQ(source.quilWindow(), nullptr);
    EXPECT_EQ(viewCount(v->document), 2);
    // Destroyed through either base, the whole object goes.
  }
  EXPECT_EQ(viewCount(v->document), 1);
  // Saved first, since v goes away with its document in resetView.
  Document* d = v->document;
  source.resetView();
  EXPECT_FALSE(documentExists(d));
  made.clear();
}

// The help the host's help window did not know, and the host's palette.
TEST_F(QuilClasses, TheWindowAnswersHelpItDoesNotKnowAndTakesTheHostsPalette) {
  DocView* v = make({"a"});
  current(v);
  IQuilView source(static_cast<IQuilWindow*>(nullptr));
  corvel::IFrameWindow frame("host");
  frame.moveSizeToClient(corvel::IRectangle(0, 0, 400, 300));
  {
    IQuil quil(102, &frame, &frame, source, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
               nullptr, nullptr, nullptr, corvel::IRectangle(0, 0, 300, 200));
    ASSERT_GE(quil.lasterror(), 0);
    // An answer of 1 means the editor dealt with the request, 0 that it left it alone.
    struct Case {
      IQuilHelpRequest request;
      int answer;
    } cases[] = {
        {{IQuilHelpRequest::menuItem, 0, nullptr, 4007}, 0},  // no item of that number
        {{IQuilHelpRequest::menuItem, 0, nullptr, 4026}, 1},
        {{IQuilHelpRequest::menuItem, 0, nullptr, 4600}, 0},  // the project's, not the editor's
        {{IQuilHelpRequest::keys, quil.clientWindow()->id(), nullptr, 0}, 1},
        {{IQuilHelpRequest::general, quil.clientWindow()->id(), nullptr, 0}, 1},
        {{IQuilHelpRequest::window, quil.clientWindow()->id(), nullptr, 0}, 0},
        {{IQuilHelpRequest::general, frame.id() + 7, nullptr, 0}, 0},
    };
    // For keys and general help the window id decides: the client's id is answered, while the
    // frame's id plus 7 is not. The window kind gives 0 even for the client.
    for (const Case& c : cases)
      EXPECT_EQ(quil.showQuilHelp(c.request), c.answer) << c.request.kind << " " << c.request.item;
    const std::vector<corvel::IColor> palette(16, corvel::IColor(10, 20, 30));
    // The setter returns the object itself, so calls can be chained; the empty palette further
    // down is accepted the same way.
    EXPECT_EQ(&quil.setPalette(palette), static_cast<IQuilWindow*>(&quil));
    quil.doit("SSHOW");
    EXPECT_EQ(quil.lasterror(), 0);
    EXPECT_EQ(&quil.setPalette({}), static_cast<IQuilWindow*>(&quil));
  }
  source.resetView();
  made.clear();
}

TEST_F(QuilClasses, TheHostsPopUpMenuIsTheOneTheViewShows) {
  DocView* v = make({"a"});
  current(v);
  IQuilView source(static_cast<IQuilWindow*>(nullptr));
  corvel::IFrameWindow frame("host");
  frame.moveSizeToClient(corvel::IRectangle(0, 0, 400, 300));
  // Both menus are declared outside the block, so they outlive the IQuil that is handed their
  // addresses.
  corvel::IPopUpMenu host(&frame);
  corvel::IPopUpMenu other(&frame);
  {
    IQuil quil(103, &frame, &frame, source, &host, nullptr, nullptr, nullptr, nullptr, 0,
               nullptr, nullptr, nullptr, corvel::IRectangle(0, 0, 300, 200));
    ASSERT_GE(quil.lasterror(), 0);
    DocView* shown = quil.docView();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(qulpopupmenu(shown), 0);
    EXPECT_TRUE(host.isShowing());
    // Hidden before the second menu is tried; otherwise the check that host is not showing would
    // fail whichever menu was opened.
    host.hide();
    // A menu handed over later takes its place.
    quil.setPopUp(&other);
    ASSERT_EQ(qulpopupmenu(shown), 0);
    EXPECT_TRUE(other.isShowing());
    EXPECT_FALSE(host.isShowing());
    other.hide();
  }
  source.resetView();
  made.clear();
}

// The source holds the document's only view, v. The copy must get a second view with its own
// hostView link, and must leave the source's link alone both while it lives and when it ends.
TEST_F(QuilClasses, ACopyHasAViewOfItsOwn) {
  DocView* v = make({"a"});
  current(v);
  IQuilView source(static_cast<IQuilWindow*>(nullptr));
  ASSERT_EQ(source.docView(), v);
  {
    IQuilView copy(source);
    ASSERT_GE(copy.lasterror(), 0);
    ASSERT_NE(copy.docView(), nullptr);
    EXPECT_NE(copy.docView(), v);
    EXPECT_EQ(copy.docView()->document, v->document);
    EXPECT_EQ(copy.docView()->hostView, &copy);
  }
  // The copy's end quit its own view only.
  EXPECT_EQ(source.docView(), v);
  EXPECT_EQ(v->hostView, &source);
  EXPECT_EQ(viewCount(v->document), 1);
  source.resetView();
  made.clear();
}

// An observer that deletes the object it watches when its view ends.
struct Deleter : corvel::IObserver {
  // Set by the test after construction, and cleared on deletion so that the test can see the
  // deletion came from here.
  IQuilView* object = nullptr;
  corvel::IObserver& dispatchNotificationEvent(const corvel::INotificationEvent& e) override {
    if (e.notificationId() == IQuilView::quitViewId) {
      // This runs inside the notification, so whoever sent it is left with an object that no
      // longer exists.
      delete object;
      object = nullptr;
    }
    return *this;
  }
};

TEST_F(QuilClasses, AnObjectItsObserverDeletesAtTheEndOfItsViewIsNotTouchedAgain) {
  DocView* v = make({"a"});
  current(v);
  ASSERT_GE(initview(v->document, v, nullptr, 0, nullptr, 0), 0);
  DocView* second = v->document->views;
  bool deleted = false;
  Deleter deleter;
  // Automatic deletion starts switched off and is not turned on here, so the observer is the only
  // one to delete the object.
  deleter.object = new Counted(deleted);
  deleter.object->addObserver(deleter);
  ASSERT_EQ(qlqli(second, "QUITVIEW"), 0);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(deleter.object, nullptr);
}

TEST_F(QuilClasses, AnAutoDeleteWindowGoesWithItsView) {
  DocView* v = make({"a", "b"});
  current(v);
  corvel::IFrameWindow frame("host");
  frame.moveSizeToClient(corvel::IRectangle(0, 0, 400, 300));
  IQuilView source(static_cast<IQuilWindow*>(nullptr));
  // Allocated with new because the end of its view deletes it; from the QUITVIEW below on, this
  // pointer must not be used.
  auto* quil = new IQuil(102, &frame, &frame, source, nullptr, nullptr, nullptr, nullptr, nullptr,
                         0, nullptr, nullptr, nullptr, corvel::IRectangle(0, 0, 300, 200));
  ASSERT_GE(quil->lasterror(), 0);
  quil->IQuilView::setAutoDeleteObject(1);
  // Fetched beforehand, since the view is needed for the command that destroys the object.
  DocView* shown = quil->docView();
  ASSERT_NE(shown, nullptr);
  // The editor ends the view: the object, window and all, goes with it.
  ASSERT_EQ(qlqli(shown, "QUITVIEW"), 0);
  EXPECT_EQ(viewCount(v->document), 1);
  EXPECT_EQ(IQuilWindow::quilWindowFromClient(nullptr), nullptr);
  // The source still holds v, the remaining view, so resetting it ends the document too.
  source.resetView();
  made.clear();
}

TEST_F(QuilClasses, AnEditorWithoutDocumentsOpensTheHostsFirstFile) {
  ASSERT_EQ(rp->currentDocument, nullptr);
  const std::string path = vant::testing::homeDir() + "/host-first.c";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the editor reads it.
  std::ofstream(path) << "one\ntwo\n";
  {
    IQuilView view(path.c_str());
    EXPECT_GE(view.lasterror(), 0);
    ASSERT_NE(view.docView(), nullptr);
    // The quotes put around the name for QL do not end up in the document's name.
    EXPECT_STREQ(view.docView()->document->name, path.c_str());
    std::string answer;
    view.query("MESSAGES", answer);
    EXPECT_EQ(answer, "ON");
  }
  // The object's end took the document, its only view, with it.
  EXPECT_EQ(rp->currentDocument, nullptr);
}

// pTop is the newest instance and next leads to older ones: c, b, a, before. Deleting b from the
// middle joins c to a, deleting c moves pTop to a, and deleting a restores whatever was there at
// the start.
TEST_F(QuilClasses, InstancesKeepTheirListWhicheverEnds) {
  IQuilInstance* before = IQuilInstance::pTop;
  auto* a = new IQuilInstance("Editor");
  auto* b = new IQuilInstance("Editor");
  auto* c = new IQuilInstance("Editor");
  EXPECT_EQ(IQuilInstance::pTop, c);
  delete b;
  EXPECT_EQ(IQuilInstance::pTop, c);
  EXPECT_EQ(c->next, a);
  EXPECT_EQ(a->next, before);
  delete c;
  EXPECT_EQ(IQuilInstance::pTop, a);
  delete a;
  EXPECT_EQ(IQuilInstance::pTop, before);
}

// An instance that counts the views the editor made.
struct Counting : IQuilInstance {
  Counting() : IQuilInstance("Editor") {}
  void viewCreated() override { ++made; }
  int made = 0;
};

// Both instances exist before make runs, yet each counts 1 after GOVIEW, so the fixture's own view
// is not reported. GOVIEW and GODOC answer 2 when they make something new, and GOVIEW answers 0
// when the name is already there.
TEST_F(QuilClasses, EveryInstanceHearsOfTheViewsTheEditorMakes) {
  Counting older, newer;
  DocView* v = make({"a"});
  ASSERT_EQ(qlqli(v, "GOVIEW NAME second"), 2);
  EXPECT_EQ(older.made, 1);
  EXPECT_EQ(newer.made, 1);
  // A view that exists already is no new view.
  ASSERT_EQ(qlqli(v, "GOVIEW NAME second"), 0);
  EXPECT_EQ(newer.made, 1);
  ASSERT_EQ(qlqli(v, "GODOC NAME another"), 2);
  EXPECT_EQ(newer.made, 2);
  // The document GODOC made is handed to the fixture's list, as it did not come from make.
  if (rp->currentDocument != v->document) made.push_back(rp->currentDocument);
}

// A host program's editor has its event window: a plug-in thread's query is answered on the
// host's window thread, as under QulMain.
TEST_F(QuilClasses, AHostProgramsEditorAnswersAPluginThreadsQuery) {
  // Starts without an event window, so the handle found after the next step must come from the new
  // instance.
  closeeventwindow(1);
  ASSERT_EQ(lexeventhandle(), nullptr);
  auto* instance = new IQuilInstance("Editor");
  EXPECT_NE(lexeventhandle(), nullptr);
  DocView* v = make({"a"});
  EditHandle h{rp, v, v->document, v->document->workspace, 0, 0, 0};
  char buffer[QUIL_QUERY_ANSWER] = "";
  // Set after answer is written, so the waiting thread sees 1 only when the query has returned.
  std::atomic<int> done{0};
  char* answer = nullptr;
  std::thread plugin([&] {
    answer = EditQueryParameter(&h, nullptr, "DOCNUM", buffer);
    done = 1;
  });
  // The wait comes before join because this thread has to answer the query; joining at once would
  // block it while the plug-in thread waits for its reply.
  EXPECT_TRUE(corvel::testkit::waitFor([&] { return done.load() == 1; }, 5000));
  plugin.join();
  ASSERT_NE(answer, nullptr);
  // The answer is the bare number, without the item's name in front.
  EXPECT_EQ(std::string(answer), std::to_string(v->document->docNum));
  delete instance;
}

// The window is opened before the instance exists, so the test shows that a living instance keeps
// any event window open, not just one it opened itself.
TEST_F(QuilClasses, TheEventWindowStaysWhileAnInstanceLives) {
  ASSERT_EQ(rp->currentDocument, nullptr) << "a fresh editor has no document";
  ASSERT_EQ(lexcreateeventwindow(), 0);
  auto* instance = new IQuilInstance("Editor");
  // With 0 the call gives way to the living instance, and the handle stays.
  closeeventwindow(0);
  EXPECT_NE(lexeventhandle(), nullptr);
  // The last instance's end closes it: nothing else needs it.
  delete instance;
  EXPECT_EQ(lexeventhandle(), nullptr);
}

}  // namespace
