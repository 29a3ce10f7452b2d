// Document locks: the process-wide chain lock and, per document, an access lock that admits
// many readers or one writer. SUBMIT jobs, printing and the end of a document take them; while
// a document is locked its views are read-only to everyone but the writer.
#include "internal.h"
#include "hooks.h"
#include "quiledit/parse_queue.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace {
const char* const kErrorTitle = "QUIL - ZRN9000E Error";

void errorBox(const char* text) { lexhookbox(kErrorTitle, text); }

// Under the chain lock: after the document with the highest number, made current.
void linkIntoChain(Document* d) {
  Document* first = rp->currentDocument;
  if (!first) {
    d->next = d;
  } else if (!lexdocalive(d)) {
    Document* highest = first;
    Document* p = first;
    do {
      if (p->docNum > highest->docNum) highest = p;
      p = p->next;
    } while (p != first);
    d->next = highest->next;
    highest->next = d;
  }
  rp->currentDocument = d;
}

void setReadOnly(Document* d, bool on) {
  for (DocView* v = d->views; v; v = v->next) {
    if (on)
      v->viewFlags |= VIEW_READONLY;
    else if (!(v->viewFlags & VIEW_READONLYFILE))
      v->viewFlags &= ~VIEW_READONLY;
  }
}

// The lock words are shared by every thread that locks; the record keeps them as plain words
// for its layout, so each access goes through an atomic view of the word.
std::atomic_ref<int32_t> stateOf(Document* d) { return std::atomic_ref<int32_t>(d->lockState); }
std::atomic_ref<uint32_t> ownerOf(Document* d) {
  return std::atomic_ref<uint32_t>(d->lockOwnerThread);
}

bool ownedByCaller(Document* d) { return ownerOf(d).load() == lexthreadid(); }

// The views and the undo store belong to the window thread: a lock that another thread takes or
// gives back hands that part of its work over and waits for it, so that no command is half done
// on the document when the lock is granted, and none sees it half released.
void markLocked(void* context) { setReadOnly(static_cast<Document*>(context), true); }

// The last lock is gone: the views are writable again, the elements a parse left to delete go,
// and a checkpoint closes what the holder changed.
void releaseViews(void* context) {
  auto* d = static_cast<Document*>(context);
  setReadOnly(d, false);
  if (DocView* view = d->views) {
    lexpendingdeleteflush(view);
    if (modelhooks.checkpoint) modelhooks.checkpoint(view);
  }
}

// Waits as long as needed for the document's access lock. The window thread does not just
// block: a writer that holds the lock hands its own commands and the work of its unlock to the
// window thread, so there the wait goes on handling events until the lock is free.
void waitForAccess(Document* d) {
  while (!d->accessSemaphore->try_lock()) {
    if (!modelhooks.serveWindow || !modelhooks.serveWindow()) {
      d->accessSemaphore->lock();
      return;
    }
  }
}

// Under the chain lock: the last count of a deleted document takes its workspace with it.
void dropWorkspaceIfDeleted(Document* d) {
  if (d->lockCount == 0 && stateOf(d).load() == -1 && d->workspace) {
    MemDeleteWorkSpace(d->workspace);
    d->workspace = nullptr;
    d->extensionSlots = nullptr;
  }
}
}  // namespace

extern "C" uint32_t lexthreadid() { return static_cast<uint32_t>(gettid()); }

extern "C" uint32_t lexlockowner(const Document* d) {
  return d ? ownerOf(const_cast<Document*>(d)).load() : 0;
}

