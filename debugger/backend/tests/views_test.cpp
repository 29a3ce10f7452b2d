// The executable-line table of a view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/dbg_exception.h"
#include "views/viewfile.h"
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
    // EXPECT_THROW would check the type alone; the catch also pins the exception number and the
    // exact text, with its two blanks before the count.
    try {
        info.LineExecutable(14);
        ADD_FAILURE();
    } catch (RangeErrorEcp& e) {
        EXPECT_EQ(e.exceptionID(), 326);
        EXPECT_STREQ(e.errorMessage(), "The request starting at 14 for  1 lines is out of range.");
    }
    // A range must hold at least one line and end inside the table: 3 lines from 12 would reach
    // 14.
    EXPECT_THROW(info.RangeExecutable(2, 0), RangeErrorEcp);
    EXPECT_THROW(info.RangeExecutable(12, 3), RangeErrorEcp);
    EXPECT_THROW(info.LineExecutable(0), RangeErrorEcp);
}

TEST(ViewLineInfo, ElementsLongerThanOneByteAndBadTables) {
    ViewLineInfo wide(5, 2, 2, elements("0x1x"));
    EXPECT_FALSE(wide.LineExecutable(5));
    EXPECT_TRUE(wide.LineExecutable(6));
    // A null table is accepted with a count of zero and then has no valid line; the same null with
    // a count of 2 is refused below.
    ViewLineInfo none(1, 0, 1, nullptr);
    EXPECT_THROW(none.LineExecutable(1), RangeErrorEcp);
    // The failed checks report their expression on stderr, so the capture has to start before both
    // constructions and be read after them.
    testing::internal::CaptureStderr();
    EXPECT_THROW(ViewLineInfo(0, 1, 1, elements("1")), InternalErrorException);
    EXPECT_THROW(ViewLineInfo(1, 2, 1, nullptr), InternalErrorException);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Failed expr: xstartLine>=1"), std::string::npos);
    EXPECT_NE(report.find("Failed expr: xElement!=NULL"), std::string::npos);
}

}  // namespace

namespace {

// The two records of a view's files: descriptors (file index, first source line, lines) and
// file entries (name, format), as the record readers hand them over.
struct FileRecords {
    std::vector<TE_TEXT_DESCRIPTOR_ENTRY_T> descriptors;
    struct Entry {
        std::string name, format;
    };
    std::vector<Entry> entries;

    // Builds a 12-byte header holding the total size twice and the entry count, followed by 12
    // bytes per descriptor; three descriptors make 48 bytes.
    TE_TEXT_DESCRIPTOR_T* descriptorRecord() const {
        size_t size = 12 + 12 * descriptors.size();
        auto* d = static_cast<TE_TEXT_DESCRIPTOR_T*>(std::calloc(1, size));
        d->Header = {static_cast<int32_t>(size), static_cast<int32_t>(size), static_cast<int32_t>(descriptors.size())};
        std::memcpy(d->entries(), descriptors.data(), 12 * descriptors.size());
        return d;
    }
    // Lays out a 12-byte header, 32 bytes per file entry and then the names run together without
    // terminators. MAIN, INCL and OTHR give 12 + 96 + 12 = 120 bytes, with offsets 0, 4 and 8
    // counted from the start of the name buffer. A non-zero spoilOffset shifts the first entry's
    // offset only.
    TE_FILE_NAME_T* nameRecord(int spoilOffset = 0) const {
        std::string buffer;
        for (const Entry& e : entries) buffer += e.name;
        size_t size = 12 + 32 * entries.size() + buffer.size();
        auto* f = static_cast<TE_FILE_NAME_T*>(std::calloc(1, size));
        f->Header = {static_cast<int32_t>(size), static_cast<int32_t>(size), static_cast<int32_t>(entries.size())};
        int32_t at = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            TE_FILE_NAME_ENTRY_T& e = f->entries()[i];
            e.FileNameOffset = at + (i == 0 ? spoilOffset : 0);
            e.FileNameLength = static_cast<int32_t>(entries[i].name.size());
            // Eight bytes are copied whatever the string's length, so the formats in the test data
            // must be eight characters long.
            std::memcpy(e.FileFormat, entries[i].format.data(), 8);
            at += e.FileNameLength;
        }
        std::memcpy(f->buffer(), buffer.data(), buffer.size());
        return f;
    }
};

