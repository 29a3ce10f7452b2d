// Files large enough to be read ahead on a thread of their own: every line, line end, mark and
// flag is what reading the same bytes where the lines are taken gives, whatever falls at the
// ends of the chunks; a LOAD that stops early ends the reading; the bytes of such a file come
// back whole from SAVE.
#include "command_fixture.h"
#include "files/loxfile.h"

#include "vant_testing/home.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <fstream>
#include <random>
#include <sstream>

namespace commandtest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr int kRoom = 2501;  // as LOAD reads

struct Read {
  std::string text;
  bool tab;
};
struct Outcome {
  std::vector<Read> lines;
  uint8_t flags;  // LOX_LF, LOX_NUL, LOX_MARK
  uint8_t firstLineEnd;
  int error;
  bool operator==(const Outcome&) const = default;
};
[[maybe_unused]] bool operator==(const Read& a, const Read& b) {
  return a.text == b.text && a.tab == b.tab;
}

// The lines of `file` read through `reader`, from a file object opened as LOAD opens it
// (`ahead` true) or one that reads each buffer where the lines are taken.
Outcome readAll(const std::string& file, bool ahead, bool inPlace) {
  LoxFile* f = nullptr;
  if (ahead) {
    f = loxopen(nullptr, file.c_str(), "r");
  } else {
    f = new LoxFile;
    f->kindTag = "FILE";
    f->path = file;
    f->flags = LOX_READING;
    f->buffer = static_cast<char*>(std::malloc(LOX_BUFFER));
    f->stream = std::fopen(file.c_str(), "rb");
  }
  Outcome o{};
  if (!f || !f->stream) {
    ADD_FAILURE() << "cannot open " << file;
    return o;
  }
  EXPECT_EQ(f->ahead != nullptr, ahead);
  char out[kRoom + 1];
  for (;;) {
    const char* line = inPlace ? loxreadlinein(out, kRoom, f) : loxreadline(out, kRoom, f);
    if (!line) break;
    o.lines.push_back({std::string(line, f->lineLength), f->lineTab});
  }
  o.flags = f->flags & (LOX_LF | LOX_NUL | LOX_MARK);
  o.firstLineEnd = f->firstLineEnd;
  o.error = f->error;
  if (ahead) {
    EXPECT_EQ(loxclose(nullptr, f), 0);
  } else {
    std::fclose(f->stream);
    std::free(f->buffer);
    delete f;
  }
  return o;
}

// Lines of random length and bytes, among them tabs, CRs, NULs and Ctrl-Zs, ended by `ends`
// ("\n", "\r\n", or both at random), until the file holds at least `size` bytes.
std::string randomText(unsigned seed, size_t size, const std::string& ends) {
  std::mt19937 rng(seed);
  const std::string odd = std::string("\t\r\x1A\xFF\x80", 5) + std::string(1, '\0');
  std::string bytes;
  while (bytes.size() < size) {
    const size_t length = rng() % 8 == 0 ? rng() % 2600 : rng() % 120;
    const size_t start = bytes.size();
    for (size_t i = 0; i < length; ++i)
      bytes += rng() % 40 == 0 ? odd[rng() % odd.size()] : static_cast<char>('a' + rng() % 26);
    // A Ctrl-Z at a line's start ends the file, and where a line is cut at the room the rest
    // starts a line: it is kept out of both here.
    for (size_t at = start; at < bytes.size(); at += length < 2000 ? length : 1)
      if (bytes[at] == '\x1A') bytes[at] = 'z';
    bytes += ends == "both" ? (rng() % 2 ? "\n" : "\r\n") : ends;
  }
  return bytes;
}

class ReadAhead : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    dir = vant::testing::homeDir() + "/ahead-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    CommandTest::TearDown();
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string file = dir + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir;
};

TEST_F(ReadAhead, LinesAreThoseReadWhereTheyAreTaken) {
  // A chunk ends after LOX_FILL bytes: the cases put a CR LF, a tab, a NUL and a line end
  // right at that end, besides random text.
  auto atChunkEnd = [](const std::string& tail) {
    std::string b;
    while (b.size() + 100 < static_cast<size_t>(LOX_FILL)) b += std::string(90, 'a') + "\n";
    b += std::string(LOX_FILL - b.size() - 1, 'b') + tail;
    while (b.size() < (size_t{3} << 20)) b += "more\n";
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"LF lines", randomText(1, 3 << 20, "\n")},
      {"CR LF lines", randomText(2, 3 << 20, "\r\n")},
      {"both ends", randomText(3, 3 << 20, "both")},
      {"CR LF astride a chunk end", atChunkEnd("\r\nnext\r\n")},
      {"LF as a chunk's last byte", atChunkEnd("\nnext\n")},
      {"tab as a chunk's last byte", atChunkEnd("\tnext\n")},
      {"NUL as a chunk's last byte", atChunkEnd(std::string("\0next\n", 6))},
      {"a Ctrl-Z at a line start in a later chunk",
       randomText(4, 2 << 20, "\n") + "\x1A" + randomText(5, 1 << 20, "\n")},
      {"whole chunks and no last line end",
       std::string(size_t{LOX_FILL} * 20 - 1, 'x').replace(5000, 1, "\n") + "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("f", c.bytes);
    const Outcome here = readAll(file, false, false);
    // Most of the file is read: a Ctrl-Z ends it only where a case puts one.
    size_t read = 0;
    for (const Read& r : here.lines) read += r.text.size() + 1;
    ASSERT_GT(read, size_t{1} << 20);
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(inPlace ? "in place" : "copied");
      const Outcome ahead = readAll(file, true, inPlace);
      ASSERT_EQ(ahead.lines.size(), here.lines.size());
      for (size_t i = 0; i < here.lines.size(); ++i) {
        ASSERT_EQ(ahead.lines[i].text, here.lines[i].text) << "line " << i;
        // A line cut at the room, and the rest after the cut, may be said to hold a tab they do
        // not: that only costs a look (and LOAD refuses such a line anyway).
        const bool cut = here.lines[i].text.size() >= static_cast<size_t>(kRoom) ||
                         (i > 0 && here.lines[i - 1].text.size() >= static_cast<size_t>(kRoom));
        if (!cut)
          ASSERT_EQ(ahead.lines[i].tab, here.lines[i].tab)
              << "line " << i << " of " << here.lines[i].text.size() << " bytes: "
              << testing::PrintToString(here.lines[i].text.substr(0, 200));
        else if (here.lines[i].tab) {
          ASSERT_TRUE(ahead.lines[i].tab) << "line " << i;
        }
      }
      EXPECT_EQ(ahead.flags, here.flags);
      EXPECT_EQ(ahead.firstLineEnd, here.firstLineEnd);
      EXPECT_EQ(ahead.error, 0);
    }
  }
}

