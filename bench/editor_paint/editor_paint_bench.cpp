// The text window of a ring window, offscreen: (1) a full repaint of a 50-row view whose rows
// mix eight fonts, from the window's cells; (2) every row of that view stored anew with other
// fonts and repainted; (3) 1,000 page-down keys through a document of 1,000,000 elements, each
// with its refresh and repaint; (4) typed characters, counting the rows each one repaints.
// `sed -n` printing one page of the same text from a file is the reference for a page.
#include "../common/editor_bench.h"
#include "commands/interpreter.h"
#include "commands/keys.h"
#include "model/internal.h"
#include "commands/rings.h"
#include "screen/screen.h"
#include "window/view_window.h"

#include <corvel/corvel.h>
#include <corvel/test_responder.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
using bench::Clock;
using bench::median;
using bench::ms;

std::string line(int i) { return bench::numberedLine(i, 100); }

}  // namespace

int main() {
  constexpr int N = 1000000, ROWS = 50, PAGES = 1000, REPAINTS = 200, KEYS = 200;
  corvel::testkit::ensureApplication();
  DocView* v = bench::startEditor("editor_paint_bench");
  if (!v) return 1;
  Document* d = v->document;
  Element* after = d->top;
  for (int i = 1; i <= N; ++i) {
    if (lexinsert(line(i).c_str(), v, after) != 0) return 1;
    after = after->next;
  }
  char noWrap[] = "set wrap off";
  qlqli(v, noWrap);
  installringwindows();
  if (ringwindow(v, nullptr) != 0 || !v->window) return 1;
  ViewWindow* w = v->window;
  PlainTextWindow* t = w->text();
  const int cw = t->cellWidth(), ch = t->cellHeight();
  w->editFrame()->moveSizeToClient(corvel::IRectangle(0, 0, 130 * cw, (ROWS + 4) * ch));
  w->editFrame()->show();
  corvel::testkit::processEvents(50);
  v->currentElement = lexGetElement(d, N / 2);
  lexraise(v, REFRESH_VIEW);
  lexsshow(v);
  corvel::testkit::processEvents(20);
  // The frame's lines take some height: it is trimmed to leave the text window its rows.
  if (t->gridRows() != ROWS) {
    const corvel::ISize client = w->editFrame()->clientRect().size();
    w->editFrame()->moveSizeToClient(
        corvel::IRectangle(0, 0, client.width, client.height - (t->gridRows() - ROWS) * ch));
    corvel::testkit::processEvents(50);
    lexraise(v, REFRESH_VIEW);
    lexsshow(v);
  }
  const int rows = t->gridRows(), columns = t->gridColumns();

  // Eight looks: plain, bold, italic, underline and mixes, in several colours.
  const uint16_t looks[8] = {0x00F0, 0x10F4, 0x20F1, 0x80F2, 0x30F9, 0x90FC, 0xA0F5, 0xB0F0};
  for (int k = 0; k < 8; ++k) v->classAttributes['A' + k] = looks[k];
  std::vector<std::string> texts(static_cast<size_t>(rows)), fontsA(texts.size()), fontsB(texts.size());
  for (int r = 0; r < rows; ++r) {
    texts[r] = line(r + 1);
    texts[r].resize(static_cast<size_t>(columns), ' ');
    fontsA[r].resize(static_cast<size_t>(columns));
    fontsB[r].resize(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      fontsA[r][c] = static_cast<char>('A' + (c / 7 + r) % 8);
      fontsB[r][c] = static_cast<char>('A' + (c / 5 + r + 3) % 8);
    }
  }
  auto* device = static_cast<EditTextDevice*>(t->device());
  t->beginPaint();
  for (int r = 0; r < rows; ++r) t->drawRow(r, 0, columns, texts[r].c_str(), fontsA[r].c_str());
  t->repaintRows();
  t->endPaint();

  // (1) The whole window painted again from its cells.
  const corvel::IRectangle all(corvel::IPoint(0, 0), t->size());
  v->refreshLevel = 0;
  const long outputs0 = device->textOutputs();
  auto p0 = Clock::now();
  for (int k = 0; k < REPAINTS; ++k) {
    t->beginPaint();
    t->paint(all);
    t->endPaint();
  }
  auto p1 = Clock::now();
  const double runsPerRepaint = static_cast<double>(device->textOutputs() - outputs0) / REPAINTS;

  // (2) Every row stored with other fonts, then repainted.
  auto s0 = Clock::now();
  for (int k = 0; k < REPAINTS; ++k) {
    t->beginPaint();
    const auto& fonts = k % 2 ? fontsA : fontsB;
    for (int r = 0; r < rows; ++r) t->drawRow(r, 0, columns, texts[r].c_str(), fonts[r].c_str());
    t->repaintRows();
    t->endPaint();
  }
  auto s1 = Clock::now();
  for (int k = 0; k < 8; ++k) v->classAttributes['A' + k] = 0;

  // (3) Page down, refresh and repaint.
  for (const char* name : {"PGDN"}) lexseta(v, keynumber(name, 0), "", 0, 0);
  v->currentElement = lexGetElement(d, 1);
  lexraise(v, REFRESH_VIEW);
  lexsshow(v);
  const int pgdn = keynumber("PGDN", 0);
  std::vector<double> pages;
  for (int k = 0; k < PAGES; ++k) {
    auto g0 = Clock::now();
    runkeyaction(v, pgdn);
    corvel::IApplication::processEvents();
    pages.push_back(ms(Clock::now() - g0));
  }
  const int reached = v->currentElement ? v->currentElement->visibleNumber : 0;

  // (4) Typed characters: the rows each repaints.
  const long typed0 = device->textOutputs();
  auto k0 = Clock::now();
  for (int k = 0; k < KEYS; ++k) runkeyaction(v, 'x');
  auto k1 = Clock::now();
  const double outputsPerKey = static_cast<double>(device->textOutputs() - typed0) / KEYS;

  // The reference: sed printing one page of the same text.
  std::string file = bench::scratchDir() + "/editor_paint_bench.txt";
  {
    std::ofstream out(file);
    for (int i = 1; i <= N; ++i) out << line(i) << '\n';
  }
  bool ok = true;
  std::vector<double> sedTimes;
  for (int k = 0; k < 5; ++k) {
    const int first = N / 2 + k * ROWS;
    const std::string script = std::to_string(first) + "," + std::to_string(first + ROWS - 1) + "p;" +
                               std::to_string(first + ROWS) + "q";
    auto r0 = Clock::now();
    ok = bench::runTool({"sed", "-n", script, file}) && ok;
    sedTimes.push_back(ms(Clock::now() - r0));
  }
  std::remove(file.c_str());
  std::remove(bench::logPath("editor_paint_bench").c_str());

  const double repaint = ms(p1 - p0) / REPAINTS, store = ms(s1 - s0) / REPAINTS;
  const double page = median(pages), sed = median(sedTimes);
  std::printf("window                         %d rows of %d columns, cells %dx%d\n", rows, columns, cw, ch);
  std::printf("full repaint from the cells    %.3f ms (goal under 4 ms), %.1f text outputs\n", repaint,
              runsPerRepaint);
  std::printf("every row stored and repainted %.3f ms\n", store);
  std::printf("page down with refresh         %.3f ms median of %d (goal under 2 ms), at element %d\n",
              page, PAGES, reached);
  std::printf("typed character                %.3f ms, %.2f text outputs each\n", ms(k1 - k0) / KEYS,
              outputsPerKey);
  std::printf("sed -n printing that page      %.2f ms%s (median of 5)\n", sed, ok ? "" : " (sed failed)");
  std::printf("ratio page / sed               %.2e\n", page / sed);
  removeringwindows();
  return 0;
}
