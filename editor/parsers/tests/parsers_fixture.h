#pragma once
// Parser tests: documents run through the command interpreter, with the parser's files in a
// directory of the test's own that the editor path names.
#include "state_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace parserstest {

class ParserTest : public statetest::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    const char* home = std::getenv("HOME");
    std::string pattern = std::string(home && *home ? home : "/tmp") + "/parsersXXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    savedPath_ = rp->libraryPath ? rp->libraryPath : "";
  }
  void TearDown() override {
    lexstrset(&rp->libraryPath, savedPath_.c_str());
    std::string rm = "rm -rf '" + dir_ + "'";
    [[maybe_unused]] int rc = std::system(rm.c_str());
    StateTest::TearDown();
  }
  const std::string& dir() const { return dir_; }
  void writeFile(const std::string& name, const std::string& content) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
  }
  void removeFile(const std::string& name) { ::unlink((dir_ + "/" + name).c_str()); }
  void setPath(const std::string& path) { lexstrset(&rp->libraryPath, path.c_str()); }
  // The document is parsed live by `parser` from now on.
  void liveParser(const char* parser) {
    lexstrset(&d->parserName, parser);
    d->docOptions |= DOC_AUTOPARSE;
  }
  // Writes `text` into element `element` as typing would and runs the live parse with the
  // cursor at `column`; answers how far `count` moved (the elements the parser saw).
  uint64_t type(int element, const std::string& text, uint64_t (*count)(), int column = 1) {
    EXPECT_GE(lexputtext(text.c_str(), v, el(element), 0, 1), 0);
    at(element, column);
    uint64_t before = count();
    EXPECT_EQ(lextrig("", v, nullptr), 0);
    return count() - before;
  }
  // The element's font string in full: its default letter where it has none.
  static std::string fontsOf(const Element* e) {
    if (e->fonts.length) return std::string(e->fonts.data, e->fonts.length);
    return std::string(e->text.length, e->defaultFont);
  }

 private:
  std::string dir_;
  std::string savedPath_;
};

}  // namespace parserstest
