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

TEST(UtilVfyKOSNativeFileSpec, SplitsValidNamesAndRefusesEverythingThatCouldBeAPath) {
  struct Case {
    const char* name;
    int rc;
    const char* library;
    const char* file;
    const char* member;
  } cases[] = {
      {"lib/qrpgsrc(pay01)", 0, "LIB", "QRPGSRC", "PAY01"},
      {"*LIBL/QRPGSRC(PAY01)", 0, "*LIBL", "QRPGSRC", "PAY01"},
      {"$LIB#/Q@_SRC(M1234567890)", 1, "", "", ""},  // a member of 11 characters
      {"LIB/QRPGSRC(../../X)", 1, "", "", ""},
      {"../QRPGSRC(PAY01)", 1, "", "", ""},
      {"LIB/QRPGSRC(A/B)", 1, "", "", ""},
      {"LIB/QRPG/SRC(A)", 1, "", "", ""},
      {"LIB/QRPGSRC(PAY01", 1, "", "", ""},
      {"LIB/QRPGSRC()", 1, "", "", ""},
      {"LIB/1FILE(A)", 1, "", "", ""},
      {"*ANY/QRPGSRC(A)", 1, "", "", ""},
      {"PAY01", 1, "", "", ""},
      {"", 1, "", "", ""},
  };
  for (const Case& c : cases) {
    char lib[16] = "x", file[16] = "x", mbr[16] = "x";
    EXPECT_EQ(UtilVfyKOSNativeFileSpec("SYS1", c.name, lib, file, mbr, 1, 1), c.rc) << c.name;
    EXPECT_STREQ(lib, c.library) << c.name;
    EXPECT_STREQ(file, c.file) << c.name;
    EXPECT_STREQ(mbr, c.member) << c.name;
  }
  EXPECT_EQ(UtilVfyKOSNativeFileSpec("SYS1", nullptr, nullptr, nullptr, nullptr, 1, 1), 1);
}
