// The Edit and Quil APIs: message lines, element access, user links, and the calls other threads
// hand to the window thread through the event window.
#include "editor_fixture.h"

#include "quiledit/binding.h"
#include "commands/interpreter.h"
#include "model/internal.h"
#include "quiledit/undo.h"

#include <corvel/application.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using editortest::EditorTest;
using editortest::lines;

namespace {

class EditApiTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    root->flags &= ~ROOT_MSGON;
  }
  static EditHandle handleFor(DocView* v) {
    return EditHandle{rp, v, v->document, v->document->workspace, 0, 0, 0};
  }
};

TEST_F(EditApiTest, AddMessageInsertsShowLinesAfterTheElementAndRemoveMessageTakesThemAway) {
  DocView* v = make({"one", "two"});
  EditHandle h = handleFor(v);
  Element* one = editortest::elementAt(v->document, 1);
  ASSERT_EQ(EditAddMessage(&h, nullptr, one, nullptr, nullptr, nullptr, "ABCD", 7, 'W', "hello"), 0);
  ASSERT_EQ(EditAddMessage(&h, nullptr, one, nullptr, nullptr, nullptr, "ABC", 12, 'E', "second"),
            0);
  EXPECT_EQ(lines(v->document),
            (std::vector<std::string>{"one", "ABC0007W hello", "ABC0012E second", "two"}));
  Document* d = v->document;
  ASSERT_EQ(d->classCount, 2);
  EXPECT_STREQ(d->classNames[1], "MESSAGE");
  Element* m = one->next;
  EXPECT_EQ(m->classMask, 0x40000000u);
  EXPECT_EQ(EditIsShowLine(m), 1);
  EXPECT_EQ(EditIsShowLine(one), 0);
  EXPECT_TRUE(v->protectMask & 0x40000000u) << "message lines are protected";
  EXPECT_TRUE(v->showMask & 0x40000000u);
  EXPECT_EQ(d->elementCount, 4);

  ASSERT_EQ(EditRemoveMessage(&h, nullptr, one, nullptr, one), 0);
  EXPECT_EQ(lines(d), (std::vector<std::string>{"one", "two"}));
  // The class stays registered; a new message does not register it again.
  ASSERT_EQ(EditAddMessage(&h, nullptr, nullptr, nullptr, one->next, nullptr, "X", 1, 'I', "t"), 0);
  EXPECT_EQ(d->classCount, 2);
  EXPECT_EQ(lines(d), (std::vector<std::string>{"one", "two", "X0001I t"}));
  // Deleting an element takes its message lines with it.
  EXPECT_GE(lexscra(v, one->next, 0), 0);
  EXPECT_EQ(lines(d), (std::vector<std::string>{"one"}));
}

TEST_F(EditApiTest, RemoveMessageQueuesTheLinesOfTheRangeAndDeletesTheRunAfterItsEnd) {
  DocView* v = make({"a", "b", "c"});
  EditHandle h = handleFor(v);
  Document* d = v->document;
  Element* a = editortest::elementAt(d, 1);
  Element* b = editortest::elementAt(d, 2);
  Element* c = editortest::elementAt(d, 3);
  for (Element* e : {a, b, c})
    ASSERT_EQ(EditAddMessage(&h, nullptr, e, nullptr, nullptr, nullptr, "M", 1, 'E', "x"), 0);
  ASSERT_EQ(lines(d), (std::vector<std::string>{"a", "M0001E x", "b", "M0001E x", "c", "M0001E x"}));
  Element* afterA = a->next;
  Element* afterB = b->next;

  // From none (the first element) up to c: the lines after a and b wait for the next parse,
  // the line after c goes at once.
  ASSERT_EQ(EditRemoveMessage(&h, nullptr, nullptr, nullptr, c), 0);
  EXPECT_EQ(lines(d), (std::vector<std::string>{"a", "M0001E x", "b", "M0001E x", "c"}));
  EXPECT_TRUE(afterA->flags2 & ELEM2_PENDDELETE);
  EXPECT_TRUE(afterB->flags2 & ELEM2_PENDDELETE);
  EXPECT_FALSE(a->flags2 & ELEM2_PENDDELETE);
  int queued = 0;
  for (ElementNode* n = d->pendingDeletes; n; n = n->next) ++queued;
  EXPECT_EQ(queued, 2);

  // A start on message lines that runs into the end of the range removes nothing.
  ASSERT_EQ(EditAddMessage(&h, nullptr, c, nullptr, nullptr, nullptr, "N", 2, 'W', "y"), 0);
  ASSERT_EQ(EditRemoveMessage(&h, nullptr, afterB, nullptr, c), 0);
  EXPECT_EQ(lines(d), (std::vector<std::string>{"a", "M0001E x", "b", "M0001E x", "c", "N0002W y"}));
}

