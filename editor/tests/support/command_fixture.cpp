#include "command_fixture.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace commandtest {

namespace {
// Recorders need to know which command they stand for: one function per table index.
std::map<int, int> g_results;
std::vector<Call> g_calls;

template <int I>
int recorder(DocView* view, char* parameters) {
  g_calls.push_back({keywordtab[KW_COMMANDS][I], view, parameters ? parameters : ""});
  int rc = g_results[I];
  if (rc == 9999) throw std::runtime_error("handler failed");
  return rc;
}

template <int... I>
constexpr std::array<QlHandler, sizeof...(I)> makeRecorders(std::integer_sequence<int, I...>) {
  return {recorder<I>...};
}
const auto kRecorders = makeRecorders(std::make_integer_sequence<int, 83>());

int indexOf(const char* command) {
  return keywordlookup(KW_COMMANDS, command, kKeywordCounts[KW_COMMANDS]);
}
}  // namespace

void CommandTest::SetUp() {
  EditorTest::SetUp();
  std::memcpy(saved_, comtab, sizeof saved_);
  g_calls.clear();
  g_results.clear();
}

void CommandTest::TearDown() {
  std::memcpy(comtab, saved_, sizeof saved_);
  EditorTest::TearDown();
  fVoptSaved = 0;
}

void CommandTest::record(const char* command, int result) {
  int i = indexOf(command);
  ASSERT_GE(i, 0) << command;
  g_results[i] = result;
  comtab[i].handler = kRecorders[i];
}

void CommandTest::recordThrowing(const char* command) { record(command, 9999); }

std::vector<Call>& CommandTest::calls() { return g_calls; }

std::vector<std::string> CommandTest::logLines() {
  std::vector<std::string> out;
  std::istringstream in(editortest::takeMacroLog());
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string CommandTest::msg(int number, std::vector<std::string> inserts) {
  std::vector<const char*> ins;
  for (auto& s : inserts) ins.push_back(s.c_str());
  char buffer[1024];
  return qulgetm(static_cast<uint16_t>(number), buffer, static_cast<uint16_t>(ins.size()),
                 ins.data());
}

void CommandTest::addSynonym(DocView* view, const std::string& name, int minimum,
                             const std::string& replacement) {
  auto* s = static_cast<SynonymEntry*>(std::calloc(1, sizeof(SynonymEntry)));
  s->name = lexstrdup(name.c_str());
  s->replacement = lexstrdup(replacement.c_str());
  s->nameLength = static_cast<int32_t>(name.size());
  s->minimumLength = minimum;
  // Appended: list order decides between matching names.
  SynonymEntry** link = &view->document->synonyms;
  while (*link) link = &(*link)->next;
  *link = s;
}

}  // namespace commandtest
