// Extension workspaces: a chain of blocks per document, freed with the document.
#include "internal.h"

#include <cstdint>
#include <cstdlib>

// Each block carries two hidden words before the caller's bytes: the neighbours in the chain.
struct MemBlockHeader {
  MemBlockHeader* next;
  MemBlockHeader* prev;
};

struct MemWorkSpace {
  MemBlockHeader* first;
};

extern "C" MemWorkSpace* MemCreateWorkSpace(uint32_t, uint32_t) {
  return static_cast<MemWorkSpace*>(std::calloc(1, sizeof(MemWorkSpace)));
}

extern "C" void* MemAllocate(MemWorkSpace* ws, size_t size) {
  if (!ws) return std::malloc(size ? size : 1);
  // A size that leaves no room for the hidden words is more than there is.
  if (size > SIZE_MAX - sizeof(MemBlockHeader)) return nullptr;
  auto* h = static_cast<MemBlockHeader*>(std::malloc(sizeof(MemBlockHeader) + size));
  if (!h) return nullptr;
  h->prev = nullptr;
  h->next = ws->first;
  if (ws->first) ws->first->prev = h;
  ws->first = h;
  return h + 1;
}

extern "C" void MemFree(MemWorkSpace* ws, void* block) {
  if (!block) return;
  if (!ws) {
    std::free(block);
    return;
  }
  auto* h = static_cast<MemBlockHeader*>(block) - 1;
  if (h->prev)
    h->prev->next = h->next;
  else
    ws->first = h->next;
  if (h->next) h->next->prev = h->prev;
  std::free(h);
}

extern "C" void MemDeleteWorkSpace(MemWorkSpace* ws) {
  if (!ws) return;
  for (MemBlockHeader* h = ws->first; h;) {
    MemBlockHeader* next = h->next;
    std::free(h);
    h = next;
  }
  std::free(ws);
}
