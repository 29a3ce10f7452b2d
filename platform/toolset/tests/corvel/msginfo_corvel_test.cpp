#include "toolset/msginfo_corvel.h"

#include "corvel/test_responder.h"

#include <gtest/gtest.h>

TEST(MsgInfoCorvel, QuestionShownInAMessageBoxAndAnswered) {
  corvel::testkit::ensureApplication();
  corvel::testkit::TestResponder answers;
  answers.answerMessageBox(corvel::IMessageBox::no);
  toolset::useCorvelMessageBoxes();
  MsgInfo m(1, "ZRNTSTMS", "ZRN", 1080, 0, "zrnvant", 1, 0x00280021, "SRV", "LIB/F(M)");
  EXPECT_EQ(m.show(nullptr, "", 0, "ZRNERROR.LOG"), MsgInfo::No);
  ASSERT_EQ(answers.shown().size(), 1u);
  EXPECT_EQ(answers.shown()[0].title, "ZRN1080W");
  EXPECT_EQ(answers.shown()[0].text, "Member SRV on LIB/F(M) exists. Replace it?");
  MsgInfo::setPresenter({});
}

TEST(MsgInfoCorvel, StyleWords) {
  using B = corvel::IMessageBox;
  EXPECT_EQ(toolset::corvelStyleOf(0x00210029), unsigned(B::okButton | B::errorIcon));
  EXPECT_EQ(toolset::corvelStyleOf(0x00210021), unsigned(B::okButton | B::informationIcon));
  EXPECT_EQ(toolset::corvelStyleOf(0x00280021), unsigned(B::yesNoButton | B::informationIcon));
  EXPECT_EQ(toolset::corvelStyleOf(4), unsigned(B::okButton | B::queryIcon));
}
