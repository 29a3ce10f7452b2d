// Owned texts and the byte strings of elements.
#include "internal.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

char* lexstrdup(const char* text) { return text ? lexstrndup(text, std::strlen(text)) : nullptr; }

char* lexstrndup(const char* text, size_t length) {
  auto* p = static_cast<char*>(std::malloc(length + 1));
  if (!p) return nullptr;
  if (length) std::memcpy(p, text, length);
  p[length] = 0;
  return p;
}

void lexstrset(char** field, const char* text) {
  char* copy = text ? lexstrdup(text) : nullptr;
  std::free(*field);
  *field = copy;
}

// ---------------------------------------------------------------------------------------------
// The text arena. The first text of a new element (an insertion, a line read by LOAD) is packed
// into a shared chunk, with no allocation of its own and so none of the allocator's overhead
// for it. A chunk goes when the last text in it goes. A text that grows later moves to an
// allocation of its own, so every byte of a chunk is handed out once: what a chunk can keep
// that is no longer used is bounded by the texts first put into it.
//
// Like the element pool, the arena is shared by every document, and two documents may be changed
// at once (the window thread and a job holding its own document): the chunks are taken, found
// and given back under a lock. The bytes of a text are only touched by whoever holds its
// document.
// ---------------------------------------------------------------------------------------------
namespace {
struct TextChunk {
  char* begin;
  size_t size;
  size_t used;
  size_t live;  // texts that still lie in the chunk
};
constexpr size_t kChunkSize = size_t{1} << 20;

// A chunk is mapped with its pages in place: a document read at once then takes its memory in
// a few large steps rather than a page fault for every 4 KB of text.
char* mapChunk() {
  return static_cast<char*>(mappedpages(kChunkSize));
}

std::vector<TextChunk*>& chunks() {  // by address
  static auto* list = new std::vector<TextChunk*>;
  return *list;
}
TextChunk* openChunk = nullptr;  // the one new texts go to
std::mutex arenaLock;

TextChunk* chunkOf(const char* p) {
  auto& list = chunks();
  if (list.empty()) return nullptr;
  auto at = std::upper_bound(list.begin(), list.end(), p,
                             [](const char* q, const TextChunk* c) { return q < c->begin; });
  if (at == list.begin()) return nullptr;
  TextChunk* c = *(at - 1);
  return p < c->begin + c->size ? c : nullptr;
}

// A chunk no text lies in any more: the open one starts again, another goes.
void settle(TextChunk* c) {
  if (c->live) return;
  if (c == openChunk) {
    c->used = 0;  // empty again: it takes the next texts from its start
    return;
  }
  auto& list = chunks();
  list.erase(std::lower_bound(list.begin(), list.end(), c,
                              [](const TextChunk* x, const TextChunk* y) {
                                return x->begin < y->begin;
                              }));
  ::munmap(c->begin, c->size);
  delete c;
}

void releaseIn(TextChunk* c) {
  --c->live;
  settle(c);
}

// The open chunk has room for `bytes`, a new one opened where it had not; false when no
// memory is left.
bool roomFor(size_t bytes) {
  if (!openChunk || openChunk->size - openChunk->used < bytes) {
    auto* c = new (std::nothrow) TextChunk{nullptr, kChunkSize, 0, 0};
    if (!c) return false;
    c->begin = mapChunk();
    auto& list = chunks();
    if (!c->begin) {
      delete c;
      return false;
    }
    try {
      list.insert(std::upper_bound(list.begin(), list.end(), c,
                                   [](const TextChunk* x, const TextChunk* y) {
                                     return x->begin < y->begin;
                                   }),
                  c);
    } catch (const std::bad_alloc&) {
      ::munmap(c->begin, c->size);
      delete c;
      return false;
    }
    TextChunk* old = openChunk;
    openChunk = c;
    if (old && old->live == 0) {
      ++old->live;  // let the release below free the chunk left behind
      releaseIn(old);
    }
  }
  return true;
}

char* takeFromArena(size_t bytes) {
  if (bytes > kChunkSize || !roomFor(bytes)) return nullptr;
  char* p = openChunk->begin + openChunk->used;
  openChunk->used += bytes;
  openChunk->live++;
  return p;
}

// A span holds its chunk by this many texts, so that no text given back while it is held
// can leave the chunk empty under it.
constexpr size_t kSpanHold = size_t{1} << 40;
// A span takes at most this much of a chunk at a time (more only for a longer text): what it
// leaves unused goes back only while nothing was placed after it, and with another taker at
// work at once (a second LOAD, the window thread) that is lost while the chunk lives.
constexpr size_t kSpanPiece = size_t{64} << 10;
}  // namespace

