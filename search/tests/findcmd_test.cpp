#include "search/eventsfile.h"
#include "support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace searchtest;

namespace {
const std::string kFindcmd = std::string(VANT_BIN_DIR) + "/findcmd";

std::string findcmd(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = {kFindcmd};
  argv.insert(argv.end(), args.begin(), args.end());
  int status = -1;
  std::string out = run(argv, cwd, &status);
  EXPECT_EQ(status, 0);
  return out;
}

// A directory with a few files for the console cases.
std::string consoleFixture() {
  std::string dir = home() + "/con";
  std::filesystem::remove_all(dir);
  writeFile("con/a.txt", "first\n   IF x   \nno\nif IF\n");
  writeFile("con/b.txt", "nothing\n");
  writeFile("con/c.CBL", "IF at one\n    IF at five\n");
  return dir;
}

bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}
}  // namespace

TEST(Findcmd, ConsoleForm) {
  std::string dir = consoleFixture();
  std::string out = findcmd({"-L", "if", "*.txt"}, dir);
  EXPECT_EQ(out,
            "\nSearching: *.txt\n"
            "\n File 1: a.txt\n"
            "  Line 2: IF x\n"
            "  Line 4: if IF\n"
            "\n3 occurrences of \"if\" found in 1 of 2 files searched.\n");
  std::string plain = findcmd({"-ASIS", "IF", "a.txt", "c.CBL"}, dir);
  EXPECT_EQ(plain,
            "\nSearching: a.txt\n"
            "\n File 1: a.txt\n"
            "  IF x\n"
            "  if IF\n"
            "\nSearching: c.CBL\n"
            "\n File 2: c.CBL\n"
            "  IF at one\n"
            "  IF at five\n"
            "\n4 occurrences of \"IF\" found in 2 of 2 files searched.\n");
}

TEST(Findcmd, ColumnWordsChooseTheSearchString) {
  std::string dir = consoleFixture();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> expect;  // texts that must appear
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      // Only COLUMN with 5 and IF: the search string is IF from column 5, in the current directory.
      {{"-COL", "5", "IF"},
       {"Searching: *\n", "  IF at five\n", "1 occurrences of \"IF\" found in 1 of 3 files"},
       {"IF at one"}},
      // COLUMN 5, 40, IF and *.CBL: columns 5 to 40, IF, the specification *.CBL.
      {{"-COLUMN", "5", "40", "IF", "*.CBL"},
       {"Searching: *.CBL\n", "  IF at five\n", "1 occurrences of \"IF\" found in 1 of 1 files"},
       {"IF at one", "Searching: *\n"}},
      // A positional string with COLUMN 1 and *.txt: from column 1 to the end, *.txt searched.
      {{"IF", "-COL", "1", "*.txt"},
       {"Searching: *.txt\n", "3 occurrences of \"IF\" found in 1 of 2 files"},
       {"c.CBL"}},
  };
  for (const auto& k : cases) {
    std::string out = findcmd(k.args, dir);
    for (const auto& e : k.expect) EXPECT_TRUE(contains(out, e)) << e << "\n" << out;
    for (const auto& a : k.absent) EXPECT_FALSE(contains(out, a)) << a << "\n" << out;
  }
}

TEST(Findcmd, UnknownOptionsAreToldAndTheSearchRuns) {
  std::string dir = consoleFixture();
  std::string out = findcmd({"-X", "-ZZ", "if", "-Y", "a.txt"}, dir);
  EXPECT_TRUE(contains(out, "Options not recognised and ignored: -X -ZZ\n")) << out;
  EXPECT_TRUE(contains(out, "3 occurrences of \"if\" found in 1 of 1 files searched.")) << out;
}

TEST(Findcmd, HelpShowsTheOptionsThroughTheBookViewerAndSearchesNothing) {
  std::string dir = consoleFixture();
  // The book viewer's own answer for the search's book and topic.
  int status = -1;
  std::string topic = run({std::string(VANT_BIN_DIR) + "/vistel", "ZRNGSQMW.INF", "Multi-File", "Search"}, dir, &status);
  ASSERT_EQ(status, 0);
  for (const char* option : {"-ASIS, -A ", "-LINENUM, -L ", "-EVENTF FILE, -EF FILE ", "-COLUMN START [END], -COL ",
                             "-FILE LIST, -F LIST ", "-FILTER SPEC, -I SPEC ", "-SUBDIRECTORIES, -S ",
                             "-GREP, -Y ", "-?, -HELP "}) {
    EXPECT_TRUE(contains(topic, "\n  " + std::string(option))) << option << "\n" << topic;
  }
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-?"}, {"-HELP"}, {"-help"}, {"-COL", "5"}}) {
    EXPECT_EQ(findcmd(args, dir), topic) << args.size();
  }
}

