// The start's command line, the request block it fills and the running instance's reading of
// it: offsets, quoting, options, names, and what is too long.
#include "startup/request.h"
#include "startup/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
using namespace startup;

// Puts "edithost" in front as the program name, so the words under test start at index 1. The
// pointers in argv refer to the by-value copy in words, which lives until readArguments has
// returned.
Arguments read(std::vector<std::string> words) {
  std::vector<const char*> argv = {"edithost"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  return readArguments(static_cast<int>(argv.size()), argv.data());
}

// Reads a header field through memcpy, in the machine's own byte order, so that no alignment of
// the block is assumed.
std::uint32_t word(const unsigned char* b, int at) {
  std::uint32_t v;
  std::memcpy(&v, b + at, 4);
  return v;
}

// The block is filled with 0xAA first, so a zero found in it was written by fillRequest. The text
// starts after the 20-byte header: two files of 8 characters each, counting quotes and blank, take
// bytes 20 to 35 and the terminator is at 36. The empty command, solution and directories then
// take one byte each, at 37, 38 and 39.
TEST(StartRequest, FilesAndNoLogoGiveTheFileTextAndItsOffsets) {
  Arguments a = read({"a.txt", "b.txt", "-NOLOGO"});
  EXPECT_TRUE(a.noLogo);
  std::vector<unsigned char> block(kRequestSize, 0xAA);
  ASSERT_TRUE(fillRequest(a, "", "", block.data()));
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 20), "\"a.txt\" \"b.txt\" ");
  EXPECT_EQ(word(block.data(), 0), 37u);
  EXPECT_EQ(word(block.data(), 4), 38u);
  EXPECT_EQ(word(block.data(), 8), 39u);
  EXPECT_EQ(word(block.data(), 12), 0u);
  EXPECT_EQ(block[37], 0);  // no command
}

TEST(StartRequest, ArgumentsTable) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
    // Each word added to the command or the options brings its own leading blank, which is why the
    // expected texts start with one.
    std::string command, options, instance, lock;
  } cases[] = {
      {{"-C", "SET", "X", "--Y"}, {}, " SET X -Y", "", "Editor", "/SEM32/QUILV2R1/Editor"},
      // A word holding a blank is quoted; a single "-" word ends the command.
      {{"n.txt", "-C", "MULT", ";CHANGE", "/a/b/*;SAVE;QQUIT", "-NOPRO"},
       {"n.txt"}, " MULT ;CHANGE /a/b/*;SAVE;QQUIT", " -NOPRO", "Editor",
       "/SEM32/QUILV2R1/Editor"},
      {{"-c", "SET X 1"}, {}, " \"SET X 1\"", "", "Editor", "/SEM32/QUILV2R1/Editor"},
      // A file after the first option is forwarded; options keep their case.
      {{"a", "-NoPro", "b c"}, {"a"}, "", " -NoPro \"b c\"", "Editor", "/SEM32/QUILV2R1/Editor"},
      {{"-instance", "proj1"}, {}, "", "", "proj1", "/SEM32/QUILV2R1/Editor/proj1"},
      {{"-IN", "p", "q", "-noinit"}, {}, "", "", "q", "/SEM32/QUILV2R1/Editor/p/q"},
      {{"-IN", std::string(40, 'n')}, {}, "", "", std::string(32, 'n'),
       "/SEM32/QUILV2R1/Editor/" + std::string(32, 'n')},
      // With -VANT first, the help and instance forms are options.
      {{"-VANT", "f", "-HELP", "-IN", "x"}, {"f"}, "", " -HELP -IN x", "VANT",
       "/SEM32/QUILV2R1/Editor/VANT"},
      // "/" begins a path on Linux, never an option.
      {{"/tmp/a", "/NOLOGO"}, {"/tmp/a", "/NOLOGO"}, "", "", "Editor", "/SEM32/QUILV2R1/Editor"},
      {{"", "-NOREXX", ""}, {}, "", "", "Editor", "/SEM32/QUILV2R1/Editor"},
  };
  for (const Case& c : cases) {
    Arguments a = read(c.args);
    std::string shown = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(a.files, c.files) << shown;
    EXPECT_EQ(a.command, c.command) << shown;
    EXPECT_EQ(a.options, c.options) << shown;
    EXPECT_EQ(a.instance, c.instance) << shown;
    EXPECT_EQ(a.lockName, c.lock) << shown;
    // Even the 40-character instance name passes here: it is cut to 32 characters, not refused,
    // unlike an overlong command or option.
    EXPECT_TRUE(a.refused.empty()) << shown;
  }
  // The flags are checked apart from the table. The option's case does not matter, and "-?" asks
  // for help only when "-VANT" does not come first.
  EXPECT_TRUE(read({"-VANT", "x"}).vant);
  EXPECT_TRUE(read({"a", "-noinit"}).noInit);
  EXPECT_TRUE(read({"-nOrExX"}).noRexx);
  EXPECT_TRUE(read({"-?"}).help);
  EXPECT_FALSE(read({"-VANT", "-?"}).help);
}

