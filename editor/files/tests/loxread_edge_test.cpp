// Lines read from a buffer whose last byte lies right before a page no one may read: the scan
// for line ends, which compares many bytes at a time, stays within the bytes read, whatever
// their number, and still sees each line's tab.
#include "files/loxfile.h"
#include "platform/system/file_write.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct Line {
  std::string text;
  bool tab;
};

// The lines loxreadline gives for `bytes` held in a buffer that ends at a guard page.
std::vector<Line> readAtGuard(const std::string& bytes) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t span = (bytes.size() + page - 1) / page * page + page;
  auto* area = static_cast<char*>(
      ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  EXPECT_NE(area, MAP_FAILED);
  char* guard = area + span - page;
  EXPECT_EQ(::mprotect(guard, page, PROT_NONE), 0);
  LoxFile file;
  file.kindTag = "FILE";
  file.buffer = guard - bytes.size();
  bytes.copy(file.buffer, bytes.size());
  file.count = static_cast<uint16_t>(bytes.size());
  file.flags = LOX_READING | LOX_AT_END;  // all of the file is in the buffer
  std::vector<Line> lines;
  char out[2502];
  while (loxreadline(out, 2501, &file))
    lines.push_back({std::string(out, file.lineLength), file.lineTab});
  ::munmap(area, span);
  return lines;
}

TEST(LoxReadEdge, TheLineEndScanStopsAtTheLastByteRead) {
  for (size_t size : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 65u, 2499u, 2500u, 2501u}) {
    // One line without an end filling the buffer, then the same with a tab as its last byte,
    // then a short line before it.
    const std::string plain(size, 'x');
    auto lines = readAtGuard(plain);
    ASSERT_EQ(lines.size(), 1u) << size;
    EXPECT_EQ(lines[0].text, plain) << size;
    EXPECT_FALSE(lines[0].tab) << size;

    std::string tabbed = plain;
    tabbed.back() = '\t';
    lines = readAtGuard(tabbed);
    ASSERT_EQ(lines.size(), 1u) << size;
    EXPECT_EQ(lines[0].text, tabbed) << size;
    EXPECT_TRUE(lines[0].tab) << size;

    if (size > 2) {
      std::string two = "a\tb\n" + plain.substr(4) + "\r";
      lines = readAtGuard(two);
      ASSERT_EQ(lines.size(), 2u) << size;
      EXPECT_EQ(lines[0].text, "a\tb") << size;
      EXPECT_TRUE(lines[0].tab) << size;
      EXPECT_FALSE(lines[1].tab) << size;
      EXPECT_EQ(lines[1].text, plain.substr(4) + "\r") << size;  // a CR with no LF after it is text
    }
  }
}

}  // namespace
