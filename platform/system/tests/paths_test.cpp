#include "platform/system/paths.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ps = platform::system;
namespace fs = std::filesystem;

namespace {
// A directory tree below the test's HOME, made from a list of files ("a/B.txt") and
// directories (ending in "/").
fs::path tree(const std::string& name, std::initializer_list<const char*> entries) {
  fs::path root = fs::path(vant::testing::homeDir()) / name;
  for (const char* e : entries) {
    fs::path p = root / e;
    if (std::string(e).back() == '/') {
      fs::create_directories(p);
    } else {
      fs::create_directories(p.parent_path());
      std::ofstream(p) << e;
    }
  }
  return root;
}

struct CurrentDir {
  fs::path old = fs::current_path();
  explicit CurrentDir(const fs::path& p) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old); }
};

// A directory that finds a name in any case, as a case-insensitive file system does (vfat, a
// Windows share, a case-folding directory), while it is set: the lstat below stands in for the
// system's and answers a name in it by the entry equal to it without regard to case.
std::atomic<const char*> g_foldingDir{nullptr};

bool sameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

struct FoldingDir {
  std::string dir;
  explicit FoldingDir(std::string d) : dir(std::move(d)) { g_foldingDir = dir.c_str(); }
  ~FoldingDir() { g_foldingDir = nullptr; }
};
}  // namespace

extern "C" int lstat(const char* path, struct stat* st) {
  const char* dir = g_foldingDir.load();
  const size_t n = dir ? std::strlen(dir) : 0;
  std::string folded;
  if (dir && std::strncmp(path, dir, n) == 0 && path[n] == '/' && !std::strchr(path + n + 1, '/'))
    if (DIR* d = ::opendir(dir)) {
      while (dirent* e = ::readdir(d))
        if (sameNoCase(e->d_name, path + n + 1)) folded = std::string(dir) + "/" + e->d_name;
      ::closedir(d);
    }
  return ::fstatat(AT_FDCWD, folded.empty() ? path : folded.c_str(), st, AT_SYMLINK_NOFOLLOW);
}

