// The status and format lines: the default ruler, the fields drawn only when their values
// change, the ruler following the left column and the ruler text, the cursor marker.
#include "command_fixture.h"

#include "window/status_lines.h"
#include "window/system.h"

#include <corvel/application.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using commandtest::CommandTest;

namespace {

TEST(DefaultRuler, EachBlockEndsInItsNumberOfTens) {
  const std::string& r = defaultruler();
  ASSERT_EQ(r.size(), 2500u);
  EXPECT_EQ(r.substr(0, 20), "----+----1----+----2");
  EXPECT_EQ(r.substr(95, 15), "---10----+---11");
  EXPECT_EQ(r.substr(990, 10), "----+--100");
  EXPECT_EQ(r.substr(2490), "----+--250");
  // The last digit of k stands in column 10k.
  for (int k : {1, 9, 10, 99, 100, 250}) EXPECT_EQ(r[10 * k - 1], '0' + k % 10) << k;
}

class LinesTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    corvel::testkit::ensureApplication();
    parent = std::make_unique<corvel::ICanvas>(900, nullptr, nullptr, corvel::IRectangle(0, 0, 800, 100));
    parent->show();
    status = std::make_unique<StatusLine>(parent.get(), nullptr);
    format = std::make_unique<FormatLine>(parent.get(), nullptr);
    status->setShown(true);
    format->setShown(true);
    status->moveSizeTo(corvel::IRectangle(0, 0, 800, status->lineHeight()));
    format->moveSizeTo(corvel::IRectangle(0, 30, 800, 30 + format->lineHeight()));
    corvel::testkit::processEvents(20);
  }
  void TearDown() override {
    format.reset();
    status.reset();
    parent.reset();
    CommandTest::TearDown();
  }
  std::unique_ptr<corvel::ICanvas> parent;
  std::unique_ptr<StatusLine> status;
  std::unique_ptr<FormatLine> format;
};

TEST_F(LinesTest, StatusFieldsAreDrawnOnlyWhenTheirValuesChange) {
  status->update(12, 3, 1, 12, 0);
  EXPECT_EQ(status->fieldText(StatusLine::ELEMENT), "12");
  EXPECT_EQ(status->fieldText(StatusLine::MODE).substr(0, quilrestext(3351).size()), quilrestext(3351));
  const int drawn = status->drawCount();
  for (int i = 0; i < 10; ++i) status->update(12, 3, 1, 12, 0);
  EXPECT_EQ(status->drawCount(), drawn);
  // One change is its own text, padded with blanks over the longer text it replaces.
  const std::string twelve = status->fieldText(StatusLine::CHANGES);
  status->update(12, 3, 1, 1, 0);
  EXPECT_EQ(status->drawCount(), drawn + 1);
  std::string one = quilrestext(3387);
  one.resize(twelve.size(), ' ');
  EXPECT_EQ(status->fieldText(StatusLine::CHANGES), one);
  status->update(12, 3, 0, 0, 1);
  EXPECT_EQ(status->drawCount(), drawn + 4);
  EXPECT_EQ(status->fieldText(StatusLine::MODE).substr(0, quilrestext(3350).size()), quilrestext(3350));
  EXPECT_EQ(status->fieldText(StatusLine::BROWSE), quilrestext(3403));
  EXPECT_EQ(status->fieldText(StatusLine::CHANGES).find_first_not_of(' '), std::string::npos);
  // Fields stand one after the other, each in its own place.
  for (int f = StatusLine::LABELA; f < StatusLine::BROWSE; ++f)
    EXPECT_LT(status->fieldX(static_cast<StatusLine::Field>(f)), status->fieldX(static_cast<StatusLine::Field>(f + 1)));
}

TEST_F(LinesTest, AHiddenOrClosingLineDrawsNothing) {
  status->setShown(false);
  status->update(1, 1, 0, 5, 0);
  EXPECT_EQ(status->drawCount(), 0);
  EXPECT_EQ(status->fieldText(StatusLine::ELEMENT), "1");
  status->setShown(true);
  status->setClosing();
  status->update(2, 2, 1, 6, 1);
  EXPECT_EQ(status->drawCount(), 0);
}

TEST_F(LinesTest, TheRulerFollowsTheLeftColumnAndTheRulerText) {
  format->update(1, 0, 0, 1);
  EXPECT_EQ(format->ruler().substr(0, 20), "----+----1----+----2");
  format->update(96, 0, 95, 1);
  EXPECT_EQ(format->ruler().substr(0, 15), "---10----+---11");
  const int drawn = format->drawCount();
  for (int i = 0; i < 10; ++i) format->update(96, 0, 95, 1);
  EXPECT_EQ(format->drawCount(), drawn);
  format->setRulerText("abcdefghij");
  EXPECT_EQ(format->ruler().find_first_not_of(' '), std::string::npos) << "the text ends before column 96";
  format->update(3, 0, 0, 1);
  EXPECT_EQ(format->ruler().substr(0, 12), "abcdefghij  ");
  format->setRulerText("");
  EXPECT_EQ(format->ruler().substr(0, 10), "----+----1");
}

TEST_F(LinesTest, TheMarkerStandsOverTheCursorColumn) {
  const int w = format->charWidth();
  format->update(5, 7, 0, 1);
  EXPECT_EQ(format->marker().left, 7 * w + 1 + 4 * w);
  EXPECT_EQ(format->marker().width(), w);
  EXPECT_EQ(format->marker().height(), format->lineHeight());
  // A double-byte character is two columns wide.
  format->update(5, 7, 0, 2);
  EXPECT_EQ(format->marker().width(), 2 * w);
  // Scrolled right by three, the same cursor column stands three columns further left.
  format->update(5, 7, 3, 1);
  EXPECT_EQ(format->marker().left, 7 * w + 1 + 1 * w);
  // No cursor column: the marker stays where it was.
  format->update(0, 7, 3, 1);
  EXPECT_EQ(format->marker().left, 7 * w + 1 + 1 * w);
}

}  // namespace
