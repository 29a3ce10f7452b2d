// Extension binding through real plug-ins built beside the engine (tests/plugins): loading by
// name, the two kinds of entry point, the per-document slot words, document end and UNLINK.
#include "editor_fixture.h"
#include "probe.h"

#include "quiledit/extension.h"

#include "quiledit/binding.h"
#include "commands/interpreter.h"
#include "commands/setquery.h"
#include "model/internal.h"
#include "quiledit/undo.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

using editortest::EditorTest;

namespace {

// Drives the extension binder through loxecmd2, the interpreter and UNLINK, and judges it by what
// it leaves behind: the calls the probe plug-ins record, the list of linked modules, and the slot
// words kept in each document. probeTake hands over the record and empties it, so a test takes it
// just before the step whose calls it wants to compare. Modules stay linked from one command to
// the next, so TearDown unlinks them all while the documents they may still be told about exist.
class BindingTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    root->flags &= ~ROOT_MSGON;  // messages go to the log only, never to a box
    // Discards calls recorded earlier, so that the first probeTake of a test sees its own calls
    // alone.
    probeTake();
  }
  void TearDown() override {
    loxunlinkall();
    for (Document* d : made) undodeletestore(d);  // CHECK made one when a lock was given back
    EditorTest::TearDown();
  }
  // loxqecmd appends to the text already in the buffer, so the buffer must start as an empty
  // string. Each name is preceded by a blank, which is why the expected lists begin with one.
  static std::string linked() {
    char buffer[256] = "";
    loxqecmd(buffer, sizeof buffer);
    return buffer;
  }
  // The index counts 32-bit words, while extensionSlotBytes counts bytes: index 1 is byte offset
  // 4. The document must already have its block; the pointer is null until a kind-2 module is
  // first used in it.
  static uint32_t slotWord(Document* d, int index) {
    return static_cast<uint32_t*>(d->extensionSlots)[index];
  }
};

TEST_F(BindingTest, CommandWordLoadsQxPlusWordBeforeTheWordItselfAndStaysLinked) {
  DocView* v = make({"a"});
  EXPECT_EQ(loxecmd2("tlist", "SHOWFIND", v, v->currentElement), 0);
  std::string calls = probeTake();
  EXPECT_NE(calls.find("QXTLIST entry SHOWFIND"), std::string::npos) << calls;
  // The shorter text is also part of the longer one, two characters in. A first match at exactly
  // that distance means no plain TLIST entry was recorded ahead of it.
  EXPECT_EQ(calls.find("TLIST entry"), calls.find("QXTLIST entry") + 2) << "only QXTLIST ran";
  EXPECT_EQ(linked(), " TLIST");

  // Through the interpreter the unknown word reaches the same module, which is linked once.
  EXPECT_EQ(qlqli(v, "TLIST SHOWERR x.evt"), 0);
  EXPECT_NE(probeTake().find("QXTLIST entry SHOWERR x.evt"), std::string::npos);
  EXPECT_EQ(linked(), " TLIST");
  // A result of the module is the command's result.
  EXPECT_EQ(loxecmd2("TLIST", "FAIL", v, v->currentElement), 7);
}

TEST_F(BindingTest, NamesThatAreNoModuleLoadNothing) {
  DocView* v = make({"a"});
  struct Case {
    const char* name;
    int rc;
  } cases[] = {
      {"TLIST.EXE", -10},           // an extension other than .DLL: nothing is tried
      {"../plugins/TLIST", -10},    // a path is not a module name
      {"/tmp/TLIST.DLL", -10},
      {"sub\\TLIST", -10},
      {"NOSUCHMODULE", -10},
      {"TNONE", -10},               // a library without either entry point
      {"", -10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loxecmd2(c.name, "", v, v->currentElement), c.rc) << c.name;
  }
  // Checked once after the whole loop: an empty record shows that none of the refused names got as
  // far as running an entry point.
  EXPECT_EQ(probeTake(), "");
  EXPECT_EQ(linked(), "");
  // "TLIST.DLL" is a DLL name: "QX" + it is tried first.
  EXPECT_EQ(loxecmd2("tlist.dll", "X", v, v->currentElement), 0);
  EXPECT_NE(probeTake().find("QXTLIST entry X"), std::string::npos);
  // The list keeps the word as it was asked for, with its extension and in upper case, but without
  // the "QX" of the library that was found.
  EXPECT_EQ(linked(), " TLIST.DLL");
}