TEST(Paths, ToolsetDirectoriesFollowXdgAndAreMade) {
  std::string home = vant::testing::homeDir();
  EXPECT_EQ(ps::settingsDirectory(), home + "/config/vant");
  EXPECT_EQ(ps::stateDirectory(), home + "/state/vant");
  EXPECT_EQ(ps::dataDirectory(), home + "/data/vant");
  EXPECT_EQ(ps::temporaryDirectory(), home + "/state/vant/tmp");
  struct stat st;
  ASSERT_EQ(::stat(ps::temporaryDirectory().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_FALSE(ps::libraryDirectories().empty());
  EXPECT_EQ(fs::path(ps::libraryDirectories()[0]), fs::canonical(VANT_LIB_DIR));
  EXPECT_EQ(fs::path(ps::programDirectory()).filename(), "tests");
  // A relative XDG value is not used.
  std::string saved = std::getenv("XDG_CONFIG_HOME");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(ps::settingsDirectory(), home + "/.config/vant");
  ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(Paths, CapitalisedNamesFoundExactlyThenWithoutCase) {
  auto root = tree("nocase", {"PROFSYS.QLU", "profsys.qlu", "lower.qlu", "Dir/"});
  struct { const char* name; const char* found; } cases[] = {
      {"PROFSYS.QLU", "PROFSYS.QLU"}, {"profsys.qlu", "profsys.qlu"},
      {"ProfSys.Qlu", "PROFSYS.QLU"},  // several match: the first in byte order
      {"LOWER.QLU", "lower.qlu"},     {"DIR", "Dir"}};
  for (const auto& c : cases)
    EXPECT_EQ(ps::findFileNoCase(root.string(), c.name), (root / c.found).string()) << c.name;
  EXPECT_EQ(ps::findFileNoCase(root.string(), "MISSING.QLU"), std::nullopt);
  EXPECT_EQ(ps::findFileNoCase(root.string(), "dir/x"), std::nullopt);
  EXPECT_EQ(ps::findFileNoCase(root.string(), ""), std::nullopt);
  EXPECT_EQ(ps::resolveFileNoCase((root / "LOWER.QLU").string()), (root / "lower.qlu").string());
}

// A directory looked in again answers from what it held then only while it is unchanged: a
// name added or removed since is seen, also in a directory that had not changed for long.
TEST(Paths, ADirectoryLookedInAgainShowsItsChanges) {
  auto root = tree("nocase-again", {"a.TXT", "other"});
  auto makeOld = [&] {
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, root.c_str(), times, 0), 0);
  };
  makeOld();
  EXPECT_EQ(ps::findFileNoCase(root.string(), "A.txt"), (root / "a.TXT").string());
  EXPECT_EQ(ps::findFileNoCase(root.string(), "B.txt"), std::nullopt);
  EXPECT_EQ(ps::findFileNoCase(root.string(), "A.txt"), (root / "a.TXT").string()) << "once more";
  std::ofstream(root / "b.txt").close();
  EXPECT_EQ(ps::findFileNoCase(root.string(), "B.txt"), (root / "b.txt").string()) << "added";
  makeOld();
  ps::findFileNoCase(root.string(), "B.txt");
  std::ofstream(root / "A.Txt").close();
  EXPECT_EQ(ps::findFileNoCase(root.string(), "a.txt"), (root / "A.Txt").string())
      << "a new first in byte order";
  makeOld();
  ps::findFileNoCase(root.string(), "a.txt");
  fs::remove(root / "A.Txt");
  fs::remove(root / "a.TXT");
  EXPECT_EQ(ps::findFileNoCase(root.string(), "a.txt"), std::nullopt) << "removed";
  // Another directory under the same name.
  makeOld();
  ps::findFileNoCase(root.string(), "OTHER");
  fs::rename(root, root.string() + ".old");
  auto again = tree("nocase-again", {"OTHER.x", "Other"});
  makeOld();
  EXPECT_EQ(ps::findFileNoCase(again.string(), "OTHER"), (again / "Other").string());
}

// One directory reached by two names (a link to it, as /bin to /usr/bin) answers the same by
// either, with the name it was asked by, and a change made through one is seen through the
// other; an exact name that is no file is no match, though a file differing in case is there.
TEST(Paths, ADirectoryByTwoNamesAnswersAlikeAndShowsChanges) {
  auto root = tree("nocase-linked", {"real/Prof.QLU", "real/prof.qlu", "real/ONLY.x",
                                     "real/SUB/", "real/sub.dat"});
  fs::create_directory_symlink(root / "real", root / "link");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  auto makeOld = [&] { ASSERT_EQ(::utimensat(AT_FDCWD, (root / "real").c_str(), times, 0), 0); };
  makeOld();
  for (int round = 0; round < 2; ++round) {  // the second round answers from what was read
    for (const char* dir : {"real", "link"}) {
      std::string d = (root / dir).string();
      EXPECT_EQ(ps::findFileNoCase(d, "PROF.QLU"), d + "/Prof.QLU") << dir;
      EXPECT_EQ(ps::findFileNoCase(d, "prof.qlu"), d + "/prof.qlu") << dir;
      EXPECT_EQ(ps::findFileNoCase(d, "only.X"), d + "/ONLY.x") << dir;
      EXPECT_EQ(ps::findFileNoCase(d, "NONE"), std::nullopt) << dir;
      EXPECT_EQ(ps::findOnPath("ONLY.X", {d}), d + "/ONLY.x") << dir;
      // "SUB" is a directory: "sub.dat" is not its match, and the directory is no file.
      EXPECT_EQ(ps::findOnPath("SUB", {d}), std::nullopt) << dir;
      EXPECT_EQ(ps::findOnPath("SUB.DAT", {d}), d + "/sub.dat") << dir;
      EXPECT_EQ(ps::findOnPath("NONE", {d}), std::nullopt) << dir;
    }
  }
  std::ofstream(root / "link" / "none").close();
  EXPECT_EQ(ps::findFileNoCase((root / "real").string(), "NONE"), (root / "real/none").string());
  makeOld();
  ps::findFileNoCase((root / "link").string(), "NONE");
  fs::remove(root / "real" / "ONLY.x");
  EXPECT_EQ(ps::findOnPath("ONLY.X", {(root / "link").string()}), std::nullopt);
  // A change whose directory has its modification time set back as it was is seen too.
  makeOld();
  const std::string real = (root / "real").string();
  EXPECT_EQ(ps::findOnPath("LATE.X", {real}), std::nullopt);
  struct stat listed {}, now {};
  ASSERT_EQ(::stat(real.c_str(), &listed), 0);
  std::ofstream(root / "real" / "late.x").close();
  for (int i = 0; i < 100000; ++i) {  // until the coarse clock has moved on
    makeOld();
    ASSERT_EQ(::stat(real.c_str(), &now), 0);
    if (now.st_ctim.tv_sec != listed.st_ctim.tv_sec || now.st_ctim.tv_nsec != listed.st_ctim.tv_nsec)
      break;
  }
  ASSERT_EQ(now.st_mtim.tv_sec, listed.st_mtim.tv_sec);
  EXPECT_EQ(ps::findOnPath("LATE.X", {real}), real + "/late.x");
}

// On a directory that finds a name in any case, the name asked for is found as it was asked,
// by a first look and by one answered from the directory's listing alike: a file loaded twice
// by one name is one document.
TEST(Paths, ACaseIgnoringDirectoryAnswersANameAsAskedEveryTime) {
  auto root = tree("nocase-folding", {"d/Prof.QLU", "d/other.x"});
  const std::string d = (root / "d").string();
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, d.c_str(), times, 0), 0);  // a listing of it is kept
  FoldingDir folding(d);
  for (int round = 0; round < 2; ++round) {  // the second round answers from the listing
    EXPECT_EQ(ps::findFileNoCase(d, "PROF.QLU"), d + "/PROF.QLU") << round;
    EXPECT_EQ(ps::findFileNoCase(d, "Prof.QLU"), d + "/Prof.QLU") << round;
    EXPECT_EQ(ps::findFileNoCase(d, "OTHER.X"), d + "/OTHER.X") << round;
    EXPECT_EQ(ps::findFileNoCase(d, "NONE"), std::nullopt) << round;
  }
}

