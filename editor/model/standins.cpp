// Least stand-ins for services of the editor modules that build on the model (undo, marks, the
// live-parse queue, the Edit API, extension binding, and the settings set-up).
// Each one goes when its module lands; none of them claims work it did not do.
#include "internal.h"

#include "platform/system/paths.h"

#include <cstdlib>
#include <cstring>
#include <string>

// ---- undo: no document has a store until CHECK exists, so nothing reaches these ----------------
void undorecordinsert(DocView*, Element*) {}
void undorecorddelete(DocView*, Element* element) { lexdestroyelem(element); }
void undorecordchange(DocView*, Element*) {}
void undorecordcursor(DocView*, Element*, int) {}
void undosetrecording(UndoStore*, int) {}
int undorecordingon(UndoStore*) { return 0; }
void undodropopen(UndoStore*) {}

// ---- marks: reports of changed and deleted marks --------------------------------------------
extern "C" void lexmarkdirty(Document* d, Mark* m) {
  if (m->dirtyReported) return;
  auto* n = static_cast<MarkNode*>(std::malloc(sizeof(MarkNode)));
  if (!n) return;
  m->dirtyReported = 1;
  n->mark = m;
  n->next = d->dirtyMarks;
  d->dirtyMarks = n;
}

// Marks are made by the mark module only; until it exists no element carries one.
extern "C" void lexmarkdelete(Document*, Mark*) {}
extern "C" void lexmarktrig(DocView*) {}
extern "C" void lexmarkshift(DocView*, Element*, int, int, int) {}

// ---- live-parse queue -----------------------------------------------------------------------
// Until the queue exists nothing is queued and no parser runs: queuing verbs do nothing (a text
// change must not fail for want of a queue), a parse answers "no parser" (-3).
extern "C" int lextrig(const char* verb, DocView*, Element*) {
  std::string v = verb ? verb : "";
  if (v == "CH" || v == "DEL" || v == "PR" || v == "DROP") return 0;
  if (v.find_first_not_of(' ') == std::string::npos || v == "FP") return -3;
  return -1;
}
extern "C" int lexdrop(Document*, Element* e) {
  e->flags &= ~(ELEM_PEND_CH | ELEM_PEND_DEL | ELEM_PEND_PR);
  return 0;
}
void lexfreeparsequeue(Document* d) {
  for (ParseQueueBlock* b = d->parseQueue; b;) {
    ParseQueueBlock* older = b->older;
    std::free(b);
    b = older;
  }
  d->parseQueue = nullptr;
}

// ---- find history ---------------------------------------------------------------------------
void findhistoryforget(Document*, Element*) {}

// ---- Edit API and extension binding ---------------------------------------------------------
extern "C" int EditRemoveMessage(EditHandle*, Element*) { return 0; }  // no message lines yet
extern "C" int loxecmd2(const char*, const char*, DocView*, Element*) { return -10; }
extern "C" void loxecmdterm(Document*) {}

extern "C" char* qultmpdir(char* buffer, size_t size) {
  if (!size) return buffer;
  std::string inst = std::string(rp && rp->instanceName ? rp->instanceName : "Editor") + "TMPDIR";
  UpStrNls(inst.data());
  std::string dir;
  for (const char* n : {inst.c_str(), "TMPDIR"})
    if (const char* v = std::getenv(n); v && *v) {
      dir = v;
      break;
    }
  if (dir.empty()) dir = platform::system::temporaryDirectory();
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::strncpy(buffer, dir.c_str(), size - 1);
  buffer[size - 1] = 0;
  return buffer;
}