TEST(ViewFile, OneFileMapsItsLinesBothWays) {
    ViewLineInfo lines(1, 10, 1, elements("0101010101"));
    FileRecords r;
    r.descriptors = {{0, 1, 10}};
    r.entries = {{"PAYMOD    ", "RTVF0100"}};
    ViewFile table(lines, r.descriptorRecord(), r.nameRecord());
    ASSERT_EQ(table.listFiles().size(), 1u);
    EXPECT_EQ(table.mapViewLineToSourceLine(5), 5u);
    EXPECT_EQ(table.mapSourceLineToViewLine(1, 10), 10u);
    EXPECT_EQ(table.mapSourceLineToViewLine(1, 11), 0u);
    EXPECT_EQ(table.mapViewLineToFile(11), nullptr);
    EXPECT_EQ(table.mapViewLineToFile(3), table.findFile(1));
    EXPECT_EQ(table.findFile(0), nullptr);
    EXPECT_EQ(table.findFile(2), nullptr);
    EXPECT_FALSE(table.findFile(1)->local);
}

TEST(ViewFile, AnIncludeGetsAFileOnlyWhenOneOfItsLinesIsExecutable) {
    FileRecords r;
    r.descriptors = {{0, 1, 5}, {1, 1, 3}, {0, 6, 5}};
    r.entries = {{"/src/main.rpg", "RTVF0200"}, {"/src/incl.rpg", "RTVF0200"}};
    {
        ViewLineInfo lines(1, 13, 1, elements("1000001000001"));
        ViewFile table(lines, r.descriptorRecord(), r.nameRecord());
        ASSERT_EQ(table.listFiles().size(), 2u);
        ViewFileEntry* main = table.findFile(1);
        ViewFileEntry* incl = table.findFile(2);
        EXPECT_EQ(main->firstViewLine, 1u);
        EXPECT_EQ(main->lastViewLine, 13u);
        EXPECT_EQ(incl->firstViewLine, 6u);
        EXPECT_EQ(incl->lastViewLine, 8u);
        EXPECT_TRUE(incl->include);
        EXPECT_EQ(incl->name, "/src/incl.rpg");
        EXPECT_EQ(table.mapViewLineToSourceLine(9), 6u);
        EXPECT_EQ(table.mapViewLineToFile(7), incl);
        EXPECT_EQ(table.mapSourceLineToViewLine(1, 7), 10u);
        EXPECT_EQ(table.mapSourceLineToViewLine(1, 11), 0u);
        EXPECT_EQ(table.mapSourceLineToViewLine(2, 2), 7u);
    }
    {
        ViewLineInfo lines(1, 13, 1, elements("1000000000001"));
        ViewFile table(lines, r.descriptorRecord(), r.nameRecord());
        ASSERT_EQ(table.listFiles().size(), 1u);
        for (unsigned long l : {6ul, 7ul, 8ul}) {
            EXPECT_EQ(table.mapViewLineToFile(l), nullptr) << l;
            EXPECT_EQ(table.mapViewLineToSourceLine(l), 0u) << l;
        }
    }
}

TEST(ViewFile, RecordsThatLeaveThemselvesBuildNothing) {
    ViewLineInfo lines(1, 10, 1, elements("1111111111"));
    FileRecords r;
    r.descriptors = {{0, 1, 10}};
    r.entries = {{"PAYMOD", "RTVF0200"}};
    // The name buffer is only six bytes long, so an offset of 100 lies outside it.
    EXPECT_THROW(ViewFile(lines, r.descriptorRecord(), r.nameRecord(100)), InternalErrorException);
    r.descriptors = {{3, 1, 10}};  // an index past the file entries
    EXPECT_THROW(ViewFile(lines, r.descriptorRecord(), r.nameRecord()), InternalErrorException);
    // Eleven lines against a table of ten surface as a range error, unlike the two spoiled records
    // above.
    r.descriptors = {{0, 1, 11}};  // lines past the executable-line table
    EXPECT_THROW(ViewFile(lines, r.descriptorRecord(), r.nameRecord()), RangeErrorEcp);
    // Missing records: no file, every mapping answers none.
    ViewFile none(lines, nullptr, r.nameRecord());
    EXPECT_TRUE(none.listFiles().empty());
    EXPECT_EQ(none.mapViewLineToSourceLine(1), 0u);
    EXPECT_EQ(none.mapSourceLineToViewLine(1, 1), 0u);
}

}  // namespace

