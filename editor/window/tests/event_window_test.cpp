// The event window: calls of plug-in threads, commands of other programs, typed command lines,
// objects to delete and views to quit, the hooks of other parts, the idle end of the editor.
#include "command_fixture.h"

#include "quiledit/binding.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "window/event_window.h"
#include "window/system.h"

#include <corvel/application.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using commandtest::CommandTest;
using editortest::lines;
using editortest::pumpUntil;

namespace {

class EventWindowTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    corvel::testkit::ensureApplication();
    ASSERT_EQ(lexcreateeventwindow(), 0);
    savedHooks = eventwindowhooks();
  }
  void TearDown() override {
    seteventwindowhooks(savedHooks);
    closeeventwindow(1);
    qulstandalone = 0;
    CommandTest::TearDown();
  }
  // A view the window's events take as their context: the current view, given a window.
  DocView* contextView(std::initializer_list<std::string> ls) {
    DocView* v = make(ls);
    v->hostWindow = reinterpret_cast<ViewWindow*>(v);  // any window object will do here
    shown.push_back(v);
    return v;
  }
  // The end of the editor under its own program ends the program's message loop, which the
  // test never ran: it runs it once now, so that the loops of later tests run again.
  static void endedProgramLoop() {
    corvel::ITimer stop([] { corvel::IApplication::exit(0); }, 0);
    corvel::IApplication::run();
  }
  std::vector<DocView*> shown;
  EventWindowHooks savedHooks{};

 public:
  ~EventWindowTest() override {
    for (DocView* v : shown)
      if (lexviewalive(v)) v->hostWindow = nullptr;
  }
};

// Event 4098: kind 1 carries a line of this process, kind 0 a shared block of another; any
// other kind, or a block that cannot be mapped, is reported in the context view's message line.
TEST_F(EventWindowTest, CommandsOfOtherProgramsRunOnTheContextView) {
  DocView* v = contextView({"a"});
  const uintptr_t pid = static_cast<uintptr_t>(::getpid());

  ASSERT_EQ(sendeditorevent(QUL_EVENT_COMMAND, reinterpret_cast<uintptr_t>("INSERT kind one"), 1), 0);
  void* block = sharedanon(64);
  ASSERT_NE(block, nullptr);
  std::strcpy(static_cast<char*>(block), "INSERT from a block");
  ASSERT_EQ(sendeditorevent(QUL_EVENT_COMMAND, sharedhandle(block), pid << 16), 0);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a", "kind one", "from a block"}));
  EXPECT_NE(shareddup(sharedhandle(block), static_cast<uint32_t>(pid)), nullptr)
      << "the receiver's unmapping leaves the sender's block alone";

  struct Case {
    uintptr_t p1, p2;
    int message;
  } cases[] = {
      {reinterpret_cast<uintptr_t>("INSERT never"), 2, 267},
      {reinterpret_cast<uintptr_t>("INSERT never"), (pid << 16) | 0xFFFF, 267},
      {sharedhandle(block) + 1000, pid << 16, 268},
  };
  for (const Case& c : cases) {
    v->messageText[0] = 0;
    ASSERT_EQ(sendeditorevent(QUL_EVENT_COMMAND, c.p1, c.p2), 0);
    EXPECT_EQ(std::string(v->messageText), msg(c.message)) << c.p2;
  }
  EXPECT_EQ(lines(v->document).size(), 3u);
  sharedfree(block);
}

// A block whose text fills it to the end without a NUL is read up to its end and no further.
TEST_F(EventWindowTest, AnUnterminatedBlockIsReadToItsEndOnly) {
  DocView* v = contextView({"a"});
  const char command[] = "INSERT full";
  void* block = sharedanon(sizeof command - 1);
  ASSERT_NE(block, nullptr);
  std::memcpy(block, command, sizeof command - 1);
  ASSERT_EQ(sendeditorevent(QUL_EVENT_COMMAND, sharedhandle(block),
                            static_cast<uintptr_t>(::getpid()) << 16),
            0);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a", "full"}));
  sharedfree(block);
}

TEST_F(EventWindowTest, ATypedLineRunsForItsLiveViewAndIsFreedEitherWay) {
  DocView* v = contextView({"a"});
  std::strcpy(v->messageText, "an earlier message");
  ASSERT_EQ(posteditorevent(QUL_EVENT_TYPED, reinterpret_cast<uintptr_t>(lexstrdup("INSERT typed")),
                            reinterpret_cast<uintptr_t>(v)),
            0);
  ASSERT_TRUE(pumpUntil([&] { return lines(v->document).size() == 2; }));
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a", "typed"}));
  EXPECT_EQ(std::string(v->messageText), "") << "a new command clears the old message";

  // For a view that went meanwhile nothing runs; the text is still freed (LeakSanitizer).
  DocView* gone = make({"g"}, "gone");
  Document* d = gone->document;
  ASSERT_EQ(posteditorevent(QUL_EVENT_TYPED, reinterpret_cast<uintptr_t>(lexstrdup("INSERT late")),
                            reinterpret_cast<uintptr_t>(gone)),
            0);
  made.erase(std::find(made.begin(), made.end(), d));
  editortest::dropDocument(d);
  flushevents(lexeventhandle());
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a", "typed"}));
}

