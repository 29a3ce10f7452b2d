// Document locks: many readers or one writer, the read-only views of a locked document, the
// delete lock of the end of a document.
#include "editor_fixture.h"
#include "probe.h"

#include "quiledit/binding.h"
#include "commands/interpreter.h"
#include "commands/record.h"
#include "model/internal.h"
#include "quiledit/undo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

using editortest::EditorTest;

namespace {

class DocLockTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    root->flags &= ~ROOT_MSGON;
  }
  // Waits at most two seconds for a flag another thread sets.
  static bool waitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 200 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return flag;
  }
};

TEST_F(DocLockTest, ReadersShareWriterIsRefusedAtOnceUntilBothAreGone) {
  DocView* v = make({"a"});
  Document* d = v->document;
  EditHandle h{root, v, d, d->workspace, 0, 0, 0};
  EXPECT_EQ(EditLockEdit(&h, LOCK_SHARED), 0);
  EXPECT_EQ(EditLockEdit(&h, LOCK_SHARED), 0);
  EXPECT_EQ(d->lockState, 2);
  EXPECT_EQ(d->lockCount, 2);

  int busy = -1;
  std::thread writer([&] { busy = EditLockEdit(&h, 0); });
  writer.join();
  EXPECT_EQ(busy, LOCK_BUSY);
  EXPECT_EQ(d->lockCount, 2) << "a refused lock is not counted";

  EXPECT_EQ(EditUnlockEdit(&h, LOCK_SHARED), 0);
  EXPECT_EQ(EditLockEdit(&h, 0), LOCK_BUSY);
  EXPECT_EQ(EditUnlockEdit(&h, LOCK_SHARED), 0);
  EXPECT_EQ(d->lockState, 0);
  EXPECT_EQ(d->lockCount, 0);

  int got = -1;
  std::thread writer2([&] {
    got = EditLockEdit(&h, 0);
    if (got == 0) EditUnlockEdit(&h, 0);
  });
  writer2.join();
  EXPECT_EQ(got, 0);
  EXPECT_EQ(d->lockCount, 0);
}