TEST_F(ReadAhead, ALongLineEndsTheLoadAndTheReading) {
  // The long line lies chunks into the file, with most of the file still to read: the load
  // ends at it, keeping the lines before, and closes the file (a reader left running would
  // hold the test at its end).
  std::string bytes;
  while (bytes.size() < (size_t{1} << 21)) bytes += "line " + std::to_string(bytes.size()) + "\n";
  const Lines before = [&] {
    Lines l;
    std::istringstream in(bytes);
    for (std::string x; std::getline(in, x);) l.push_back(x);
    return l;
  }();
  bytes += std::string(2500, 'y') + "\n" + std::string(size_t{8} << 20, 'z') + "\n";
  const std::string file = write("long", bytes);
  DocView* v = make({}, file.c_str());
  EXPECT_EQ(qlqli(v, ("LOAD " + file).c_str()), -7);
  EXPECT_EQ(editortest::lines(v->document), before);
}

// The close may come at any point of the reader's loop. The hard one: the reader has found it
// is not to stop, and the close then sets `stopping` and adds to `freed` before the reader looks
// at `freed`; the reader must not wait after that (nobody would wake it). The hook holds the
// reader at that point until the close has begun. The rest comes from many plain cycles. It
// all runs on a thread of its own, so that a hang fails the test within a bound.
TEST_F(ReadAhead, ClosingWhileTheReaderRunsNeverHangs) {
  std::string bytes;
  while (bytes.size() < (size_t{4} << 20)) bytes += "a line of the file to read ahead\n";
  const std::string file = write("cycles", bytes);
  struct Outcome {
    std::mutex m;
    std::condition_variable cv;
    int result = 0;  // 1 all went well, -1 a step failed
  };
  static std::atomic<bool> held{false};
  held = false;
  files::readAheadChecked = [](std::atomic<uint32_t>& freed, uint32_t chunk) {
    if (chunk != 1 || held.exchange(true)) return;
    held.notify_all();
    freed.wait(0);  // until the close adds to it
  };
  auto outcome = std::make_shared<Outcome>();
  std::thread([file, outcome] {
    char out[kRoom + 1];
    int result = 1;
    LoxFile* f = loxopen(nullptr, file.c_str(), "r");
    if (!f || !f->ahead || !loxreadline(out, kRoom, f)) result = -1;
    held.wait(false);
    if (f && loxclose(nullptr, f) != 0) result = -1;
    files::readAheadChecked = nullptr;
    for (int i = 0; i < 1000 && result == 1; ++i) {
      f = loxopen(nullptr, file.c_str(), "r");
      if (!f || !loxreadline(out, kRoom, f) || loxclose(nullptr, f) != 0) result = -1;
    }
    std::lock_guard<std::mutex> hold(outcome->m);
    outcome->result = result;
    outcome->cv.notify_all();
  }).detach();
  std::unique_lock<std::mutex> hold(outcome->m);
  if (!outcome->cv.wait_for(hold, std::chrono::minutes(2), [&] { return outcome->result != 0; })) {
    ADD_FAILURE() << "closing a file read ahead hung";
    std::fflush(nullptr);
    std::_Exit(1);  // the hung thread cannot be ended otherwise
  }
  EXPECT_EQ(outcome->result, 1);
}

TEST_F(ReadAhead, EveryByteComesBackFromSaveAndANulArrivesAsDD) {
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') all += static_cast<char>(b);
  std::string bytes;
  while (bytes.size() < (size_t{2} << 20)) bytes += all + "\r\n" + all.substr(bytes.size() % 200) + "\r\n";
  const std::string file = write("bytes", bytes);
  DocView* v = make({}, file.c_str());
  ASSERT_EQ(qlqli(v, ("LOAD " + file).c_str()), 0);
  EXPECT_EQ(qlqli(v, "SAVE"), 0);
  EXPECT_EQ(read(file), bytes);

  std::string lines;
  while (lines.size() < (size_t{2} << 20)) lines += "plain line\n";
  const std::string nul = write("nul", lines + std::string("a\0b\n", 4));
  DocView* w = make({}, nul.c_str());
  logLines();
  ASSERT_EQ(qlqli(w, ("LOAD " + nul).c_str()), 0);
  EXPECT_EQ(editortest::lines(w->document).back(), "a\xDD" "b");
  EXPECT_EQ(logLines().front(), msg(112));
}

}  // namespace
}  // namespace commandtest
