// A REXX macro of 10,000 editor commands, SET, FIND and CHANGE in turn, over a document of
// 10,000 elements, run with MACRO; `sed -f` with as many substitutions, each on one line, over
// the same text in a file is the reference. Each time is the best of three runs. Without the
// REXX interpreter the macro runs through the line runner, which the output says.
#include "../common/editor_bench.h"
#include "commands/interpreter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using bench::bestOf3;

int main() {
  constexpr int N = 10000;
  setenv("LC_ALL", "C", 1);
  std::string dir = bench::scratchDir();
  DocView* v = bench::startEditor("editor_macro_bench");
  if (!v) return 1;
  Document* d = v->document;
  std::string text = dir + "/editor_macro_bench.txt";
  std::string macro = dir + "/EDITOR_MACRO_BENCH.QL";
  std::string script = dir + "/editor_macro_bench.sed";
  {
    std::ofstream out(text);
    Element* after = d->top;
    for (int i = 1; i <= N; ++i) {
      std::string t = "line " + std::to_string(i) + " move value to result";
      out << t << '\n';
      if (lexinsert(t.c_str(), v, after) != 0) return 1;
      after = after->next;
    }
    std::ofstream m(macro), s(script);
    m << "/* 10,000 editor commands */\n";
    for (int i = 0; i < N; ++i) {
      int n = 1 + (i * 7919) % N;
      switch (i % 3) {
        case 0: m << "'SET TABS 1 " << 2 + i % 60 << "'\n"; break;
        case 1: m << "'FIND line " << n << " '\n"; break;
        default: m << "'CHANGE /value/worth/'\n"; break;
      }
      s << n << "s/value/worth/\n";
    }
  }
  const bool rexx = rp->flags & ROOT_REXXBOUND;
  // With no editor window a message would be a box; the run shows none.
  rp->flags &= static_cast<uint8_t>(~ROOT_MSGON);
  std::string command = "MACRO " + macro;
  int result = 0;
  double editor = bestOf3([&] {
    v->currentElement = d->top->next;
    result = qlqli(v, command.c_str());
    return result >= 0;
  });
  double reference = bestOf3([&] { return bench::runTool({"sed", "-f", script, text}); });
  std::printf("%-28s %12s %12s %8s\n", "MACRO", "editor ms", "sed ms", "ratio");
  if (editor < 0 || reference < 0) {
    std::printf("%-28s failed (MACRO %d)\n",
                rexx ? "10,000 commands, REXX" : "10,000 commands, line runner", result);
  } else {
    std::printf("%-28s %12.1f %12.1f %8.2f\n",
                rexx ? "10,000 commands, REXX" : "10,000 commands, line runner", editor,
                reference, editor / reference);
  }
  for (const std::string& f : {text, macro, script}) std::remove(f.c_str());
  std::remove(bench::logPath("editor_macro_bench").c_str());
  const int rc = editor < 0 || reference < 0 ? 1 : 0;
  std::fflush(stdout);
  std::_Exit(rc);  // the editor's window layer is not started, so nothing is left to end
}