TEST(Findcmd, HelpWithoutTheBookViewerSearchesNothing) {
  // A copy of the program with no viewer beside it or on the PATH: it tells so on its error
  // output, shows nothing else and still ends with 0.
  std::string dir = consoleFixture();
  std::filesystem::create_directories(home() + "/lonely");
  const std::string copy = home() + "/lonely/findcmd";
  std::filesystem::copy_file(kFindcmd, copy, std::filesystem::copy_options::overwrite_existing);
  for (const char* args : {"-?", "-HELP"}) {
    int status = -1;
    // The copy has no lib directory beside it, where its RUNPATH looks.
    std::string out = run({"env", "PATH=" + home() + "/lonely", "LD_LIBRARY_PATH=" VANT_LIB_DIR, copy, args},
                          dir, &status);
    EXPECT_EQ(status, 0) << args;
    EXPECT_EQ(out, "") << args;
  }
}

TEST(Findcmd, EventsFileAndSpecificationSources) {
  std::string dir = consoleFixture();
  writeFile("con/list.lst", "  a.txt  \n\nc.CBL\n");
  std::string evt = home() + "/found.evt";
  std::string out = findcmd({"-EF", evt, "-F", "list.lst", "-I", "b.txt", "IF"}, dir);
  EXPECT_TRUE(contains(out, "5 occurrences of \"IF\" found in 2 of 3 files searched.")) << out;
  auto lines = readLines(evt);
  ASSERT_EQ(lines.size(), 2u + 4u + 4u);
  EXPECT_EQ(lines[2], "FILEID  0 1 0 " + std::to_string(dir.size() + 6) + " " + dir + "/a.txt");
  // An events file that cannot be made: every hit still reaches the console.
  std::string noEvents = findcmd({"-EF", dir, "IF", "*.txt"}, dir);
  EXPECT_TRUE(contains(noEvents, "  IF x\n  if IF\n")) << noEvents;
  // A list file that cannot be opened gives no specifications; the others are searched.
  std::string noList = findcmd({"-F", "missing.lst", "IF", "c.CBL"}, dir);
  EXPECT_TRUE(contains(noList, "2 occurrences of \"IF\" found in 1 of 1 files searched.")) << noList;
}

TEST(Findcmd, FullOptionNames) {
  std::string dir = consoleFixture();
  writeFile("con/sub/d.txt", "IF below\n");
  writeFile("con/names.lst", "c.CBL\n");
  std::string evt = home() + "/names.evt";
  std::string out = findcmd({"-LINENUM", "-EVENTF", evt, "-FILE", "names.lst", "-FILTER", "b.txt",
                             "-SUBDIRECTORIES", "-GREP", "-ASIS", "IF", "*.txt"},
                            dir);
  EXPECT_FALSE(contains(out, "Options not recognised")) << out;
  for (const char* want : {"\nSearching: c.CBL\n", "\nSearching: b.txt\n", "\nSearching: *.txt\n",
                           "  Line 2: IF x\n", "  Line 1: IF below\n",
                           "\n5 occurrences of \"IF\" found in 3 of 5 files searched.\n"}) {
    EXPECT_TRUE(contains(out, want)) << want << "\n" << out;
  }
  // In order: the list file, the filter, the positional words.
  EXPECT_LT(out.find("Searching: c.CBL"), out.find("Searching: b.txt"));
  EXPECT_LT(out.find("Searching: b.txt"), out.find("Searching: *.txt"));
  // b.txt is searched twice, by the filter and by *.txt. Records: c.CBL and a.txt with two hit
  // lines each, d.txt with one.
  EXPECT_EQ(readLines(evt).size(), 2u + 4u + 4u + 3u);
}

