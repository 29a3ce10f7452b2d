// Extension binding: a command word or parser name that the editor does not know becomes a
// linked plug-in module ("QX" + name, else the name itself), called through QuilEntry (kind 1)
// or LScompCall2 (kind 2), told when documents end, and unlinked by UNLINK or at the end.
#include "model/internal.h"
#include "commands/tables.h"
#include "commands/seams.h"

#include "platform/system/library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct LinkedExtension {
  LinkedExtension* next;
  char* name;       // upper case, as asked for: the key of the list
  void* entry;
  uint8_t kind;     // 1 QuilEntry, 2 LScompCall2
  platform::system::Library* library;
  uint16_t slotOffset;
  QuilDocExitFn docExit;
};

// Newest first.
LinkedExtension* linkedExtensions = nullptr;

LinkedExtension* findModule(const char* name) {
  for (LinkedExtension* m = linkedExtensions; m; m = m->next)
    if (std::strcmp(m->name, name) == 0) return m;
  return nullptr;
}

// The documents of the chain, taken under the chain lock; the lock is not held while modules
// run, since they call back into the editor.
std::vector<Document*> chainSnapshot() {
  std::vector<Document*> out;
  if (!rp) return out;
  std::lock_guard<std::mutex> guard(lexchainlock());
  Document* first = rp->currentDocument;
  if (!first) return out;
  Document* d = first;
  do {
    out.push_back(d);
    d = d->next;
  } while (d && d != first);
  return out;
}

bool inChain(Document* doc) {
  for (Document* d : chainSnapshot())
    if (d == doc) return true;
  return false;
}

uint32_t* slotOf(Document* d, const LinkedExtension* m) {
  if (!d || !d->extensionSlots) return nullptr;
  return reinterpret_cast<uint32_t*>(static_cast<char*>(d->extensionSlots) + m->slotOffset);
}

// Makes the view's document and view current as a kind-1 module expects them.
void makeCurrent(DocView* view) { lexmakeviewcurrent(view); }

bool elementOf(Document* d, Element* e) {
  if (!d || !e) return false;
  for (Element* p = d->top; p; p = p->next)
    if (p == e) return true;
  return false;
}

int callKind2(LinkedExtension* m, DocView* view, Element* element, const char* parms) {
  Document* d = view ? view->document : nullptr;
  auto fn = reinterpret_cast<LScompCall2Fn>(m->entry);
  if (d && !d->extensionSlots) {
    size_t size = static_cast<size_t>(rp->extensionSlotBytes);
    void* block = MemAllocate(d->workspace, size ? size : 4);
    if (!block) return -8;
    std::memset(block, 0xFF, size ? size : 4);
    d->extensionSlots = block;
  }
  EditHandle handle{rp, view, d, d ? d->workspace : nullptr, 0, 0, 0};
  uint32_t* slot = slotOf(d, m);
  if (slot && *slot == LS_SLOT_NOT_STARTED) {
    *slot = 0;
    if (fn(&handle, LS_REASON_START, element, parms, slot) != 0) {
      // Every kind-2 module counts as not started in this document again.
      if (lexviewalive(view) && d->extensionSlots)
        std::memset(d->extensionSlots, 0xFF, static_cast<size_t>(rp->extensionSlotBytes));
      return -10;
    }
    if (!lexviewalive(view)) return 0;
    slot = slotOf(d, m);
  }
  return fn(&handle, LS_REASON_COMMAND, element, parms, slot);
}

int callKind1(LinkedExtension* m, DocView* view, Element* element, const char* parms) {
  Element* remembered = nullptr;
  int32_t rememberedColumn = 0;
  bool restore = false;
  if (view && view->currentElement != element && element) {
    remembered = view->currentElement;
    rememberedColumn = view->cursorColumn;
    view->currentElement = element;
    restore = true;
  }
  makeCurrent(view);

  std::string copy = parms ? parms : "";
  int rc = reinterpret_cast<QuilEntryFn>(m->entry)(copy.data());

  // The module may have ended the view or deleted the element meanwhile.
  if (restore && lexviewalive(view) && elementOf(view->document, remembered)) {
    Document* d = view->document;
    view->currentElement = remembered;
    view->cursorColumn = view->cursorPosition = rememberedColumn;
    int32_t limit = static_cast<int32_t>(remembered->text.length) + 1;
    if (view->cursorPosition > limit) view->cursorPosition = limit;
    if (view->cursorPosition < 1) view->cursorPosition = 1;
    if (d->textMode == 1) {
      int type = lexelembytetype(remembered, view->cursorPosition);
      if (type == 2 || type == 3) {
        view->cursorPosition++;
        view->cursorColumn++;
      }
    }
  }
  return rc;
}

// Adds 4 bytes for a new kind-2 module to every document's slot block that exists.
int growSlotBlocks(uint16_t offset) {
  const size_t size = static_cast<size_t>(offset) + 4;
  int rc = 0;
  for (Document* d : chainSnapshot()) {
    if (!d->extensionSlots) continue;
    void* block = MemAllocate(d->workspace, size);
    if (!block) {
      // A block of the old size must not stay: the new module's word would lie past its end.
      // The document gets a new block on its next call, every module starting again there.
      MemFree(d->workspace, d->extensionSlots);
      d->extensionSlots = nullptr;
      rc = -8;
      continue;
    }
    std::memset(block, 0xFF, size);
    std::memcpy(block, d->extensionSlots, size - 4);
    MemFree(d->workspace, d->extensionSlots);
    d->extensionSlots = block;
  }
  return rc;
}

