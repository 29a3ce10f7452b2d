#include "platform/system/file_write.h"
#include "platform/system/processes.h"

#include "vant_testing/home.h"
#include "vant_testing/unprivileged.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace ps = platform::system;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  ::chmod(path.c_str(), mode);
}

std::string freshDir(const std::string& name) {
  std::string d = vant::testing::homeDir() + "/" + name;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// The entries of a directory that are not `keep`: what a replacement left behind.
std::vector<std::string> others(const std::string& dir, std::initializer_list<std::string> keep) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (std::find(keep.begin(), keep.end(), n) == keep.end()) out.push_back(n);
  }
  return out;
}

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The process id of a process that has ended.
int deadPid() {
  auto p = ps::Process::start(SYSTEM_TEST_HELPER, {"exit", "0"});
  EXPECT_TRUE(p.started()) << p.error();
  EXPECT_TRUE(p.wait(10s).exited());
  return p.pid();
}
}  // namespace

TEST(RemoveOwnFile, RemovesAFileOrALinkButNeverADevicePipeOrDirectory) {
  std::string home = vant::testing::homeDir();
  std::string file = home + "/own.log", link = home + "/own.link", fifo = home + "/own.fifo",
              dir = home + "/own.dir";
  { std::ofstream(file) << "x"; }
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  EXPECT_TRUE(platform::system::removeOwnFile(link));  // the link alone
  struct stat st;
  EXPECT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(platform::system::removeOwnFile(file));
  EXPECT_NE(::lstat(file.c_str(), &st), 0);
  for (const std::string& kept : {fifo, dir, std::string("")})
    EXPECT_FALSE(platform::system::removeOwnFile(kept)) << kept;
  EXPECT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_EQ(::lstat(dir.c_str(), &st), 0);
}

TEST(ReplaceFile, NewFilesGetTheAskedModeLessTheUmask) {
  std::string dir = freshDir("new");
  mode_t old = ::umask(022);
  struct { std::string name; unsigned mode; mode_t expected; } cases[] = {
      {"default.txt", 0666, 0644}, {"private.ini", 0600, 0600}, {std::string(250, 'n'), 0640, 0640}};
  for (const auto& c : cases) {
    std::string error;
    ASSERT_TRUE(ps::replaceFile(dir + "/" + c.name, "new\n", &error, {c.mode})) << error;
    EXPECT_EQ(readFile(dir + "/" + c.name), "new\n");
    EXPECT_EQ(statOf(dir + "/" + c.name).st_mode & 07777, c.expected) << c.name;
  }
  ::umask(old);
  EXPECT_EQ(others(dir, {"default.txt", "private.ini", std::string(250, 'n')}),
            std::vector<std::string>{});
  // A relative name is in the current directory; an empty one and a missing directory fail.
  fs::path saved = fs::current_path();
  fs::current_path(dir);
  EXPECT_TRUE(ps::replaceFile("rel.txt", "r"));
  fs::current_path(saved);
  EXPECT_EQ(readFile(dir + "/rel.txt"), "r");
  std::string error;
  EXPECT_FALSE(ps::replaceFile("", "x", &error));
  EXPECT_FALSE(ps::replaceFile(dir + "/missing/x.txt", "x", &error));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_NE(error.find(dir + "/missing"), std::string::npos) << error;
}

TEST(ReplaceFile, AnExistingFileIsReplacedWholeAndKeepsItsModeBits) {
  std::string dir = freshDir("modes");
  for (mode_t mode : {0644, 0600, 0751, 0444, 02755}) {
    std::string f = dir + "/p.ql";
    writeFile(f, "old content that is longer than the new\n", mode);
    ino_t before = statOf(f).st_ino;
    ASSERT_TRUE(ps::replaceFile(f, "new\n", nullptr, {0600})) << std::oct << mode;
    EXPECT_EQ(readFile(f), "new\n");
    struct stat st = statOf(f);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(st.st_ino, before);  // a new file took the name
    EXPECT_EQ(others(dir, {"p.ql"}), std::vector<std::string>{});
  }
  // Root keeps another user's file theirs.
  if (::geteuid() == 0) {
    std::string f = dir + "/theirs";
    writeFile(f, "old");
    ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(ps::replaceFile(f, "new"));
    EXPECT_EQ(statOf(f).st_uid, 65534u);
    EXPECT_EQ(statOf(f).st_gid, 65534u);
  }
}

