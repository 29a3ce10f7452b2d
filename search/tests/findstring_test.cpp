#include "search/findstring.h"

#include "search/eventsfile.h"
#include "matcher.h"
#include "searchpool.h"
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <random>
#include <string>
#include <linux/capability.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace searchtest;

namespace {
struct Outcome {
  std::string console;
  std::vector<std::string> events;
  int hits = 0, files = 0, fileHits = 0;
};

// One search of `spec` for `what`, with the events file written to home()/out/search.evt
// unless `setup` names another.
Outcome search(const std::string& what, const std::string& spec,
               const std::function<void(FindString&)>& setup = {}) {
  Outcome o;
  std::filesystem::create_directories(home() + "/out");
  std::string evt = home() + "/out/search.evt";
  std::filesystem::remove(evt);
  testing::internal::CaptureStdout();
  {
    FindString f(what, "*");
    f.setWriteToStdOut();
    f.setOptionEventF(1);
    f.setEventFile(evt);
    if (setup) setup(f);
    f.prepareToSearch();
    f.setFileFilter(spec);
    o.hits = f.doSearch(0);
    o.files = f.files();
    o.fileHits = f.fileHits();
    if (f.eventFile() != evt) evt = f.eventFile();
  }
  o.console = testing::internal::GetCapturedStdout();
  o.events = readLines(evt);
  return o;
}

std::vector<EventsFile::Record> errors(const std::vector<std::string>& lines) {
  std::vector<EventsFile::Record> v;
  for (const auto& l : lines) {
    auto r = EventsFile::parse(l);
    if (r.kind == EventsFile::Kind::Error) v.push_back(r);
  }
  return v;
}
}  // namespace

TEST(FindString, SearchWithoutHitsWritesTheTwoHeaderLines) {
  writeFile("none/a.txt", "nothing here\n");
  Outcome o = search("absent", home() + "/none/*");
  ASSERT_EQ(o.events.size(), 2u);
  auto ts = EventsFile::parse(o.events[0]);
  EXPECT_EQ(ts.kind, EventsFile::Kind::Timestamp);
  ASSERT_EQ(ts.words.size(), 3u);
  EXPECT_EQ(ts.words[2].size(), 14u);
  EXPECT_EQ(o.events[1], "PROCESSOR 0 0 1");
  EXPECT_EQ(o.hits, 0);
  EXPECT_EQ(o.files, 1);
}

