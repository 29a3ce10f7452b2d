#include "search/eventsfile.h"

#include <gtest/gtest.h>

#include <string>

using namespace EventsFile;

TEST(EventsFile, RecordsWrittenWithTheirColumns) {
  std::tm t {};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 20;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  EXPECT_EQ(timestampRecord(t), "TIMESTAMP 0 20261220090507");
  EXPECT_EQ(processorRecord(), "PROCESSOR 0 0 1");
  EXPECT_EQ(fileIdRecord(3, "/src/a.txt"), "FILEID  0 3 0 10 /src/a.txt");
  EXPECT_EQ(fileEndRecord(3), "FILEEND 0 3 000000");
  // The second word begins in column 11 or column 9.
  EXPECT_EQ(timestampRecord(t).find(" 0 "), 9u);
  EXPECT_EQ(fileIdRecord(1, "x").substr(8, 2), "0 ");
  std::string e = searchErrorRecord(1, 4, 5, 7, "abcdIFx");
  EXPECT_EQ(e.substr(0, 10), "ERROR   0 ");
  EXPECT_EQ(e.substr(8, 2), "0 ");
}

TEST(EventsFile, ErrorTextIsCutOrPaddedTo255) {
  for (std::size_t length : {std::size_t{1}, std::size_t{10}, std::size_t{255}, std::size_t{300}}) {
    std::string line;
    for (std::size_t i = 0; i < length; ++i) line += static_cast<char>('a' + i % 26);
    std::string rec = searchErrorRecord(2, 17, 3, 5, line);
    Record r = parse(rec);
    ASSERT_TRUE(r.complete) << length;
    EXPECT_EQ(r.kind, Kind::Error);
    EXPECT_EQ(r.textLength, static_cast<std::int64_t>(length));
    ASSERT_EQ(r.text.size(), 255u) << length;
    EXPECT_EQ(r.text.substr(0, std::min<std::size_t>(length, 255)), line.substr(0, 255));
    EXPECT_EQ(r.text.find_first_not_of(' ', std::min<std::size_t>(length, 255)), std::string::npos);
    EXPECT_EQ(r.fileNumber, 2u);
    EXPECT_EQ(r.messageClass, 1);
    EXPECT_EQ(r.line, 17);
    EXPECT_EQ(r.startColumn, 3);
    EXPECT_EQ(r.endLine, 17);
    EXPECT_EQ(r.endColumn, 5);
    EXPECT_EQ(r.messageId, "VANTFIND");
    EXPECT_EQ(r.severity, "I");
    EXPECT_EQ(r.words[4], "17");
  }
}

TEST(EventsFile, NameWithBlanksReadBackByItsLength) {
  std::string rec = fileIdRecord(1, "/MY DIR/A B.TXT");
  EXPECT_EQ(rec, "FILEID  0 1 0 15 /MY DIR/A B.TXT");
  Record r = parse(rec);
  EXPECT_EQ(r.kind, Kind::FileId);
  EXPECT_EQ(r.name, "/MY DIR/A B.TXT");
  EXPECT_FALSE(r.temporary);
  const std::string marked = rec + " 1";
  EXPECT_TRUE(parse(marked).temporary);
  // A name that itself ends in " 1" is no mark.
  const std::string ownRec = fileIdRecord(1, "/a 1");
  Record own = parse(ownRec);
  EXPECT_EQ(own.name, "/a 1");
  EXPECT_FALSE(own.temporary);
}

TEST(EventsFile, ReaderRulesForOddRecords) {
  struct Case {
    const char* line;
    Kind kind;
    bool complete;
  };
  const Case cases[] = {
      {"", Kind::Empty, false},
      {"   ", Kind::Empty, false},
      {"TIMESTAMP 0", Kind::Timestamp, false},
      {"EXTRA 0 1 1 1 1 1 1 1 ID I 0 4 text", Kind::Error, true},  // first letter E
      {"ERROR 0 1 1", Kind::Error, false},
      {"FILEID 0 1 0 5", Kind::FileId, false},
      {"FILEEND 0 1 000000", Kind::FileEnd, true},
      {"FILEENDX 0 1", Kind::Other, true},
      {"PROCESSOR 0 0 1", Kind::Processor, true},
      {"timestamp 0 1", Kind::Other, true},
  };
  for (const auto& k : cases) {
    Record r = parse(k.line);
    EXPECT_EQ(r.kind, k.kind) << k.line;
    EXPECT_EQ(r.complete, k.complete) << k.line;
  }
  // A name length beyond the line takes what is there; bad numbers are left empty.
  Record longName = parse("FILEID  0 x 0 999 short");
  EXPECT_EQ(longName.name, "short");
  EXPECT_FALSE(longName.fileNumber);
  Record neg = parse("ERROR 0 1 -1 0 0 1 0 1 X E 0 1 t");
  EXPECT_EQ(neg.messageClass, -1);
  EXPECT_EQ(neg.text, "t");
}