TEST(ReplaceFile, ASymbolicLinkIsFollowedAndStaysALink) {
  std::string dir = freshDir("links");
  fs::create_directories(dir + "/real");
  writeFile(dir + "/real/PROFILE.QL", "old", 0640);
  // Two hops, the second relative to the first link's directory.
  fs::create_symlink("real/PROFILE.QL", dir + "/hop");
  fs::create_symlink(dir + "/hop", dir + "/PROFILE.QL");
  ASSERT_TRUE(ps::replaceFile(dir + "/PROFILE.QL", "new"));
  EXPECT_TRUE(fs::is_symlink(dir + "/PROFILE.QL"));
  EXPECT_TRUE(fs::is_symlink(dir + "/hop"));
  EXPECT_EQ(readFile(dir + "/real/PROFILE.QL"), "new");
  EXPECT_EQ(statOf(dir + "/real/PROFILE.QL").st_mode & 0777, 0640u);
  EXPECT_EQ(others(dir, {"real", "hop", "PROFILE.QL"}), std::vector<std::string>{});
  EXPECT_EQ(others(dir + "/real", {"PROFILE.QL"}), std::vector<std::string>{});
  // A link to a file not made yet makes that file.
  fs::create_symlink("real/later.txt", dir + "/dangling");
  ASSERT_TRUE(ps::replaceFile(dir + "/dangling", "made"));
  EXPECT_TRUE(fs::is_symlink(dir + "/dangling"));
  EXPECT_EQ(readFile(dir + "/real/later.txt"), "made");
  // A loop of links is refused, and nothing is made.
  fs::create_symlink("loop2", dir + "/loop1");
  fs::create_symlink("loop1", dir + "/loop2");
  std::string error;
  EXPECT_FALSE(ps::replaceFile(dir + "/loop1", "x", &error));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(fs::is_symlink(dir + "/loop1"));
}

// A link another user planted (here, in a shared sticky directory, beside a file of ours) is
// not followed, at any hop of the chain: the file it names keeps its content and the link stays.
// Links of this user or of root are followed as before (above).
TEST(ReplaceFile, ALinkOfAnotherUserIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting a link of another user takes root";
  std::string dir = freshDir("planted");
  ::chmod(dir.c_str(), 01777);
  writeFile(dir + "/victim", "theirs", 0644);
  const uid_t other = vant::testing::kUnprivilegedId;
  // The link itself is theirs.
  fs::create_symlink(dir + "/victim", dir + "/.doc.vantea");
  ASSERT_EQ(::lchown((dir + "/.doc.vantea").c_str(), other, other), 0);
  std::string error;
  EXPECT_FALSE(ps::replaceFile(dir + "/.doc.vantea", "ours", &error));
  EXPECT_EQ(errno, EACCES);
  EXPECT_NE(error.find(".doc.vantea"), std::string::npos) << error;
  EXPECT_EQ(readFile(dir + "/victim"), "theirs");
  EXPECT_TRUE(fs::is_symlink(dir + "/.doc.vantea"));
  // Our own link leads to one of theirs.
  fs::create_symlink(dir + "/victim", dir + "/hop");
  ASSERT_EQ(::lchown((dir + "/hop").c_str(), other, other), 0);
  fs::create_symlink(dir + "/hop", dir + "/mine");
  EXPECT_FALSE(ps::replaceFile(dir + "/mine", "ours"));
  EXPECT_EQ(errno, EACCES);
  ps::FileReplacement r;
  EXPECT_FALSE(r.begin(dir + "/mine"));
  EXPECT_EQ(readFile(dir + "/victim"), "theirs");
  EXPECT_EQ(others(dir, {"victim", ".doc.vantea", "hop", "mine"}), std::vector<std::string>{});
}

