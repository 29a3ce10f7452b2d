#include "book.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
const std::string kVistel = std::string(VANT_BIN_DIR) + "/vistel";

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs vistel with a quoted argument list through the shell of the test, output to files.
Outcome runVistel(const std::string& args) {
  std::string home = vant::testing::homeDir();
  std::string cmd = "'" + kVistel + "' " + args + " >'" + home + "/out' 2>'" + home + "/err'";
  Outcome r;
  int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  r.out = read(home + "/out");
  r.err = read(home + "/err");
  return r;
}

const char* kBook =
    ".* a comment\n"
    "text before the first topic\n"
    ".topic First  Topic\n"
    "\n"
    "Line one.\r\n"
    ".* not shown\n"
    "  Line two.\n"
    "\n"
    "\n"
    ".topic Second\n"
    "Two.\n";
}  // namespace

TEST(Vistel, TopicsOfABook) {
  auto topics = vistel::parseBook(kBook);
  ASSERT_EQ(topics.size(), 2u);
  EXPECT_EQ(topics[0].title, "First  Topic");
  EXPECT_EQ(topics[0].text, "Line one.\n  Line two.\n");
  EXPECT_EQ(topics[1].text, "Two.\n");
  // Titles compare without case and without regard to the blanks between words.
  EXPECT_EQ(vistel::findTopic(topics, "first topic"), &topics[0]);
  EXPECT_EQ(vistel::findTopic(topics, " SECOND "), &topics[1]);
  EXPECT_EQ(vistel::findTopic(topics, "Third"), nullptr);
  EXPECT_EQ(vistel::findTopic(topics, "First"), nullptr);
}

TEST(Vistel, ShowsATopicFromTheBookshelf) {
  std::string shelf = vant::testing::homeDir() + "/books";
  std::filesystem::create_directories(shelf);
  std::ofstream(shelf + "/MYBOOK.INF", std::ios::binary) << kBook;
  ::setenv("BOOKSHELF", ("/nowhere:" + shelf).c_str(), 1);
  // The topic's words may come one an argument or as one; the name without case and extension.
  for (const char* args : {"MYBOOK.INF First Topic", "mybook.inf 'FIRST TOPIC'", "MYBOOK first topic"}) {
    Outcome r = runVistel(args);
    EXPECT_EQ(r.status, 0) << args << r.err;
    EXPECT_EQ(r.out, "Line one.\n  Line two.\n") << args;
  }
  Outcome list = runVistel("MYBOOK.INF");
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "MYBOOK.INF\n  First  Topic\n  Second\n");
  Outcome noTopic = runVistel("MYBOOK.INF Nothing Here");
  EXPECT_EQ(noTopic.status, 1);
  EXPECT_EQ(noTopic.out, "");
  EXPECT_NE(noTopic.err.find("no topic \"Nothing Here\""), std::string::npos) << noTopic.err;
  Outcome noBook = runVistel("OTHER.INF Topic");
  EXPECT_EQ(noBook.status, 1);
  EXPECT_NE(noBook.err.find("OTHER.INF was not found"), std::string::npos) << noBook.err;
  ::unsetenv("BOOKSHELF");
}

TEST(Vistel, FindsTheToolsetsOwnBooks) {
  ::unsetenv("BOOKSHELF");
  Outcome r = runVistel("ZRNGSQMW.INF Multi-File Search");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("findcmd:", 0), 0u) << r.out;
}
