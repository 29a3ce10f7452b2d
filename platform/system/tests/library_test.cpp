#include "platform/system/library.h"
#include "platform/system/processes.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using platform::system::Library;
using platform::system::libraryFileNames;
namespace fs = std::filesystem;

TEST(Library, LoadsTheBuildsLibraryByItsDllName) {
  for (const char* name : {"QXSAMPLE.DLL", "qxsample", "QxSample.Dll", "QXSAMPLE"}) {
    auto lib = Library::load(name);
    ASSERT_TRUE(lib.loaded()) << name << ": " << lib.error();
    EXPECT_EQ(fs::path(lib.path()), fs::path(VANT_TEST_PLUGIN_DIR) / "libqxsample.so");
    auto* fn = lib.entryAs<int(int)>("QxSampleEntry");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(41), 42);
    EXPECT_STREQ(static_cast<const char*>(lib.entry("QxSampleName")), "qxsample");
    EXPECT_EQ(lib.entry("QxNoSuchEntry"), nullptr);
    EXPECT_NE(lib.error().find("QxNoSuchEntry"), std::string::npos);
  }
}

TEST(Library, APluginsInitialiserMayBindALibraryOfItsOwn) {
  // In a child with a bound: a loader that holds its lock across dlopen would wait for ever.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(20);
    auto lib = Library::load("QXNESTED");
    auto* bound = lib.entryAs<int()>("QxNestedBound");
    ::_exit(bound && bound() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the load did not come back (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Library, TriesTheNameWithoutPrefixToo) {
  auto lib = Library::load("QXPLAIN.DLL");  // built as qxplain.so
  ASSERT_TRUE(lib.loaded()) << lib.error();
  EXPECT_EQ(fs::path(lib.path()).filename(), "qxplain.so");
  EXPECT_EQ(libraryFileNames("QXLIST.DLL"),
            (std::vector<std::string>{"libqxlist.so", "qxlist.so"}));
}

TEST(Library, RefusedAndMissingNamesAreOrdinaryFailures) {
  for (const char* name : {"", ".dll", "lib/qxsample", "./qxsample", "..\\qxsample",
                           VANT_TEST_PLUGIN_DIR "/libqxsample.so", "qxnosuchlibrary", "QX"}) {
    auto lib = Library::load(name);
    EXPECT_FALSE(lib.loaded()) << name;
    EXPECT_FALSE(lib.error().empty()) << name;
    EXPECT_EQ(lib.entry("QxSampleEntry"), nullptr);
  }
  Library none;
  EXPECT_EQ(none.entry("x"), nullptr);
  // A NUL would cut the file name short at the system call, and a name that is only dots once
  // ".dll" is dropped would name a directory: each is refused before any file is tried.
  using namespace std::string_view_literals;
  for (std::string_view name : {"QXSAMPLE\0"sv, "qxsample\0.so"sv, "QX\0/../x"sv, "."sv, ".."sv,
                                "..DLL"sv, "...dll"sv}) {
    EXPECT_TRUE(libraryFileNames(name).empty()) << name.size();
    auto lib = Library::load(name);
    EXPECT_FALSE(lib.loaded()) << name.size();
    EXPECT_NE(lib.error().find("refused"), std::string::npos) << name.size();
  }
}

TEST(Library, NeverLooksInTheCurrentDirectory) {
  fs::path dir = fs::path(vant::testing::homeDir()) / "cwd";
  fs::create_directories(dir);
  fs::copy_file(fs::path(VANT_TEST_PLUGIN_DIR) / "libqxsample.so", dir / "libqxcwdonly.so");
  fs::copy_file(fs::path(VANT_TEST_PLUGIN_DIR) / "libqxsample.so", dir / "qxcwdonly.so");
  auto old = fs::current_path();
  fs::current_path(dir);
  auto lib = Library::load("QXCWDONLY");
  fs::current_path(old);
  EXPECT_FALSE(lib.loaded()) << lib.path();
}

TEST(Library, NeverLooksInTheCurrentDirectoryWhateverTheLibraryPathSays) {
  // An empty or relative entry in LD_LIBRARY_PATH (a careless "export LD_LIBRARY_PATH=$X:")
  // makes the system's search look in the current directory; the loader must not follow it.
  // The library path is read when a process starts, so the check runs in a process of its own.
  for (const char* path : {":", "/nonexistent::/usr/lib", ".", "../cwd"}) {
    platform::system::ProcessOptions o;
    o.environment = {std::string("LD_LIBRARY_PATH=") + path};
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    auto s = platform::system::runProgram(
        self, {"--gtest_filter=Library.NeverLooksInTheCurrentDirectory"}, std::chrono::seconds(30),
        o);
    EXPECT_TRUE(s.exited()) << path;
    EXPECT_EQ(s.code, 0) << path;
  }
}

namespace {
// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// A copy of the sample library under another name in `dir`.
void plantSample(const fs::path& dir, const std::string& file) {
  fs::create_directories(dir);
  fs::copy_file(fs::path(VANT_TEST_PLUGIN_DIR) / "libqxsample.so", dir / file,
                fs::copy_options::overwrite_existing);
}
}  // namespace

TEST(Library, NeverLoadsALibraryOfTheSystemsLibraryPath) {
  // Each of these is lib<name>.so in the system's library directories; a command word spelt so
  // must load nothing (and run no initialiser), whatever the library path says.
  ScopedEnv plugins("VANT_PLUGIN_PATH", "/usr/lib/x86_64-linux-gnu/nonexistent");
  for (const char* name : {"BENCHMARK", "benchmark.dll", "EXPAT", "SSL", "Z", "REGINA"}) {
    auto lib = Library::load(name);
    EXPECT_FALSE(lib.loaded()) << name << " loaded as " << lib.path();
    EXPECT_FALSE(lib.error().empty()) << name;
  }
  EXPECT_EQ(::dlopen("libbenchmark.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(Library, LooksInTheLibraryDirectoryThenThePluginPathThenTheUsersPlugins) {
  const fs::path home = vant::testing::homeDir();
  const fs::path first = home / "plugins-a", second = home / "plugins-b";
  const fs::path users = fs::path(std::getenv("XDG_DATA_HOME")) / "vant" / "plugins";
  plantSample(second, "libqxonlyb.so");
  plantSample(first, "libqxboth.so");
  plantSample(second, "libqxboth.so");
  plantSample(users, "libqxboth.so");
  plantSample(users, "qxusers.so");
  plantSample(second, "libvant_system.so");  // the library directory's own comes first
  // Relative and empty entries name the current directory: they are passed over.
  plantSample(home / "rel", "libqxrelative.so");
  auto old = fs::current_path();
  fs::current_path(home);
  ScopedEnv plugins("VANT_PLUGIN_PATH", "rel::./rel:/nonexistent:" + first.string() + ":" +
                                            second.string());
  struct Case {
    const char* name;
    fs::path expected;  // empty: nothing loads
  } cases[] = {
      {"QXONLYB", second / "libqxonlyb.so"},
      {"QXBOTH.DLL", first / "libqxboth.so"},
      {"qxusers", users / "qxusers.so"},
      {"VANT_SYSTEM", fs::canonical(VANT_LIB_DIR) / "libvant_system.so"},
      {"QXRELATIVE", {}},
  };
  for (const auto& c : cases) {
    auto lib = Library::load(c.name);
    if (c.expected.empty()) {
      EXPECT_FALSE(lib.loaded()) << c.name << " loaded as " << lib.path();
    } else {
      ASSERT_TRUE(lib.loaded()) << c.name << ": " << lib.error();
      EXPECT_EQ(fs::path(lib.path()), c.expected) << c.name;
      if (c.expected.parent_path() != fs::canonical(VANT_LIB_DIR)) {
        EXPECT_NE(lib.entry("QxSampleEntry"), nullptr) << c.name;
      }
    }
  }
  fs::current_path(old);
  auto dirs = platform::system::pluginSearchDirs();
  ASSERT_GE(dirs.size(), 3u);
  EXPECT_EQ(dirs[dirs.size() - 3], first.string());
  EXPECT_EQ(dirs[dirs.size() - 2], second.string());
  EXPECT_EQ(dirs.back(), users.string());
}

TEST(Library, AProgramsLibDirectoryIsOursOnlyWhenItHoldsTheToolsetsLibraries) {
  // A program in <dir>/bin takes <dir>/lib for its own only when the toolset's libraries lie
  // there: for a program in /usr/bin, /usr/lib is the system's.
  const fs::path prefix = fs::path(vant::testing::homeDir()) / "prefix";
  fs::create_directories(prefix / "bin");
  fs::copy_file(SYSTEM_TEST_HELPER, prefix / "bin" / "helper", fs::copy_options::overwrite_existing);
  plantSample(prefix / "lib", "libqxsys.so");
  auto load = [&] {
    platform::system::ProcessOptions o;
    o.unsetEnvironment = {"VANT_PLUGIN_PATH"};
    return platform::system::runProgram((prefix / "bin" / "helper").string(), {"load", "QXSYS"},
                                        std::chrono::seconds(30), o);
  };
  auto s = load();
  ASSERT_TRUE(s.exited());
  EXPECT_EQ(s.code, 1) << "loaded from a directory that is not the toolset's";
  fs::copy_file(fs::canonical(fs::path(VANT_LIB_DIR) / "libvant_system.so"),
                prefix / "lib" / "libvant_system.so");
  s = load();
  ASSERT_TRUE(s.exited());
  EXPECT_EQ(s.code, 0) << "not loaded from the toolset's own directory";
}

TEST(Library, NoTestLibraryCanBeBoundFromTheProductsDirectories) {
  // Without the test programs' plug-in path, the libraries built only for tests are not found.
  ScopedEnv plugins("VANT_PLUGIN_PATH", "");
  for (const char* name : {"QXSAMPLE", "QXPLAIN.DLL", "QXTLIST", "TLIST", "QXTKTWO", "QXTCPLUG",
                           "EXTBIND_PROBE"}) {
    auto lib = Library::load(name);
    EXPECT_FALSE(lib.loaded()) << name << " loaded as " << lib.path();
  }
}

TEST(Library, MovesAndReleasesOwnership) {
  auto a = Library::load("qxsample");
  ASSERT_TRUE(a);
  Library b = std::move(a);
  EXPECT_FALSE(a.loaded());
  ASSERT_TRUE(b.loaded());
  void* handle = b.release();
  EXPECT_FALSE(b.loaded());
  EXPECT_NE(handle, nullptr);
  auto c = Library::load("qxsample");  // still loaded: the same library again
  EXPECT_TRUE(c.loaded());
}

TEST(Library, AUserWithNoHomeGetsNoPlugInDirectoryUnderTheTemporaryDirectory) {
  // A user that neither HOME nor the password file gives a home: its plug-in directory must not
  // be one in a shared directory such as /tmp, where another user could plant a library, nor
  // the user's private one there (a name under /tmp is no place to load code from): it gets
  // none. Only root can become a user outside the password file; CI runs as root.
  if (::geteuid() != 0 && ::getpwuid(::geteuid()) != nullptr)
    GTEST_SKIP() << "needs root, to run as a user outside the password file";
  // A shared, sticky directory as $TMPDIR, as /tmp is.
  char made[] = "/tmp/vant-nohome-XXXXXX";
  ASSERT_NE(::mkdtemp(made), nullptr);
  const fs::path shared = made;
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  // Another user's directory at the name a shared fallback would use.
  fs::create_directories(shared / ".local/share/vant/plugins");
  uid_t uid = 61000;
  while (::getpwuid(uid) != nullptr) ++uid;
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(20);
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) ::unsetenv(v);
    ::setenv("TMPDIR", made, 1);
    ::unsetenv("VANT_PLUGIN_PATH");
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
      ::_exit(10);
    auto dirs = platform::system::pluginSearchDirs();
    for (const auto& d : dirs)
      if (d.size() >= 13 && d.compare(d.size() - 13, 13, "/vant/plugins") == 0) ::_exit(11);
    for (const auto& d : dirs)
      if (d.rfind(shared.string() + "/", 0) == 0 || d.rfind("/tmp/", 0) == 0) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  fs::remove_all(shared);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not change user, 11: a plug-in directory of "
                                       "the user's searched, 13: a directory under the "
                                       "temporary directory searched";
}
