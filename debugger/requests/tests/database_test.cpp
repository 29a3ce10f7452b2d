// The debugger database: its tables, the current representations and the refusals.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "requests/brenta_database.h"
#include "requests/e_brenta_cooperative_debugger.h"

namespace {

class Database : public ::testing::Test {
protected:
    MessageHandler& texts = E_BrentaCooperativeDebugger::message_handler();
    BrentaDatabase db{texts};
    std::string text(unsigned n) { return texts.get(n); }
};

TEST_F(Database, RepresentationsAreNamedByTheirMessages) {
    const RepresentationDatabase& r = db.representation_database();
    ASSERT_EQ(r.count(), 9u);
    const unsigned names[] = {1, 2, 3, 4, 5, 6, 21, 8, 9};
    for (std::uint32_t id = 1; id <= 9; ++id) {
        EXPECT_EQ(r.find(id)->ID(), id);
        EXPECT_EQ(r.find(id)->name(), text(names[id - 1])) << id;
        EXPECT_EQ(r.index(id), id);
        EXPECT_EQ(r.transform(id), id);
    }
    EXPECT_EQ(r.transform(10), 0u);
    EXPECT_EQ(r.transform(0), 0u);
    EXPECT_EQ(r.find(0), nullptr);
    EXPECT_EQ(r.find(10), nullptr);
}

TEST_F(Database, DataTypesAllowTheirRepresentations) {
    struct Row {
        tDataType type;
        unsigned name;
        std::vector<std::uint32_t> reps;
    };
    const Row rows[] = {{0, 1, {1, 2, 3}}, {1, 10, {4, 3}},   {2, 11, {2, 3}},    {3, 12, {6}},
                        {4, 13, {6, 5}},   {5, 7, {6, 7}},    {6, 14, {6, 5, 7}}, {7, 15, {8, 3, 9}},
                        {8, 20, {8, 3}},   {9, 16, {8, 3}}};
    const DataTypeDatabase& d = db.data_type_database();
    ASSERT_EQ(d.count(), 10u);
    for (const Row& row : rows) {
        std::uint32_t id = d.index(row.type);
        EXPECT_EQ(id, row.type + 1);
        const BrentaValueMappingRecord* rec = d.find(id);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->name(), text(row.name));
        EXPECT_EQ(rec->mapping(), row.reps) << row.type;
        EXPECT_EQ(rec->default_value(), 1u);
        EXPECT_EQ(rec->current_value(), 1u);
        EXPECT_EQ(rec->map_base(), &db.representation_database());
        EXPECT_EQ(d.cur(row.type), row.reps[0]);
    }
}

TEST_F(Database, LanguagesAndViews) {
    const LanguageDatabase& l = db.language_database();
    ASSERT_EQ(l.count(), 2u);
    EXPECT_EQ(l.find(1)->name(), text(17));
    EXPECT_EQ(l.find(1)->mapping(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(l.find(2)->name(), text(18));
    EXPECT_EQ(l.find(2)->mapping(), (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(l.find(2)->map_base(), &db.data_type_database());

    const ViewDatabase& v = db.view_database();
    ASSERT_EQ(v.count(), 3u);
    EXPECT_STREQ(v.find(1)->name(), "*Text");
    EXPECT_STREQ(v.find(2)->name(), "*Listing");
    EXPECT_STREQ(v.find(3)->name(), "*Statement");
    EXPECT_EQ(v.find(0), nullptr);
    EXPECT_EQ(v.find(4), nullptr);
    std::ostringstream out;
    out << *v.find(2);
    EXPECT_EQ(out.str(), "(2) *Listing");

    EXPECT_EQ(db.exception_database().count(), 0u);
}

TEST_F(Database, CurrentRepresentationChangesOnlyToAnAllowedOne) {
    DataTypeDatabase& d = db.data_type_database();
    EXPECT_EQ(d.cur(1), 4u);
    d.set(1, 3);
    EXPECT_EQ(d.cur(1), 3u);
    try {
        d.set(1, 2);
        FAIL();
    } catch (const OstrelProcessingException& e) {
        EXPECT_STREQ(e.what(), "Bad Rep for Datatype");
    }
    EXPECT_EQ(d.cur(1), 3u);
    EXPECT_EQ(d.find(d.index(1))->default_value(), 1u);
}

TEST_F(Database, UnknownNumbersAreRefused) {
    DataTypeDatabase& d = db.data_type_database();
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { d.set(1, 0); }, "Unknown Representation"},
        {[&] { d.set(1, 10); }, "Unknown Representation"},
        {[&] { d.set(10, 1); }, "Unknown DataType"},
        {[&] { d.cur(10); }, "Unknown DataType"},
        {[&] { db.representation_database().index(0); }, "Unknown Representation"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message << ": no exception";
        } catch (const OstrelProcessingException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A current position outside the mapping fails when it is looked up, not before.
    d.find(d.index(3))->set_value(2);
    EXPECT_THROW(d.cur(3), OstrelProcessingException);
}

TEST_F(Database, MappingsAndIdentifiers) {
    BrentaCooperativeDebuggerDatabase<BrentaRecord> target;
    EXPECT_EQ(target.append(BrentaRecord("a")), 1u);
    EXPECT_EQ(target.append(BrentaRecord("b")), 2u);
    BrentaRecord loose("c");
    EXPECT_EQ(loose.ID(), 0u);
    BrentaMappingRecord m("m", &target);
    m.add_map(2);
    m.add_map(3);  // above the target's count: not added
    m.add_map(1);
    EXPECT_EQ(m.mapping(), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(m.map_count(), 2u);
    EXPECT_TRUE(target.find(1)->equals(*target.find(1)));
    BrentaRecord copy(*target.find(1));
    EXPECT_FALSE(copy == *target.find(1));
    EXPECT_EQ(copy.ID(), 1u);
}

TEST_F(Database, CopyingIsRefused) {
    try {
        BrentaDatabase copy(db);
        FAIL();
    } catch (const OstrelProcessingException& e) {
        EXPECT_STREQ(e.what(), "Called BrentaDatabase copy constructor");
    }
    BrentaDatabase other(texts);
    try {
        other = db;
        FAIL();
    } catch (const OstrelProcessingException& e) {
        EXPECT_STREQ(e.what(), "Called BrentaDatabase assignment operator");
    }
}

}  // namespace