// "Editor" is the root of the lock names and adds no level of its own, while another instance is
// appended below it. The block name has no "Editor" level.
TEST(StartRequest, InstanceNamesGiveTheLockBlockAndLog) {
  EXPECT_EQ(lockNameFor("proj1"), "/SEM32/QUILV2R1/Editor/proj1");
  EXPECT_EQ(lockNameFor("Editor"), "/SEM32/QUILV2R1/Editor");
  EXPECT_EQ(blockNameFor("proj1"), "/SHAREMEM/QUILV2R1/proj1");
  std::string dir = std::string(std::getenv("HOME")) + "/p1tmp";
  ::setenv("PROJ1TMPDIR", dir.c_str(), 1);
  // The directory comes from a variable named after the instance in capitals, yet the file name
  // keeps the instance's own case. Once the variable is gone, the log has to go elsewhere.
  EXPECT_EQ(stderrLogName("proj1"), dir + "/proj1.LOG");
  ::unsetenv("PROJ1TMPDIR");
  EXPECT_NE(stderrLogName("proj1"), dir + "/proj1.LOG");
}

TEST(StartRequest, WhatIsTooLongIsRefusedNeverCut) {
  const std::string long256(256, 'x');
  EXPECT_FALSE(read({"-C", long256}).refused.empty());
  EXPECT_FALSE(read({"-" + long256}).refused.empty());
  // The longest command that passes: the leading blank and 254 characters make 255.
  EXPECT_TRUE(read({"-C", std::string(254, 'x')}).refused.empty());
  // Many short words that add up past 255.
  std::vector<std::string> many = {"-C"};
  // Each word counts with its blank, so 70 words of 3 characters make 280.
  for (int i = 0; i < 70; ++i) many.push_back("abc");
  EXPECT_FALSE(read(many).refused.empty());
  // Each name is within the 32 characters a name may keep, so it is the three together that are
  // refused.
  EXPECT_FALSE(read({"-IN", std::string(32, 'a'), std::string(32, 'b'), std::string(32, 'c')}).refused.empty());

  // Files that do not fit the block: nothing is written past it.
  Arguments a;
  for (int i = 0; i < 40; ++i) a.files.push_back(std::string(240, 'f'));
  // The 16 bytes after the request's size are a guard: they must still hold 0xAA after the refused
  // fill.
  std::vector<unsigned char> block(kRequestSize + 16, 0xAA);
  EXPECT_FALSE(fillRequest(a, "", "/home/u", block.data()));
  for (std::size_t i = kRequestSize; i < block.size(); ++i) ASSERT_EQ(block[i], 0xAA);
  // Exactly full fits.
  Arguments b;
  // What is left for the name: 20 bytes go to the header, 3 to its two quotes and the blank after
  // it, and 4 to the terminators of the file text, command, solution and directories. One
  // character more must be refused.
  b.files.push_back(std::string(kRequestSize - 20 - 3 - 1 - 1 - 1 - 1, 'f'));
  EXPECT_TRUE(fillRequest(b, "", "", block.data()));
  b.files[0] += "f";
  EXPECT_FALSE(fillRequest(b, "", "", block.data()));
}