TEST_F(EditApiTest, MissingArgumentsAnswerOneAndBuffersKeepTheirSize) {
  DocView* v = make({"abc"});
  EditHandle h = handleFor(v);
  Element* e = v->currentElement;
  uint16_t len = 0;
  const char* text = nullptr;
  EXPECT_EQ(EditQueryText(nullptr, e, &len, &text), 1);
  EXPECT_EQ(EditQueryText(&h, e, &len, nullptr), 1);
  EXPECT_EQ(EditQueryText(&h, e, &len, &text), 0);
  EXPECT_EQ(std::string(text, len), "abc");
  EXPECT_EQ(EditSetText(nullptr, e, 3, "xyz"), -9);
  EXPECT_EQ(EditAddMessage(nullptr, nullptr, e, nullptr, nullptr, nullptr, "A", 1, 'I', "x"), 1);

  // EditSetText cuts at the length given and never writes into the caller's text.
  const char source[] = "hello world";
  EXPECT_EQ(EditSetText(&h, e, 5, source), 0);
  EXPECT_EQ(editortest::text(e), "hello");
  EXPECT_STREQ(source, "hello world");

  char style[2500];
  ASSERT_EQ(EditQueryStyle(&h, e, &len, style), 0);
  EXPECT_EQ(len, 5);
  EXPECT_EQ(std::string(style), "!!!!!");

  // Raw text: a 2501-byte buffer, never more, for the longest element.
  std::string longText(2499, 'x');
  ASSERT_GE(EditSetText(&h, e, 2499, longText.c_str()), 0);
  char raw[QUIL_RAWTEXT_BUFFER + 8];
  std::memset(raw, 'Z', sizeof raw);
  EXPECT_EQ(QuilQueryRawText(raw), 0);
  EXPECT_EQ(std::strlen(raw), 2499u);
  EXPECT_EQ(raw[QUIL_RAWTEXT_BUFFER], 'Z');

  int32_t first = -1;
  EXPECT_EQ(EditSetTextLimit(&h, 72, 1, &first), 0);
  EXPECT_EQ(first, 1) << "the line over the limit is reported and the limit not applied";
  EXPECT_EQ(v->document->textLimit, LEX_TEXTMAX);
  EXPECT_EQ(EditSetTextLimit(&h, 2500, 1, &first), 1);
}

TEST_F(EditApiTest, LabelsAreMarksOverARangeWithTheExtensionsValues) {
  DocView* v = make({"one", "two", "three"});
  EditHandle h = handleFor(v);
  EditLabel label{};
  label.firstElement = editortest::elementAt(v->document, 1);
  label.lastElement = editortest::elementAt(v->document, 2);
  label.user2 = 42;
  ASSERT_EQ(EditSetLabel(&h, &label), 0);
  ASSERT_NE(label.mark, nullptr);
  EditLabel back{};
  back.mark = label.mark;
  ASSERT_EQ(EditQueryLabel(&h, &back), 0);
  EXPECT_EQ(back.firstElement, label.firstElement);
  EXPECT_EQ(back.lastElement, label.lastElement);
  // A range without columns reads back as column 1 to the end of the last element.
  EXPECT_EQ(back.firstColumn, 1);
  EXPECT_EQ(back.lastColumn, 3);
  EXPECT_EQ(back.user2, 42u);
  EditLabel none{};
  EXPECT_EQ(EditQueryLabel(&h, &none), 1);
  EXPECT_EQ(EditDestroyLabel(&h, label.mark), 0);
}