bool lexstrassignnew(LexString& s, const char* data, size_t length) {
  if (s.data || length == 0) return lexstrassign(s, data, length);
  char* p;
  {
    std::lock_guard<std::mutex> guard(arenaLock);
    p = takeFromArena(length + 1);
  }
  if (!p) return lexstrassign(s, data, length);
  std::memcpy(p, data, length);
  p[length] = 0;
  s.data = p;
  s.length = static_cast<uint32_t>(length);
  return true;
}

bool arenaspan(ArenaSpan& span, size_t least) {
  arenaspanend(span);
  std::lock_guard<std::mutex> guard(arenaLock);
  if (least > kChunkSize || !roomFor(least)) return false;
  TextChunk* c = openChunk;
  span.chunk = c;
  span.begin = c->begin + c->used;
  span.size = std::min(c->size - c->used, std::max(least, kSpanPiece));
  span.used = span.texts = 0;
  c->used += span.size;
  c->live += kSpanHold;
  return true;
}

void arenaspanend(ArenaSpan& span) {
  auto* c = static_cast<TextChunk*>(span.chunk);
  if (!c) return;
  std::lock_guard<std::mutex> guard(arenaLock);
  // The bytes the span left unused go back where no later text was placed after them.
  if (c == openChunk && c->begin + c->used == span.begin + span.size)
    c->used = static_cast<size_t>(span.begin - c->begin) + span.used;
  c->live -= kSpanHold - span.texts;
  settle(c);
  span = ArenaSpan{};
}

bool spanassign(LexString& s, const char* data, size_t length, ArenaSpan& span) {
  if (s.data || length == 0) return lexstrassign(s, data, length);
  if (span.size - span.used < length + 1 && !arenaspan(span, length + 1))
    return lexstrassign(s, data, length);
  char* p = span.begin + span.used;
  std::memcpy(p, data, length);
  p[length] = 0;
  span.used += length + 1;
  span.texts++;
  s.data = p;
  s.length = static_cast<uint32_t>(length);
  return true;
}

bool lexstrassign(LexString& s, const char* data, size_t length) {
  if (length == 0) {
    lexstrfree(s);
    return true;
  }
  bool chunk = false;
  if (s.data) {
    std::lock_guard<std::mutex> guard(arenaLock);
    chunk = chunkOf(s.data) != nullptr;
  }
  if (chunk && length <= s.length) {
    // Within the bytes the text already has in its chunk.
    std::memmove(s.data, data, length);
  } else if (chunk || !s.data || malloc_usable_size(s.data) < length + 1 ||
             malloc_usable_size(s.data) > 2 * length + 33) {
    // Texts are allocated to size: a document of many lines keeps little slack.
    auto* p = static_cast<char*>(std::malloc(length + 1));
    if (!p) return false;
    std::memmove(p, data, length);
    lexstrfree(s);
    s.data = p;
  } else {
    std::memmove(s.data, data, length);
  }
  s.data[length] = 0;
  s.length = static_cast<uint32_t>(length);
  return true;
}

void lexstrfree(LexString& s) {
  if (s.data) {
    std::unique_lock<std::mutex> guard(arenaLock);
    if (TextChunk* c = chunkOf(s.data)) {
      releaseIn(c);
    } else {
      guard.unlock();
      std::free(s.data);
    }
  }
  s.data = nullptr;
  s.length = 0;
}
