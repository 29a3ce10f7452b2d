#include "toolset/infile.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
std::string writeFile(const std::string& name, const std::string& content) {
  std::string path = vant::testing::homeDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::vector<std::string> readAll(const std::string& path, bool keepBlanks) {
  InFile in;
  if (keepBlanks) in.setNoStripBlanks();
  EXPECT_TRUE(in.open(path));
  std::vector<std::string> lines;
  while (in.lineRead()) {
    lines.push_back(in.currentLine());
    EXPECT_EQ(in.getLineNumber(), lines.size());
  }
  EXPECT_TRUE(in.currentLine().empty());
  return lines;
}

using V = std::vector<std::string>;
}  // namespace

TEST(InFile, LineEndsAndBlanks) {
  struct Case {
    const char* content;
    V stripped;
    V kept;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"a\nb\n", {"a", "b"}, {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
      {"last without end", {"last without end"}, {"last without end"}},
      {"cr at end\r", {"cr at end"}, {"cr at end"}},
      {"\n\n", {"", ""}, {"", ""}},
      {"  x y \t\nz  ", {"x y", "z"}, {"  x y \t", "z  "}},
      {"in\rside\n", {"in\rside"}, {"in\rside"}},
  };
  for (const auto& k : cases) {
    std::string path = writeFile("lines.txt", std::string(k.content));
    EXPECT_EQ(readAll(path, false), k.stripped) << k.content;
    EXPECT_EQ(readAll(path, true), k.kept) << k.content;
  }
}

TEST(InFile, LongLinesAreReadWhole) {
  std::string big(3 * 1024 * 1024 + 7, 'x');
  big[12345] = 'Y';
  std::string path = writeFile("long.txt", "short\n" + big + "\nend");
  V lines = readAll(path, true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], big);
  EXPECT_EQ(lines[2], "end");
}

TEST(InFile, OpenFailuresAndReopen) {
  InFile in;
  EXPECT_FALSE(in.open(vant::testing::homeDir() + "/missing.txt"));
  EXPECT_FALSE(in.good());
  EXPECT_FALSE(in.lineRead());
  EXPECT_FALSE(in.open(vant::testing::homeDir()));  // a directory is no text file
  EXPECT_NE(in.error(), 0);
  InFile direct(writeFile("one.txt", "1\n2\n"));
  ASSERT_TRUE(direct.good());
  direct.lineRead();
  EXPECT_EQ(direct.currentLine(), "1");
  ASSERT_TRUE(direct.open(writeFile("two.txt", "x\n")));  // reopening starts afresh
  direct.lineRead();
  EXPECT_EQ(direct.currentLine(), "x");
  EXPECT_EQ(direct.getLineNumber(), 1u);
}

TEST(InFile, ReadSomeAfterLinesGivesTheRest) {
  InFile in(writeFile("mixed.txt", "first\nsecond\nthird"));
  in.setNoStripBlanks();
  ASSERT_TRUE(in.lineRead());
  std::string rest;
  char buf[5];
  long n;
  while ((n = in.readSome(buf, sizeof buf)) > 0) rest.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(rest, "second\nthird");
}

TEST(InFile, FifoWithoutWriterDoesNotHang) {
  std::string path = vant::testing::homeDir() + "/fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  InFile in;
  ASSERT_TRUE(in.open(path));
  EXPECT_FALSE(in.lineRead());
}
