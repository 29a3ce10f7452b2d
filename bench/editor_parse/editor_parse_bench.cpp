// The built-in live parsers. A full parse (ALL) of a 100,000-line REXX macro under PRREXX and of
// a 100,000-line GML file under PRGML, in lines per second, against `sed -E` marking the words,
// numbers and strings of the same text in a file; and the live parse after one keystroke in the
// middle of a document of 1,000,000 lines, the mean of 1,000 keystrokes (the goal is under 1 ms).
#include "../common/editor_bench.h"
#include "commands/handlers.h"
#include "parsers/parsers.h"
#include "quiledit/model.h"
#include "quiledit/parse_queue.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
using bench::Clock;

std::string rexxLine(int i) {
  switch (i % 8) {
    case 0: return "/* step " + std::to_string(i) + " of the loop */";
    case 1: return "do i = 1 to " + std::to_string(i % 97) + " by 2";
    case 2: return "  say 'value' i || '=' value.i";
    case 3: return "  if value.i \\== last then call show i, 'x'";
    case 4: return "  x = x + (i * 2) // 3; y = '0f'x";
    case 5: return "  /* a comment that runs";
    case 6: return "     over two lines */ z = max(x, y)";
    default: return "end";
  }
}

std::string gmlLine(int i) {
  switch (i % 10) {
    case 0: return ":h1.Chapter " + std::to_string(i / 10);
    case 1: return ":p.The text of a paragraph begins here and";
    case 2: return "flows on over the next line of the source";
    case 3: return "until a sentence ends with a full stop.";
    case 4: return "Then another sentence follows it.";
    case 5: return ".cm a comment line";
    case 6: return ":xmp.";
    case 7: return "example text";
    case 8: return ":exmp.";
    default: return ":p.A short paragraph.";
  }
}

const char* kTable =
    "exmp X M ? Y N N 0 0 0 0 0 0 0 0 0 0 - N\n"
    "h1  T M H N Y N 1 0 1 1 0 0 0 0 1 1 - Y\n"
    "p   M M R N N N 0 0 1 0 0 0 0 0 1 0 - N\n"
    "xmp M M X N Y N 0 0 1 0 0 0 0 0 1 0 - N\n";

template <class Make>
DocView* document(const char* name, int n, Make make, const std::string& file) {
  if (lexnewdoc(name, 0, nullptr, 0) != 1) return nullptr;
  DocView* v = rp->currentDocument->views;
  v->includeMask = 0xFFFFFFFFu;
  Document* d = v->document;
  std::ofstream out;
  if (!file.empty()) out.open(file);
  Element* after = d->top;
  for (int i = 0; i < n; ++i) {
    std::string t = make(i);
    if (!file.empty()) out << t << '\n';
    if (lexinsert2(t.c_str(), v, after, 0, nullptr, 1) != 0) return nullptr;
    after = after->next;
  }
  v->currentElement = d->top->next;
  return v;
}

int runParser(DocView* v, const char* parser, const char* parameters) {
  std::string p = parameters;
  if (std::string(parser) == "PRREXX") return qlprrexx(v, p.data());
  return qlprgml(v, p.data());
}