// An extension's value stored into an element that has no room for its rarely set fields:
// out of storage, through both interfaces, and the element keeps none.
TEST_F(EditApiTest, AnElementValueWithoutMemoryAnswersOutOfStorage) {
  DocView* v = make({"a"});
  EditHandle h = handleFor(v);
  Element* e = editortest::elementAt(v->document, 1);
  v->currentElement = e;
  lexsetcoldallocator([](size_t, size_t) -> void* { return nullptr; });
  int edit = 0, quil = 0;
  EXPECT_NO_THROW(edit = EditSetLSUser(&h, e, 7));
  EXPECT_NO_THROW(quil = QuilSetUserLink(3, 7));
  lexsetcoldallocator(nullptr);
  EXPECT_EQ(edit, -8);
  EXPECT_EQ(quil, -8);
  EXPECT_EQ(e->lsUser, 0u);
  EXPECT_EQ(EditSetLSUser(&h, e, 7), 0);
  EXPECT_EQ(e->lsUser, 7u);
}

TEST_F(EditApiTest, UserLinksFindDocumentsAndWrapForElements) {
  DocView* a = make({"a1", "a2", "a3"});
  DocView* b = make({"b1"});
  a->document->userLink = 7;
  b->document->userLink = 9;
  ASSERT_EQ(root->currentDocument, b->document);
  EXPECT_EQ(QuilFindUserLink(1, 9), 2);
  EXPECT_EQ(QuilFindUserLink(1, 7), 0);
  EXPECT_EQ(root->currentDocument, a->document);

  EXPECT_EQ(QuilSetUserLink(2, 5), 0);
  EXPECT_EQ(QuilSetUserLink(2, 6), 1);
  EXPECT_EQ(QuilSetUserLink(4, 6), -2);
  EXPECT_EQ(QuilFindUserLink(3, 0), -13);

  a->currentElement = editortest::elementAt(a->document, 3);
  editortest::elementAt(a->document, 1)->lsUser = 44;
  EXPECT_EQ(QuilFindUserLink(3, 44), 3);
  EXPECT_EQ(a->currentElement, editortest::elementAt(a->document, 1));

  EXPECT_EQ(QuilSetClass(0), -2);
  a->document->classCount = 3;
  EXPECT_EQ(QuilSetClass(0xFFFFFFFFu), 0);
  EXPECT_EQ(a->currentElement->classMask, 0xE0000000u);

  QuilDialogUp(0);
  EXPECT_EQ(root->dialogUpCount, 0);
}

