/*
 * Judges drags between the two containers from entry kinds alone. It keeps no state and touches no
 * window. dropAction first puts the dragged entry through dropAllowed, so a refused drop ends as
 * Action::none and both answers rest on the same rules.
 */
#include "dialogs/ring_drag.h"

namespace ringdrag {

const char* typeOf(int kind) {
  switch (kind) {
    case kActiveRing: return "ACTIVERING";
    case kSavedRing: return "SAVEDRING";
    case kView: return "ACTIVEDOC";
    case kSavedFile: return "SAVEDDOC";
    default: return nullptr;
  }
}

bool dropAllowed(bool activeRings, std::optional<int> target,
                 const std::vector<std::optional<int>>& items) {
  if (items.empty()) return false;
  for (const std::optional<int>& item : items) {
    if (!item) return false;
    if (!target) continue;  // free space of either container takes everything
    // The entries of the saved container take no drop; only the free space around them does.
    if (!activeRings) return false;
    // Views, and rings of a comparison, take nothing; saved rings and files go to free space.
    if (*target == kView || *target == kCompareView || *target == kCompareRing) return false;
    if (*item == kSavedRing || *item == kSavedFile) return false;
  }
  return true;
}

Action dropAction(bool activeRings, std::optional<int> target, int first, bool othersInRing) {
  if (!dropAllowed(activeRings, target, {first})) return Action::none;
  if (activeRings && target) {
    if (first == kView) return Action::moveView;
    if (first == kActiveRing) return Action::joinRing;
    return Action::none;
  }
  if (activeRings) {
    switch (first) {
      case kView: return othersInRing ? Action::newRing : Action::stay;
      case kActiveRing: return Action::arrange;
      case kSavedRing:
      case kSavedFile: return Action::open;
      default: return Action::none;
    }
  }
  // On the saved side the target is free space by now, and only an active ring can be saved.
  return first == kActiveRing ? Action::saveRing : Action::none;
}

}  // namespace ringdrag