TEST(Findcmd, FarEndColumnCostsNoMoreThanTheLine) {
  writeFile("far/a.txt", "IF x\n   \nIF\n");
  // A window padded whole to its end column would take gigabytes a line: allocations that
  // large end the program where the sanitizers run.
  const char* old = std::getenv("ASAN_OPTIONS");
  std::string saved = old ? old : "";
  ::setenv("ASAN_OPTIONS", ((old ? saved + ":" : "") + "max_allocation_size_mb=256:allocator_may_return_null=0").c_str(), 1);
  std::string out = findcmd({"-COL", "1", "99999999999", "IF", "a.txt"}, home() + "/far");
  EXPECT_TRUE(contains(out, "\n2 occurrences of \"IF\" found in 1 of 1 files searched.")) << out;
  // Every blank of the window counts: 2147483647 columns hold more than an int can sum.
  std::string blanks = findcmd({"-COL", "1", "2147483647", " ", "a.txt"}, home() + "/far");
  EXPECT_TRUE(contains(blanks, "\n2147483647 occurrences of \" \" found in 1 of 1 files searched."))
      << blanks;
  if (old) {
    ::setenv("ASAN_OPTIONS", saved.c_str(), 1);
  } else {
    ::unsetenv("ASAN_OPTIONS");
  }
}

namespace {
// A tree of source-like files; the string "needle" appears in several cases, sometimes twice on
// a line, sometimes split or at line ends.
std::string grepFixture() {
  std::string root = home() + "/grep-tree";
  std::filesystem::remove_all(root);
  std::mt19937 rng(12345);
  const char* words[] = {"move", "needle", "NEEDLE", "NeEdLe", "needl", "e", "if", "x = 1;",
                         "call", "needleneedle", "haystack", "  ", "{", "}", "nee dle"};
  for (int f = 0; f < 60; ++f) {
    std::string dir = root + "/d" + std::to_string(f % 4) + (f % 3 ? "/sub" + std::to_string(f % 2) : "");
    std::string text;
    int lines = 1 + static_cast<int>(rng() % 80);
    for (int l = 0; l < lines; ++l) {
      int n = static_cast<int>(rng() % 9);
      std::string line(rng() % 3 == 0 ? 4 : 0, ' ');
      for (int w = 0; w < n; ++w) line += std::string(words[rng() % std::size(words)]) + (rng() % 4 ? " " : "");
      if (rng() % 50 == 0) line += std::string(400, 'q') + "needle";
      text += line + (rng() % 10 == 0 ? "\r\n" : "\n");
    }
    if (f % 7 == 0) text += "needle at the end without a line end";
    writeFile(dir + "/file " + std::to_string(f) + ".src", text);
  }
  return root;
}

std::set<std::pair<std::string, long>> grepHits(const std::string& root, bool ignoreCase) {
  std::string out = run({"env", "LC_ALL=C", "grep", "-r", "-n", "-F", ignoreCase ? "-i" : "-F",
                         "needle", root},
                        home());
  std::set<std::pair<std::string, long>> hits;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // "path:line:text"; the fixture's paths hold no ':'.
    auto a = line.find(':');
    auto b = line.find(':', a + 1);
    hits.emplace(line.substr(0, a), std::stol(line.substr(a + 1, b - a - 1)));
  }
  return hits;
}

std::set<std::pair<std::string, long>> eventHits(const std::string& evt) {
  std::map<std::uint64_t, std::string> names;
  std::set<std::pair<std::string, long>> hits;
  auto lines = readLines(evt);
  for (const auto& l : lines) {
    auto r = EventsFile::parse(l);
    if (r.kind == EventsFile::Kind::FileId) names[*r.fileNumber] = std::string(r.name);
    if (r.kind == EventsFile::Kind::Error) hits.emplace(names[*r.fileNumber], static_cast<long>(*r.line));
  }
  return hits;
}
}  // namespace

TEST(Findcmd, SameHitsAsGrep) {
  std::string root = grepFixture();
  for (bool asIs : {true, false}) {
    std::string evt = home() + "/grep.evt";
    std::vector<std::string> args = {"-S", "-EF", evt, "needle", root + "/*"};
    if (asIs) args.insert(args.begin(), "-A");
    findcmd(args, home());
    auto mine = eventHits(evt);
    auto theirs = grepHits(root, !asIs);
    EXPECT_GT(theirs.size(), 20u);
    EXPECT_EQ(mine, theirs) << (asIs ? "as is" : "any case");
  }
}

