// The test helper that runs a check as an unprivileged user when the tests run as root.
#include "vant_testing/home.h"
#include "vant_testing/unprivileged.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

TEST(RunUnprivileged, TheCheckMeetsModeBitsAsAUserDoesAndTheTreeIsGivenBack) {
  std::string home = vant::testing::homeDir();
  std::string secret = home + "/unreadable", made = home + "/made by the check";
  std::ofstream(secret) << "x";
  ::chmod(secret.c_str(), 0200);
  struct stat before {};
  ASSERT_EQ(::stat(home.c_str(), &before), 0);
  const bool root = ::geteuid() == 0;
  vant::testing::runUnprivileged([&] {
    if (root) {
      EXPECT_EQ(::getuid(), vant::testing::kUnprivilegedId);
      EXPECT_EQ(::getgid(), vant::testing::kUnprivilegedId);
    }
    EXPECT_EQ(::open(secret.c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, EACCES);
    std::ofstream(made) << "y";  // the HOME tree is the check's to write
    EXPECT_TRUE(fs::exists(made));
  });
  struct stat st {};
  ASSERT_EQ(::stat(home.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, before.st_uid);
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  ASSERT_EQ(::stat(secret.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST(RunUnprivileged, ACheckThatThrowsFailsTheTestAndItsChildGoesNoFurther) {
  // The exception must not carry the child back into the test program, where it would run the
  // tests after this one and, at its end, remove the HOME tree the calling process still uses.
  EXPECT_NONFATAL_FAILURE(
      vant::testing::runUnprivileged([] { throw std::runtime_error("cannot go on"); }), "failed");
  EXPECT_TRUE(fs::is_directory(vant::testing::homeDir()));
}