// Where a file is to be read, a FIFO or device under its name is refused without being opened
// (a FIFO without a writer would hold the open for good); a link to a regular file is read.
TEST(ReadRegularFile, ReadsARegularFileOnlyAndNeverOpensAFifoOrDevice) {
  std::string dir = freshDir("reading");
  writeFile(dir + "/plain", std::string("a\0b\n", 4), 0600);
  fs::create_symlink(dir + "/plain", dir + "/link");
  std::string out;
  ASSERT_TRUE(ps::readRegularFile(dir + "/link", out));
  EXPECT_EQ(out, std::string("a\0b\n", 4));
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  fs::create_symlink(dir + "/fifo", dir + "/to-fifo");
  // Should the FIFO be opened after all, a writer that comes late lets the test end.
  std::atomic<bool> done{false};
  std::thread rescue([&] {
    for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(10ms);
    if (done) return;
    int w = ::open((dir + "/fifo").c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
  });
  struct Case {
    std::string name;
    int error;
  } cases[] = {{dir + "/fifo", EINVAL}, {dir + "/to-fifo", EINVAL}, {"/dev/zero", EINVAL},
               {"/dev/null", EINVAL}, {dir, EISDIR}, {dir + "/missing", ENOENT}};
  for (const Case& c : cases) {
    std::string error;
    out = "left";
    EXPECT_FALSE(ps::readRegularFile(c.name, out, &error)) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
    EXPECT_EQ(out, "") << c.name;
    EXPECT_EQ(ps::openRegularFile(c.name), -1) << c.name;
  }
  done = true;
  rescue.join();
}

TEST(ReplaceFile, AFileWithOtherHardLinksIsWrittenInPlace) {
  std::string dir = freshDir("hard");
  writeFile(dir + "/a", "the old content, long\n", 0604);
  ASSERT_EQ(::link((dir + "/a").c_str(), (dir + "/b").c_str()), 0);
  ino_t ino = statOf(dir + "/a").st_ino;
  for (std::string text : {std::string("short\n"), std::string(100000, 'L'), std::string()}) {
    ASSERT_TRUE(ps::replaceFile(dir + "/a", text));
    EXPECT_EQ(readFile(dir + "/a"), text);
    EXPECT_EQ(readFile(dir + "/b"), text);  // the other name sees it
    EXPECT_EQ(statOf(dir + "/a").st_ino, ino);
    EXPECT_EQ(statOf(dir + "/a").st_nlink, 2u);
    EXPECT_EQ(statOf(dir + "/a").st_mode & 0777, 0604u);
  }
  EXPECT_EQ(others(dir, {"a", "b"}), std::vector<std::string>{});
}

TEST(ReplaceFile, WhatIsNotARegularFileIsWrittenInPlace) {
  std::string dir = freshDir("special");
  std::string fifo = dir + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No reader: refused at once, instead of waiting for one.
  EXPECT_FALSE(ps::replaceFile(fifo, "x"));
  EXPECT_EQ(errno, ENXIO);
  std::string got;
  std::thread reader([&] {
    int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    char buf[64];
    bool writerSeen = false;
    while (std::chrono::steady_clock::now() < deadline) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<std::size_t>(n));
        writerSeen = true;
      } else if (n == 0 && writerSeen) {
        break;  // the writer has closed it
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    ::close(fd);
  });
  bool ok = false;
  for (int i = 0; i < 2000 && !ok; ++i) {  // until the reader has it open
    ok = ps::replaceFile(fifo, "through the pipe");
    if (!ok) std::this_thread::sleep_for(1ms);
  }
  reader.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(got, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  // A directory cannot take data; it stays as it was.
  fs::create_directories(dir + "/sub/inner");
  EXPECT_FALSE(ps::replaceFile(dir + "/sub", "x"));
  EXPECT_TRUE(fs::is_directory(dir + "/sub/inner"));
  EXPECT_EQ(others(dir, {"pipe", "sub"}), std::vector<std::string>{});
}

// Content given in pieces, small and larger than what is gathered before a write, lands whole
// and in order; nothing changes under the name before the commit, and a replacement given up
// leaves the old file and no temporary.
TEST(FileReplacement, PiecesLandWholeAtTheCommitAndNotBefore) {
  std::string dir = freshDir("pieces");
  const size_t mb = size_t{1} << 20;
  struct Case {
    const char* name;
    std::vector<size_t> pieces;
    bool linked;  // a second hard link: written in place
  } cases[] = {{"small", {1, 2, 3}, false},
               {"crossing the gathered size", {mb - 1, 2, mb, 5}, false},
               {"one larger piece", {3, 2 * mb + 7, 1}, false},
               {"in place", {mb - 1, 2, mb + 3}, true},
               {"nothing", {}, false}};
  for (const Case& c : cases) {
    std::string f = dir + "/f.txt";
    fs::remove(dir + "/other");
    writeFile(f, "old\n", 0640);
    if (c.linked) { ASSERT_EQ(::link(f.c_str(), (dir + "/other").c_str()), 0) << c.name; }
    std::string expected;
    {
      ps::FileReplacement r;
      std::string error;
      ASSERT_TRUE(r.begin(f, &error)) << c.name << error;
      for (size_t i = 0; i < c.pieces.size(); ++i) {
        std::string piece(c.pieces[i], static_cast<char>('a' + i));
        expected += piece;
        ASSERT_TRUE(r.write(piece, &error)) << c.name << error;
      }
      EXPECT_EQ(readFile(f), "old\n") << c.name;
      ASSERT_TRUE(r.commit(&error)) << c.name << error;
    }
    EXPECT_TRUE(readFile(f) == expected) << c.name;
    EXPECT_EQ(statOf(f).st_mode & 07777, 0640u) << c.name;
    if (c.linked) { EXPECT_TRUE(readFile(dir + "/other") == expected) << c.name; }
    EXPECT_EQ(others(dir, {"f.txt", "other"}), std::vector<std::string>{}) << c.name;
    {
      ps::FileReplacement r;
      ASSERT_TRUE(r.begin(f)) << c.name;
      ASSERT_TRUE(r.write(std::string(3 * mb, 'z'))) << c.name;
    }
    EXPECT_TRUE(readFile(f) == expected) << c.name;
    EXPECT_EQ(others(dir, {"f.txt", "other"}), std::vector<std::string>{}) << c.name;
  }
  // A symbolic link is followed: the file it names is replaced, the link stays.
  writeFile(dir + "/target", "old");
  fs::remove(dir + "/link");
  ASSERT_EQ(::symlink("target", (dir + "/link").c_str()), 0);
  ps::FileReplacement r;
  ASSERT_TRUE(r.begin(dir + "/link"));
  ASSERT_TRUE(r.write(std::string(mb + 1, 'L')));
  ASSERT_TRUE(r.commit());
  EXPECT_TRUE(S_ISLNK(statOf(dir + "/link").st_mode));
  EXPECT_EQ(readFile(dir + "/target").size(), mb + 1);
  // A rename that fails (the name became a directory meanwhile) is a failure of the commit, and
  // the temporary goes.
  std::string gone = dir + "/gone";
  writeFile(gone, "old");
  {
    ps::FileReplacement late;
    ASSERT_TRUE(late.begin(gone));
    ASSERT_TRUE(late.write("new"));
    fs::remove(gone);
    fs::create_directories(gone + "/inside");
    std::string error;
    errno = 0;
    EXPECT_FALSE(late.commit(&error));
    EXPECT_NE(errno, 0);
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_directory(gone + "/inside"));
  EXPECT_EQ(others(dir, {"f.txt", "other", "target", "link", "gone"}), std::vector<std::string>{});
}

TEST(ReplaceFile, AFailedWriteLeavesTheFileAsItWasAndNoTemporary) {
  // A full disk, shown by a file size limit: the write of the temporary fails half-way.
  std::string dir = freshDir("full");
  writeFile(dir + "/one", "old one\n");
  writeFile(dir + "/linked", "old linked\n");
  ASSERT_EQ(::link((dir + "/linked").c_str(), (dir + "/other").c_str()), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    std::string big(20000, 'B');
    bool one = ps::replaceFile(dir + "/one", big);
    int e1 = errno;
    bool linked = ps::replaceFile(dir + "/linked", big);
    int e2 = errno;
    ::_exit(one || linked ? 1 : e1 != EFBIG || e2 != EFBIG ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(readFile(dir + "/one"), "old one\n");
  EXPECT_EQ(readFile(dir + "/linked"), "old linked\n");  // its old content written back
  EXPECT_EQ(readFile(dir + "/other"), "old linked\n");
  EXPECT_EQ(others(dir, {"one", "linked", "other"}), std::vector<std::string>{});
}

TEST(ReplaceFile, ADirectoryWhereNoTemporaryCanBeMadeLeavesTheFile) {
  std::string dir = freshDir("locked");
  writeFile(dir + "/PROFILE.QL", "'SET TABS 1 5'\n");
  ::chmod(dir.c_str(), 0500);
  vant::testing::runUnprivileged([&] {
    std::string error;
    EXPECT_FALSE(ps::replaceFile(dir + "/PROFILE.QL", "'SET TABS 1 9'\n", &error));
    EXPECT_EQ(errno, EACCES);
    EXPECT_NE(error.find(dir), std::string::npos) << error;
    EXPECT_EQ(readFile(dir + "/PROFILE.QL"), "'SET TABS 1 5'\n");
  });
  ::chmod(dir.c_str(), 0700);
  EXPECT_EQ(others(dir, {"PROFILE.QL"}), std::vector<std::string>{});
}

TEST(ReplaceFile, AskedToAFileInADirectoryWhereNoTemporaryCanBeMadeIsWrittenInPlace) {
  // A writable file gets its new content in place (longer, then shorter); a read-only one fails
  // and stays as it was; no temporary is left either way. Also where the directory cannot even
  // be listed (search permission alone).
  for (mode_t dirMode : {0500, 0100}) {
    SCOPED_TRACE(dirMode);
    std::string dir = freshDir("lockedinplace" + std::to_string(dirMode));
    writeFile(dir + "/a.txt", "old\n");
    writeFile(dir + "/readonly.txt", "old\n");
    ::chmod((dir + "/readonly.txt").c_str(), 0444);
    ::chmod(dir.c_str(), dirMode);
    ps::ReplaceOptions inPlace;
    inPlace.inPlaceWhenNoTemporary = true;
    vant::testing::runUnprivileged([&] {
      std::string error;
      EXPECT_TRUE(ps::replaceFile(dir + "/a.txt", "new and longer\n", &error, inPlace)) << error;
      EXPECT_EQ(readFile(dir + "/a.txt"), "new and longer\n");
      EXPECT_TRUE(ps::replaceFile(dir + "/a.txt", "x\n", &error, inPlace)) << error;
      EXPECT_EQ(readFile(dir + "/a.txt"), "x\n");
      EXPECT_FALSE(ps::replaceFile(dir + "/readonly.txt", "new\n", &error, inPlace));
      EXPECT_EQ(errno, EACCES);
      EXPECT_EQ(readFile(dir + "/readonly.txt"), "old\n");
    });
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(others(dir, {"a.txt", "readonly.txt"}), std::vector<std::string>{});
  }
}

TEST(ReplaceFile, TemporariesOfDeadWritersGoWithTheNextReplacement) {
  std::string dir = freshDir("stale");
  writeFile(dir + "/f.txt", "old");
  std::string dead = std::to_string(deadPid());
  const std::string gone[] = {".f.txt." + dead + "-0123abcd.tmp"};
  const std::string kept[] = {
      ".f.txt.1-0123abcd.tmp",                               // its writer lives (init)
      ".f.txt." + dead + "-0123abcd.tmp.bak",                // not a temporary's name
      ".f.txt." + dead + "-0123.tmp", ".g.txt." + dead + "-0123abcd.tmp",  // another file's
      ".f.txt.x" + dead + "-0123abcd.tmp"};
  for (const auto& n : gone) writeFile(dir + "/" + n, "half");
  for (const auto& n : kept) writeFile(dir + "/" + n, "keep");
  ASSERT_TRUE(ps::replaceFile(dir + "/f.txt", "new"));
  for (const auto& n : gone) EXPECT_FALSE(fs::exists(dir + "/" + n)) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir + "/" + n)) << n;
}

TEST(ReplaceFile, AWriterKilledAtAnyMomentLeavesTheWholeOldOrTheWholeNewFile) {
  // A child replaces the file over and over, each content one generation from end to end; it is
  // killed at random moments. The file must always be one whole generation; at most the one
  // temporary the killed writer was filling is left, and the next replacement removes it.
  std::string dir = freshDir("killed");
  std::string file = dir + "/target.dat";
  ASSERT_TRUE(ps::replaceFile(file, "generation 0\n"));
  std::mt19937 rng(12345);
  constexpr int kLines = 4000;  // about 80 KB a generation
  auto whole = [&](const std::string& text) {
    if (text == "generation 0\n") return true;
    auto nl = text.find('\n');
    if (nl == std::string::npos || text.rfind("generation ", 0) != 0) return false;
    std::string line = text.substr(0, nl + 1), expected;
    for (int i = 0; i < kLines; ++i) expected += line;
    return text == expected + "end\n";
  };
  for (int round = 0; round < 30; ++round) {
    auto child = ps::Process::start(SYSTEM_TEST_HELPER, {"replace", file, std::to_string(kLines)});
    ASSERT_TRUE(child.started()) << child.error();
    // Until it has written once, then a random moment within a few writes.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string first = readFile(file);
    while (readFile(file) == first && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    child.kill();
    ASSERT_FALSE(child.wait(10s).timedOut());
    std::string text = readFile(file);
    ASSERT_TRUE(whole(text)) << "round " << round << ": " << text.size() << " bytes, begins "
                             << text.substr(0, 20);
    EXPECT_LE(others(dir, {"target.dat"}).size(), 1u) << "round " << round;
  }
  ASSERT_TRUE(ps::replaceFile(file, "generation 0\n"));
  EXPECT_EQ(others(dir, {"target.dat"}), std::vector<std::string>{});
}

TEST(ReplaceFile, AFifoWhoseReaderGoesAwayIsAFailureNotTheEndOfTheWriter) {
  // The reader takes a little and closes: the rest of the write meets a pipe with no reader,
  // which by default ends the writing process (and an editor with it, unsaved work and all).
  std::string fifo = freshDir("broken") + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    std::atomic<bool> done{false};
    auto until = std::chrono::steady_clock::now() + 10s;
    std::thread reader([&] {
      while (!done && std::chrono::steady_clock::now() < until) {
        int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return;
        char c;
        auto deadline = std::chrono::steady_clock::now() + 50ms;
        while (::read(fd, &c, 1) != 1 && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(100us);
        ::close(fd);
        if (std::chrono::steady_clock::now() < deadline) return;  // it had a writer: done
      }
    });
    bool ok = true;
    int e = ENXIO;
    while (e == ENXIO && std::chrono::steady_clock::now() < until) {  // until a reader is there
      ok = ps::replaceFile(fifo, std::string(1 << 20, 'P'));
      e = ok ? 0 : errno;
      if (e == ENXIO) std::this_thread::sleep_for(1ms);
    }
    done = true;
    reader.join();
    ::_exit(ok ? 1 : e != EPIPE ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(AppendToLog, AppendsToARegularFileOnlyNeverThroughALink) {
  std::string dir = freshDir("logs");
  mode_t old = ::umask(0);
  EXPECT_TRUE(ps::appendToLog(dir + "/MACRO.LOG", "one\n"));
  ::umask(old);
  EXPECT_TRUE(ps::appendToLog(dir + "/MACRO.LOG", "two\n"));
  EXPECT_EQ(readFile(dir + "/MACRO.LOG"), "one\ntwo\n");
  EXPECT_EQ(statOf(dir + "/MACRO.LOG").st_mode & 0777, 0600u);
  writeFile(dir + "/victim", "mine");
  fs::create_symlink(dir + "/victim", dir + "/planted.log");
  std::string error;
  EXPECT_FALSE(ps::appendToLog(dir + "/planted.log", "x\n", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(readFile(dir + "/victim"), "mine");
  ASSERT_EQ(::mkfifo((dir + "/fifo.log").c_str(), 0600), 0);
  EXPECT_FALSE(ps::appendToLog(dir + "/fifo.log", "x\n"));  // refused, and at once
}
