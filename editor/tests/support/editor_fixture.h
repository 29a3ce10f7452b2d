#pragma once
// Shared editor test fixture: the editor's global block once per process, and documents built
// from lines. Later editor tests extend it to run command strings against its view.
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <corvel/test_responder.h>
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace editortest {

// Starts the editor as far as the test program links it (tests/support/start/): the model's
// global block alone, the command language on it, or the whole engine through lexinit.
int startEditor(const char* instanceName, const char* macroLogName);
// The editor started with the test's macro log in the test HOME; once per process.
EditorRoot* editorRoot();
// The macro log file the fixture gives lexinit.
const std::string& macroLogPath();
// Everything logged since the last call (messages go to the macro log as well).
std::string takeMacroLog();

// A new document (no window) holding `lines`, each inserted after the previous one as INSERT
// does; the first line is current afterwards. Returns the document's first view.
DocView* newDocument(std::initializer_list<std::string> lines = {}, const char* name = "test");
DocView* newDocument(const std::vector<std::string>& lines, const char* name = "test");

// Inserts a line after the view's current element and makes it current, as INSERT does.
int insertLine(DocView* view, const std::string& text);

// The texts of the document's elements after the sentinel.
std::vector<std::string> lines(const Document* document);
std::string text(const Element* element);
std::string fonts(const Element* element);
// The n-th element after the sentinel (1-based), walking the list.
Element* elementAt(const Document* document, int n);

// Takes a document out of the chain and frees it with everything it holds, as the end of a
// document does once it has run its own steps (exits, the delete lock, the auto-save file).
void dropDocument(Document* document);

// Runs the window thread's events until `done` holds, at most `ms` milliseconds; answers done().
template <class F>
bool pumpUntil(F done, int ms = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < deadline) corvel::testkit::processEvents(10);
  return done();
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  EditorRoot* root = nullptr;
  std::vector<Document*> made;  // dropped at the end of the test
  // Answers the message boxes of the test (a message shown without a view window is a box);
  // boxes with only an OK button answer themselves.
  std::unique_ptr<corvel::testkit::TestResponder> answers;
  DocView* make(std::initializer_list<std::string> lines = {}, const char* name = "test");
  // Makes the editor a double-byte system for the rest of the test (lead bytes 0x81-0x9F and
  // 0xE0-0xFC, as the workstation's IDBCSTABLE setting gives them); TearDown goes back to the
  // single-byte tables.
  void useDbcs();

 private:
  bool dbcs_ = false;
};

}  // namespace editortest