LinkedExtension* linkModule(DocView* view, const char* name, int& rc) {
  rc = -10;
  // A module name, never a path: a name with a separator loads nothing.
  if (!*name || std::strchr(name, '/') || std::strchr(name, '\\')) return nullptr;
  if (const char* dot = std::strrchr(name, '.'); dot && strcasecmp(dot, ".DLL") != 0)
    return nullptr;

  platform::system::Library library = platform::system::Library::load(std::string("QX") + name);
  if (!library) library = platform::system::Library::load(name);
  if (!library) return nullptr;

  uint8_t kind = 0;
  void* entry = library.entry("QuilEntry");
  if (entry) {
    kind = 1;
  } else if ((entry = library.entry("LScompCall2"))) {
    kind = 2;
  } else {
    return nullptr;  // the library is unloaded as it goes
  }

  auto* m = static_cast<LinkedExtension*>(std::calloc(1, sizeof(LinkedExtension)));
  char* copy = m ? lexstrdup(name) : nullptr;
  auto* held = copy ? new (std::nothrow) platform::system::Library(std::move(library)) : nullptr;
  if (!held) {
    std::free(copy);
    std::free(m);
    lexmsgn(view, 323, 0, nullptr);
    lexmsgn(view, 5, 0, nullptr);
    rc = -8;
    return nullptr;
  }
  m->name = copy;
  m->entry = entry;
  m->kind = kind;
  m->library = held;
  m->docExit = held->entryAs<void(uint32_t)>("QuilDocExit");
  m->next = linkedExtensions;
  linkedExtensions = m;

  if (kind == 2) {
    m->slotOffset = static_cast<uint16_t>(rp->extensionSlotBytes);
    rp->extensionSlotBytes += 4;
    if (growSlotBlocks(m->slotOffset) != 0) {
      rc = -8;
      return nullptr;  // the module stays linked
    }
  }
  rc = 0;
  return m;
}

void endInDocument(LinkedExtension* m, Document* d) {
  uint32_t* slot = slotOf(d, m);
  if (m->kind != 2 || !slot || *slot == LS_SLOT_NOT_STARTED) return;
  EditHandle handle{d->root ? d->root : rp, d->views, d, d->workspace, 0, 0, 0};
  reinterpret_cast<LScompCall2Fn>(m->entry)(&handle, LS_REASON_END, nullptr, nullptr, slot);
}

int unlinkModule(DocView* view, const char* parms) {
  const char* p = SkipLeadingBlanks(parms ? parms : "");
  std::string word(p, SkipToNextBlank(p));
  if (word.size() > 32) word.resize(32);
  if (word.empty()) {
    lexmsgn(view, 78, 0, nullptr);
    return -2;
  }
  UpStrNls(word.data());
  LinkedExtension* m = findModule(word.c_str());
  if (!m) {
    char insert[112];
    std::snprintf(insert, sizeof insert, "%.100s", word.c_str());
    const char* ins[] = {insert};
    lexmsgn(view, 141, 1, ins);
    return -1;
  }
  if (m->kind == 2) {
    for (Document* d : chainSnapshot())
      if (inChain(d)) endInDocument(m, d);
  } else if (auto exitFn = m->library->entryAs<int(char*)>("QuilExit")) {
    if (view && lexviewalive(view)) makeCurrent(view);
    std::string text = p;
    exitFn(text.data());
  }
  // The module may have unlinked itself meanwhile; only a record still in the list goes.
  for (LinkedExtension** q = &linkedExtensions; *q; q = &(*q)->next)
    if (*q == m) {
      *q = m->next;
      delete m->library;
      std::free(m->name);
      std::free(m);
      break;
    }
  return 0;
}

}  // namespace

extern "C" int loxecmd2(const char* name, const char* parms, DocView* view, Element* element) {
  if (!rp || !name) return -10;
  if (view && !lexviewalive(view)) view = nullptr;
  std::string upper;
  try {
    upper = name;
  } catch (const std::bad_alloc&) {
    return -8;
  }
  UpStrNls(upper.data());

  LinkedExtension* m = findModule(upper.c_str());
  if (!m) {
    int rc;
    m = linkModule(view, upper.c_str(), rc);
    if (!m) return rc;
  }
  return m->kind == 1 ? callKind1(m, view, element, parms) : callKind2(m, view, element, parms);
}

extern "C" void loxecmdterm(Document* d) {
  if (!d || !rp) return;
  for (LinkedExtension* m = linkedExtensions; m; m = m->next) {
    if (m->docExit) {
      if (rp->currentDocument != d) {
        char command[32];
        std::snprintf(command, sizeof command, "DOCNUM %u", d->docNum);
        lexgodoc(nullptr, command, 1);
      }
      m->docExit(d->docNum);
    }
    endInDocument(m, d);
  }
}

extern "C" int loxunld(DocView* view, char* parms) { return unlinkModule(view, parms); }

// UNLINK is the binding's command: its row of the command table.
extern "C" int qlunlink(DocView* view, char* parameters) { return unlinkModule(view, parameters); }
namespace {
const bool g_installed = installcommands({{"UNLINK", qlunlink, 1, -1}});
}  // namespace

extern "C" void loxunlinkall() {
  while (linkedExtensions) {
    std::string name = linkedExtensions->name;
    LinkedExtension* before = linkedExtensions;
    unlinkModule(nullptr, name.c_str());
    if (linkedExtensions == before) break;  // cannot happen: the record was found by name
  }
}

extern "C" void loxqecmd(char* buffer, size_t size) {
  if (!buffer || !size) return;
  size_t used = strnlen(buffer, size - 1);
  buffer[used] = 0;
  for (LinkedExtension* m = linkedExtensions; m; m = m->next) {
    int n = std::snprintf(buffer + used, size - used, " %s", m->name);
    if (n < 0 || static_cast<size_t>(n) >= size - used) {
      buffer[size - 1] = 0;
      return;
    }
    used += static_cast<size_t>(n);
  }
}
