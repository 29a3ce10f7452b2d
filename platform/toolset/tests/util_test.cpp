#include "toolset/util.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

TEST(UtilStartProcess, StartsWithoutShellAndWithoutWaiting) {
  std::string dir = vant::testing::homeDir() + "/prog";
  std::filesystem::create_directories(dir);
  std::string out = dir + "/args";
  std::string script = dir + "/show";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > " << out << "\n";
  ::chmod(script.c_str(), 0755);
  // Shell characters stay in their words: nothing runs them.
  ASSERT_EQ(UtilStartProcess(script, "ZRNGSQMW.INF \"Multi-File Search\" ';' '$(x)'"), 0);
  for (int i = 0; i < 300 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::ifstream in(out);
  std::string got;
  std::getline(in, got);
  EXPECT_EQ(got, "ZRNGSQMW.INF|Multi-File Search|';'|'$(x)'|");
  EXPECT_NE(UtilStartProcess(dir + "/absent", ""), 0);
  EXPECT_NE(UtilStartProcess("", ""), 0);
}

TEST(UpperCaseFileName, AsciiLettersOnly) {
  EXPECT_EQ(upperCaseFileName("/src/a-b.Txt\xe9"), "/SRC/A-B.TXT\xe9");
}