TEST(Paths, SearchesAlongAListInOrder) {
  auto root = tree("search", {"a/", "b/Macro.QL", "c/MACRO.QL", "c/Sub/", "cwd/MACRO.QL",
                              "b/only.ql"});
  std::string a = (root / "a").string(), b = (root / "b").string(), c = (root / "c").string();
  CurrentDir here(root / "cwd");
  struct {
    const char* name; bool cwdFirst; std::optional<fs::path> found;
  } cases[] = {
      {"MACRO.QL", false, root / "b/Macro.QL"},  // per directory: b's case match before c's
      {"MACRO.QL", true, root / "cwd/MACRO.QL"},
      {"ONLY.QL", false, root / "b/only.ql"},
      {"SUB", false, std::nullopt},  // directories are not found
      {"nothing.ql", true, std::nullopt},
      {"../c/MACRO.QL", false, root / "cwd/../c/MACRO.QL"},  // a name with '/' as it stands
  };
  for (const auto& t : cases) {
    auto r = ps::findOnPathList(t.name, a + ";" + b + ";;" + c, ';', t.cwdFirst);
    if (t.found)
      EXPECT_EQ(r, t.found->string()) << t.name;
    else
      EXPECT_EQ(r, std::nullopt) << t.name;
  }
  // An empty entry in a list never means the current directory.
  EXPECT_EQ(ps::findOnPathList("MACRO.QL", ":" + a + ":", ':'), std::nullopt);
  ::setenv("VANT_TEST_PATH", (a + ":" + c).c_str(), 1);
  EXPECT_EQ(ps::findOnEnvPath("MACRO.QL", "VANT_TEST_PATH"), (root / "c/MACRO.QL").string());
  ::unsetenv("VANT_TEST_PATH");
  EXPECT_EQ(ps::findOnEnvPath("MACRO.QL", "VANT_TEST_PATH", true), std::nullopt);
  EXPECT_EQ(ps::splitPathList(" /x ;;/y", ';'), (std::vector<std::string>{"/x", "/y"}));
  EXPECT_EQ(ps::localPath("C:\\WORK\\a.cbl"), "C:/WORK/a.cbl");
}

TEST(Paths, WildCards) {
  struct { const char* pattern; const char* name; bool match; bool noCase; } cases[] = {
      {"*", "abc", true, true},       {"*.*", "noext", true, true},
      {"*.cbl", "a.cbl", true, true}, {"*.cbl", "a.CBL", false, true},
      {"a?c", "abc", true, true},     {"a?c", "ac", false, false},
      {"*a*b*c", "xaybzc", true, true}, {"*a*b*c", "xaybzcd", false, false},
      {"[ab]", "a", false, false},    {"[ab]", "[ab]", true, true},
      {"", "", true, true},           {"***", "", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ps::matchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    EXPECT_EQ(ps::matchWildcard(c.pattern, c.name, true), c.noCase) << c.pattern << " " << c.name;
  }
  // A long hostile pattern stays fast.
  EXPECT_FALSE(ps::matchWildcard(std::string(200, '*') + "b", std::string(5000, 'a')));
}

TEST(Paths, ListsFilesSkippingHiddenAndDirectories) {
  auto root = tree("list", {"b.cbl", "a.cbl", "C.CBL", ".hidden.cbl", "dir.cbl/", "x.rpg"});
  fs::create_symlink(root / "x.rpg", root / "link.cbl");
  fs::create_symlink(root / "dir.cbl", root / "dirlink.cbl");
  EXPECT_EQ(ps::listFiles((root / "*.cbl").string()),
            (std::vector<std::string>{"a.cbl", "b.cbl", "link.cbl"}));
  EXPECT_EQ(ps::listFiles((root / "*.cbl").string(), true),
            (std::vector<std::string>{"C.CBL", "a.cbl", "b.cbl", "link.cbl"}));
  EXPECT_EQ(ps::listFiles((root / "*.*").string()).size(), 5u);
  EXPECT_TRUE(ps::listFiles((root / "nothing/*").string()).empty());
  EXPECT_EQ(ps::listFiles((root / ".*").string()), (std::vector<std::string>{".hidden.cbl"}));
  CurrentDir here(root);
  EXPECT_EQ(ps::listFiles("?.rpg"), (std::vector<std::string>{"x.rpg"}));
}
