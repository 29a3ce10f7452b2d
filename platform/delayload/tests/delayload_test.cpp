// The delay load through the toy pair: this program links only the front; the back comes in at
// the first call of one of its functions. Each test runs in a process of its own.
#include "toy/toy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>

extern char** environ;

namespace {

struct Child {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a helper program and collects what it writes, for at most 30 seconds.
Child run(const char* path) {
  Child c;
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return c;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  char* argv[] = {const_cast<char*>(path), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return c;
  }
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&c.out, &c.err};
  int open = 2;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    int n = ::poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<size_t>(got));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  ::waitpid(pid, &c.status, 0);
  return c;
}

// A class of the program overriding a virtual of a front class whose other members are the back's.
struct Square : toy::Shape {
  Square() : Shape("square") {}
  std::string kind() const override { return "square"; }
  double area() const override { return 9; }
};

}  // namespace

// First in the file, so that it holds in a run of the whole program too.
TEST(DelayLoad, BackIsLoadedAtTheFirstCallOfOneOfItsFunctionsOnly) {
  EXPECT_FALSE(toy::backLoaded());
  EXPECT_EQ(toy::frontTwice(4), 8);  // a function of the front itself
  EXPECT_FALSE(toy::backLoaded());
  EXPECT_EQ(toy::greet("you"), "hello, you" + std::string(40, '!'));
  EXPECT_TRUE(toy::backLoaded());
  EXPECT_EQ(toy::onLoadCount(), 1);
  EXPECT_EQ(toy::hookSaw(), "hello, hook" + std::string(40, '!'));  // the hook called through a stub
  toy::loadBack();
  EXPECT_EQ(toy::backUsesFront(5), 11);
  EXPECT_EQ(toy::onLoadCount(), 1);
}

TEST(DelayLoad, ExplicitLoadBindsEveryStubAndRunsTheHookOnce) {
  toy::loadBack();
  EXPECT_TRUE(toy::backLoaded());
  toy::loadBack();
  EXPECT_EQ(toy::onLoadCount(), 1);
}

TEST(DelayLoad, ArgumentsAndResultsPassThroughUntouched) {
  // Each case in a fresh child process, so that its first call is the one that loads the back
  // (the slow path, which calls the loader); the second goes through the bound slot.
  struct Case {
    const char* name;
    bool (*check)();
  } cases[] = {
      {"a large struct returned through a hidden pointer",
       [] {
         toy::Big b = toy::makeBig(3);
         for (long i = 0; i < 8; ++i)
           if (b.v[i] != 30 + i) return false;
         return true;
       }},
      {"a std::string in and out",
       [] {
         std::string who(100, 'x');
         return toy::greet(who) == "hello, " + who + std::string(40, '!');
       }},
      {"twelve integers and ten doubles, some on the stack",
       [] {
         double expected = 0;
         for (int i = 0; i < 12; ++i) expected += (i + 1) * (i + 1);
         for (int i = 0; i < 10; ++i) expected += (i + 0.5) * (i + 1) * 1000;
         return toy::weigh(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5,
                           7.5, 8.5, 9.5) == expected;
       }},
      {"varargs doubles, counted in al",
       [] { return toy::sumDoubles(9, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0) == 285.0; }},
      {"a const member of an object built by the back's constructor",
       [] {
         const toy::Counter c(41);
         return c.value() == 41;
       }},
      {"an exception out of the first call",
       [] {
         try {
           toy::fail(3);
         } catch (const toy::Error& e) {
           return e.code() == 3;
         }
         return false;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EXIT(std::exit(k.check() && k.check() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

TEST(DelayLoad, ConstructorsDestructorsAndMembersAreTheBacks) {
  auto c = std::make_unique<toy::Counter>(10);
  c->add(5);
  c->add(-2);
  const toy::Counter& cc = *c;
  EXPECT_EQ(cc.value(), 13);
  EXPECT_EQ(cc.steps(), 2u);
  c.reset();
  toy::Counter onStack(1);
  EXPECT_EQ(onStack.value(), 1);
}

TEST(DelayLoad, VirtualsOverridesAndThunksDispatchAcrossTheHalves) {
  toy::Shape plain("plain");
  EXPECT_EQ(toy::describe(plain), "plain shape 0");
  Square square;
  EXPECT_EQ(toy::describe(square), "square square 9");

  auto* both = new toy::Both(3);
  toy::Named* named = both;
  EXPECT_NE(static_cast<void*>(named), static_cast<void*>(both));
  EXPECT_EQ(named->label(), "both of side 3");  // through the non-virtual thunk
  EXPECT_EQ(named->self(), named);  // through the covariant return thunk
  EXPECT_EQ(both->sides(), 4);
  EXPECT_EQ(toy::describe(*both), "both shape 9");
  EXPECT_EQ(dynamic_cast<toy::Both*>(named), both);
  EXPECT_EQ(typeid(*named), typeid(toy::Both));
  delete named;  // the deleting destructor, through its thunk
}

TEST(DelayLoad, ExceptionsThrownInTheBackAreCaughtByTheFrontsType) {
  try {
    toy::fail(7);
    ADD_FAILURE() << "no exception";
  } catch (const toy::Error& e) {
    EXPECT_EQ(e.code(), 7);
    EXPECT_STREQ(e.what(), "failed with 7");
  }
  EXPECT_THROW(toy::fail(8), std::runtime_error);
}

TEST(DelayLoad, TwoThreadsMakingTheFirstCallsAtOnceLoadTheBackOnce) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    Child c = run(DELAYTOY_RACE);
    EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0) << c.out << c.err;
    EXPECT_EQ(c.out, "ok loads=1\n");
  }
}

TEST(DelayLoad, BackAlreadyInTheProcessIsTheOneBound) {
  Child c = run(DELAYTOY_LINKED);
  EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0) << c.out << c.err;
  EXPECT_EQ(c.out, "ok loads=1\n");
}

TEST(DelayLoad, AMissingBackOrFunctionIsOneLineAndAnAbort) {
  struct Case {
    const char* program;
    const char* line;  // a regular expression
  } cases[] = {
      {DELAYTOY_ABSENT,
       "delaytoy_absent: cannot load libdelaytoy_nowhere\\.so: libdelaytoy_nowhere\\.so: cannot open "
       "shared object file: No such file or directory\n"},
      {DELAYTOY_NOSYM,
       "delaytoy_nosym: libdelaytoy_back\\.so lacks _ZN3toy9notInBackEv: /[^\n]*/libdelaytoy_back\\.so: "
       "undefined symbol: _ZN3toy9notInBackEv\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.program);
    Child c = run(k.program);
    EXPECT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGABRT) << c.status << c.err;
    EXPECT_EQ(c.out, "");
    EXPECT_TRUE(std::regex_match(c.err, std::regex(k.line))) << c.err;
  }
}