TEST(StartRequest, TheInstanceReadsWhatTheStartWrote) {
  Arguments a = read({"b c.txt", "d.txt", "-NOPRO", "-C", "SET", "X"});
  std::vector<unsigned char> block(kRequestSize);
  ASSERT_TRUE(fillRequest(a, "SOL", "/tmp/h", block.data()));
  Request r;
  ASSERT_TRUE(readRequest(block.data(), block.size(), r));
  // Two blanks meet here, the one that ends the last file and the one that starts the options.
  // splitFileText drops both but leaves the quotes on the file words.
  EXPECT_EQ(r.fileText, "\"b c.txt\" \"d.txt\"  -NOPRO");
  EXPECT_EQ(r.command, " SET X");
  EXPECT_EQ(r.solution, "SOL");
  EXPECT_EQ(r.directories, std::vector<std::string>{"/tmp/h"});
  std::vector<std::string> words;
  std::string options;
  splitFileText(r.fileText, words, options);
  EXPECT_EQ(words, (std::vector<std::string>{"\"b c.txt\"", "\"d.txt\""}));
  EXPECT_EQ(options, "-NOPRO");
  // The quotes come back only for the name that holds a blank.
  EXPECT_EQ(qlParameters(words[0], "/tmp/h", options), "\"/tmp/h/b c.txt\" -NOPRO");
  EXPECT_EQ(qlParameters(words[1], "/tmp/h", options), "/tmp/h/d.txt -NOPRO");
}

// Quotes are taken off before the name is joined to the directory, "." and ".." are resolved, and
// a backslash becomes a slash. Surplus ".." steps stop at the root, so "../../../../x" from "/a"
// gives "/x".
TEST(StartRequest, NamesAreMadeAbsoluteAgainstTheSendersDirectory) {
  struct Case {
    const char* word;
    const char* directory;
    const char* options;
    const char* parameters;
  } cases[] = {
      {"a.txt", "/tmp/h", "", "/tmp/h/a.txt"},
      {"\"/abs/x\"", "/tmp/h", "", "/abs/x"},
      {"../up/./x", "/tmp/h", "-Q", "/tmp/up/x -Q"},
      {"sub\\f.c", "/w", "", "/w/sub/f.c"},
      {"\"unclosed name", "/w", "", "\"/w/unclosed name\""},
      {"../../../../x", "/a", "", "/x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qlParameters(c.word, c.directory, c.options), c.parameters) << c.word;
}

TEST(StartRequest, ABlockFromAnotherProcessIsCheckedBeforeItIsRead) {
  Arguments a = read({"f"});
  std::vector<unsigned char> good(kRequestSize);
  ASSERT_TRUE(fillRequest(a, "", "/d", good.data()));
  Request r;
  struct Case {
    const char* what;
    int at;
    std::uint32_t value;
  } cases[] = {
      {"command past the end", 0, static_cast<std::uint32_t>(kRequestSize)},
      {"command inside the header", 0, 4},
      {"solution past the end", 4, 0xFFFFFFF0u},
      {"directories past the end", 8, static_cast<std::uint32_t>(kRequestSize + 1)},
  };
  // Each case damages one header offset in a fresh copy of a good block, so the refusal can only
  // come from that field.
  for (const Case& c : cases) {
    std::vector<unsigned char> bad = good;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    EXPECT_FALSE(readRequest(bad.data(), bad.size(), r)) << c.what;
  }
  // A text with no end within the block.
  std::vector<unsigned char> open(kRequestSize, 'x');
  // The header is valid, but every byte after it is 'x', so no text finds a terminator before the
  // block ends.
  std::memcpy(open.data(), good.data(), 20);
  EXPECT_FALSE(readRequest(open.data(), open.size(), r));
  EXPECT_TRUE(readRequest(good.data(), good.size(), r));
}

}  // namespace