TEST(Findcmd, DirectoriesAndNamesThatDoNotExist) {
  std::string dir = consoleFixture();
  writeFile("con/sub/d.txt", "IF below\n");
  // A directory stands for the files in it; with -S its subdirectories follow.
  std::string out = findcmd({"-L", "IF", "con"}, home());
  EXPECT_TRUE(contains(out, "\nSearching: con/*\n\n File 1: con/a.txt\n  Line 2: IF x\n")) << out;
  EXPECT_TRUE(contains(out, "5 occurrences of \"IF\" found in 2 of 3 files searched.")) << out;
  std::string tree = findcmd({"-S", "IF", "con/"}, home());
  EXPECT_TRUE(contains(tree, "\nSearching: con/*\n")) << tree;
  EXPECT_TRUE(contains(tree, "\n File 3: con/sub/d.txt\n  IF below\n")) << tree;
  std::string here = findcmd({"-S", "IF", "."}, dir);
  EXPECT_TRUE(contains(here, "\n File 1: ./a.txt\n")) << here;
  EXPECT_TRUE(contains(here, "\n File 3: ./sub/d.txt\n")) << here;

  // Names of nothing that exists: a file, a directory before a wild card; the search goes on.
  std::string missing = findcmd({"IF", "nothing.txt", "nodir/*.txt", "a.txt"}, dir);
  EXPECT_TRUE(contains(missing, "\nSearching: nothing.txt\nCannot open " + dir + "/nothing.txt.\n")) << missing;
  EXPECT_TRUE(contains(missing, "\nSearching: nodir/*.txt\nCannot open " + dir + "/nodir.\n")) << missing;
  EXPECT_TRUE(contains(missing, "3 occurrences of \"IF\" found in 1 of 1 files searched.")) << missing;
  // Below the start, a plain name that a subdirectory lacks is no error.
  std::string below = findcmd({"-S", "IF", "d.txt"}, dir);
  EXPECT_TRUE(contains(below, "Cannot open " + dir + "/d.txt.")) << below;
  EXPECT_FALSE(contains(below, "/sub/d.txt.")) << below;
  EXPECT_TRUE(contains(below, "\n File 1: sub/d.txt\n")) << below;
}

TEST(Findcmd, HitLinesAreTakenByAnEditorsErrorList) {
  std::string dir = consoleFixture();
  writeFile("con/sub/d.txt", "x\nIF below\n");
  std::string out = findcmd({"-L", "-S", "if", "*.txt"}, dir);
  EXPECT_TRUE(contains(out, "\n File 2: sub/d.txt\n  Line 2: IF below\n")) << out;
  // An absolute start names the files absolutely.
  std::string abs = findcmd({"-L", "if", dir + "/a.txt"}, home());
  EXPECT_TRUE(contains(abs, "\n File 1: " + dir + "/a.txt\n  Line 2: IF x\n")) << abs;

  // Vim's quickfix list, with the error format the help gives, takes file, line and text.
  if (run({"sh", "-c", "command -v vim"}, dir).empty()) GTEST_SKIP() << "vim is not installed";
  writeFile("con/out.lst", out);
  int status = -1;
  run({"vim", "-es", "-N", "-u", "NONE", "-i", "NONE", "-c",
       "set errorformat=%-P%*[\\ ]File\\ %*[0-9]:\\ %f,%*[\\ ]Line\\ %l:\\ %m,%-G%.%#", "-c",
       "cgetfile out.lst", "-c",
       "call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) .. ':' .. e.lnum .. ':' .. e.text}), 'qf.lst')",
       "-c", "qa!"},
      dir, &status);
  EXPECT_EQ(readLines(dir + "/qf.lst"),
            (std::vector<std::string>{"a.txt:2:IF x", "a.txt:4:if IF", "sub/d.txt:2:IF below"}));
}

