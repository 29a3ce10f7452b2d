// The object model and the trap stack: where raises land, what they log, and the fatal checks.
#include "log_capture.h"
#include "transport/r7kctn.h"
#include "transport/r7knetin.h"
#include "transport/r7kseed.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

int g_outer_push_line = 0;

// Raises from inside its own trap: the exception must pass on to the caller's trap.
void raises_inside_own_trap(seed* obj) {
  SEED_ROUTINE;
  SEED_TRY {
    SEED_RAISE(obj, "inner", 42, "inner failure");
    SEED_POP;
    return;
  }
  SEED_LANDED(landed) {
    (void)landed;
    ADD_FAILURE() << "a routine's own raise landed in its own trap";
    SEED_POP;
    return;
  }
  SEED_END
}

seed* outer(seed* obj) {
  SEED_ROUTINE;
  g_outer_push_line = __LINE__ + 1;
  SEED_TRY {
    raises_inside_own_trap(obj);
    SEED_POP;
    return nullptr;
  }
  SEED_LANDED(landed) {
    SEED_POP;
    return landed;
  }
  SEED_END
  return nullptr;
}

TEST(TrapFrames, RaiseInsideOwnTrapLandsInCallersTrap) {
  LogCapture log;
  seed* obj = seed_new();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(outer(obj), obj);
  EXPECT_EQ(seed_exc_trap_stack.top, 0);
  std::string text = log.text();
  EXPECT_NE(text.find("EXCEPTION 42 RAISED by METHOD \"inner\" of CLASS \"seed\""), std::string::npos)
      << text;
  EXPECT_NE(text.find("Branching to trap pushed at line " + std::to_string(g_outer_push_line) +
                      " of file seed_test.cpp. <<\n\n"),
            std::string::npos)
      << text;
  obj->go_->destroy(obj);
}

TEST(TrapFrames, RaiseWithoutTrapLogsAndReturns) {
  LogCapture log;
  seed* obj = seed_new();
  seed_raise(obj, nullptr, "here.cpp", 7, "m", 9, "no trap");
  EXPECT_EQ(log.text(),
            ">> EXCEPTION 9 RAISED by METHOD \"m\" of CLASS \"seed\" at line 7 of file \"here.cpp\": "
            "no trap.  <<\n\n");
  EXPECT_EQ(seed_obj_that_raised_last_exc, obj);
  obj->go_->destroy(obj);
}

TEST(TrapFrames, LogFileThatCannotOpenIsReported) {
  LogCapture log;
  errno = 0;
  EXPECT_EQ(seed_set_log_to_file_with_name("/nonexistent-dir/transport.log"), -1);
  EXPECT_EQ(errno, 2);
  EXPECT_EQ(log.text(),
            "seed_set_log_to_file_with_name: unable to open log file with pathname "
            "/nonexistent-dir/transport.log - No such file or directory.\n");
  seed_log("still here\n");  // the log stays where it was
  EXPECT_NE(log.text().find("still here"), std::string::npos);
}

TEST(TrapFrames, LastExceptionIsPerClassAndLatest) {
  LogCapture log;
  netint* a = netint_new();
  netint* b = netint_new();
  seed* s = seed_new();
  seed_raise(a, nullptr, "f", 1, "m", 11, "first");
  seed_raise(b, nullptr, "f", 2, "m", 12, "second");
  seed_raise(s, nullptr, "f", 3, "m", 13, "root");
  EXPECT_EQ(last_number(a), 12);
  EXPECT_NE(last_text(a).find("second"), std::string::npos);
  EXPECT_EQ(last_number(s), 13);
  a->go_->destroy(a);
  b->go_->destroy(b);
  s->go_->destroy(s);
}

TEST(TrapFrames, TrappedHelperBalancesTheStack) {
  LogCapture log;
  seed* obj = seed_new();
  EXPECT_EQ(SEED_TRAPPED({}), nullptr);
  EXPECT_EQ(SEED_TRAPPED({ seed_raise(obj, nullptr, "f", 1, "m", 5, "x"); }), obj);
  // Exceptions of other kinds pass through and leave no frame behind.
  EXPECT_THROW(SEED_TRAPPED({ throw std::runtime_error("engine"); }), std::runtime_error);
  EXPECT_EQ(seed_exc_trap_stack.top, 0);
  obj->go_->destroy(obj);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(TrapFramesDeathTest, OverflowEndsWithTracebackOf1023Frames) {
  std::string path = testing::TempDir() + "/overflow-" + std::to_string(getpid()) + ".log";
  std::remove(path.c_str());
  EXPECT_EXIT(
      {
        seed_set_log_to_file_with_name(path.c_str());
        static char markers[1024];
        for (int i = 0; i < 1024; ++i) seed_push_trap("deep.cpp", i, &markers[i]);
      },
      testing::ExitedWithCode(1), "");
  std::string text = read_file(path);
  EXPECT_NE(text.find("FATAL ERROR: The exception trap stack has overflowed."), std::string::npos);
  EXPECT_EQ(LogCapture::count(text, "Trap pushed at line "), 1023u);
  EXPECT_NE(text.find("Trap pushed at line 1022 of file deep.cpp.\n"), std::string::npos);
  EXPECT_NE(text.find("<<END EXCEPTION TRAP TRACEBACK>>"), std::string::npos);
}

TEST(TrapFramesDeathTest, PopWithCalleeTrapLeftNamesIt) {
  EXPECT_EXIT(
      {
        char mine = 0;
        char callee = 0;
        seed_push_trap("caller.cpp", 10, &mine);
        seed_push_trap("callee.cpp", 20, &callee);
        seed_pop_trap("caller.cpp", 30, &mine);
      },
      testing::ExitedWithCode(1),
      "TRAP CONVENTION VIOLATION DETECTED ON POP AT LINE 30 of FILE caller.cpp(.|\n)*Trap pushed at "
      "line 20 of file callee.cpp was not popped on return.");
}

TEST(TrapFramesDeathTest, EqualOfLinesEndsTheProcessButNullIsFalse) {
  ctn* a = ctn_create("127.0.0.1", "");
  ctn* b = ctn_create("127.0.0.1", "");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->go_->equal(a, nullptr), 0);
  EXPECT_EXIT(a->go_->equal(a, b), testing::ExitedWithCode(1),
              "r7kctn: program terminated due to requested invocation           of unimplemented "
              "method \"equal\".");
  netint* n = netint_new();
  netint* m = netint_new();
  EXPECT_EXIT(n->go_->equal(n, m), testing::ExitedWithCode(1),
              "r7knetin: program terminated due to requested invocation \t\tof unimplemented method "
              "\"equal\".");
  n->go_->destroy(n);
  m->go_->destroy(m);
  a->go_->destroy(a);
  b->go_->destroy(b);
}

TEST(ObjectModel, TablesBeginWithTheParentsSlots) {
  netint* n = netint_new();
  EXPECT_STREQ(n->go_->class_name, "netint");
  EXPECT_EQ(n->go_->is_a(n, "netint"), 1);
  EXPECT_EQ(n->go_->is_a(n, "netdatum"), 0);  // no look at parents
  EXPECT_EQ(netint_classdesc.parent, &netdatum_classdesc);
  EXPECT_EQ(seed_classdesc.parent, &seed_classdesc);
  seed* copy = n->go_->shallow_copy(n);
  EXPECT_EQ(copy->go_, n->go_);
  EXPECT_EQ(seed_equal(copy, n), 1);
  copy->go_->shallow_free(copy);
  n->go_->destroy(n);
}

}  // namespace
