// Qualified job and object names: composing, splitting and matching jobs against filters.
#include <gtest/gtest.h>

#include "model/ostrel.h"
#include "requests/qualified_names.h"

namespace {

TEST(QualifiedNames, JobNamesAreComposedWithASixDigitNumber) {
    unsigned long n = 1234;
    EXPECT_EQ(JobMaster::job_glom("A", "B", &n), "A/B/001234");
    EXPECT_EQ(JobMaster::job_glom("A", "B", nullptr), "A/B/");
}

TEST(QualifiedNames, JobNamesSplitIntoThreeTrimmedParts) {
    std::optional<std::string> j, u, n;
    EXPECT_FALSE(JobMaster::job_unglom("A/B", j, u, n));
    EXPECT_FALSE(JobMaster::job_unglom("A/B/C/D", j, u, n));
    EXPECT_FALSE(JobMaster::job_unglom("ABCDEFGHIJK/B/C", j, u, n));
    ASSERT_TRUE(JobMaster::job_unglom("A/B/", j, u, n));
    EXPECT_EQ(j, "A");
    EXPECT_EQ(u, "B");
    EXPECT_FALSE(n);
    ASSERT_TRUE(JobMaster::job_unglom(" JOB / USR /  001 ", j, u, n));
    EXPECT_EQ(j, "JOB");
    EXPECT_EQ(u, "USR");
    EXPECT_EQ(n, "001");
    ASSERT_TRUE(JobMaster::job_unglom("", j, u, n));
    EXPECT_FALSE(j || u || n);
}

TEST(QualifiedNames, FilterPartsAreInterpreted) {
    struct Case {
        std::optional<std::string> part;
        JobMaster::t_job kind;
    } cases[] = {
        {std::nullopt, JobMaster::all}, {"", JobMaster::all},        {"*ALL", JobMaster::all},
        {"*all", JobMaster::all},       {"*", JobMaster::all},        {"AB*", JobMaster::generic},
        {"ABC", JobMaster::one},        {"A*B", JobMaster::invalid},  {"ABCDEFGHIJK", JobMaster::invalid},
    };
    for (const Case& c : cases) EXPECT_EQ(JobMaster::_interpret(c.part), c.kind) << c.part.value_or("(none)");
    EXPECT_THROW(JobMaster::_ffilter(7, std::string("X"), "X"), OstrelProcessingException);
}

TEST(QualifiedNames, JobsMatchFiltersWithoutRegardToCase) {
    struct Case {
        const char* filter;
        const char* job;
        const char* user;
        unsigned long number;
        bool match;
    } cases[] = {
        {"AB*/*ALL/", "ABC", "USER", 1234, true},
        {"ab*/*ALL/", "ABC", "OTHER", 1, true},
        {"AB*/*ALL/", "XABC", "USER", 1234, false},
        {"AB*/*ALL/", "A", "USER", 1234, false},
        {"*/DEV/*", "ANY", "dev", 7, true},
        {"*/DEV/*", "ANY", "DEVX", 7, false},
        {"*/*/001234", "J", "U", 1234, true},
        {"*/*/1234", "J", "U", 1234, false},
        {"A*B/*/*", "AXB", "U", 1, false},
        {"ABCDEFGHIJK/*/*", "ABCDEFGHIJK", "U", 1, false},
        {"", "ANY", "ONE", 1, true},
        {"NOSLASH", "NOSLASH", "U", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JobMaster::job_filter(c.filter, c.job, c.user, c.number), c.match)
            << c.filter << " " << c.job << "/" << c.user;
    EXPECT_TRUE(JobMaster::job_filter("AB*/*ALL/", "ABC/USER/001234"));
    EXPECT_FALSE(JobMaster::job_filter("AB*/*ALL/", "ABC/USER"));
}

TEST(QualifiedNames, ObjectNamesSplitIntoLibraryAndObject) {
    std::optional<std::string> o, l;
    ASSERT_TRUE(KarnObjectMaster::obj_unglom("L/P", o, l));
    EXPECT_EQ(o, "P");
    EXPECT_EQ(l, "L");
    ASSERT_TRUE(KarnObjectMaster::obj_unglom("  P  ", o, l));
    EXPECT_EQ(o, "P");
    EXPECT_FALSE(l);
    EXPECT_FALSE(KarnObjectMaster::obj_unglom("L/ABCDEFGHIJK", o, l));
    EXPECT_FALSE(o || l);
    EXPECT_FALSE(KarnObjectMaster::obj_unglom("ABCDEFGHIJK", o, l));
    EXPECT_FALSE(KarnObjectMaster::obj_unglom("ABCDEFGHIJK/P", o, l));
    ASSERT_TRUE(KarnObjectMaster::obj_unglom("\"MY LIB\"/P", o, l));
    EXPECT_EQ(l, "\"MY LIB\"");
    EXPECT_EQ(o, "P");
    EXPECT_EQ(KarnObjectMaster::obj_glom("P", "L"), "L/P");
    EXPECT_EQ(KarnObjectMaster::obj_glom("P", nullptr), "P");
}

}  // namespace