namespace {
// Checks that an events file is well formed: the two header records, then blocks of FILEID,
// ERROR records of that file and FILEEND, the files numbered 1, 2, 3 ...
void expectWellFormed(const std::vector<std::string>& lines) {
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(EventsFile::parse(lines[0]).kind, EventsFile::Kind::Timestamp);
  EXPECT_EQ(lines[1], "PROCESSOR 0 0 1");
  std::uint64_t open = 0, last = 0;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    auto r = EventsFile::parse(lines[i]);
    ASSERT_TRUE(r.complete) << lines[i];
    switch (r.kind) {
      case EventsFile::Kind::FileId:
        EXPECT_EQ(open, 0u) << lines[i];
        EXPECT_EQ(*r.fileNumber, last + 1) << lines[i];
        open = last = *r.fileNumber;
        EXPECT_EQ(r.name.size(), *r.nameLength);
        break;
      case EventsFile::Kind::Error:
        EXPECT_EQ(*r.fileNumber, open) << lines[i];
        break;
      case EventsFile::Kind::FileEnd:
        EXPECT_EQ(*r.fileNumber, open) << lines[i];
        open = 0;
        break;
      default:
        ADD_FAILURE() << "unexpected record: " << lines[i];
    }
  }
  EXPECT_EQ(open, 0u);
}
}  // namespace

TEST(Findcmd, UnreadableFilesAndDirectoriesAreReportedAndTheSearchGoesOn) {
  std::string root = home() + "/locked";
  std::filesystem::remove_all(root);
  writeFile("locked/a.txt", "IF one\n");
  writeFile("locked/b.txt", "IF secret\n");
  writeFile("locked/c.txt", "IF three\n");
  writeFile("locked/shut/d.txt", "IF hidden\n");
  writeFile("locked/open/e.txt", "IF five\n");
  writeFile("locked/open/deeper/f.txt", "IF six\n");
  ::chmod((root + "/b.txt").c_str(), 0);
  ::chmod((root + "/shut").c_str(), 0);
  std::string evt = home() + "/locked.evt";
  std::string out = runWithoutReadingEverything({kFindcmd, "-L", "-S", "-EF", evt, "IF", "*"}, root);
  ::chmod((root + "/b.txt").c_str(), 0644);
  ::chmod((root + "/shut").c_str(), 0755);
  if (contains(out, "secret")) GTEST_SKIP() << "this process reads every file whatever its mode bits";
  EXPECT_TRUE(contains(out, "\n File 1: a.txt\n  Line 1: IF one\nCannot open " + root + "/b.txt.\n\n File 2: c.txt\n"))
      << out;
  EXPECT_TRUE(contains(out, "\nSearching: " + root + "/shut/*\nCannot open " + root + "/shut.\n")) << out;
  EXPECT_FALSE(contains(out, "hidden")) << out;
  EXPECT_TRUE(contains(out, " File 4: open/deeper/f.txt\n")) << out;
  EXPECT_TRUE(contains(out, "\n4 occurrences of \"IF\" found in 4 of 4 files searched.\n")) << out;
  auto lines = readLines(evt);
  expectWellFormed(lines);
  EXPECT_EQ(lines.size(), 2u + 4u * 3u);
}

namespace {
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The events file with the digits of its time stamp blanked, so that two runs compare equal.
std::string stampless(std::string events) {
  const std::string head = "TIMESTAMP 0 ";
  if (events.compare(0, head.size(), head) == 0) {
    for (std::size_t i = head.size(); i < events.size() && events[i] >= '0' && events[i] <= '9'; ++i) events[i] = '0';
  }
  return events;
}

std::size_t count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}
}  // namespace

// What an events file cut at `limit` bytes holds: the longest run of whole records that fits,
// where a file group it leaves open is closed by its FILEEND after the last of the group's
// records that leaves room for it (the group goes whole where none does).
std::string cutAndClosed(const std::string& all, std::size_t limit) {
  if (limit >= all.size()) return all;
  const std::size_t whole = limit == 0 ? 0 : all.rfind('\n', limit - 1) + 1;
  const std::string p = all.substr(0, whole);
  std::size_t id = p.rfind("\nFILEID ");
  const std::size_t end = p.rfind("\nFILEEND ");
  if (id == std::string::npos || (end != std::string::npos && end > id)) return p;
  ++id;
  const std::size_t idEnd = p.find('\n', id) + 1;
  std::istringstream fields(p.substr(id, idEnd - id));
  std::string word, zero, number;
  fields >> word >> zero >> number;
  const std::string close = "FILEEND 0 " + number + " 000000\n";
  for (std::size_t at = p.size(); at >= idEnd;) {
    if (at + close.size() <= limit) return p.substr(0, at) + close;
    if (at == idEnd) break;
    at = p.rfind('\n', at - 2) + 1;
  }
  return p.substr(0, id);
}

