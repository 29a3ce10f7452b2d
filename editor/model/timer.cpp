// The editor timer: once a second on the window thread (the editor window drives it).
#include "internal.h"
#include "hooks.h"

namespace {
bool sameSecond(const ClockTime& a, const ClockTime& b) {
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

bool autosaveDue(Document* d) {
  int32_t changes = (d->changeCount < 0 ? -d->changeCount : d->changeCount) - d->autosaveChangeBase;
  if (changes < 1) return false;
  if (d->autosaveCount >= 1 && changes >= d->autosaveCount) return true;
  return d->autosaveMinutes >= 1 && d->autosaveDeadline < lextime();
}
}  // namespace


extern "C" int lexautosavetick() {
  if (!rp) return 0;
  ClockTime now;
  lexclock(now);
  bool newSecond = !sameSecond(now, rp->lastTickTime);
  rp->lastTickTime = now;
  if (!newSecond) return 0;
  bool saved = false;
  if (rp->idleCountdown > 0 && --rp->idleCountdown == 0 && rp->currentDocument) {
    Document* first = rp->currentDocument;
    Document* d = first;
    do {
      Document* next = d->next;
      if (autosaveDue(d)) {
        lexautosave(d);
        saved = true;
      }
      d = next;
    } while (d != first && rp->currentDocument);
  }
  return saved ? 1 : 0;
}

extern "C" void editortimer() {
  if (!rp) return;
  if (rp->flags & ROOT_ALARMPENDING) {
    if (modelhooks.soundAlarm && (rp->flags & ROOT_BEEPON)) modelhooks.soundAlarm(rp->alarmTone, rp->alarmDuration);
    rp->flags &= ~ROOT_ALARMPENDING;
  }
  // A refresh after an autosave is the screen refresh's, which the window runs.
  lexautosavetick();
  ElemNewList::pool().compact();
}
