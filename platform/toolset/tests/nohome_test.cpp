// A user with no home and no directory of its own to be had (another user holds its name in
// $TMPDIR) keeps no log, no host store and no settings: nothing is made under "/" instead.
#include "host/store.h"
#include "platform/system/paths.h"
#include "toolset/msginfo.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(NoHome, NothingIsMadeUnderTheRootWhenTheUserHasNoDirectory) {
  // Only root can become a user outside the password file and change the root directory.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as a user outside the password file";
  char made[] = "/tmp/vant-noroot-XXXXXX";
  ASSERT_NE(::mkdtemp(made), nullptr);
  const fs::path top = made;
  // The child's root: open to all, as a shared directory is, so that a name built under "/"
  // would be made there and show.
  fs::permissions(top, fs::perms::all | fs::perms::sticky_bit);
  uid_t uid = 61000;
  while (::getpwuid(uid) != nullptr) ++uid;
  // The user's private name in $TMPDIR (the child's "/") is taken: a link planted there.
  const std::string planted = "vant-" + std::to_string(uid);
  fs::create_directory_symlink("/elsewhere", top / planted);

  // What shows its text in the child is read before the root changes.
  MsgInfo message(0, "ZRNTSTMS.MSG", "BND", 4007, 0, "bind.cpp", 12, 0x00210029);
  MsgInfo::setPresenter([](const MsgInfo::Box&) { return MsgInfo::Yes; });
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(20);
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                          "VANT_HOST_DIR", "VANT_PLUGIN_PATH"})
      ::unsetenv(v);
    ::setenv("TMPDIR", "/", 1);
    if (::chroot(made) != 0 || ::chdir("/") != 0 || ::setgroups(0, nullptr) != 0 ||
        ::setgid(uid) != 0 || ::setuid(uid) != 0)
      ::_exit(10);
    message.show(nullptr, "", 0, "ZRNERROR.LOG");
    platform::host::ServerConfig server;
    server.name = "NOHOME";
    if (platform::host::saveServer(server)) ::_exit(11);
    if (!platform::host::storeRoot().empty()) ::_exit(12);
    platform::system::settingsDirectory();
    platform::system::stateDirectory();
    platform::system::dataDirectory();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  MsgInfo::setPresenter({});
  std::string left;
  for (const auto& e : fs::directory_iterator(top))
    if (e.path().filename() != planted) left += " " + e.path().filename().string();
  fs::remove_all(top);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not change user, 11: a host server saved, "
                                       "12: a host store named";
  EXPECT_EQ(left, "") << "made under the root";
}