TEST(Findcmd, AFailedEventsWriteKeepsWholeRecordsAndTheSearchGoesOn) {
  std::string dir = home() + "/full";
  std::filesystem::remove_all(dir);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    writeFile(std::string("full/") + name, "IF one\nno\nIF two\nIF three\nIF four\nIF five\n");
  }
  std::string evt = home() + "/full.evt";
  const std::vector<std::string> args = {kFindcmd, "-L", "-EF", evt, "IF", "*.txt"};
  int status = -1;
  const std::string console = run(args, dir, &status);
  ASSERT_EQ(status, 0);
  const std::string all = stampless(fileBytes(evt));
  ASSERT_GT(all.size(), 4000u);
  const std::string told = "Cannot write the events file " + evt + ": File too large.";

  // Limits in the time stamp, at the end of the header, inside a file's records, one byte short
  // of the whole file, and the whole file (no failure).
  const std::size_t header = all.find("\nFILEID") + 1;
  const std::size_t secondEnd = all.find("\nFILEEND", all.find("\nFILEEND") + 1) + 1;
  for (std::size_t limit : {std::size_t{0}, std::size_t{10}, header, header + 30, header + 200,
                            std::size_t{2500}, secondEnd, secondEnd + 5, all.size() - 1,
                            all.size()}) {
    SCOPED_TRACE(limit);
    std::string out = runWithFileSizeLimit(args, dir, limit, &status);
    EXPECT_EQ(status, 0);
    // The file is the longest run of whole records that fits, its last file group closed.
    EXPECT_EQ(stampless(fileBytes(evt)), cutAndClosed(all, limit));
    // Every hit still reaches the console; the failure is told once, where it happened.
    std::size_t at = out.find(told);
    if (limit == all.size()) {
      EXPECT_EQ(out, console);
      continue;
    }
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(count(out, "Cannot write"), 1u) << out;
    std::size_t end = out.find('\n', at);
    EXPECT_EQ(out.substr(0, at) + out.substr(end + 1), console) << out;
  }

  // A device that is always full, opened by its name.
  if (std::filesystem::exists("/dev/full")) {
    std::string out = run({kFindcmd, "-L", "-EF", "/dev/full", "IF", "*.txt"}, dir, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count(out, "Cannot write the events file /dev/full: No space left on device."), 1u) << out;
    EXPECT_TRUE(contains(out, "\n15 occurrences of \"IF\" found in 3 of 3 files searched.\n")) << out;
  }
}

TEST(Findcmd, SubdirectoriesAreSearchedByTheNamesTheyAreListedBy) {
  std::string dir = home() + "/bs";
  std::filesystem::remove_all(dir);
  // A "\" in a listed name is part of it; a directory a/b beside a\b must not stand in for it.
  writeFile("bs/a\\b/x.txt", "IF in a-b\n");
  writeFile("bs/a\\b/c\\d/y.txt", "IF deeper\n");
  writeFile("bs/a/b/z.txt", "IF plain\n");
  std::string evt = home() + "/bs.evt";
  std::string out = findcmd({"-S", "-EF", evt, "IF", "*.txt"}, dir);
  for (const char* want : {"\n File 1: a/b/z.txt\n  IF plain\n", "\n File 2: a\\b/x.txt\n  IF in a-b\n",
                           "\n File 3: a\\b/c\\d/y.txt\n  IF deeper\n",
                           "\n3 occurrences of \"IF\" found in 3 of 3 files searched.\n"}) {
    EXPECT_TRUE(contains(out, want)) << want << "\n" << out;
  }
  EXPECT_FALSE(contains(out, "Cannot open")) << out;
  auto lines = readLines(evt);
  ASSERT_EQ(lines.size(), 2u + 3u * 3u);
  std::string deeper = dir + "/a\\b/c\\d/y.txt";
  EXPECT_EQ(lines[8], "FILEID  0 3 0 " + std::to_string(deeper.size()) + " " + deeper);
}
