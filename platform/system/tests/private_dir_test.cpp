#include "platform/system/paths.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace ps = platform::system;
namespace fs = std::filesystem;

namespace {
// Sets an environment variable for one scope (unset with nullopt), and puts it back.
struct Env {
  std::string name;
  std::optional<std::string> old;
  Env(const char* n, std::optional<std::string> value) : name(n) {
    if (const char* v = std::getenv(n)) old = v;
    if (value)
      ::setenv(n, value->c_str(), 1);
    else
      ::unsetenv(n);
  }
  ~Env() {
    if (old)
      ::setenv(name.c_str(), old->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
};

std::string uidName() { return "vant-" + std::to_string(::geteuid()); }
}  // namespace

TEST(PrivateDirectory, RuntimeDirectoryIsXdgsOrTheUsersOwnInTmpdir) {
  std::string home = vant::testing::homeDir();
  mode_t old = ::umask(0777);  // made 0700 whatever the umask
  std::string dir = ps::runtimeDirectory();
  ::umask(old);
  EXPECT_EQ(dir, home + "/run/vant");
  struct stat st;
  ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  // Without a usable XDG_RUNTIME_DIR (unset, relative, missing, or open to others): the
  // user's own directory in TMPDIR, else in /tmp.
  fs::create_directories(home + "/shared");
  fs::permissions(home + "/shared", fs::perms::all);
  fs::create_directories(home + "/tmpbase");
  Env tmp("TMPDIR", home + "/tmpbase/");
  for (std::optional<std::string> run :
       {std::optional<std::string>(), std::optional<std::string>("run"),
        std::optional<std::string>(home + "/none"), std::optional<std::string>(home + "/shared")}) {
    Env e("XDG_RUNTIME_DIR", run);
    std::string error;
    EXPECT_EQ(ps::runtimeDirectory(&error), home + "/tmpbase/" + uidName()) << run.value_or("unset");
    EXPECT_EQ(error, "");
  }
  EXPECT_FALSE(fs::exists(home + "/shared/vant"));
  Env none("XDG_RUNTIME_DIR", std::nullopt);
  Env relative("TMPDIR", "tmp");
  EXPECT_EQ(ps::runtimeDirectory(), "/tmp/" + uidName());
}

TEST(PrivateDirectory, OneThatIsNotTheUsersOwnOrOthersCanWriteIsRefused) {
  std::string base = vant::testing::homeDir() + "/refuse";
  fs::create_directories(base);
  std::string error;
  ASSERT_TRUE(ps::makePrivateDirectory(base + "/new/deeper", &error)) << error;
  EXPECT_TRUE(ps::makePrivateDirectory(base + "/new/deeper", &error)) << error;  // again: fine
  fs::create_directories(base + "/open");
  ::chmod((base + "/open").c_str(), 0777);
  fs::create_directories(base + "/group");
  ::chmod((base + "/group").c_str(), 0770);
  fs::create_directories(base + "/readable");
  ::chmod((base + "/readable").c_str(), 0755);  // others may read and enter, not write
  std::ofstream(base + "/file") << "x";
  fs::create_directory_symlink(base + "/new", base + "/link");
  struct { std::string dir; bool ok; std::string says; } cases[] = {
      {base + "/open", false, "other users can write it"},
      {base + "/group", false, "other users can write it"},
      {base + "/readable", true, ""},
      {base + "/file", false, "is not a directory"},
      {base + "/link", false, "is not a directory"},
      {"relative/dir", false, "not an absolute name"},
      {base + "/file/below", false, "cannot make directory"}};
  for (const auto& c : cases) {
    error.clear();
    EXPECT_EQ(ps::makePrivateDirectory(c.dir, &error), c.ok) << c.dir;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.dir << ": " << error;
  }
  Env run("XDG_RUNTIME_DIR", std::nullopt);
  Env tmp("TMPDIR", base + "/open");
  // In a directory open to all without the sticky bit, others could rename our directory away
  // and put a link to theirs in its place between the check and the use of its name.
  EXPECT_EQ(ps::privateDirectoryIn(base + "/open", &error), "");
  EXPECT_NE(error.find("not sticky"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(base + "/open/" + uidName()));
  EXPECT_EQ(ps::runtimeDirectory(&error), "");
  EXPECT_NE(ps::privateDirectoryIn(base + "/group", &error), "") << error;
  ::chmod((base + "/open").c_str(), 01777);  // like /tmp: others' own directories in it are fine
  ASSERT_TRUE(ps::makePrivateDirectory(base + "/open/" + uidName()));
  ::chmod((base + "/open/" + uidName()).c_str(), 0777);
  EXPECT_EQ(ps::runtimeDirectory(&error), "");
  EXPECT_NE(error.find(base + "/open/" + uidName()), std::string::npos) << error;
  EXPECT_EQ(ps::privateDirectoryIn(base + "/open", &error), "");
}

// Another user who takes the user's name in a shared directory does not stop the user's
// programs: their runtime directory is the next name of the user's own (the same in every
// process of the user, so that they still find each other's locks and ports), else a fresh
// one; the user is told once. The plain private directory there stays refused.
TEST(PrivateDirectory, AnotherUsersDirectoryGivesWayToAPrivateOneOfTheUsersOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a directory that is another user's";
  std::string base = vant::testing::homeDir() + "/squat";
  fs::create_directories(base);
  ::chmod(base.c_str(), 01777);
  const std::string taken = base + "/" + uidName();
  fs::create_directories(taken);
  ::chmod(taken.c_str(), 0700);
  ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_EQ(ps::privateDirectoryIn(base, &error), "");
  EXPECT_NE(error.find("belongs to user 65534"), std::string::npos) << error;
  Env run("XDG_RUNTIME_DIR", std::nullopt);
  Env tmp("TMPDIR", base);
  ::testing::internal::CaptureStderr();
  std::string dir = ps::runtimeDirectory(&error);
  std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(dir, taken + ".1");
  EXPECT_EQ(error, "");
  EXPECT_NE(told.find("belongs to user 65534"), std::string::npos) << told;
  EXPECT_NE(told.find(taken + ".1"), std::string::npos) << told;
  struct stat st;
  ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(ps::runtimeDirectory(), dir);  // again the same
  // Every such name taken: a fresh one.
  for (int n = 1; n <= 8; ++n) {
    std::string other = taken + "." + std::to_string(n);
    fs::remove_all(other);
    std::ofstream(other) << "theirs";
    ASSERT_EQ(::chown(other.c_str(), 65534, 65534), 0);
  }
  dir = ps::runtimeDirectory(&error);
  EXPECT_EQ(dir.rfind(taken + ".", 0), 0u) << dir;
  EXPECT_EQ(dir.size(), taken.size() + 7) << dir;
  ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}
