/*
 * Runs the built simulator as a program of its own and checks what shows from outside: answers to
 * directives, the port and the exit status. One test keeps it running, sends it directives and
 * then talks to its port as a network peer; another spawns it with bad input and waits for its
 * status. The last puts a program that ends at once in its place.
 */
#include "hostsim/process.h"
#include "peer.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

using hostsim::Datum;
using peer::Peer;

namespace {
const std::string kProgram = std::string(VANT_BIN_DIR) + "/hostsim";

// Both a failed spawn and an end by signal give -1, so neither passes for the status 2 expected
// below. The call blocks until the program ends.
int exitCode(const std::vector<std::string>& args) {
  std::vector<std::string> words{kProgram};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into words, so that list must be complete before this loop and outlive the
  // spawn.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (::posix_spawn(&pid, kProgram.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(Program, ControlInputAnswersEachDirective) {
  hostsim::Process sim(kProgram, {"-hostdir", vant::testing::homeDir()});
  ASSERT_GT(sim.port(), 0);
  EXPECT_EQ(sim.command("signon refuse 1"), "ok");
  EXPECT_EQ(sim.command("on Ping frobnicate"), "error: unknown action \"frobnicate\"");
  EXPECT_EQ(sim.command("bogus"), "error: unknown directive \"bogus\"");
  // The directive took effect in the running program: the sign-on is refused.
  peer::Listener a, b;
  Peer r(peer::connectTo(sim.port()));
  r.call("Start_MOX_Debugger_Server", {Datum::integer(5), Datum::text(a.location()), Datum::text(b.location()),
                                       Datum::field("U", 10), Datum::field("P", 10), Datum::integer(850)});
  r.expectBinding();
  EXPECT_EQ(r.expectCall(), "SignonComplete");
  EXPECT_EQ(r.integer(), 0);
}

TEST(Program, BadArgumentsAndScriptsEndWithStatus2) {
  std::string script = vant::testing::homeDir() + "/bad.script";
  std::ofstream(script) << "on Ping delay 5\non Ping times 0 silent\n";
  EXPECT_EQ(exitCode({"-script", script, "-port", "0"}), 2);
  EXPECT_EQ(exitCode({"-port", "70000"}), 2);
  EXPECT_EQ(exitCode({"-frob"}), 2);
  EXPECT_EQ(exitCode({"-script", vant::testing::homeDir() + "/missing"}), 2);
}

TEST(Program, AProgramThatHasEndedAnswersNothingAndLeavesTheTestRunning) {
  // The end of the program must not end the test: its directives come back unanswered.
  hostsim::Process gone("/bin/true", {});
  EXPECT_EQ(gone.port(), 0);
  EXPECT_EQ(gone.command("version 3.3.7"), "");
}
