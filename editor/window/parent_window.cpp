// The parent of the editor frames: a window of this editor that every ring frame is kept above.
#include "window/parent_window.h"

#include "commands/hooks.h"
#include "quiledit/model.h"
#include "window/view_window.h"

#include <corvel/frame_owner.h>
#include <corvel/window.h>

#include <vector>

namespace {
// The desktop (handle 0, or the initial 1) stands for no parent.
corvel::IWindow* parentOf(std::uintptr_t h) {
  if (h <= 1 || h > UINT32_MAX) return nullptr;
  return corvel::IWindow::windowWithHandle(static_cast<corvel::IWindow::Handle>(h));
}

int setParentHandle(std::uintptr_t h) { return qulsetparent(reinterpret_cast<void*>(h)); }
}  // namespace

extern "C" void* qulqueryparent() {
  std::uintptr_t h = reinterpret_cast<std::uintptr_t>(hwndQuilParent);
  return reinterpret_cast<void*>(h == 1 ? 0 : h);
}

extern "C" int qulsetparent(void* window) {
  const std::uintptr_t h = reinterpret_cast<std::uintptr_t>(window);
  corvel::IWindow* parent = nullptr;
  if (h > 1) {
    parent = parentOf(h);
    // A window this process did not make cannot be wrapped by the window layer.
    if (!parent || !parent->isValid()) return -2;
  }
  std::vector<EditFrame*> frames;
  for (EditFrame* f = EditFrame::first(); f; f = f->nextFrame()) frames.push_back(f);
  // All or none: a parent inside one of the frames (or owned by one) is refused before any
  // frame moves, as the window layer refuses it for that frame.
  if (parent)
    for (corvel::IWindow* up = parent; up; up = up->owner() ? up->owner() : up->parent())
      for (EditFrame* f : frames)
        if (up == f) return -2;
  for (EditFrame* f : frames)
    if (!corvel::frameSetOwner(*f, parent)) return -2;
  hwndQuilParent = reinterpret_cast<void*>(parent ? h : 0);
  return 0;
}

void applyparent(corvel::IFrameWindow* frame) {
  if (!frame) return;
  corvel::IWindow* parent = parentOf(reinterpret_cast<std::uintptr_t>(hwndQuilParent));
  if (parent && parent->isValid()) corvel::frameSetOwner(*frame, parent);
}

void installparentwindow() { commandhooks.setParent = setParentHandle; }
void removeparentwindow() {
  if (commandhooks.setParent == setParentHandle) commandhooks.setParent = nullptr;
}
