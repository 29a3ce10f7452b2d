// A large file is read ahead on a thread of its own; the same bytes given through a pipe are
// read where the lines are taken. Both must give the same lines, flags and line-end form,
// whatever falls on a chunk's edge.
#include "files/loxfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Read {
  std::vector<std::string> lines;
  std::vector<bool> tabs;
  int flags = 0;
  int firstLineEnd = 0;
  int error = 0;
  bool ahead = false;
};

class LoxReadCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);  // a reader that stops early closes the pipe on its writer
    char dir[] = "/tmp/loxcmpXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    ::unlink((dir_ + "/file").c_str());
    ::unlink((dir_ + "/pipe").c_str());
    ::rmdir(dir_.c_str());
  }

  // The lines of `path`, taken by loxreadlinein (`inPlace`) or loxreadline with `room`.
  static Read readAll(const std::string& path, int room, bool inPlace) {
    Read r;
    LoxFile* file = loxopen(nullptr, path.c_str(), "r");
    EXPECT_NE(file, nullptr);
    if (!file) return r;
    r.ahead = file->ahead != nullptr;
    std::vector<char> out(static_cast<size_t>(room) + 1);
    for (;;) {
      const char* line = inPlace ? loxreadlinein(out.data(), room, file)
                                 : loxreadline(out.data(), room, file);
      if (!line) break;
      r.lines.emplace_back(line, file->lineLength);
      r.tabs.push_back(file->lineTab);
    }
    r.flags = file->flags & (LOX_LF | LOX_NUL | LOX_MARK);
    r.firstLineEnd = file->firstLineEnd;
    r.error = file->error;
    loxclose(nullptr, file);
    return r;
  }

  // The same bytes through a file (read ahead where large) and through a pipe (never).
  void compare(const std::string& bytes, const char* what) {
    const std::string file = dir_ + "/file", pipe = dir_ + "/pipe";
    {
      int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(fd);
    }
    ::unlink(pipe.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
      int room;
      bool inPlace;
    } ways[] = {{2501, true}, {2501, false}, {77, true}};
    for (const auto [room, inPlace] : ways) {
      {
        std::thread writer([&] {
          int fd = ::open(pipe.c_str(), O_WRONLY);
          if (fd < 0) return;
          for (size_t at = 0; at < bytes.size();) {
            ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the reader stopped early
            at += static_cast<size_t>(n);
          }
          ::close(fd);
        });
        Read expected = readAll(pipe, room, false);
        writer.join();
        Read got = readAll(file, room, inPlace);
        SCOPED_TRACE(std::string(what) + " room " + std::to_string(room) +
                     (inPlace ? " in place" : " copied"));
        ASSERT_TRUE(got.ahead);
        ASSERT_FALSE(expected.ahead);
        EXPECT_EQ(got.flags, expected.flags);
        EXPECT_EQ(got.firstLineEnd, expected.firstLineEnd);
        EXPECT_EQ(got.error, expected.error);
        ASSERT_EQ(got.lines.size(), expected.lines.size());
        for (size_t i = 0; i < got.lines.size(); ++i) {
          ASSERT_EQ(got.lines[i], expected.lines[i]) << "line " << i;
          // A tab may be said to be there where none is (it is then looked for); never missed.
          if (expected.tabs[i]) { ASSERT_TRUE(got.tabs[i]) << "line " << i; }
        }
      }
    }
  }

  std::string dir_;
};

constexpr size_t kChunk = static_cast<size_t>(LOX_FILL);

// Filler lines up to `size` bytes, ended by `end`.
std::string filler(size_t size, const std::string& end) {
  std::string s;
  while (s.size() < size) s += std::string(40 + s.size() % 23, 'a' + s.size() % 26) + end;
  s.resize(size);
  return s;
}

TEST_F(LoxReadCompare, BytesOnAChunksEdgeReadAsWithoutReadingAhead) {
  struct Case {
    const char* what;
    size_t at;          // where `edge` is put
    std::string edge;
    size_t size = size_t{1} << 20;
  };
  const Case cases[] = {
      {"CR last in a chunk, LF first in the next", kChunk - 1, "\r\n"},
      {"CR LF ending a chunk", kChunk - 2, "\r\n"},
      {"lone CR last in a chunk", kChunk - 1, "\rx"},
      {"Ctrl-Z first in a chunk within a line", kChunk, "\x1A" "z\n"},
      {"Ctrl-Z first in a chunk at a line's start", kChunk - 1, "\n\x1A" "more\n"},
      {"NUL last in a chunk", kChunk - 1, std::string("\0\n", 2)},
      {"tab last in a chunk", kChunk - 1, "\tb\n"},
      {"LF first in a later chunk after CR LF lines", 5 * kChunk, "q\nr\r\n"},
      {"Ctrl-Z at a line's start midway", 3 * kChunk + 1000, "\n\x1A" "rest\n"},
      // The reader waits on a full ring when the file is closed.
      {"Ctrl-Z at a line's start early in a long file", 1000, "\n\x1A" "rest\n", 40 * kChunk},
  };
  for (const char* end : {"\r\n", "\n"}) {
    for (const Case& c : cases) {
      std::string bytes = filler(c.size, end);
      bytes.replace(c.at, c.edge.size(), c.edge);
      compare(bytes, (std::string(c.what) + (end[0] == '\r' ? " (CR LF)" : " (LF)")).c_str());
    }
  }
}

TEST_F(LoxReadCompare, AFileEndingOnAChunksEdgeReadsAsWithoutReadingAhead) {
  for (size_t size : {17 * kChunk - 1, 17 * kChunk, 17 * kChunk + 1}) {
    compare(filler(size, "\n"), ("size " + std::to_string(size)).c_str());
    compare(filler(size, "\r\n"), ("size " + std::to_string(size) + " (CR LF)").c_str());
  }
}

TEST_F(LoxReadCompare, RandomBytesReadAsWithoutReadingAhead) {
  // Line ends, NULs, tabs and Ctrl-Zs often, and lines of any length up to past the limit.
  std::mt19937 random(2619);
  const char special[] = {'\r', '\n', '\0', '\t', 0x1A, ' '};
  for (int round = 0; round < 6; ++round) {
    std::string bytes;
    const size_t size = (size_t{1} << 20) + random() % (3 * kChunk);
    const unsigned density = 1u << (round % 3 * 3 + 2);  // 1 in 4, 32 or 256
    while (bytes.size() < size) {
      unsigned r = random();
      if (r % density == 0) {
        char c = special[(r >> 8) % sizeof special];
        if (c == 0x1A && (r >> 16) % 64 != 0) c = 'Z';  // the file ends at one seldom
        bytes += c;
      } else if (r % 997 == 1) {
        bytes += std::string(2400 + (r >> 12) % 200, 'L');
      } else {
        bytes += static_cast<char>('a' + r % 26);
      }
    }
    compare(bytes, ("round " + std::to_string(round)).c_str());
  }
}

}  // namespace