namespace {
// The mappings as the plain walk over the blocks finds them: the last block starting at or
// before the line, in view order for view lines and among the file's blocks for source lines.
struct PlainMap {
    struct Block {
        long index;
        unsigned long viewStart, sourceStart, lines;
    };
    std::vector<Block> blocks;
    // Descriptors hold no view line, so it is accumulated from 1: blocks of 5, 3 and 5 lines start
    // at 1, 6 and 9.
    explicit PlainMap(const std::vector<TE_TEXT_DESCRIPTOR_ENTRY_T>& d) {
        unsigned long v = 1;
        for (const auto& e : d) {
            blocks.push_back({e.FileNameIndex, v, static_cast<unsigned long>(e.LineNumber),
                              static_cast<unsigned long>(e.NumberOfLines)});
            v += static_cast<unsigned long>(e.NumberOfLines);
        }
    }
    unsigned long end() const { return blocks.empty() ? 1 : blocks.back().viewStart + blocks.back().lines; }
    // Every index is a file of its own here (all lines executable), numbered from index + 1.
    unsigned long toSource(unsigned long l) const {
        if (l == 0 || l >= end()) return 0;
        const Block* hit = nullptr;
        for (const Block& b : blocks)
            if (b.viewStart <= l) hit = &b;
        return l + hit->sourceStart - hit->viewStart;
    }
    unsigned long toView(long index, unsigned long s) const {
        const Block* hit = nullptr;
        const Block* last = nullptr;
        for (const Block& b : blocks) {
            if (b.index != index) continue;
            last = &b;
            if (b.sourceStart <= s) hit = &b;
        }
        if (s == 0 || !last || s >= last->sourceStart + last->lines || !hit) return 0;
        return hit->viewStart + s - hit->sourceStart;
    }
};
}  // namespace

TEST(ViewFile, LargeIrregularTablesMapAsThePlainWalkDoes) {
    // Blocks of uneven lengths, includes between the main file's blocks, gaps in the main
    // file's source lines, and one long block after many short ones.
    for (int blocks : {60, 700}) {
        FileRecords r;
        r.entries = {{"MAIN", "RTVF0100"}, {"INCL", "RTVF0100"}, {"OTHR", "RTVF0100"}};
        std::int32_t mainLine = 1, inclLine = 1;
        unsigned seed = 12345u + static_cast<unsigned>(blocks);
        // The seed is fixed, so a failing table comes back the same on the next run. The unsigned
        // product wraps without undefined behaviour. Adding or reordering draws below changes the
        // whole table.
        auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (int i = 0; i < blocks; ++i) {
            std::int32_t lines = static_cast<std::int32_t>(1 + next() % (i == blocks - 1 ? 500 : 9));
            switch (next() % 4) {
            case 0:
                r.descriptors.push_back({1, inclLine, lines});
                inclLine += lines;
                break;
            case 1:
                r.descriptors.push_back({2, static_cast<std::int32_t>(1 + next() % 50), lines});
                break;
            default:
                r.descriptors.push_back({0, mainLine, lines});
                mainLine += lines + static_cast<std::int32_t>(next() % 3);  // sometimes a gap
            }
        }
        PlainMap plain(r.descriptors);
        std::string flags(plain.end() - 1, '1');
        ViewLineInfo lines(1, static_cast<long>(flags.size()), 1, elements(flags.c_str()));
        ViewFile table(lines, r.descriptorRecord(), r.nameRecord());
        ASSERT_EQ(table.listFiles().size(), 3u) << blocks;
        // The bounds take in 0 and two lines past the end, where both sides must answer 0.
        for (unsigned long l = 0; l <= plain.end() + 1; ++l)
            ASSERT_EQ(table.mapViewLineToSourceLine(l), plain.toSource(l)) << blocks << " view " << l;
        // Index 2 is left out: its blocks start at random source lines and may overlap or run
        // backwards, while the source lines of the other two only move forward.
        for (long index : {0L, 1L}) {
            unsigned long top = static_cast<unsigned long>(index == 0 ? mainLine : inclLine) + 2;
            for (unsigned long s = 0; s <= top; ++s)
                ASSERT_EQ(table.mapSourceLineToViewLine(static_cast<unsigned long>(index + 1), s),
                          plain.toView(index, s))
                    << blocks << " file " << index + 1 << " source " << s;
        }
    }
}
