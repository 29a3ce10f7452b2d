#include "toolset/msginfo.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::vector<std::string> logLines() {
  std::ifstream in(MsgInfo::logDirectory() + "/ZRNERROR.LOG");
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

struct PresenterGuard {
  ~PresenterGuard() { MsgInfo::setPresenter({}); }
};

constexpr unsigned long kQuestion = 0x00280021;
constexpr unsigned long kError = 0x00210029;
}  // namespace

TEST(MsgInfo, MessageFromFileShownAndLogged) {
  PresenterGuard guard;
  std::vector<MsgInfo::Box> shown;
  MsgInfo::setPresenter([&](const MsgInfo::Box& b) {
    shown.push_back(b);
    return MsgInfo::Yes;
  });
  MsgInfo m(1, "ZRNTSTMS", "ZRN", 1080, 0, "zrnvant", 771, kQuestion, "SRV1", "LIB/F(M)", "", "");
  EXPECT_TRUE(m.found());
  EXPECT_EQ(m.id(), "ZRN1080W");
  EXPECT_EQ(m.text(), "Member SRV1 on LIB/F(M) exists. Replace it?");
  int owner = 0;
  const std::size_t before = logLines().size();
  EXPECT_EQ(m.show(&owner, "ZRNUTLRC.HLP", 1080, "ZRNERROR.LOG"), MsgInfo::Yes);
  EXPECT_EQ(m.answer(), MsgInfo::Yes);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, &owner);
  EXPECT_EQ(shown[0].helpFile, "ZRNUTLRC.HLP");
  EXPECT_EQ(shown[0].helpId, 1080u);
  EXPECT_EQ(shown[0].style, kQuestion);
  auto lines = logLines();
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_NE(lines.back().find("ZRN1080W zrnvant(771): Member SRV1 on LIB/F(M) exists."), std::string::npos)
      << lines.back();
  // The log is kept between messages, one line each.
  MsgInfo(0, "ZRNTSTMS.MSG", "BND", 4007, 0, "bind.cpp", 12, kError).show(nullptr, "", 0, "ZRNERROR.LOG");
  lines = logLines();
  ASSERT_EQ(lines.size(), before + 2);
  EXPECT_NE(lines.back().find("BND4007E bind.cpp(12): The events file has a format error."),
            std::string::npos);
}

TEST(MsgInfo, ReadyTextCarriesItsSeverity) {
  PresenterGuard guard;
  std::string text;
  MsgInfo::setPresenter([&](const MsgInfo::Box& b) {
    text = b.id + " " + b.text;
    return MsgInfo::Ok;
  });
  MsgInfo m("ZRN", 1209, "zrnlist", 2464, 0x200029, "I %1 hits of \"%2\" in %3 of %4 files", "7", "IF",
            "2", "40");
  const std::size_t before = logLines().size();
  m.show(nullptr, "", 0, "");
  EXPECT_EQ(text, "ZRN1209I 7 hits of \"IF\" in 2 of 40 files");
  EXPECT_EQ(logLines().size(), before);  // no log file named: nothing logged
}

TEST(MsgInfo, WithoutPresenterTheAnswerChangesNothing) {
  struct Case {
    unsigned long style;
    int answer;
  };
  const Case cases[] = {{kQuestion, MsgInfo::No},
                        {kError, MsgInfo::Ok},
                        {MsgInfo::YesNoCancelButtons, MsgInfo::Cancel},
                        {MsgInfo::OkCancelButtons, MsgInfo::Cancel},
                        {4, MsgInfo::Ok}};
  for (const auto& k : cases) {
    testing::internal::CaptureStderr();
    MsgInfo m("ZRN", 1, "", 0, k.style, "W Careful");
    EXPECT_EQ(m.show(nullptr, "", 0, ""), k.answer) << std::hex << k.style;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZRN0001W: Careful\n");
  }
}

TEST(MsgInfo, MissingMessageIsToldNotHidden) {
  MsgInfo noNumber(0, "ZRNTSTMS.MSG", "ZRN", 9999, 0, "", 0, kError, "ins");
  EXPECT_FALSE(noNumber.found());
  EXPECT_NE(noNumber.text().find("ZRN9999"), std::string::npos);
  EXPECT_NE(noNumber.text().find("ins"), std::string::npos);
  MsgInfo noFile(1, "NOSUCHLIB.DLL", "ZRN", 1, 0, "", 0, kError);
  EXPECT_FALSE(noFile.found());
  EXPECT_NE(noFile.text().find("NOSUCHLIB.MSG"), std::string::npos);
  EXPECT_EQ(noFile.severity(), 'E');
}