TEST_F(DocLockTest, AReaderWaitsForTheWriterAndViewsAreReadOnlyMeanwhile) {
  DocView* v = make({"a"});
  DocView* second = nullptr;
  ASSERT_EQ(initview(v->document, v, "two", 0, nullptr, 0), 1);
  second = v->document->views;
  second->viewFlags |= VIEW_READONLYFILE | VIEW_READONLY;  // a read-only file stays read-only
  Document* d = v->document;
  EditHandle h{root, v, d, d->workspace, 0, 0, 0};

  std::atomic<bool> locked{false}, release{false}, readerIn{false};
  std::thread writer([&] {
    EXPECT_EQ(EditLockEdit(&h, 0), 0);
    locked = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(EditUnlockEdit(&h, 0), 0);
  });
  ASSERT_TRUE(waitFor(locked));
  EXPECT_EQ(d->lockOwnerThread != 0 && d->lockOwnerThread != lexthreadid(), true);
  // Under the write lock the document's views are read-only to everyone else.
  EXPECT_TRUE(v->viewFlags & VIEW_READONLY);
  EXPECT_EQ(qlqli(v, "INSERT x"), -5);
  EXPECT_EQ(editortest::lines(d), std::vector<std::string>{"a"});

  std::thread reader([&] {
    EXPECT_EQ(EditLockEdit(&h, LOCK_SHARED), 0);
    readerIn = true;
    EXPECT_EQ(EditUnlockEdit(&h, LOCK_SHARED), 0);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(readerIn) << "the reader waits while the writer holds the document";
  release = true;
  writer.join();
  reader.join();
  EXPECT_TRUE(readerIn);
  EXPECT_EQ(d->lockState, 0);
  EXPECT_FALSE(v->viewFlags & VIEW_READONLY);
  EXPECT_TRUE(second->viewFlags & VIEW_READONLY);
  EXPECT_EQ(qlqli(v, "INSERT x"), 0);
}

// A thread that holds a document for writing and asks for it again, to read or to write, is
// answered busy at once: it never waits for the lock it holds itself.
TEST_F(DocLockTest, TheWriterAskingForItsDocumentAgainIsBusyAtOnce) {
  DocView* v = make({"a"});
  Document* d = v->document;
  EditHandle h{root, v, d, d->workspace, 0, 0, 0};
  std::atomic<bool> done{false};
  int first = -1, shared = -1, exclusive = -1, unlocked = -1;
  std::thread writer([&] {
    first = EditLockEdit(&h, 0);
    if (first == 0) {
      shared = EditLockEdit(&h, LOCK_SHARED);
      exclusive = EditLockEdit(&h, 0);
      unlocked = EditUnlockEdit(&h, 0);
    }
    done = true;
  });
  if (!waitFor(done)) {
    std::fprintf(stderr, "the writer waits for itself\n");
    std::_Exit(1);  // the thread cannot be joined
  }
  writer.join();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(shared, LOCK_BUSY);
  EXPECT_EQ(exclusive, LOCK_BUSY);
  EXPECT_EQ(unlocked, 0);
  EXPECT_EQ(d->lockState, 0);
  EXPECT_EQ(d->lockCount, 0);
  EXPECT_EQ(d->lockOwnerThread, 0u);
  EXPECT_FALSE(v->viewFlags & VIEW_READONLY);
}

TEST_F(DocLockTest, DeleteLockNeedsTheDocumentFreeAndADocumentOutsideTheChainIsRefused) {
  DocView* v = make({"a"});
  Document* d = v->document;
  EXPECT_EQ(lexlockdoc(LOCK_SHARED, d), 0);
  EXPECT_EQ(lexlockdoc(LOCK_DELETE, d), LOCK_BUSY);
  // QQUIT refuses a document in use and leaves it as it was.
  EXPECT_EQ(qlqquit(v, nullptr), -3);
  EXPECT_TRUE(lexviewalive(v));
  EXPECT_EQ(lexunlockdoc(LOCK_SHARED, d), 0);

  Document outside{};
  outside.accessSemaphore = d->accessSemaphore;
  EXPECT_EQ(lexlockdoc(0, &outside), LOCK_NOT_IN_CHAIN);
  EXPECT_EQ(lexlockdoc(LOCK_CHAIN_ONLY, d), LOCK_CHAIN_DONE);
  EXPECT_EQ(d->lockCount, 0);
}

// A reader that asks for a document while QQUIT holds it for deletion waits on the document's
// access lock; QQUIT must not free the record or its lock under it.
Document* endingDocument = nullptr;
std::thread* lateReader = nullptr;
std::atomic<int> lateResult{-1};

void startLateReader() {
  Document* d = endingDocument;
  lateReader = new std::thread([d] { lateResult = lexlockdoc(LOCK_SHARED, d); });
  // Bounded: until the reader is counted and waits for the lock QQUIT holds.
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard<std::mutex> chain(lexchainlock());
      if (d->lockCount == 2) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST_F(DocLockTest, AReaderArrivingDuringQquitIsRefusedAndTheDocumentOutlivesItsWait) {
  DocView* keep = make({"k"});
  DocView* v = editortest::newDocument({"a"});
  ASSERT_EQ(loxecmd2("THOOK", "", v, v->currentElement), 0);
  endingDocument = v->document;
  probeSetHook(startLateReader);
  EXPECT_EQ(qlqquit(v, nullptr), 0);
  probeSetHook(nullptr);
  ASSERT_NE(lateReader, nullptr);
  lateReader->join();
  delete lateReader;
  lateReader = nullptr;
  EXPECT_EQ(lateResult, LOCK_NOT_IN_CHAIN);
  EXPECT_EQ(root->currentDocument, keep->document);
  loxunlinkall();
}

TEST_F(DocLockTest, QquitOfTheRecordingDocumentGoesOnRecordingIntoTheFile) {
  DocView* keep = make({"k"});
  // Recording on writes the document out under its name: keep that file out of the current
  // directory.
  const std::string name = ::testing::TempDir() + "recording_" + std::to_string(::getpid());
  DocView* v = editortest::newDocument({"/* recording */"}, name.c_str());
  KeyRecorder* recorder = lexkeyrecorder();
  ASSERT_NE(recorder, nullptr);
  recorder->recording = 1;
  recorder->hasRecordingFlag = 1;
  recorder->setView(v->document);
  EXPECT_EQ(qlqquit(v, nullptr), 0);
  // The recorder forgets the document (a later document may get its address) and records on.
  EXPECT_EQ(recorder->document, nullptr);
  EXPECT_EQ(recorder->isRecording(), 1);
  EXPECT_NE(recorder->file, nullptr);
  EXPECT_EQ(recorder->writeLine("'next key'"), 0);
  EXPECT_EQ(root->currentDocument, keep->document);
  lexfreekeyrecorder();
  std::remove(name.c_str());
}

TEST_F(DocLockTest, QquitUnlinksTheDocumentAndTheNextBecomesCurrent) {
  DocView* a = make({"a"});
  DocView* b = editortest::newDocument({"b1", "b2"});
  ASSERT_EQ(root->currentDocument, b->document);
  EXPECT_EQ(qlqquit(b, nullptr), 0);
  EXPECT_EQ(root->currentDocument, a->document);
  EXPECT_EQ(a->document->next, a->document);
  EXPECT_FALSE(lexviewalive(b));

  root->dialogUpCount = 1;
  EXPECT_EQ(qlqquit(a, nullptr), 1);
  root->dialogUpCount = 0;
  EXPECT_TRUE(lexviewalive(a));
}

}  // namespace

namespace {

TEST_F(DocLockTest, TheEngineEndFreesTheGlobalBlock) {
  ASSERT_NE(rp, nullptr);
  ASSERT_NE(lexnewvar(&rp->globalVariables, "X", "1"), nullptr);
  lexdie();
  EXPECT_EQ(rp, nullptr);
  lexdie();  // a second end finds nothing to do
  EXPECT_NE(editortest::editorRoot(), nullptr);
}

}  // namespace