extern "C" int lexlockdoc(int flags, Document* d) {
  if (!d || !rp) return 5;
  try {
    std::unique_lock<std::mutex> chain(lexchainlock());
    if (flags & LOCK_LINK) {
      linkIntoChain(d);
    } else {
      if (!lexdocalive(d)) return 5;
      if ((flags & LOCK_DELETE) && d->lockCount > 0) return 6;
    }
    if (flags & LOCK_CHAIN_ONLY) return 3;
    d->lockCount++;
  } catch (const std::system_error&) {
    errorBox("EditLockEdit: request document chain semaphore");
    return 3;
  }
  if (flags & LOCK_LINK) {
    lexhookonwindow(markLocked, d);
    return 0;
  }

  int rc = 3;
  bool held = false;
  if (d->accessSemaphore && ownedByCaller(d)) {
    // The caller holds the document for writing already: waiting would be for itself.
    rc = 6;
  } else if (d->accessSemaphore) {
    try {
      if (flags & LOCK_SHARED) {
        waitForAccess(d);
        held = true;
      } else {
        held = d->accessSemaphore->try_lock();
      }
      rc = held ? 0 : 6;  // not free at once: busy, without a message
    } catch (const std::system_error&) {
      rc = 3;
    }
  }
  if (rc == 3) errorBox("EditLockEdit: request document access semaphore");
  if (held) {
    ownerOf(d).store(lexthreadid());
    auto state = stateOf(d);
    int32_t now = state.load();
    if (now == -1) {
      rc = 5;
    } else if (flags & LOCK_SHARED) {
      state.fetch_add(1);
      rc = 0;
    } else if (now == 0) {
      if (flags & LOCK_DELETE) state.store(-2);
      rc = 0;  // the writer keeps the semaphore until it unlocks
    } else {
      rc = 6;
    }
    if ((flags & LOCK_SHARED) || rc != 0) {
      ownerOf(d).store(0);
      d->accessSemaphore->unlock();
    }
  }
  if (rc != 0) {
    try {
      std::lock_guard<std::mutex> chain(lexchainlock());
      d->lockCount--;
      dropWorkspaceIfDeleted(d);
    } catch (const std::system_error&) {
      errorBox("EditLockEdit: request document chain semaphore");
      return 4;
    }
    return rc;
  }
  // A reader has given the semaphore back already; the views it marks can only be released by
  // an unlock, which comes after this call has returned.
  lexhookonwindow(markLocked, d);
  return 0;
}

extern "C" int lexunlockdoc(int flags, Document* d) {
  if (!d || !rp) return 1;
  if (!(flags & LOCK_CHAIN_ONLY)) {
    auto state = stateOf(d);
    bool holding = d->accessSemaphore && ownedByCaller(d);
    if (!(flags & LOCK_DELETE)) {
      if (state.load() == -2 && holding) {
        state.store(0);
      } else if (state.load() > 0 && !holding && d->accessSemaphore) {
        try {
          waitForAccess(d);
        } catch (const std::system_error&) {
          errorBox("EditUnlockEdit: request document access semaphore");
          return 4;
        }
        ownerOf(d).store(lexthreadid());
        holding = true;
        // Counted again under the semaphore: an unlock too many never makes the count negative
        // (that would read as a deleted document).
        if (state.load() > 0) state.fetch_sub(1);
      }
    } else {
      state.store(-1);
    }
    // Only the holder releases the views: an unlock without a lock leaves a writer's document
    // read-only. The work runs before the semaphore goes, so that the next holder finds it done.
    if (holding && state.load() == 0) lexhookonwindow(releaseViews, d);
    // Only the thread that holds the semaphore may give it back; an unlock without a lock
    // releases nothing.
    if (holding) {
      ownerOf(d).store(0);
      d->accessSemaphore->unlock();
    }
  }

  try {
    std::lock_guard<std::mutex> chain(lexchainlock());
    if (flags & LOCK_DELETE) {
      Document* first = rp->currentDocument;
      Document* before = nullptr;
      if (first) {
        Document* p = first;
        do {
          if (p->next == d) before = p;
          p = p->next;
        } while (!before && p && p != first);
      }
      if (!before) {
        errorBox("EditUnlockEdit: programming error");
        return 1;
      }
      if (before == d) {
        rp->currentDocument = nullptr;
      } else {
        before->next = d->next;
        if (rp->currentDocument == d) rp->currentDocument = d->next;
      }
      d->next = nullptr;
    }
    if (!(flags & LOCK_CHAIN_ONLY) && d->lockCount > 0) d->lockCount--;
    dropWorkspaceIfDeleted(d);
  } catch (const std::system_error&) {
    errorBox("EditUnlockEdit: request document chain semaphore");
    return 4;
  }
  return 0;
}

extern "C" int EditLockEdit(EditHandle* handle, int flags) {
  if (!handle || !handle->document) return 1;
  return lexlockdoc(flags, handle->document);
}

extern "C" int EditUnlockEdit(EditHandle* handle, int flags) {
  if (!handle || !handle->document) return 1;
  return lexunlockdoc(flags, handle->document);
}
