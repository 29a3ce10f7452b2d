// NAVX OPEN over a C source whose classes and fonts are set as a C parser sets them: 50,000 lines
// with 2,000 functions of six calls each, and 4,000 functions of three calls each at the same
// line count. The
// reference is `ctags -x --c-kinds=f` over the same file. The graph's layout, a zoom step and a
// scroll are timed apart on the 2,000 nodes and 12,000 links.
#include "../common/editor_bench.h"
#include "navx.h"
#include "window.h"

#include "quiledit/extension.h"

#include <corvel/application.h>
#include <corvel/test_responder.h>

#include <fstream>

extern "C" int qlqli(DocView* view, const char* line);
extern "C" int QuilExit(char*);

namespace {
struct Source {
  std::vector<std::string> text, fonts;
  std::vector<int> headers;  // line numbers from 1
};

// `functions` functions over `lines` lines, each calling `calls` others.
Source make(int functions, int lines, int calls) {
  Source s;
  int body = lines / functions - 1;
  for (int f = 0; f < functions; ++f) {
    std::string name = "fn" + std::to_string(f);
    s.text.push_back("int " + name + " (void)");
    s.fonts.push_back("KKKK" + std::string(name.size(), 'F') + "KP" + std::string(5, 'K'));
    s.headers.push_back(static_cast<int>(s.text.size()));
    for (int b = 0; b < body; ++b) {
      if (b < calls) {
        std::string callee = "fn" + std::to_string((f * 7 + b * 13 + 1) % functions);
        s.text.push_back("  " + callee + "(x);");
        s.fonts.push_back("KK" + std::string(callee.size(), 'F') + "PKPP");
      } else {
        s.text.push_back("  x = x + 1;");
        s.fonts.push_back(std::string(12, 'K'));
      }
    }
  }
  return s;
}

double openTime(DocView* start, const Source& s, const std::string& file) {
  {
    std::ofstream out(file);
    for (auto& t : s.text) out << t << '\n';
  }
  qlqli(start, ("QL " + file).c_str());
  DocView* v = rp->currentDocument->views;
  v->includeMask = 0xFFFFFFFFu;
  qlqli(v, "SET PARSER CPARTEST");
  qlqli(v, "SET CLASSES DATA FUNCTION");
  EditHandle* h = EditGetContext(v->document);
  Element* e = v->document->top->next;
  size_t next = 0;
  for (size_t i = 0; e && i < s.text.size(); ++i, e = e->next) {
    lexfont2(s.fonts[i].c_str(), v, e);
    if (next < s.headers.size() && s.headers[next] == static_cast<int>(i) + 1) {
      EditSetCursor(h, e, 1);
      qlqli(v, "SET CLASS FUNCTION");
      ++next;
    }
  }
  EditSetCursor(h, v->document->top->next, 1);
  auto t0 = bench::Clock::now();
  qlqli(v, "NAVX OPEN");
  return bench::ms(bench::Clock::now() - t0);
}
}  // namespace

int main() {
  setenv("LC_ALL", "C", 1);
  corvel::testkit::ensureApplication();
  std::string dir = bench::scratchDir();
  DocView* start = bench::startEditor("qxnavx_bench");
  if (!start) return 1;
  std::string file1 = dir + "/qxnavx_bench_2000.c", file2 = dir + "/qxnavx_bench_4000.c";
  Source s1 = make(2000, 50000, 6), s2 = make(4000, 50000, 3);  // 12,000 calls each
  double open1 = openTime(start, s1, file1);
  qxnavx::NNavigator* nav = qxnavx::navigatorOf(file1);
  if (!nav || !nav->window) {
    std::fprintf(stderr, "no navigator\n");
    return 1;
  }
  size_t procs = nav->outline.procs.size(), links = nav->window->graph()->links().size();
  navwidget::IGraphControl* g = nav->window->graph();
  double layout = bench::bestOf3([&] { g->layout(); return true; });
  double zoom = bench::bestOf3([&] {
    g->setZoomStep(g->zoomStep() == 10 ? 13 : 10);
    corvel::IApplication::processEvents();
    return true;
  });
  double scroll = bench::bestOf3([&] {
    g->scrollTo({g->scrollPosition().x + 200, g->scrollPosition().y + 200});
    corvel::IApplication::processEvents();
    return true;
  });
  double open2 = openTime(start, s2, file2);
  double ctags = bench::bestOf3([&] { return bench::runTool({"ctags", "-x", "--c-kinds=f", file1}); });
  std::printf("NAVX OPEN, %zu functions, %zu links, 50,000 lines: %.1f ms\n", procs, links, open1);
  std::printf("NAVX OPEN, 4,000 functions, 12,000 calls, 50,000 lines: %.1f ms (%.2fx the 2,000)\n", open2,
              open2 / open1);
  std::printf("ctags -x --c-kinds=f: %.1f ms; ratio %.1f\n", ctags, open1 / ctags);
  std::printf("layout %.1f ms, zoom step %.1f ms, scroll %.1f ms\n", layout, zoom, scroll);
  QuilExit(nullptr);
  std::remove(file1.c_str());
  std::remove(file2.c_str());
  std::remove(bench::logPath("qxnavx_bench").c_str());
  return 0;
}
