// The executable-line table of a view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "model/dbg_exception.h"
#include "views/viewlineinfo.h"

namespace {

char* elements(const char* flags) {
    char* e = static_cast<char*>(std::malloc(std::strlen(flags) + 1));
    std::strcpy(e, flags);
    return e;
}

TEST(ViewLineInfo, LinesAndRangesInsideTheTable) {
    ViewLineInfo info(1, 13, 1, elements("0100000011000"));
    EXPECT_FALSE(info.LineExecutable(1));
    EXPECT_TRUE(info.LineExecutable(2));
    EXPECT_TRUE(info.RangeExecutable(3, 7));
    EXPECT_FALSE(info.RangeExecutable(3, 6));
    EXPECT_FALSE(info.LineExecutable(13));  // the last covered line works
    try {
        info.LineExecutable(14);
        ADD_FAILURE();
    } catch (RangeErrorEcp& e) {
        EXPECT_EQ(e.exceptionID(), 326);
        EXPECT_STREQ(e.errorMessage(), "The request starting at 14 for  1 lines is out of range.");
    }
    EXPECT_THROW(info.RangeExecutable(2, 0), RangeErrorEcp);
    EXPECT_THROW(info.RangeExecutable(12, 3), RangeErrorEcp);
    EXPECT_THROW(info.LineExecutable(0), RangeErrorEcp);
}

TEST(ViewLineInfo, ElementsLongerThanOneByteAndBadTables) {
    ViewLineInfo wide(5, 2, 2, elements("0x1x"));
    EXPECT_FALSE(wide.LineExecutable(5));
    EXPECT_TRUE(wide.LineExecutable(6));
    ViewLineInfo none(1, 0, 1, nullptr);
    EXPECT_THROW(none.LineExecutable(1), RangeErrorEcp);
    testing::internal::CaptureStderr();
    EXPECT_THROW(ViewLineInfo(0, 1, 1, elements("1")), InternalErrorException);
    EXPECT_THROW(ViewLineInfo(1, 2, 1, nullptr), InternalErrorException);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Failed expr: xstartLine>=1"), std::string::npos);
    EXPECT_NE(report.find("Failed expr: xElement!=NULL"), std::string::npos);
}

}  // namespace