TEST_F(BindingTest, AWordThatNamesALibraryOfTheSystemLoadsNothing) {
  // lib<word>.so of each lies in the system's library directories.
  DocView* v = make({"a"});
  for (const char* word : {"BENCHMARK", "EXPAT", "CRYPTO", "REGINA"})
    EXPECT_EQ(loxecmd2(word, "", v, v->currentElement), -10) << word;
  EXPECT_EQ(linked(), "");

  // Typed, the word ends as an unknown command, as any other word that names no module.
  v->viewFlags |= VIEW_IMPMACRO;
  editortest::takeMacroLog();
  EXPECT_EQ(qlqlr(v, "BENCHMARK"), -1);
  char expected[600];
  const char* ins[] = {"BENCHMARK"};
  // The expected text is built from the message itself with the word inserted, so the check does
  // not depend on the wording of message 151.
  qulgetm(151, expected, 1, ins);
  std::string log = editortest::takeMacroLog();
  EXPECT_NE(log.find(expected), std::string::npos) << "message 151 for the word: " << log;
  EXPECT_EQ(linked(), "");
  // With RTLD_NOLOAD dlopen loads nothing itself and gives a handle only for a library already in
  // the process, so null shows that the command did not bring it in.
  EXPECT_EQ(::dlopen("libbenchmark.so", RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "the system's library was loaded";
  EXPECT_EQ(probeTake(), "");
}

TEST_F(BindingTest, APlugInWrittenInCIsBoundByItsCommandWord) {
  DocView* a = make({"first", "second"});
  DocView* b = make({"other"});
  struct Case {
    DocView* view;
    const char* line;
    int rc;
    const char* text;  // the current element's text afterwards
  } cases[] = {
      {a, "TCPLUG hello", 0, "hello first"},
      {a, "TCPLUG again", 0, "again hello first"},
      {b, "tcplug x", 0, "x other"},
  };
  // The rows depend on their order. Each command puts its operand before the current text, so the
  // second row builds on the first: "first", "hello first", "again hello first".
  for (const Case& c : cases) {
    EXPECT_EQ(qlqli(c.view, c.line), c.rc) << c.line;
    EXPECT_STREQ(c.view->currentElement->text.data, c.text) << c.line;
  }
  EXPECT_EQ(linked(), " TCPLUG");
  EXPECT_EQ(root->extensionSlotBytes, 4);
  // Two commands ran in the first document and one in the second, yet both words are 1: each
  // document has its own word, and it does not count commands.
  EXPECT_EQ(slotWord(a->document, 0), 1u) << "the word the C module keeps";
  EXPECT_EQ(slotWord(b->document, 0), 1u);
}

TEST_F(BindingTest, ALibraryWithBothEntryPointsIsKindOneAndQueryListsNewestFirst) {
  DocView* v = make({"a"});
  EXPECT_EQ(loxecmd2("TLIST", "", v, v->currentElement), 0);
  EXPECT_EQ(loxecmd2("TBOTH", "go", v, v->currentElement), 0);
  EXPECT_EQ(probeTake().find("BOTH kind2"), std::string::npos);
  EXPECT_EQ(root->extensionSlotBytes, 0) << "no slot word for a kind-1 module";
  EXPECT_EQ(linked(), " TBOTH TLIST");
  char answer[2536];
  EXPECT_STREQ(lexquer(nullptr, "LINKED", answer), "LINKED TBOTH TLIST");
  // The answer is cut at the buffer's end.
  char small[8] = "X";
  // Eight bytes hold "X", the six characters of " TBOTH" and the terminating null, so " TLIST" no
  // longer fits. The "X" also shows that the answer is added to what the buffer held.
  loxqecmd(small, sizeof small);
  EXPECT_STREQ(small, "X TBOTH");
}

TEST_F(BindingTest, KindTwoStartsWithReasonOneOncePerDocumentThenCommands) {
  DocView* a = make({"a"});
  DocView* b = make({"b"});
  EXPECT_EQ(loxecmd2("TKTWO", "one", a, a->currentElement), 0);
  EXPECT_EQ(loxecmd2("TKTWO", "two", a, a->currentElement), 0);
  EXPECT_EQ(loxecmd2("TKTWO", "three", b, b->currentElement), 0);
  std::string da = std::to_string(a->document->docNum), db = std::to_string(b->document->docNum);
  // Three commands make five calls. The first command in a document is preceded by a reason 1 call
  // that gets the same operands and finds slot 0; the 81 seen from then on is the 0x51 which that
  // call left in the slot word.
  EXPECT_EQ(probeTake(),
            "QXTKTWO reason 1 slot 0 doc " + da + " element yes parms one\n"
            "QXTKTWO reason 2 slot 81 doc " + da + " element yes parms one\n"
            "QXTKTWO reason 2 slot 81 doc " + da + " element yes parms two\n"
            "QXTKTWO reason 1 slot 0 doc " + db + " element yes parms three\n"
            "QXTKTWO reason 2 slot 81 doc " + db + " element yes parms three\n");
  EXPECT_EQ(root->extensionSlotBytes, 4);
}

TEST_F(BindingTest, SecondKindTwoModuleGetsOffsetFourAndOpenBlocksGrow) {
  DocView* a = make({"a"});
  DocView* b = make({"b"});
  ASSERT_EQ(loxecmd2("TKTWO", "x", a, a->currentElement), 0);
  void* before = a->document->extensionSlots;
  ASSERT_NE(before, nullptr);
  // Loading a kind-2 module makes a block only for the document the command ran in; other
  // documents get theirs when they first need it.
  EXPECT_EQ(b->document->extensionSlots, nullptr);

  ASSERT_EQ(loxecmd2("TKTWOB", "y", b, b->currentElement), 0);
  EXPECT_EQ(root->extensionSlotBytes, 8);
  // The first document's block grew: its first word kept, 0xFFFFFFFF in the new one.
  EXPECT_EQ(slotWord(a->document, 0), 0x51u);
  // 0xFFFFFFFF marks a module as not yet started in this document, so its next command there
  // begins with reason 1, as the TKTWOB call below shows.
  EXPECT_EQ(slotWord(a->document, 1), 0xFFFFFFFFu);
  // The second document's block was made at the new size: TKTWO not started there.
  EXPECT_EQ(slotWord(b->document, 0), 0xFFFFFFFFu);
  EXPECT_EQ(slotWord(b->document, 1), 0x51u);
  probeTake();
  ASSERT_EQ(loxecmd2("TKTWOB", "z", a, a->currentElement), 0);
  // The 38 characters are 29 up to the document number, one digit for the number and 8 for "
  // element".
  EXPECT_EQ(probeTake().substr(0, 38),
            "QXTKTWOB reason 1 slot 0 doc " + std::to_string(a->document->docNum) + " element");
}

TEST_F(BindingTest, FailedFirstCallResetsEveryWordOfTheDocumentAndFallsBackToMacros) {
  DocView* v = make({"a"});
  v->viewFlags |= VIEW_IMPMACRO;
  // Starts TKTWO first, so that its word holds a started value which the failure of TFAIL can be
  // seen to reset.
  ASSERT_EQ(loxecmd2("TKTWO", "x", v, v->currentElement), 0);
  // A failed start gives the same -10 as a word that names no module, which is what lets a typed
  // word go on to the macros.
  EXPECT_EQ(loxecmd2("TFAIL", "x", v, v->currentElement), -10);
  EXPECT_EQ(slotWord(v->document, 0), 0xFFFFFFFFu) << "TKTWO starts again too";
  EXPECT_EQ(slotWord(v->document, 1), 0xFFFFFFFFu);
  probeTake();

  // Typed, the word goes on to the macro fallback and ends as an unknown command.
  editortest::takeMacroLog();
  EXPECT_EQ(qlqlr(v, "TFAIL x"), -1);
  EXPECT_EQ(probeTake(), "QXTFAIL reason 1 slot 0\n");
  {
    char expected[600];
    const char* ins[] = {"TFAIL"};
    qulgetm(151, expected, 1, ins);
    std::string log = editortest::takeMacroLog();
    EXPECT_NE(log.find(expected), std::string::npos) << "message 151 for the word: " << log;
  }

  ASSERT_EQ(loxecmd2("TKTWO", "again", v, v->currentElement), 0);
  // The 24 characters end just before "doc". Reason 1 with slot 0 proves that TKTWO is started
  // afresh, although it had already run in this document.
  EXPECT_EQ(probeTake().substr(0, 24), "QXTKTWO reason 1 slot 0 ");
}

TEST_F(BindingTest, KindOneRunsWithTheElementCurrentAndItsDocumentCurrentAfterwards) {
  DocView* a = make({"a1", "a2", "a3"});
  DocView* b = make({"b1"});
  ASSERT_EQ(root->currentDocument, b->document);
  Element* third = editortest::elementAt(a->document, 3);
  a->cursorColumn = 2;
  // The element passed is the third while the view stands on the first, and the other document is
  // current. The call has to switch both, then put back the view's position but leave the document
  // current.
  EXPECT_EQ(loxecmd2("TLIST", "x", a, third), 0);
  EXPECT_NE(probeTake().find("doc " + std::to_string(a->document->docNum)), std::string::npos);
  EXPECT_EQ(root->currentDocument, a->document);
  // The view's own element and column come back.
  EXPECT_EQ(a->currentElement, editortest::elementAt(a->document, 1));
  EXPECT_EQ(a->cursorColumn, 2);

  // A view that is not its document's first becomes the first, and stays so.
  ASSERT_EQ(initview(a->document, a, "second", 0, nullptr, 0), 1);
  ASSERT_NE(a->document->views, a);
  EXPECT_EQ(loxecmd2("TLIST", "y", a, a->currentElement), 0);
  EXPECT_EQ(a->document->views, a);
}

TEST_F(BindingTest, DocumentEndCallsDocExitInItAndReasonThreeOnlyWhereStarted) {
  DocView* a = editortest::newDocument({"a"});
  DocView* b = make({"b"});
  ASSERT_EQ(loxecmd2("TLIST", "", b, b->currentElement), 0);
  ASSERT_EQ(loxecmd2("TKTWO", "", b, b->currentElement), 0);
  probeTake();
  uint32_t num = a->document->docNum;
  loxecmdterm(a->document);
  // TLIST ran only in the other document but is still told of this end, while TKTWO was never
  // started here and is not called.
  EXPECT_EQ(probeTake(), "QXTLIST docexit " + std::to_string(num) + " current " +
                             std::to_string(num) + "\n");

  loxecmdterm(b->document);
  std::string nb = std::to_string(b->document->docNum);
  // TKTWO was linked after TLIST and is called before it.
  EXPECT_EQ(probeTake(), "QXTKTWO reason 3 slot 81 doc " + nb + " element no parms (none)\n"
                         "QXTLIST docexit " + nb + " current " + nb + "\n");
  // This document did not come from make, so it is added by hand for TearDown to release its undo
  // store.
  made.push_back(a->document);
}

TEST_F(BindingTest, QquitEndsTheExtensionsOfItsDocument) {
  DocView* a = editortest::newDocument({"a"});
  DocView* b = make({"b"});
  ASSERT_EQ(loxecmd2("TKTWO", "", b, b->currentElement), 0);
  ASSERT_EQ(loxecmd2("TLIST", "", b, b->currentElement), 0);
  probeTake();
  // Read before QQUIT, because the document is gone once the command returns.
  uint32_t num = a->document->docNum;
  EXPECT_EQ(qlqli(a, "QQUIT"), 0);
  EXPECT_EQ(probeTake(), "QXTLIST docexit " + std::to_string(num) + " current " +
                             std::to_string(num) + "\n");
  EXPECT_EQ(root->currentDocument, b->document);
  EXPECT_FALSE(lexviewalive(a));
}

TEST_F(BindingTest, UnlinkCallsQuilExitOrReasonThreeAndForgetsTheModule) {
  DocView* a = make({"a"});
  DocView* b = make({"b"});
  ASSERT_EQ(loxecmd2("TLIST", "", a, a->currentElement), 0);
  ASSERT_EQ(loxecmd2("TKTWO", "", a, a->currentElement), 0);
  probeTake();
  // Extra blanks and lower case are accepted in finding the module, and its exit gets the operands
  // from the name on, as typed.
  EXPECT_EQ(qlqli(b, "UNLINK   tlist now"), 0);
  EXPECT_EQ(probeTake(), "QXTLIST exit tlist now\n");
  EXPECT_EQ(root->currentDocument, b->document);
  // loxunld takes a writable char pointer, so the names are arrays and not literals. This call
  // also shows that it works without a view.
  char p2[] = "TKTWO";
  EXPECT_EQ(loxunld(nullptr, p2), 0);
  EXPECT_EQ(probeTake(), "QXTKTWO reason 3 slot 81 doc " + std::to_string(a->document->docNum) +
                             " element no parms (none)\n");
  EXPECT_EQ(linked(), "");

  editortest::takeMacroLog();
  char none[] = "   ";
  EXPECT_EQ(loxunld(b, none), -2);
  char nope[] = "NOPE";
  EXPECT_EQ(loxunld(b, nope), -1);
  std::string log = editortest::takeMacroLog();
  EXPECT_NE(log.find(lexgetm(78)), std::string::npos) << log;
  EXPECT_NE(log.find("NOPE"), std::string::npos) << log;
}

// The hook is a plain function without arguments, so the view to quit reaches it through this
// variable. It is cleared after use, so a later call of the hook does not quit a view that is
// gone.
DocView* quitFromExit = nullptr;
void quitTheDocument() {
  if (quitFromExit) qlqquit(quitFromExit, nullptr);
  quitFromExit = nullptr;
}

TEST_F(BindingTest, AnAutosaveExitThatEndsTheDocumentLeavesTheAutosaveWithoutTouchingIt) {
  // A second document has to stay open, so that there is one to become current when the exit ends
  // the other.
  DocView* keep = make({"k"});
  DocView* v = editortest::newDocument({"x"});
  Document* d = v->document;
  d->autoName = lexstrdup("/tmp/exit-ends.sav");
  d->changeCount = 3;
  EditSetAutosaveExit("THOOK now");
  quitFromExit = v;
  probeSetHook(quitTheDocument);
  // The exit runs inside this call and ends the document, so the autosave must not use it after
  // the exit returns. From here on the test does not read through v or d either.
  EXPECT_EQ(lexautosave(d), 0);
  probeSetHook(nullptr);
  EditSetAutosaveExit(nullptr);
  EXPECT_FALSE(lexviewalive(v));
  EXPECT_EQ(root->currentDocument, keep->document);
}

}  // namespace
