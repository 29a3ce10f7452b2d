// The pieces the working dialogs share.
#include "dialogs/dialog_common.h"

#include "commands/interpreter.h"
#include "files/typed.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "window/view_window.h"

#include <corvel/graphics.h>
#include <corvel/window.h>

#include <algorithm>
#include <vector>

namespace {
DocView* windowView() {
  ViewWindow* w = ViewWindow::current();
  return w ? w->shownView() : nullptr;
}
DocView* (*viewSource)() = windowView;
}  // namespace

void dialogwidth(corvel::IWindow& control, int characters) {
  corvel::ISize size = control.minimumSize();
  size.width = std::max<int>(size.width, control.font().avgCharWidth() * characters);
  control.setMinimumSize(size);
}

DocView* dialogcurrentview() { return viewSource(); }
void setdialogcurrentviewsource(DocView* (*source)()) { viewSource = source ? source : windowView; }

void dialogclosetypingunit(DocView* view) {
  if (view && lexviewalive(view)) lexpendingcheck(view, true);
}

int dialogissue(DocView* view, const char* word, const std::string& parameters) {
  return qulissuecmd(view, word, parameters.c_str());
}

void dialogmessage(DocView* view, int number, std::initializer_list<std::string> inserts) {
  std::vector<const char*> ins;
  for (const std::string& s : inserts) ins.push_back(s.c_str());
  lexmsgn(view, number, static_cast<int>(ins.size()), ins.data());
}

int dialogbox(DocView* view, int number, unsigned style,
              std::initializer_list<std::string> inserts) {
  std::vector<const char*> ins;
  for (const std::string& s : inserts) ins.push_back(s.c_str());
  return QulShowMsg(view, number, static_cast<int>(ins.size()), ins.data(), style, nullptr);
}

bool blockfindtext(DocView* view, std::string& text) {
  if (!rp || !view || !rp->blockType || !rp->blockFirst || rp->blockDocument != view->document)
    return false;
  const Element* e = rp->blockFirst;
  const std::string line(e->text.data ? e->text.data : "", e->text.length);
  long first = 1, last = static_cast<long>(line.size());
  const bool oneElement = rp->blockFirst == rp->blockLast;
  switch (rp->blockType) {
    case 1: break;
    case 2:
      first = rp->blockFirstColumn;
      last = rp->blockLastColumn;
      break;
    default:
      first = rp->blockFirstColumn;
      if (oneElement) last = rp->blockLastColumn - (rp->blockType == 4 ? 1 : 0);
      break;
  }
  if (first < 1) first = 1;
  text.clear();
  for (long c = first; c <= last && text.size() < kFindTextMax; ++c)
    text += c <= static_cast<long>(line.size()) ? line[c - 1] : ' ';
  return true;
}

bool ChoiceEditHandler::dispatchHandlerEvent(corvel::IEvent& e) {
  bool chosen = corvel::ISelectHandler::dispatchHandlerEvent(e);
  bool edited = corvel::IEditHandler::dispatchHandlerEvent(e);
  return chosen || edited;
}

void ChoiceEditHandler::attach(corvel::IWindow* page) {
  corvel::ISelectHandler::handleEventsFor(page);
  corvel::IEditHandler::handleEventsFor(page);
}

void ChoiceEditHandler::detach(corvel::IWindow* page) {
  corvel::ISelectHandler::stopHandlingEventsFor(page);
  corvel::IEditHandler::stopHandlingEventsFor(page);
}