TEST_F(EditApiTest, WorkerThreadsQueryAndCommandThroughTheWindowThread) {
  corvel::testkit::ensureApplication();
  ASSERT_EQ(lexcreateeventwindow(), 0);
  ASSERT_NE(hwndQuilObject, nullptr);
  DocView* v = make({"a", "b"});
  EditHandle h = handleFor(v);

  char here[QUIL_QUERY_ANSWER];
  char* onWindow = EditQueryParameter(&h, nullptr, "docnum", here);

  std::atomic<bool> done{false};
  std::string fromWorker;
  bool gotValue = false;
  std::thread::id ranOn;
  std::thread worker([&] {
    char answer[QUIL_QUERY_ANSWER];
    char* value = EditQueryParameter(&h, nullptr, "DOCNUM", answer);
    gotValue = value != nullptr;
    if (value) fromWorker = std::string(answer) + "|" + value;
    done = true;
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done && std::chrono::steady_clock::now() < deadline) corvel::IApplication::processEvents(10);
  worker.join();
  ASSERT_TRUE(gotValue);
  ASSERT_NE(onWindow, nullptr);
  EXPECT_EQ(fromWorker, std::string(here) + "|" + onWindow);
  EXPECT_EQ(std::string(here), "DOCNUM " + std::to_string(v->document->docNum));
  EXPECT_EQ(onWindow, here + 7) << "the value follows the parameter word and its blank";

  // A posted command returns at once and runs later, on the window thread.
  std::atomic<int> posted{99};
  std::thread poster([&] { posted = EditPostCommand(&h, "INSERT", "late"); });
  poster.join();
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a", "b"}));
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (lines(v->document).size() < 3 && std::chrono::steady_clock::now() < deadline)
    corvel::IApplication::processEvents(10);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a", "late", "b"}));

  // A command invoked from a worker runs while the worker waits and answers its result.
  std::atomic<int> invoked{99};
  done = false;
  std::thread invoker([&] {
    invoked = EditInvokeCommand(&h, "INSERT", "now");
    done = true;
  });
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done && std::chrono::steady_clock::now() < deadline) corvel::IApplication::processEvents(10);
  invoker.join();
  EXPECT_EQ(invoked, 0);
  EXPECT_EQ(h.view, v);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a", "late", "now", "b"}));
  // A log text from a worker is written by the window thread.
  editortest::takeMacroLog();
  std::thread logger([&] { EditAddLogMessage(&h, "from the worker"); });
  logger.join();
  std::string log;
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (log.find("from the worker") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    corvel::IApplication::processEvents(10);
    log += editortest::takeMacroLog();
  }
  EXPECT_NE(log.find("from the worker"), std::string::npos);

  closeeventwindow(1);
  EXPECT_EQ(hwndQuilObject, nullptr);
  EXPECT_EQ(EditInvokeCommand(&h, "INSERT", "x"), -8);
}

// A command or log text that a worker posted and the event window never took is freed when the
// window goes (LeakSanitizer reports the records otherwise); it never runs.
// Menu paths keep their case through the event window, as they do in QUERY: a plug-in that
// made "ACTIONBAR.~Tools.~Sort_lines" reads it back under that name.
TEST_F(EditApiTest, QueriesThroughTheEventWindowKeepTheCaseOfMenuPaths) {
  corvel::testkit::ensureApplication();
  ASSERT_EQ(lexcreateeventwindow(), 0);
  DocView* v = make({"a"});
  EditHandle h = handleFor(v);
  ASSERT_EQ(qlqli(v, "SET ACTIONBAR.~Tools.~Sort_lines SORT"), 0);
  char answer[QUIL_QUERY_ANSWER];
  char* value = EditQueryParameter(&h, nullptr, "ACTIONBAR.~Tools", answer);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "&Sort lines ");
  value = EditQueryParameter(&h, nullptr, "docnum", answer);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::string(answer), "DOCNUM " + std::to_string(v->document->docNum));
}

TEST_F(EditApiTest, RecordsStillQueuedWhenTheEventWindowGoesAreFreedUnrun) {
  corvel::testkit::ensureApplication();
  ASSERT_EQ(lexcreateeventwindow(), 0);
  DocView* v = make({"a"});
  EditHandle h = handleFor(v);
  std::atomic<int> posted{99}, logged{99};
  std::thread poster([&] {
    posted = EditPostCommand(&h, "INSERT", "never");
    logged = EditAddLogMessage(&h, "never logged");
  });
  poster.join();
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(logged, 0);
  editortest::takeMacroLog();
  void* gone = hwndQuilObject;
  closeeventwindow(1);
  ASSERT_EQ(hwndQuilObject, nullptr);
  corvel::IApplication::processEvents(10);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a"}));
  EXPECT_EQ(editortest::takeMacroLog().find("never logged"), std::string::npos);
  // A later post to the window that went is refused and keeps nothing.
  std::thread late([&] { posted = postcommand(gone, v, "INSERT", "x"); });
  late.join();
  EXPECT_EQ(posted, -8);
}

}  // namespace
