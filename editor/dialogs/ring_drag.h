#pragma once
// What the ring manager's containers accept when entries are dragged onto them, and what a drop
// does. Entry kinds: 0 active ring, 1 saved ring, 2 view, 3 file of a saved ring, 4 view taking
// part in a file comparison, 5 ring taking part in a file comparison.
#include <optional>
#include <vector>

namespace ringdrag {

enum Kind { kActiveRing = 0, kSavedRing = 1, kView = 2, kSavedFile = 3, kCompareView = 4,
            kCompareRing = 5 };

// The drag item type of an entry kind ("ACTIVERING", "SAVEDRING", "ACTIVEDOC", "SAVEDDOC"), or
// none for the kinds of a comparison.
const char* typeOf(int kind);

// Whether the items (their entries' kinds; none for an item whose entry is gone) may be dropped
// on the active-rings or the saved-rings container, over an entry of `target` kind or over free
// space (no target). One refusal refuses the whole drop.
bool dropAllowed(bool activeRings, std::optional<int> target,
                 const std::vector<std::optional<int>>& items);

// What a drop of the first item does.
enum class Action {
  none,          // nothing (refused, or nothing to do for that kind)
  moveView,      // SET RINGNUM of the target ring on the dragged view
  joinRing,      // every view of the dragged ring into the target ring
  newRing,       // the dragged view into a ring of its own (GORING NEW)
  stay,          // the only view of its ring stays where it is
  arrange,       // an active ring dropped on free space: only the container's layout changes
  open,          // the saved ring, or the saved file, is opened
  saveRing,      // the active ring is saved as a named ring
};
// `othersInRing`: whether the dragged view's ring holds another view.
Action dropAction(bool activeRings, std::optional<int> target, int first, bool othersInRing);

}  // namespace ringdrag
