#pragma once
// A fixture for dialogs that read and write files along the editor path: a fresh directory in
// the test's HOME is the editor path while the test runs.
#include "quiledit/model.h"

#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

template <class Base>
class WithDialogFiles : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    corvel::testkit::ensureApplication();
    savedPath_ = rp->libraryPath ? rp->libraryPath : "";
    dir_ = std::filesystem::path(std::getenv("HOME")) / "dialog-files";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    lexstrset(&rp->libraryPath, dir_.c_str());
  }
  void TearDown() override {
    lexstrset(&rp->libraryPath, savedPath_.c_str());
    Base::TearDown();
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string savedPath_;
  std::filesystem::path dir_;
};
