// Helpers of the dialog tests: the prompter's messages as shown, records compared by offset,
// and the controls of a dialog the responder acts on.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvel/dialog_controls.h"
#include "corvel/frame.h"
#include "corvel/resources.h"
#include "corvel/test_responder.h"
#include "prompters/entry.h"
#include "prompters/hostopen.h"
#include "toolset/msginfo.h"

namespace prompters::testing {

// The prompter's messages as shown: number, help panel, style and text, answered from a queue
// (OK when nothing is queued).
struct Messages {
  std::vector<MsgInfo::Box> shown;
  std::deque<int> answers;
  Messages() {
    MsgInfo::setPresenter([this](const MsgInfo::Box& b) {
      shown.push_back(b);
      if (answers.empty()) return 1;
      int a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  ~Messages() { MsgInfo::setPresenter({}); }
  std::vector<std::string> ids() const {
    std::vector<std::string> v;
    for (const auto& b : shown) v.push_back(b.id);
    return v;
  }
};

inline std::string errorLog() {
  std::ifstream in(MsgInfo::logDirectory() + "/ZRNERROR.LOG");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

template <class W>
W& control(corvel::IFrameWindow& f, unsigned long id) {
  auto* w = dynamic_cast<W*>(f.windowWithId(id));
  if (!w) throw std::runtime_error("no control " + std::to_string(id));
  return *w;
}

// The offsets at which two records differ ("" when equal), so a failure names the fields.
inline std::string diff(const std::string& got, const std::string& want) {
  if (got.size() != want.size())
    return "length " + std::to_string(got.size()) + " for " + std::to_string(want.size());
  std::string out;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) out += std::to_string(i) + " ";
  return out;
}

inline std::string preview(corvel::IFrameWindow& f) { return control<corvel::IMultiLineEdit>(f, 1128).text(); }

// A fixture that runs one prompter's entry with its dialogs, answered by the responder.
template <class Record>
class PromptDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvel::testkit::ensureApplication();
    corvel::IResourceLibrary::setUserResourceLibrary("");
    setHostObjectSource({});
  }
  void TearDown() override { setHostObjectSource({}); }

  void run(const Prompter<Record>& p, uint32_t flagWord) {
    runPromptEntry(p, nullptr, &objectInfo, &flagWord, rectangle, record, commandTemplate);
  }

  corvel::testkit::TestResponder answers;
  Messages messages;
  std::string objectInfo = "SYSTEM1";
  std::string record;
  std::string commandTemplate = "(previous)";
  int32_t rectangle[4] = {30, 40, -7, -7};
};

}  // namespace prompters::testing