TEST(FindString, HitsInTheirOwnCaseWithFileRecords) {
  std::string a = writeFile("case/a.txt", "first\n  Call Foo(x)   \nfoo FOO fOo\nnone\n");
  writeFile("case/b.txt", "no match\n");
  std::string c = writeFile("case/my dir/c d.txt", "xfoo\n");
  Outcome o = search("foo", home() + "/case/*", [](FindString& f) { f.setOptionSubDirs(1); });
  EXPECT_EQ(o.hits, 5);
  EXPECT_EQ(o.files, 3);
  EXPECT_EQ(o.fileHits, 2);
  std::vector<std::string> expected = {
      "FILEID  0 1 0 " + std::to_string(a.size()) + " " + a,
      EventsFile::searchErrorRecord(1, 2, 8, 10, "  Call Foo(x)   "),
      EventsFile::searchErrorRecord(1, 3, 1, 3, "foo FOO fOo"),
      "FILEEND 0 1 000000",
      "FILEID  0 2 0 " + std::to_string(c.size()) + " " + c,
      EventsFile::searchErrorRecord(2, 1, 2, 4, "xfoo"),
      "FILEEND 0 2 000000"};
  ASSERT_EQ(o.events.size(), 2 + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(o.events[i + 2], expected[i]);
  // Console: a heading per specification, the file, the hit lines trimmed, in their own case.
  EXPECT_NE(o.console.find("\nSearching: " + home() + "/case/*\n"), std::string::npos) << o.console;
  // The file heading names the file by its path as the specification gave it.
  EXPECT_NE(o.console.find("\n File 1: " + a + "\n  Call Foo(x)\n  foo FOO fOo\n"), std::string::npos)
      << o.console;
  EXPECT_NE(o.console.find("\nSearching: " + home() + "/case/my dir/*\n"), std::string::npos);
  EXPECT_NE(o.console.find("\n File 2: " + c + "\n  xfoo\n"), std::string::npos);
}

TEST(FindString, AsIsLineNumbersAndCounting) {
  writeFile("asis/a.txt", "IF if If\nabab ab\naaaa\n\nIF\n");
  Outcome o = search("IF", home() + "/asis/a.txt", [](FindString& f) {
    f.setOptionAsIs(1);
    f.setOptionLineNum(1);
  });
  EXPECT_EQ(o.hits, 2);
  EXPECT_NE(o.console.find("  Line 1: IF if If\n  Line 5: IF\n"), std::string::npos) << o.console;
  Outcome twice = search("aa", home() + "/asis/a.txt");
  EXPECT_EQ(twice.hits, 2);  // four equal letters hold the two-letter string twice
  Outcome three = search("AB", home() + "/asis/a.txt");
  EXPECT_EQ(three.hits, 3);
}

TEST(FindString, ColumnWindowCountsOnlyInsideIt) {
  //                          1234567890123456
  writeFile("cols/a.txt", "..........IFX...\n" // IF at 11: outside 10..12 for "IFX"
                          ".........IFX....\n" // at 10: inside
                          "IFX.......IFX...\n"); // at 1 and 11
  struct Case {
    int start, end;
    int hits;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {10, 12, 1, {2}},
      {20, 5, 0, {}},
      {1, -1, 4, {1, 2, 3, 3}},
      {11, -1, 2, {1, 3}},
      {12, 0, 0, {}},
  };
  for (const auto& k : cases) {
    Outcome o = search("IFX", home() + "/cols/a.txt", [&](FindString& f) {
      f.setOptionColumn(1);
      f.setColumnStart(k.start);
      f.setColumnEnd(k.end);
    });
    EXPECT_EQ(o.hits, k.hits) << k.start << ".." << k.end;
    std::vector<int> lines;
    for (auto& r : errors(o.events)) lines.push_back(static_cast<int>(*r.line));
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::vector<int> want = k.lines;
    want.erase(std::unique(want.begin(), want.end()), want.end());
    EXPECT_EQ(lines, want) << k.start << ".." << k.end;
  }
  // The window is padded with blanks: a string ending in blanks counts there.
  writeFile("cols/pad.txt", "abcIF\n");
  Outcome pad = search("IF  ", home() + "/cols/pad.txt", [](FindString& f) {
    f.setColumnStart(4);
    f.setColumnEnd(10);
  });
  EXPECT_EQ(pad.hits, 0);  // the string itself must occur in the line first
  // A string of blanks also counts in the padding: "  ab" and six blanks hold it 4 times,
  // "a  " and seven blanks 4 times.
  writeFile("cols/blanks.txt", "  ab\na  \n");
  Outcome blanks = search("  ", home() + "/cols/blanks.txt", [](FindString& f) {
    f.setColumnStart(1);
    f.setColumnEnd(10);
  });
  EXPECT_EQ(blanks.hits, 8);
  Outcome shifted = search("  ", home() + "/cols/blanks.txt", [](FindString& f) {
    f.setColumnStart(2);
    f.setColumnEnd(12);
  });
  EXPECT_EQ(shifted.hits, 5);  // " ab" holds no two blanks; "  " and 9 blanks hold them 5 times
}

TEST(FindString, SequenceNumberedFileSearchedFromColumn13) {
  std::string f = writeFile("seq/a.qmw", "000100201231IF X\nIF0002201231 nothing\n");
  setSeqNum(f, "qmw");
  Outcome o = search("if", f);
  EXPECT_EQ(o.hits, 1);
  auto e = errors(o.events);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(*e[0].line, 1);
  EXPECT_EQ(*e[0].startColumn, 1);
  EXPECT_EQ(*e[0].endColumn, 2);
  EXPECT_EQ(*e[0].textLength, 4);
  EXPECT_EQ(e[0].text.substr(0, 4), "IF X");
  setSeqNum(f, "OFF");
  EXPECT_EQ(search("if", f).hits, 2);
  // As the member attributes write it: a text whose length counts its ending NUL.
  setSeqNum(f, std::string("QMW", 4));
  EXPECT_EQ(search("if", f).hits, 1);
  setSeqNum(f, std::string("OFF", 4));
  EXPECT_EQ(search("if", f).hits, 2);
  setSeqNum(f, "QMWX");
  EXPECT_EQ(search("if", f).hits, 2);
}

TEST(FindString, LinesThatWriteNoErrorRecord) {
  writeFile("tab/a.txt", "\tIF tabbed\n   \n IF blank first\n");
  Outcome o = search("IF", home() + "/tab/a.txt");
  EXPECT_EQ(o.hits, 2);
  EXPECT_NE(o.console.find("  IF tabbed\n"), std::string::npos);
  ASSERT_EQ(o.events.size(), 5u);
  EXPECT_EQ(EventsFile::parse(o.events[2]).kind, EventsFile::Kind::FileId);
  EXPECT_EQ(*EventsFile::parse(o.events[3]).line, 3);
  EXPECT_EQ(o.events[4], "FILEEND 0 1 000000");
  // A search string of blanks finds blank lines, which get no record either.
  Outcome blanks = search("   ", home() + "/tab/a.txt");
  EXPECT_EQ(blanks.hits, 1);
  EXPECT_EQ(errors(blanks.events).size(), 0u);
}

TEST(FindString, LongLinesAndLineEnds) {
  std::string longLine = std::string(290, 'x') + "NEEDLE" + std::string(4, 'y');
  std::string huge = std::string(2 * 1024 * 1024, 'z') + "NEEDLE";
  writeFile("long/a.txt", "short NEEDLE\r\n" + longLine + "\r\n" + huge + "\nlast NEEDLE");
  Outcome o = search("needle", home() + "/long/a.txt");
  EXPECT_EQ(o.hits, 4);
  auto e = errors(o.events);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(*e[0].textLength, 12);  // without the CR
  EXPECT_EQ(e[0].text.substr(0, 13), "short NEEDLE ");
  EXPECT_EQ(*e[1].textLength, 300);
  EXPECT_EQ(*e[1].startColumn, 291);
  EXPECT_EQ(e[1].text, longLine.substr(0, 255));
  EXPECT_EQ(*e[2].line, 3);
  EXPECT_EQ(*e[2].startColumn, static_cast<std::int64_t>(huge.size()) - 5);
  EXPECT_EQ(*e[3].line, 4);
}

TEST(FindString, LineNumbersAcrossManyReads) {
  // Megabytes of short and empty lines, so that lines are counted over many reads and over
  // long runs of line ends; hits here and there, one right at the end.
  std::string text;
  std::vector<long> want;
  const long kLines = 700000;
  for (long i = 1; i <= kLines; ++i) {
    if (i % 49999 == 0 || i == kLines) {
      text += "NEEDLE " + std::to_string(i);
      want.push_back(i);
    } else if (i % 7 != 0 && (i / 5000) % 3 != 0) {
      text += "ab";
    }
    text += (i / 100000) % 2 ? "\r\n" : "\n";
  }
  writeFile("many-lines/a.txt", text);
  Outcome o = search("needle", home() + "/many-lines/a.txt");
  std::vector<long> got;
  for (auto& r : errors(o.events)) got.push_back(static_cast<long>(*r.line));
  EXPECT_EQ(got, want);
}

TEST(FindString, AFileThatTellsNoSizeIsReadToItsEnd) {
  // The kernel's files give their text a page a read and say they hold nothing; the line of the
  // stack comes after those of every library this process has mapped.
  for (unsigned workers : {1u, 8u}) {
    findlib::setSearchWorkers(workers);
    Outcome o = search("[stack]", "/proc/self/maps", [](FindString& f) { f.setOptionAsIs(1); });
    findlib::setSearchWorkers(0);
    EXPECT_EQ(o.files, 1) << workers;
    EXPECT_EQ(o.hits, 1) << workers;
  }
}

TEST(FindString, EventsFileIsNeverSearched) {
  writeFile("self/a.txt", "IF\n");
  std::string evt = home() + "/self/found.evt";
  Outcome o = search("IF", home() + "/self/*", [&](FindString& f) { f.setEventFile(evt); });
  EXPECT_EQ(o.files, 1);
  EXPECT_EQ(o.fileHits, 1);
  // Under another name of the same file too.
  std::filesystem::create_symlink(evt, home() + "/self/alias.evt");
  Outcome again = search("IF", home() + "/self/*", [&](FindString& f) { f.setEventFile(evt); });
  EXPECT_EQ(again.files, 1);
  ASSERT_EQ(again.events.size(), 5u);
}

TEST(FindString, ServerPrefixes) {
  writeFile("srv/a.txt", "IF\n");
  EXPECT_EQ(search("IF", "<LOCAL>" + home() + "/srv/*").hits, 1);
  Outcome host = search("IF", "<HOSTA>LIB/FILE(*)");
  EXPECT_EQ(host.hits, 0);
  EXPECT_EQ(host.console, "");
  EXPECT_EQ(host.events.size(), 2u);
}

TEST(FindString, RelativeSpecificationsAndBackslashes) {
  writeFile("rel/sub/a.txt", "IF\n");
  std::string old = std::filesystem::current_path();
  std::filesystem::current_path(home() + "/rel");
  Outcome o = search("IF", "sub\\*.txt");
  std::filesystem::current_path(old);
  EXPECT_EQ(o.hits, 1);
  EXPECT_NE(o.console.find("Searching: sub\\*.txt\n"), std::string::npos);
  EXPECT_NE(o.events[2].find(home() + "/rel/sub/a.txt"), std::string::npos) << o.events[2];
}

TEST(FindString, UnopenableFilesAreReportedAndSkipped) {
  writeFile("bad/ok.txt", "IF\n");
  Outcome missing = search("IF", home() + "/bad/missing.txt");
  EXPECT_NE(missing.console.find("\nCannot open " + home() + "/bad/missing.txt.\n"),
            std::string::npos)
      << missing.console;
  EXPECT_EQ(missing.files, 0);
  // A directory that does not exist is told as well, and nothing is searched.
  Outcome nowhere = search("IF", home() + "/bad/nowhere/*");
  EXPECT_EQ(nowhere.files, 0);
  EXPECT_NE(nowhere.console.find("\nCannot open " + home() + "/bad/nowhere.\n"), std::string::npos)
      << nowhere.console;
  // A wild card that matches nothing in a directory that exists is no error.
  Outcome none = search("IF", home() + "/bad/*.none");
  EXPECT_EQ(none.console.find("Cannot open"), std::string::npos) << none.console;
}

TEST(FindString, EventsOffWithoutNameOrWhenTheFileCannotBeMade) {
  writeFile("off/a.txt", "IF\n");
  Outcome noName = search("IF", home() + "/off/*", [](FindString& f) { f.setEventFile(""); });
  EXPECT_EQ(noName.hits, 1);
  Outcome dirName = search("IF", home() + "/off/*", [&](FindString& f) {
    f.setEventFile(home() + "/off");
  });
  EXPECT_EQ(dirName.hits, 1);
  EXPECT_NE(dirName.console.find("  IF\n"), std::string::npos);
  FindString f("IF", "*");
  f.setOptionEventF(1);
  f.setEventFile(home() + "/no/such/dir/x.evt");
  EXPECT_EQ(f.prepareToSearch(), 0);
  EXPECT_EQ(f.optionEventF(), 0);
}

TEST(FindString, SeveralSpecificationsNumberFilesOnAndStopFlagIsCleared) {
  writeFile("many/a.txt", "IF\n");
  writeFile("many/b.cbl", "IF IF\n");
  std::filesystem::create_directories(home() + "/out");
  std::string evt = home() + "/out/many.evt";
  testing::internal::CaptureStdout();
  {
    FindString f("if", "*");
    f.setOptionEventF(1);
    f.setEventFile(evt);
    f.prepareToSearch();
    f.setFileFilter(home() + "/many/*.txt");
    EXPECT_EQ(f.doSearch(0), 1);
    FindStringGlobal_stopSearch = 1;  // left over from an earlier search: cleared by doSearch
    f.setFileFilter(home() + "/many/*.cbl");
    EXPECT_EQ(f.doSearch(0), 2);
    EXPECT_EQ(FindStringGlobal_stopSearch.load(), 0);
    EXPECT_EQ(f.fileHits(), 2);
    EXPECT_EQ(f.files(), 2);
    EXPECT_EQ(f.searchString(), "IF");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no console option: nothing printed
  auto lines = readLines(evt);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(EventsFile::parse(lines[5]).fileNumber, 2u);
}

TEST(FindString, EmptySearchStringFindsNothing) {
  writeFile("empty/a.txt", "text\n");
  Outcome o = search("", home() + "/empty/*");
  EXPECT_EQ(o.hits, 0);
  EXPECT_EQ(o.files, 1);
}

namespace {
// The bytes this process has read so far.
long long bytesRead() {
  for (const auto& l : readLines("/proc/self/io")) {
    if (l.rfind("rchar:", 0) == 0) return std::stoll(l.substr(6));
  }
  return -1;
}

// Console output that asks the search to stop as soon as the first file reports a hit, as the
// progress window's Stop does from its own thread; with `hold`, it holds the search at its
// first line until the threads have read that many bytes.
struct Console {
  std::string text;
  bool armed = true;  // stops once
  long long hold = 0, from = 0;
};

ssize_t stopOnFirstHit(void* cookie, const char* buf, size_t size) {
  auto* c = static_cast<Console*>(cookie);
  if (c->hold > 0 && c->text.empty()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (bytesRead() - c->from < c->hold && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  c->text.append(buf, size);
  if (c->armed && c->text.find("File 1:") != std::string::npos) {
    FindStringGlobal_stopSearch = 1;
    c->armed = false;
  }
  return static_cast<ssize_t>(size);
}

// Standard output through a console of these while it lives.
struct HeldStdout {
  Console console;
  FILE* out = nullptr;
  FILE* saved = nullptr;
  HeldStdout(long long bytes, bool armed, long long from = 0) {
    console.from = from;
    console.hold = bytes;
    console.armed = armed;
    cookie_io_functions_t io{nullptr, stopOnFirstHit, nullptr, nullptr};
    out = ::fopencookie(&console, "w", io);
    if (!out) return;
    std::setvbuf(out, nullptr, _IONBF, 0);
    saved = stdout;
    stdout = out;
  }
  ~HeldStdout() { restore(); }
  HeldStdout(const HeldStdout&) = delete;
  HeldStdout& operator=(const HeldStdout&) = delete;
  void restore() {
    if (!out) return;
    stdout = saved;
    std::fclose(out);
    out = nullptr;
  }
};

struct Stopped {
  int hits = 0, files = 0, again = 0;
  std::string console;
};

// A search of `spec` with its subdirectories that is asked to stop at the first file heading,
// then (with `again`) the same search again, read by `workers` threads.
Stopped stoppedSearch(const std::string& spec, unsigned workers, bool again = true,
                      long long hold = 0) {
  HeldStdout console(hold, true, bytesRead());
  EXPECT_NE(console.out, nullptr);
  if (!console.out) return {};
  findlib::setSearchWorkers(workers);
  Stopped r;
  {
    FindString f("IF", spec);
    f.setWriteToStdOut();
    f.setOptionSubDirs(1);
    f.prepareToSearch();
    r.hits = f.doSearch(0);
    r.files = f.files();
    // The next search clears the flag and runs whole.
    f.setFileFilter(spec);
    if (again) r.again = f.doSearch(0);
  }
  findlib::setSearchWorkers(0);
  console.restore();
  r.console = console.console.text;
  return r;
}
}  // namespace

TEST(FindString, StopFlagEndsAWildcardSearchAfterTheCurrentFile) {
  writeFile("stop/a.txt", "IF\nIF again\n");
  writeFile("stop/b.txt", "IF\n");
  writeFile("stop/sub/c.txt", "IF\n");
  // Many files read ahead by several threads: those after the stop are neither counted nor shown.
  for (int f = 0; f < 300; ++f) writeFile("ahead/f" + std::to_string(1000 + f) + ".txt", "IF\n");
  writeFile("ahead/sub/g.txt", "IF\n");
  struct Case {
    std::string spec;
    unsigned workers;
    int hits, again;
    std::string second;  // the file after the one the stop came in
  };
  const Case cases[] = {{home() + "/stop/*", 1, 2, 4, "b.txt"}, {home() + "/stop/*", 8, 2, 4, "b.txt"},
                        {home() + "/ahead/*", 8, 1, 301, "f1001.txt"}};
  for (const auto& c : cases) {
    Stopped r = stoppedSearch(c.spec, c.workers);
    EXPECT_EQ(r.files, 1) << c.spec << " " << c.workers;
    EXPECT_EQ(r.hits, c.hits);  // the file being searched is finished
    EXPECT_EQ(r.again, c.again);
    EXPECT_EQ(FindStringGlobal_stopSearch.load(), 0);
    // That file is shown once: by the second search.
    EXPECT_NE(r.console.find(c.second), std::string::npos);
    EXPECT_EQ(r.console.find(c.second), r.console.rfind(c.second)) << r.console.substr(0, 400);
  }
}

namespace {
// Sparse: `first` at its start, then a line end every MiB, nothing between.
void writeSparse(const std::string& path, long long size, const std::string& first = {}) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  if (!first.empty()) {
    ASSERT_EQ(::pwrite(fd, first.data(), first.size(), 0), static_cast<ssize_t>(first.size()));
  }
  for (long long at = (1 << 20) - 1; at < size; at += 1 << 20) ASSERT_EQ(::pwrite(fd, "\n", 1, at), 1);
  ::close(fd);
}
}  // namespace

TEST(FindString, AStopGivesUpTheFilesThreadsReadAhead) {
  // A huge file after the one the stop came in: the threads that read ahead leave it, rather
  // than hold the stop up for as long as reading it takes.
  writeFile("huge/a.txt", "IF\n");
  const std::string huge = home() + "/huge/b.txt";
  const long long size = 4LL << 30;
  writeSparse(huge, size);
  long long before = bytesRead();
  ASSERT_GE(before, 0);
  Stopped r = stoppedSearch(home() + "/huge/*", 8, false);
  long long read = bytesRead() - before;
  std::filesystem::remove(huge);
  EXPECT_EQ(r.files, 1);
  EXPECT_EQ(r.hits, 1);
  EXPECT_LT(read, size / 4);

  // Two threads on the first two files, which take a while (the search is held at its heading
  // until they are on them), and the huge one queued: the calling thread reads it for them
  // while it waits for the first, and leaves it as soon as the first is done rather than hold
  // up that file's report, and the stop, until its end.
  const long long medium = 256LL << 20;
  writeSparse(home() + "/busy/a.txt", medium, "IF\n");
  writeSparse(home() + "/busy/b.txt", medium);
  writeSparse(home() + "/busy/c.txt", size);
  before = bytesRead();
  r = stoppedSearch(home() + "/busy/*", 2, false, 64LL << 20);
  read = bytesRead() - before;
  std::filesystem::remove_all(home() + "/busy");
  EXPECT_EQ(r.files, 1);
  EXPECT_EQ(r.hits, 1);
  EXPECT_LT(read, 2 * medium + size / 4);
}

TEST(FindString, NameWithALineEndWritesNoRecords) {
  writeFile("nl/odd\nname.txt", "IF\n");
  writeFile("nl/plain.txt", "IF\n");
  Outcome o = search("IF", home() + "/nl/*");
  EXPECT_EQ(o.hits, 2);
  EXPECT_EQ(o.fileHits, 2);
  // Only the plain file's records: the other name would split its record over two lines.
  ASSERT_EQ(o.events.size(), 5u);
  EXPECT_NE(o.events[2].find("/nl/plain.txt"), std::string::npos);
  EXPECT_EQ(EventsFile::parse(o.events[2]).fileNumber, 2u);
}

namespace {
// A tree of a few thousand files: hits here and there in various cases, lines with tabs, long
// lines, CR-LF ends, empty files, sequence-numbered files and several directory levels.
std::string bigTree() {
  std::string root = home() + "/big";
  std::filesystem::remove_all(root);
  std::mt19937 rng(2024);
  const char* words[] = {"move", "Needle", "NEEDLE", "needl", "if", "\tneedle", "x = 1;", "   ", "needleneedle"};
  for (int f = 0; f < 3000; ++f) {
    std::string dir = "big/d" + std::to_string(f % 7) + (f % 3 ? "/s" + std::to_string(f % 5) : "") +
                      (f % 11 == 0 ? "/deep" : "");
    std::string text;
    int lines = static_cast<int>(rng() % 40);
    for (int l = 0; l < lines; ++l) {
      std::string line;
      int n = static_cast<int>(rng() % 6);
      for (int w = 0; w < n; ++w) line += std::string(words[rng() % std::size(words)]) + " ";
      if (rng() % 200 == 0) line += std::string(300, 'q') + "needle";
      text += line + (rng() % 9 == 0 ? "\r\n" : "\n");
    }
    std::string path = writeFile(dir + "/f" + std::to_string(f) + ".src", text);
    if (f % 97 == 0) setSeqNum(path, "QMW");
  }
  return root;
}
}  // namespace

TEST(FindString, ThreadsGiveTheOutputOfOneThread) {
  std::string root = bigTree();
  struct Config {
    const char* what;
    std::function<void(FindString&)> setup;
  };
  const Config configs[] = {
      {"any case with line numbers", [](FindString& f) { f.setOptionSubDirs(1); f.setOptionLineNum(1); }},
      {"as is in columns 3 to 40", [](FindString& f) {
         f.setOptionSubDirs(1);
         f.setOptionAsIs(1);
         f.setColumnStart(3);
         f.setColumnEnd(40);
       }},
  };
  // The threads' read-ahead budget: the default, and budgets so small that they give up every
  // file with hits, or some of them, for the caller to read again.
  const std::size_t budgets[] = {0, 1, 20000};
  for (const auto& c : configs) {
    findlib::setSearchWorkers(1);
    Outcome one = search("needle", root + "/*", c.setup);
    EXPECT_GT(one.fileHits, 300) << c.what;
    EXPECT_EQ(one.files, 3000) << c.what;
    for (std::size_t budget : budgets) {
      findlib::setSearchWorkers(8);
      findlib::setSearchReadAhead(budget);
      Outcome many = search("needle", root + "/*", c.setup);
      findlib::setSearchWorkers(0);
      findlib::setSearchReadAhead(0);
      EXPECT_EQ(many.console, one.console) << c.what << " " << budget;
      ASSERT_EQ(many.events.size(), one.events.size()) << c.what << " " << budget;
      // All but the time stamp, which may have turned a second.
      for (std::size_t i = 1; i < one.events.size(); ++i) {
        ASSERT_EQ(many.events[i], one.events[i]) << c.what << " " << budget << " " << i;
      }
      EXPECT_EQ(many.hits, one.hits);
      EXPECT_EQ(many.fileHits, one.fileHits);
      EXPECT_EQ(many.files, one.files);
    }
  }
}

TEST(FindString, HitsOfAFileAreWrittenWhileTheFileIsStillRead) {
  // A pipe that keeps sending hit lines until their records show in the events file: a search
  // that held a file's output until the file's end would wait for it in vain. A pool thread
  // leaves such a file to the caller, since it can be read only once.
  std::filesystem::create_directories(home() + "/stream");
  const std::string fifo = home() + "/stream/pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string evt = home() + "/out/search.evt";
  const int lines = 20000;
  for (unsigned workers : {1u, 8u}) {
    std::atomic<bool> seen{false};
    // Open before the search, which would otherwise find a pipe without a writer and its end.
    // It never blocks the writer: it writes while the search reads, within a bound.
    int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::thread writer([&] {
      std::string text;
      for (int i = 0; i < lines; ++i) text += "IF " + std::to_string(i) + "\n";
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      std::size_t done = 0;
      while (done < text.size() && std::chrono::steady_clock::now() < deadline) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
          done += static_cast<std::size_t>(n);
        } else {
          pollfd p{fd, POLLOUT, 0};
          ::poll(&p, 1, 100);
        }
      }
      // Over 1 MB of the records of these lines, before the pipe ends.
      while (!seen && std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        auto size = std::filesystem::file_size(evt, ec);
        if (!ec && size > 1000000) seen = true;
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::close(fd);
    });
    findlib::setSearchWorkers(workers);
    Outcome o = search("IF", fifo);
    findlib::setSearchWorkers(0);
    writer.join();
    EXPECT_TRUE(seen) << workers;
    EXPECT_EQ(o.hits, lines) << workers;
    EXPECT_EQ(errors(o.events).size(), static_cast<std::size_t>(lines)) << workers;
  }
}

namespace {
// Runs `body` on a thread of its own that cannot read past mode bits even as root (the
// capabilities are the thread's own, and the pool's threads started from it inherit them).
void withoutReadingEverything(const std::function<void()>& body) {
  std::thread t([&] {
    if (::geteuid() == 0) {
      __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct data[2] {};
      if (::syscall(SYS_capget, &header, data) == 0) {
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &header, data);
      }
    }
    body();
  });
  t.join();
}

// Nested directories, many of them small, with links to files and to directories, dangling and
// looping links, hidden entries, a pipe, and a file and a directory that cannot be read.
std::string walkTree() {
  namespace fs = std::filesystem;
  std::string root = home() + "/walk";
  fs::remove_all(root);
  writeFile("walk/a.txt", "IF one\nno\n");
  writeFile("walk/b.cbl", "  if two\n");
  writeFile("walk/.hidden.txt", "IF hidden\n");
  writeFile("walk/.hiddendir/f.txt", "IF hidden\n");
  writeFile("walk/locked.txt", "IF locked\n");
  writeFile("walk/locked-dir/x.txt", "IF inside\n");
  writeFile("walk/sub/c.txt", "IF three\n");
  writeFile("walk/sub/a.txt", "IF four\n");
  writeFile("walk/sub/deeper/a.txt", "x IF five IF\n");
  writeFile("walk/sub/deeper/e.cbl", "\tIF tab\n");
  for (int d = 0; d < 40; ++d) {
    std::string dir = "walk/many/m" + std::to_string(d);
    writeFile(dir + "/a.txt", d % 3 ? "none\n" : "IF " + std::to_string(d) + "\n");
    writeFile(dir + "/n.cbl", "IF\n");
    if (d % 4 == 0) writeFile(dir + "/in/a.txt", "if deep " + std::to_string(d) + "\n");
    if (d % 5 == 0) fs::create_directories(root + "/many/m" + std::to_string(d) + "/empty");
  }
  fs::create_symlink("a.txt", root + "/link-file.txt");
  fs::create_symlink("sub", root + "/link-dir");
  fs::create_symlink("nowhere.txt", root + "/dangling.txt");
  fs::create_symlink("loop.txt", root + "/loop.txt");
  fs::create_symlink("..", root + "/sub/up");
  // Written to, never read, even by root.
  if (::access("/proc/sys/vm/compact_memory", F_OK) == 0) {
    fs::create_symlink("/proc/sys/vm/compact_memory", root + "/write-only.txt");
  }
  ::mkfifo((root + "/pipe.txt").c_str(), 0600);
  ::chmod((root + "/locked.txt").c_str(), 0);
  ::chmod((root + "/locked-dir").c_str(), 0);
  return root;
}
}  // namespace

TEST(FindString, AWalkOnThreadsGivesTheOutputOfOneThread) {
  const std::string root = walkTree();
  struct Config {
    const char* what;
    std::string spec;
    std::function<void(FindString&)> setup;
  };
  const auto subdirs = [](FindString& f) { f.setOptionSubDirs(1); };
  const Config configs[] = {
      {"every file below", root + "/*", subdirs},
      {"the directory itself", root, subdirs},
      {"text files, line numbers", root + "/*.txt", [](FindString& f) {
         f.setOptionSubDirs(1);
         f.setOptionLineNum(1);
       }},
      {"one name in every directory", root + "/a.txt", subdirs},
      {"no subdirectories", root + "/*", {}},
      {"as is in columns 1 to 8", root + "/*.?bl", [](FindString& f) {
         f.setOptionSubDirs(1);
         f.setOptionAsIs(1);
         f.setColumnStart(1);
         f.setColumnEnd(8);
       }},
      {"a directory that cannot be read", root + "/locked-dir/*", subdirs},
  };
  withoutReadingEverything([&] {
    for (const auto& c : configs) {
      findlib::setSearchWorkers(1);
      const Outcome one = search("if", c.spec, c.setup);
      for (unsigned workers : {3u, 8u}) {
        for (std::size_t budget : {std::size_t{0}, std::size_t{1}}) {
          findlib::setSearchWorkers(workers);
          findlib::setSearchReadAhead(budget);
          const Outcome many = search("if", c.spec, c.setup);
          findlib::setSearchReadAhead(0);
          const std::string where = std::string(c.what) + ", " + std::to_string(workers) +
                                    " threads, budget " + std::to_string(budget);
          EXPECT_EQ(many.console, one.console) << where;
          ASSERT_EQ(many.events.size(), one.events.size()) << where;
          for (std::size_t i = 1; i < one.events.size(); ++i) EXPECT_EQ(many.events[i], one.events[i]) << where;
          EXPECT_EQ(many.hits, one.hits) << where;
          EXPECT_EQ(many.files, one.files) << where;
          EXPECT_EQ(many.fileHits, one.fileHits) << where;
        }
      }
      findlib::setSearchWorkers(0);
    }
    // What one thread finds: links to files count as the files, links to directories and
    // hidden entries are left alone, and what cannot be read is told and skipped.
    findlib::setSearchWorkers(1);
    const Outcome all = search("if", root + "/*", subdirs);
    findlib::setSearchWorkers(0);
    const std::string& text = all.console;
    EXPECT_NE(text.find("walk/link-file.txt\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
    EXPECT_EQ(text.find("link-dir"), std::string::npos) << text;
    EXPECT_EQ(text.find("sub/up"), std::string::npos) << text;
    EXPECT_EQ(text.find("dangling"), std::string::npos) << text;
    EXPECT_EQ(text.find("pipe.txt"), std::string::npos) << text;
    EXPECT_NE(text.find("Cannot open " + root + "/locked.txt.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Cannot open " + root + "/locked-dir.\n"), std::string::npos) << text;
    if (std::filesystem::is_symlink(root + "/write-only.txt")) {
      EXPECT_NE(text.find("Cannot open " + root + "/write-only.txt.\n"), std::string::npos) << text;
    }
    // Headings of every directory, the files in name order before the subdirectories.
    const std::size_t a = text.find("walk/a.txt\n"), sub = text.find("Searching: " + root + "/sub/*\n"),
                      deeper = text.find("walk/sub/deeper/a.txt\n"), many = text.find("walk/many/m0/a.txt\n");
    EXPECT_LT(a, many);
    EXPECT_LT(many, sub);
    EXPECT_LT(sub, deeper);
    EXPECT_NE(deeper, std::string::npos);
  });
  ::chmod((root + "/locked-dir").c_str(), 0700);
}

namespace {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t allocatedBytes() { return __sanitizer_get_current_allocated_bytes(); }
#else
std::size_t allocatedBytes() { return ::mallinfo2().uordblks; }
#endif

struct Measured {
  std::size_t base = 0, atFirstOutput = 0;
  bool seen = false;
};

ssize_t measureOnFirstWrite(void* cookie, const char*, size_t size) {
  auto* m = static_cast<Measured*>(cookie);
  if (!m->seen) {
    m->seen = true;
    m->atFirstOutput = allocatedBytes();
  }
  return static_cast<ssize_t>(size);
}
}  // namespace

TEST(FindString, AHugeFlatDirectoryIsNotHeldWholeAsFilesToRead) {
  // By the time the first line is shown the directory is listed; what the search holds for its
  // files then is their names and a bounded number of files handed to the threads, not a task
  // for every file in it.
  const std::string dir = home() + "/flat";
  std::filesystem::create_directories(dir);
  constexpr int kFiles = 40000;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%06d.txt", i);
    int fd = ::open((dir + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  Measured m;
  cookie_io_functions_t io{nullptr, measureOnFirstWrite, nullptr, nullptr};
  FILE* console = ::fopencookie(&m, "w", io);
  ASSERT_NE(console, nullptr);
  std::setvbuf(console, nullptr, _IONBF, 0);
  FILE* saved = stdout;
  stdout = console;
  findlib::setSearchWorkers(4);
  int files = 0;
  {
    FindString f("IF", dir + "/*");
    f.setWriteToStdOut();
    f.prepareToSearch();
    m.base = allocatedBytes();
    f.doSearch(0);
    files = f.files();
  }
  findlib::setSearchWorkers(0);
  stdout = saved;
  std::fclose(console);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(files, kFiles);
  ASSERT_TRUE(m.seen);
  const std::size_t perFile = m.atFirstOutput > m.base ? (m.atFirstOutput - m.base) / kFiles : 0;
  EXPECT_LT(perFile, 240u) << (m.atFirstOutput - m.base) << " bytes for " << kFiles << " files";
}


TEST(FindString, AStoppedSearchLeavesTheNextOneItsWholeReadAhead) {
  // Files with much to show, read ahead by the threads in a directory the walk never reached
  // before the stop: the room their output took is the next search's again, so that it reads
  // each of its files once, on the threads, rather than give them up and read them again.
  std::string many;
  for (int l = 0; l < 300; ++l) many += "IF " + std::string(57, 'x') + "\n";
  writeFile("held/a.txt", "IF\n");
  for (int f = 0; f < 600; ++f) writeFile("held/s1/e" + std::to_string(f) + ".txt", "");
  for (int f = 0; f < 12; ++f) writeFile("held/s2/m" + std::to_string(f) + ".txt", many);
  for (int f = 0; f < 8; ++f) writeFile("next/m" + std::to_string(f) + ".txt", many);
  HeldStdout console(3 + 12 * static_cast<long long>(many.size()), true);
  ASSERT_NE(console.out, nullptr);
  Console& held = console.console;
  findlib::setSearchWorkers(2);
  findlib::setSearchReadAhead(1 << 20);
  long long second = 0;
  int hits = 0, again = 0;
  {
    FindString f("IF", home() + "/held/*");
    f.setWriteToStdOut();
    f.setOptionSubDirs(1);
    f.prepareToSearch();
    held.from = bytesRead();
    hits = f.doSearch(0);
    f.setFileFilter(home() + "/next/*");
    const long long before = bytesRead();
    again = f.doSearch(0);
    second = bytesRead() - before;
  }
  findlib::setSearchReadAhead(0);
  findlib::setSearchWorkers(0);
  console.restore();
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(again, 8 * 300);
  EXPECT_LT(second, 8 * static_cast<long long>(many.size()) + 4096);
}


TEST(FindString, FilesReadAheadWithNothingToShowCountAsOneThreadCountsThem) {
  // The walk reaches the directory only when the threads have read all of its files and found
  // nothing: they are counted at once, and the name buffer names the last of them, as after
  // one thread that read them one by one.
  const std::string line = std::string(100, 'x') + "\n";
  constexpr int kFiles = 300;
  for (int f = 0; f < kFiles; ++f) writeFile("quiet/f" + std::to_string(1000 + f) + ".txt", line);
  for (unsigned workers : {1u, 8u}) {
    writeFile("quiet/f" + std::to_string(1000 + kFiles - 1) + ".txt", line);
    HeldStdout held(workers > 1 ? kFiles * static_cast<long long>(line.size()) : 0, false);
    ASSERT_NE(held.out, nullptr);
    Console& console = held.console;
    findlib::setSearchWorkers(workers);
    int files = 0, hits = -1, last = 0;
    {
      FindString f("IF", home() + "/quiet/*");
      f.setWriteToStdOut();
      f.prepareToSearch();
      console.from = bytesRead();
      hits = f.doSearch(0);
      files = f.files();
      // The file the name buffer names, searched again once it holds the string.
      writeFile("quiet/f" + std::to_string(1000 + kFiles - 1) + ".txt", "IF\n");
      last = f.searchFile();
    }
    findlib::setSearchWorkers(0);
    held.restore();
    EXPECT_EQ(hits, 0) << workers;
    EXPECT_EQ(files, kFiles) << workers;
    EXPECT_EQ(last, 1) << workers;
    const std::string named = "quiet/f" + std::to_string(1000 + kFiles - 1) + ".txt\n";
    EXPECT_NE(console.text.find(named), std::string::npos) << workers << "\n" << console.text;
  }
}

TEST(FindString, BatchesReadAheadWholeGiveTheOutputOfOneThread) {
  // Directories whose files the threads have all read before the walk reaches them: those with
  // nothing to show are passed over at once, the others report a hit, a file that cannot be
  // opened, an empty file and the events file among quiet ones, in their order.
  const std::string line = std::string(60, 'x') + "\n";
  long long bytes = 0;
  for (int d = 0; d < 8; ++d) {
    for (int f = 0; f < 40; ++f) {
      const std::string name = "mixed/d" + std::to_string(d) + "/f" + std::to_string(100 + f);
      std::string text = line;
      if ((d == 2 && f == 17) || (d == 5 && f == 0) || (d == 7 && f == 39)) text += "IF\n";
      if (d == 3 && f == 21) text.clear();
      writeFile(name, text);
      bytes += static_cast<long long>(text.size());
    }
  }
  ::chmod((home() + "/mixed/d4/f120").c_str(), 0);
  ::chmod((home() + "/mixed/d5/f139").c_str(), 0);
  const std::string evt = home() + "/mixed/d6/f110";
  withoutReadingEverything([&] {
    Outcome outcome[2];
    std::string last[2];
    for (unsigned workers : {1u, 8u}) {
      HeldStdout held(workers > 1 ? bytes - 2 * static_cast<long long>(line.size()) : 0, false);
      ASSERT_NE(held.out, nullptr);
      Console& console = held.console;
      findlib::setSearchWorkers(workers);
      Outcome& o = outcome[workers > 1];
      {
        FindString f("if", home() + "/mixed/*");
        f.setWriteToStdOut();
        f.setOptionSubDirs(1);
        f.setOptionLineNum(1);
        f.setOptionEventF(1);
        f.setEventFile(evt);
        f.prepareToSearch();
        console.from = bytesRead();
        o.hits = f.doSearch(0);
        o.files = f.files();
        o.fileHits = f.fileHits();
        // The name buffer names the last file searched.
        writeFile("mixed/d7/f139", line);
        writeFile("mixed/d7/f138", "IF\n");
        f.searchFile();
        last[workers > 1] = console.text.substr(console.text.rfind("File "));
        writeFile("mixed/d7/f139", line + "IF\n");
        writeFile("mixed/d7/f138", line);
      }
      findlib::setSearchWorkers(0);
      held.restore();
      o.console = console.text;
      o.events = readLines(evt);
    }
    const Outcome &one = outcome[0], &many = outcome[1];
    EXPECT_EQ(many.console, one.console);
    ASSERT_EQ(many.events.size(), one.events.size());
    for (std::size_t i = 1; i < one.events.size(); ++i) EXPECT_EQ(many.events[i], one.events[i]);
    EXPECT_EQ(one.hits, 3);
    EXPECT_EQ(one.files, 8 * 40 - 3);
    EXPECT_EQ(many.hits, one.hits);
    EXPECT_EQ(many.files, one.files);
    EXPECT_EQ(many.fileHits, one.fileHits);
    EXPECT_EQ(last[1], last[0]);
    EXPECT_NE(last[0].find("d7/f139"), std::string::npos) << last[0];
    const std::string& text = one.console;
    const std::size_t hit2 = text.find("d2/f117\n"), locked4 = text.find("d4/f120."),
                      hit5 = text.find("d5/f100\n"), locked5 = text.find("d5/f139.");
    EXPECT_LT(hit2, locked4) << text;
    EXPECT_LT(locked4, hit5);
    EXPECT_LT(hit5, locked5);
    EXPECT_NE(locked5, std::string::npos);
  });
  ::chmod((home() + "/mixed/d4/f120").c_str(), 0600);
  ::chmod((home() + "/mixed/d5/f139").c_str(), 0600);
}

TEST(FindString, MatcherFindsWhatAPlainComparisonFinds) {
  // Random text of few letters, so that candidates abound, against a byte-by-byte search: every
  // length of pattern across the 32- and 16-byte blocks and the tail, exact and folded.
  std::mt19937 rng(74);
  const std::string letters = "aAbB\nxX";
  for (int round = 0; round < 3000; ++round) {
    const bool fold = round % 2 == 0;
    std::string text(rng() % 200, ' ');
    for (char& c : text) c = letters[rng() % letters.size()];
    std::string pattern(1 + rng() % 40, ' ');
    for (char& c : pattern) c = letters[rng() % 4];
    if (fold) {
      for (char& c : pattern)
        c = static_cast<char>(findlib::upperAscii(static_cast<unsigned char>(c)));
    }
    const findlib::Matcher m(pattern, fold);
    const std::size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
    std::size_t want = findlib::Matcher::npos;
    for (std::size_t at = from;
         want == findlib::Matcher::npos && at + pattern.size() <= text.size(); ++at) {
      bool same = true;
      for (std::size_t k = 0; k < pattern.size() && same; ++k) {
        const auto c = static_cast<unsigned char>(text[at + k]);
        same = (fold ? findlib::upperAscii(c) : c) == static_cast<unsigned char>(pattern[k]);
      }
      if (same) want = at;
    }
    ASSERT_EQ(m.find(text.data(), text.size(), from), want)
        << "'" << pattern << "' in '" << text << "' from " << from;
  }
}
