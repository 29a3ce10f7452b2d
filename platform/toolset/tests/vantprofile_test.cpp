#include "vant_testing/unprivileged.h"
#include "toolset/util32.h"
#include "toolset/vantprofile.h"

#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

TEST(VANTProfile, KeysOfApplicationsRoundTrip) {
  int rc = -1;
  VANTProfile p("Application settings", "ZRNCVANT.INI", rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(p.path(), vant::testing::homeDir() + "/config/vant/ZRNCVANT.INI");
  p.addOrReplaceElementWithKey("GLOBAL.RESEQOPT_INCR", "100", "VANTEDIT");
  p.addOrReplaceElementWithKey("Detached", 1L, "VANTEDIT");
  p.setDefaultApplicationName("AUTONAME");
  p.addOrReplaceElementWithKey("<SRV>LIB/F(M)", "/home/x/auto1");
  // Another object on the same file, as a second extension would open it, sees every change.
  VANTProfile q("File settings");
  EXPECT_TRUE(q.containsKeyName("detached", "vantedit"));
  EXPECT_EQ(q.integerWithKey("Detached", "VANTEDIT"), 1);
  EXPECT_EQ(q.elementWithKey("GLOBAL.RESEQOPT_INCR", "VANTEDIT"), "100");
  EXPECT_EQ(q.keys("VANTEDIT"), (std::vector<std::string>{"GLOBAL.RESEQOPT_INCR", "Detached"}));
  EXPECT_TRUE(q.containsApplication("AUTONAME"));
  q.deleteElementWithKey("Detached", "VANTEDIT");
  q.deleteElementWithApplication("AUTONAME");
  EXPECT_FALSE(p.containsKeyName("Detached", "VANTEDIT"));
  EXPECT_FALSE(p.containsApplication());
  EXPECT_THROW(p.elementWithKey("Detached", "VANTEDIT"), VANTProfile::Error);
  EXPECT_THROW(p.integerWithKey("GLOBAL.RESEQOPT_INCR", "nosuch"), VANTProfile::Error);
  q.addOrReplaceElementWithKey("word", "abc", "VANTEDIT");
  EXPECT_THROW(q.integerWithKey("word", "VANTEDIT"), VANTProfile::Error);
  VANTProfile noDefault;
  EXPECT_THROW(noDefault.addOrReplaceElementWithKey("k", "v"), VANTProfile::Error);
}

TEST(VANTProfile, SourceTypeAndLanguageProfile) {
  VANTProfile p("Application settings", "ZRNCVANT.INI");
  p.addOrReplaceElementWithKey("*.RPGLE", "RPGLE", "LOCAL_PATTERN_ASSOC");
  p.addOrReplaceElementWithKey("Q???????.CBL", "CBLLE", "LOCAL_PATTERN_ASSOC");
  p.addOrReplaceElementWithKey("*.CBL", "CBL", "LOCAL_PATTERN_ASSOC");
  p.addOrReplaceElementWithKey("RPGLE", "RPGLE4", "SRCTYPE_LANGPROF_ASSOC");
  struct Case {
    const char* name;
    const char* type;
  };
  const Case cases[] = {{"/src/pay.rpgle", "RPGLE"},
                        {"/tmp/Q0000001.cbl", "CBLLE"},  // the first matching key wins
                        {"/src/x.cbl", "CBL"},
                        {"/src/x.c", ""},
                        {"/src.rpgle/readme", ""}};
  for (const auto& k : cases) EXPECT_EQ(p.getSourceTypeForFilePattern(k.name), k.type) << k.name;
  EXPECT_EQ(p.getLangProfileForSourceType("rpgle"), "RPGLE4");
  EXPECT_EQ(p.getLangProfileForSourceType("CBL"), "");
}

TEST(VANTProfile, UnreadableFileIsReported) {
  VANTProfile p("Application settings");
  p.addOrReplaceElementWithKey("k", "v", "A");
  ::chmod(p.path().c_str(), 0200);
  // Root reads every file: the check runs as an unprivileged user then.
  vant::testing::runUnprivileged([&] {
    int rc = 0;
    VANTProfile q("Application settings", "", rc);
    EXPECT_NE(rc, 0);
  });
  ::chmod(p.path().c_str(), 0600);
}

TEST(UtilGetEnv, StoredValueFirstThenEnvironment) {
  char buf[16];
  EXPECT_EQ(UtilGetEnv("VANTTESTVAR", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "");
  ::setenv("VANTTESTVAR", "from-env", 1);
  EXPECT_EQ(UtilGetEnv("VANTTESTVAR", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "from-env");
  VANTProfile("", "").addOrReplaceElementWithKey("VANTTESTVAR", "stored", "Environment");
  EXPECT_EQ(UtilGetEnv("VANTTESTVAR", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "stored");
  char tiny[6];
  EXPECT_EQ(UtilGetEnv("VANTTESTVAR", tiny, sizeof tiny), 2);  // "stored" and its NUL: 7 bytes
  EXPECT_STREQ(tiny, "");
  ::unsetenv("VANTTESTVAR");
}

TEST(UtilGetTmpDir, PrivateDirectoryOrTheConfiguredOne) {
  char buf[PATH_MAX];
  ASSERT_EQ(UtilGetTmpDir(buf), 0);
  std::string dir = buf;
  EXPECT_EQ(dir, vant::testing::homeDir() + "/state/vant/tmp");
  struct stat st {};
  ASSERT_EQ(::stat(buf, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  std::string mine = vant::testing::homeDir() + "/mytmp";
  std::filesystem::create_directory(mine);
  ::setenv("VANTTMPDIR", (mine + "/").c_str(), 1);
  ASSERT_EQ(UtilGetTmpDir(buf), 0);
  EXPECT_EQ(std::string(buf), mine);
  ::setenv("VANTTMPDIR", (mine + "/absent").c_str(), 1);  // not a directory: the default
  ASSERT_EQ(UtilGetTmpDir(buf), 0);
  EXPECT_EQ(std::string(buf), dir);
  char small[4];
  EXPECT_NE(UtilGetTmpDir(small, sizeof small), 0);
  ::unsetenv("VANTTMPDIR");
}