struct Disposable : QulDisposable {
  explicit Disposable(int& n) : count(n) {}
  ~Disposable() override { ++count; }
  int& count;
};

// An object posted for deletion whose event the window never handles (the editor ended first)
// is deleted when the window goes, not leaked.
TEST_F(EventWindowTest, ObjectsStillWaitingForDeletionGoWithTheWindow) {
  int deleted = 0;
  ASSERT_EQ(posteditorevent(QUL_EVENT_DELETE, reinterpret_cast<uintptr_t>(new Disposable(deleted)), 0), 0);
  ASSERT_EQ(posteditorevent(QUL_EVENT_DELETEPRINT, reinterpret_cast<uintptr_t>(new Disposable(deleted)), 0), 0);
  closeeventwindow(1);
  EXPECT_EQ(deleted, 2);
  ASSERT_EQ(lexcreateeventwindow(), 0);
  flushevents(lexeventhandle());
  EXPECT_EQ(deleted, 2) << "deleted twice";
}

TEST_F(EventWindowTest, ObjectsToDeleteAndViewsToQuitAreDealtWithInTurn) {
  record("QUITVIEW");
  int deleted = 0;
  ASSERT_EQ(posteditorevent(QUL_EVENT_DELETE, reinterpret_cast<uintptr_t>(new Disposable(deleted)), 0), 0);
  ASSERT_EQ(posteditorevent(QUL_EVENT_DELETEPRINT, reinterpret_cast<uintptr_t>(new Disposable(deleted)), 0), 0);
  ASSERT_EQ(posteditorevent(QUL_EVENT_DELETE, 0, 0), 0);
  DocView* v = make({"a"}, "first");
  DocView* gone = make({"g"}, "gone");
  ASSERT_EQ(posteditorevent(QUL_EVENT_QUITVIEW, reinterpret_cast<uintptr_t>(v), 0), 0);
  ASSERT_EQ(posteditorevent(QUL_EVENT_QUITVIEW, reinterpret_cast<uintptr_t>(gone), 0), 0);
  Document* d = gone->document;
  made.erase(std::find(made.begin(), made.end(), d));
  editortest::dropDocument(d);
  flushevents(lexeventhandle());
  EXPECT_EQ(deleted, 2);
  ASSERT_EQ(calls().size(), 1u) << "a view that went is not quit";
  EXPECT_EQ(calls()[0].view, v);
}

// Event 4108: a ring number that some view's window shows is joined with SET RINGNUM; one that
// none shows gets a new ring, and the later views of that number join the new ring.
TEST_F(EventWindowTest, RingAssignmentsJoinAShownRingOrGatherInANewOne) {
  record("GORING");
  record("SET");
  DocView* a = make({"a"}, "a");
  DocView* b = make({"b"}, "b");
  DocView* gone = make({"g"}, "g");
  auto** views = static_cast<DocView**>(std::calloc(5, sizeof(DocView*)));
  auto* rings = static_cast<int32_t*>(std::calloc(4, sizeof(int32_t)));
  views[0] = a, views[1] = gone, views[2] = b, views[3] = a;
  rings[0] = 9, rings[1] = 9, rings[2] = 9, rings[3] = 0;
  Document* d = gone->document;
  made.erase(std::find(made.begin(), made.end(), d));
  editortest::dropDocument(d);
  calls().clear();  // the new documents' own settings
  ASSERT_EQ(posteditorevent(QUL_EVENT_RINGS, reinterpret_cast<uintptr_t>(views),
                            reinterpret_cast<uintptr_t>(rings)), 0);
  flushevents(lexeventhandle());
  // No window shows ring 9: the first view opens it, the next one of number 9 follows into
  // the ring it opened (ring 0 while no view has a window of its own).
  ASSERT_EQ(calls().size(), 3u);
  EXPECT_EQ(calls()[0].command, "GORING");
  EXPECT_EQ(calls()[0].view, a);
  EXPECT_EQ(calls()[0].parameters, "new");
  EXPECT_EQ(calls()[1].command, "SET");
  EXPECT_EQ(calls()[1].view, b);
  EXPECT_EQ(calls()[1].parameters, "RINGNUM 0");
  EXPECT_EQ(calls()[2].view, a);
  EXPECT_EQ(calls()[2].parameters, "RINGNUM 0");
}

