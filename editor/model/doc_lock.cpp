// Document locks: the process-wide chain lock and, per document, an access lock that admits
// many readers or one writer. SUBMIT jobs, printing and the end of a document take them; while
// a document is locked its views are read-only to everyone but the writer.
#include "internal.h"
#include "hooks.h"
#include "quiledit/parse_queue.h"

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace {
const char* const kErrorTitle = "QUIL - ZRN9000E Error";

void errorBox(const char* text) { lexhookbox(kErrorTitle, text); }

bool memberOfChain(Document* d) {
  Document* first = rp ? rp->currentDocument : nullptr;
  if (!first) return false;
  Document* p = first;
  do {
    if (p == d) return true;
    p = p->next;
  } while (p && p != first);
  return false;
}

// Under the chain lock: after the document with the highest number, made current.
void linkIntoChain(Document* d) {
  Document* first = rp->currentDocument;
  if (!first) {
    d->next = d;
  } else if (!memberOfChain(d)) {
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

// The elements a parse left to delete go now that nobody holds the document.
void flushPendingDeletes(Document* d) {
  DocView* view = d->views;
  if (!view) return;
  lexpendingdeleteflush(view);
}

bool ownedByCaller(const Document* d) { return d->lockOwnerThread == lexthreadid(); }
}  // namespace

extern "C" uint32_t lexthreadid() { return static_cast<uint32_t>(gettid()); }

extern "C" int lexlockdoc(int flags, Document* d) {
  if (!d || !rp) return 5;
  try {
    std::unique_lock<std::mutex> chain(lexchainlock());
    if (flags & LOCK_LINK) {
      linkIntoChain(d);
    } else {
      if (!memberOfChain(d)) return 5;
      if ((flags & LOCK_DELETE) && d->lockCount > 0) return 6;
    }
    if (flags & LOCK_CHAIN_ONLY) return 3;
    d->lockCount++;
  } catch (const std::system_error&) {
    errorBox("EditLockEdit: request document chain semaphore");
    return 3;
  }
  if (flags & LOCK_LINK) {
    setReadOnly(d, true);
    return 0;
  }

  int rc = 3;
  bool held = false;
  if (d->accessSemaphore) {
    try {
      if (flags & LOCK_SHARED) {
        d->accessSemaphore->lock();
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
    d->lockOwnerThread = lexthreadid();
    if (d->lockState == -1) {
      rc = 5;
    } else if (flags & LOCK_SHARED) {
      d->lockState++;
      rc = 0;
    } else if (d->lockState == 0) {
      if (flags & LOCK_DELETE) d->lockState = -2;
      rc = 0;  // the writer keeps the semaphore until it unlocks
    } else {
      rc = 6;
    }
    if ((flags & LOCK_SHARED) || rc != 0) {
      d->lockOwnerThread = 0;
      d->accessSemaphore->unlock();
    }
  }
  if (rc != 0) {
    try {
      std::lock_guard<std::mutex> chain(lexchainlock());
      d->lockCount--;
      if (d->lockCount == 0 && d->lockState == -1 && d->workspace) {
        MemDeleteWorkSpace(d->workspace);
        d->workspace = nullptr;
        d->extensionSlots = nullptr;
      }
    } catch (const std::system_error&) {
      errorBox("EditLockEdit: request document chain semaphore");
      return 4;
    }
    return rc;
  }
  setReadOnly(d, true);
  return 0;
}

extern "C" int lexunlockdoc(int flags, Document* d) {
  if (!d || !rp) return 1;
  if (!(flags & LOCK_CHAIN_ONLY)) {
    bool holding = d->accessSemaphore && ownedByCaller(d);
    if (!(flags & LOCK_DELETE)) {
      if (d->lockState == -2 && holding) {
        d->lockState = 0;
      } else if (d->lockState > 0 && !holding && d->accessSemaphore) {
        try {
          d->accessSemaphore->lock();
        } catch (const std::system_error&) {
          errorBox("EditUnlockEdit: request document access semaphore");
          return 4;
        }
        d->lockOwnerThread = lexthreadid();
        holding = true;
        d->lockState--;
      }
    } else {
      d->lockState = -1;
    }
    if (d->lockState == 0) {
      setReadOnly(d, false);
      if (d->views) {
        flushPendingDeletes(d);
        if (modelhooks.checkpoint) modelhooks.checkpoint(d->views);
      }
    }
    // Only the thread that holds the semaphore may give it back; an unlock without a lock
    // releases nothing.
    if (holding) {
      d->lockOwnerThread = 0;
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
    if (d->lockCount == 0 && d->lockState == -1 && d->workspace) {
      MemDeleteWorkSpace(d->workspace);
      d->workspace = nullptr;
      d->extensionSlots = nullptr;
    }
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