// A full parse of `lines` lines against sed on the same text.
bool full(const char* what, const char* parser, const char* parameters, int lines,
          std::string (*make)(int), const std::string& file) {
  double best = 1e30;
  int after = 0, classed = 0;
  for (int round = 0; round < 3; ++round) {
    DocView* v = document(what, lines, make, round == 0 ? file : "");
    if (!v) return false;
    auto t0 = Clock::now();
    int rc = runParser(v, parser, parameters);
    best = std::min(best, bench::ms(Clock::now() - t0));
    if (rc != 0) {
      std::printf("%s failed (%d)\n", parser, rc);
      return false;
    }
    // What the parse made of the document: its elements, and how many got a class of the
    // parser's first (CODE, TEXT).
    after = classed = 0;
    for (Element* e = v->document->top->next; e; e = e->next) {
      ++after;
      classed += (e->classMask & 0x80000000u) != 0;
    }
  }
  double sed = bench::bestOf3([&] {
    return bench::runTool({"sed", "-E",
                           "s/[A-Za-z_.!?][A-Za-z0-9_.!?]*/A/g;s/[0-9]+/N/g;s/'[^']*'/L/g",
                           file});
  });
  std::printf("%-7s %d lines   editor %9.1f ms (%10.0f lines/s)   sed %9.1f ms   ratio %6.2f\n",
              what, lines, best, lines / (best / 1000.0), sed, best / sed);
  std::printf("        the parse left %d elements, %d of them of the parser's first class\n",
              after, classed);
  return true;
}

// The mean live parse after one keystroke in the middle of `lines` lines.
bool keystroke(const char* what, const char* parser, int lines, std::string (*make)(int)) {
  DocView* v = document(what, lines, make, "");
  if (!v) return false;
  Document* d = v->document;
  if (runParser(v, parser, "ALL") != 0) return false;
  lexstrset(&d->parserName, parser);
  d->docOptions |= DOC_AUTOPARSE;
  Element* e = lexGetElement(d, lines / 2);
  while (e && (e->text.length == 0 || e->text.data[0] == ':' || e->text.data[0] == '.'))
    e = e->next;
  if (!e) return false;
  constexpr int kKeys = 1000;
  std::string text(e->text.data, e->text.length);
  auto t0 = Clock::now();
  for (int k = 0; k < kKeys; ++k) {
    text.insert(text.size() / 2, 1, static_cast<char>('a' + k % 26));
    if (text.size() > 200) text.erase(text.size() / 2, 150);
    if (lexputtext(text.c_str(), v, e, 0, 1) < 0) return false;
    v->currentElement = e;
    v->cursorColumn = v->cursorPosition = static_cast<int>(text.size() / 2) + 1;
    if (lextrig("", v, nullptr) < 0) return false;
  }
  double each = bench::ms(Clock::now() - t0) / kKeys;
  std::printf("%-7s keystroke in %d lines   editor %8.4f ms a keystroke   goal 1 ms   ratio %6.3f\n",
              what, lines, each, each / 1.0);
  return true;
}
}  // namespace

int main() {
  setenv("LC_ALL", "C", 1);
  std::string dir = bench::scratchDir();
  // The parsers' files in a directory of the benchmark's own on the editor path.
  std::string files = dir + "/editor_parse_bench.d";
  std::string mk = "mkdir -p '" + files + "'";
  if (std::system(mk.c_str()) != 0) return 1;
  std::ofstream(files + "/QUILCRX.DAT") << "CALL T\nDO T\nEND T\nIF T\nSAY T\nTHEN T\n";
  std::ofstream(files + "/QUILGML.MKP") << kTable;
  std::ofstream(files + "/QUILGML.SYM") << "* none\n";
  DocView* first = bench::startEditor("editor_parse_bench");
  if (!first) return 1;
  rp->flags &= ~ROOT_MSGON;
  lexstrset(&rp->libraryPath, files.c_str());
  int failed = 0;
  std::string text = dir + "/editor_parse_bench.txt";
  if (!full("REXX", "PRREXX", "ALL", 100000, rexxLine, text)) ++failed;
  if (!full("GML", "PRGML", "ALL NOSYM", 100000, gmlLine, text)) ++failed;
  if (!keystroke("REXX", "PRREXX", 1000000, rexxLine)) ++failed;
  if (!keystroke("GML", "PRGML", 1000000, gmlLine)) ++failed;
  std::remove(text.c_str());
  std::string rm = "rm -rf '" + files + "'";
  [[maybe_unused]] int rc = std::system(rm.c_str());
  std::remove(bench::logPath("editor_parse_bench").c_str());
  return failed ? 1 : 0;
}