uintptr_t requestP1 = 0, requestP2 = 0;
std::vector<std::pair<int, void*>> jobEvents;

TEST_F(EventWindowTest, EditRequestsAndJobEventsGoToTheHooksOfTheirParts) {
  jobEvents.clear();
  // Without a receiver an edit request is dropped.
  ASSERT_EQ(sendeditorevent(QUL_EVENT_REQUEST, 1, 2), 0);
  EventWindowHooks h{};
  h.editRequest = [](uintptr_t p1, uintptr_t p2) {
    requestP1 = p1, requestP2 = p2;
    return 1;
  };
  h.closeJobWindow = [](void* job) { jobEvents.push_back({QUL_EVENT_CLOSEJOB, job}); };
  h.runJob = [](void* job) { jobEvents.push_back({QUL_EVENT_STARTJOB, job}); };
  seteventwindowhooks(h);
  ASSERT_EQ(sendeditorevent(QUL_EVENT_REQUEST, 12, 34), 0);
  EXPECT_EQ(requestP1, 12u);
  EXPECT_EQ(requestP2, 34u);
  int a = 0, b = 0;
  std::thread job([&] {
    posteditorevent(QUL_EVENT_STARTJOB, reinterpret_cast<uintptr_t>(&a), 0);
    posteditorevent(QUL_EVENT_CLOSEJOB, reinterpret_cast<uintptr_t>(&b), 0);
  });
  job.join();
  flushevents(lexeventhandle());
  EXPECT_EQ(jobEvents, (std::vector<std::pair<int, void*>>{{QUL_EVENT_STARTJOB, &a},
                                                           {QUL_EVENT_CLOSEJOB, &b}}));
}

std::vector<std::string> requestSteps;
// The request that comes in the last steps of request A, once its dialog has closed (none: no
// such request).
const char* lateRequest = nullptr;

void postRequest(const char* name) {
  void* block = sharedanon(8);
  ASSERT_NE(block, nullptr);
  std::strcpy(static_cast<char*>(block), name);
  ASSERT_EQ(posteditorevent(QUL_EVENT_REQUEST, reinterpret_cast<uintptr_t>(block), 0), 0);
}

// A receiver of edit requests that records when each starts and ends; request A holds a
// dialog open, in which the window thread handles the events that come meanwhile.
int receiveRequest(uintptr_t p1, uintptr_t p2) {
  if (p2 != 0) return 0;
  void* request = reinterpret_cast<void*>(p1);
  if (!editrequestbegin(request)) return 0;
  const std::string name = static_cast<const char*>(request);
  requestSteps.push_back("start " + name);
  if (name == "A") {
    for (int i = 0; i < 5; ++i) corvel::IApplication::processEvents(10);
    if (lateRequest) postRequest(lateRequest);
  }
  requestSteps.push_back("end " + name);
  sharedfree2(request);
  editrequestend();
  return 1;
}

// A request whose dialog is open (a nested loop) when later ones arrive: they run after it, in
// the order they came, each once.
TEST_F(EventWindowTest, EditRequestsArrivingWhileOneRunsFollowItInArrivalOrder) {
  requestSteps.clear();
  lateRequest = nullptr;
  EventWindowHooks h{};
  h.editRequest = receiveRequest;
  seteventwindowhooks(h);
  for (const char* name : {"A", "B", "C"}) postRequest(name);
  ASSERT_TRUE(pumpUntil([] { return requestSteps.size() == 6; }));
  EXPECT_EQ(requestSteps, (std::vector<std::string>{"start A", "end A", "start B", "end B",
                                                    "start C", "end C"}));
}

// A request that comes while the running one is past its dialog (the window thread is not
// serving events then) still runs after those that came during the dialog.
TEST_F(EventWindowTest, ARequestComingAfterTheDialogRunsAfterThoseThatCameDuringIt) {
  requestSteps.clear();
  lateRequest = "C";
  EventWindowHooks h{};
  h.editRequest = receiveRequest;
  seteventwindowhooks(h);
  for (const char* name : {"A", "B"}) postRequest(name);
  ASSERT_TRUE(pumpUntil([] { return requestSteps.size() == 6; }));
  lateRequest = nullptr;
  EXPECT_EQ(requestSteps, (std::vector<std::string>{"start A", "end A", "start B", "end B",
                                                    "start C", "end C"}));
}

// A caller that still holds the handle of an event window that has gone gets -8 and no answer:
// the call never runs on its own thread beside the window thread's work.
TEST_F(EventWindowTest, ACallThroughAGoneWindowFailsInsteadOfRunningOnTheCallersThread) {
  DocView* v = make({"a"});
  void* stale = lexeventhandle();
  ASSERT_NE(stale, nullptr);
  closeeventwindow(1);
  int rc = 0;
  char* answer = reinterpret_cast<char*>(1);
  std::thread plugin([&] {
    DocView* view = v;
    rc = uicommand(stale, &view, "INSERT", "x");
    char buffer[QUIL_QUERY_ANSWER];
    answer = uiquery(stale, v, nullptr, "MESSAGES", buffer);
  });
  plugin.join();
  EXPECT_EQ(rc, -8);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a"}));
}

TEST_F(EventWindowTest, FlushRunsEverythingPostedBeforeIt) {
  DocView* v = make({"top"});
  void* w = lexeventhandle();
  std::thread poster([&] {
    for (int i = 1; i <= 5; ++i) postcommand(w, v, "INSERT", std::to_string(i).c_str());
  });
  poster.join();
  flushevents(lexeventhandle());
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"top", "1", "2", "3", "4", "5"}));
}

// A flush during which the event window goes (here the editor ends) returns: the event it
// waits for went with the window.
TEST_F(EventWindowTest, AFlushReturnsWhenTheWindowGoesMeanwhile) {
  ASSERT_EQ(rp->currentDocument, nullptr) << "the test needs an editor without documents";
  void* w = lexeventhandle();
  ASSERT_EQ(qulclosesession(), 0);
  bool stuck = false;
  {
    // Bounds the wait of a flush that would never end.
    corvel::ITimer watchdog([&] {
      stuck = true;
      corvel::IApplication::exit(0);
    }, 3000);
    flushevents(w);
  }
  EXPECT_EQ(lexeventhandle(), nullptr);
  EXPECT_FALSE(stuck) << "the flush waited for an event that went with the window";
  if (stuck) endedProgramLoop();
}

TEST_F(EventWindowTest, ASentLogTextGoesToTheMacroLog) {
  editortest::takeMacroLog();
  ASSERT_EQ(sendeditorevent(QUL_EVENT_LOG, reinterpret_cast<uintptr_t>("sent to the log"), 0), 0);
  EXPECT_EQ(logLines(), std::vector<std::string>{"sent to the log"});
}

// Under the editor's own program the last document's end does not end the editor; the idle
// time-out does: with 0 at the next clock tick, with -1 never.
TEST_F(EventWindowTest, TheIdleTimeOutEndsTheEditorOnlyWhenItIsZero) {
  qulstandalone = 1;
  ASSERT_EQ(rp->currentDocument, nullptr) << "the test needs an editor without documents";
  DocView* v = make({"a"});
  // SET TIMEOUT -1: a time-out that never comes.
  ASSERT_EQ(qlqli(v, "SET TIMEOUT -1"), 0);
  EXPECT_EQ(rp->timeout, -1);
  made.clear();
  ASSERT_EQ(qlqli(v, "QQUIT"), 0);
  ASSERT_EQ(rp->currentDocument, nullptr);
  EXPECT_FALSE(pumpUntil([] { return lexeventhandle() == nullptr; }, 2500));
  EXPECT_EQ(eventwindowidleinterval(), 60000u);

  v = make({"b"});
  ASSERT_EQ(qlqli(v, "SET TIMEOUT 0"), 0);
  corvel::IApplication::processEvents(10);
  EXPECT_NE(lexeventhandle(), nullptr) << "a document is open";
  made.clear();
  ASSERT_EQ(qlqli(v, "QQUIT"), 0);
  EXPECT_TRUE(pumpUntil([] { return lexeventhandle() == nullptr; }, 2500));
  rp->timeout = 5;
  endedProgramLoop();
}

// Ending the editor asks before a document that QUIT kept (it holds changes) is given up: No
// keeps the editor and the document, Yes quits it without saving and the editor ends.
TEST_F(EventWindowTest, EndingTheEditorAsksForADocumentThatQuitKept) {
  record("QUIT");
  DocView* v = make({"a"}, "changed.txt");
  answers->answerMessageBox(QUL_ID_NO);
  ASSERT_EQ(qulclosesession(), 0);
  flushevents(lexeventhandle());
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_TRUE(lexviewalive(v));
  EXPECT_NE(lexeventhandle(), nullptr);
  EXPECT_EQ(eventwindowclosing(), 0) << "a later close may try again";
  auto boxes = answers->shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, msg(276, {"changed.txt"}));

  answers->answerMessageBox(QUL_ID_YES);
  made.clear();
  ASSERT_EQ(qulclosesession(), 0);
  EXPECT_TRUE(pumpUntil([] { return lexeventhandle() == nullptr; }));
  EXPECT_EQ(rp->currentDocument, nullptr);
}

}  // namespace
