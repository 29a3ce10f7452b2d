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


extern "C" void editortimer() {
  if (!rp) return;
  if (rp->flags & ROOT_ALARMPENDING) {
    if (modelhooks.soundAlarm && (rp->flags & ROOT_BEEPON)) modelhooks.soundAlarm(rp->alarmTone, rp->alarmDuration);
    rp->flags &= ~ROOT_ALARMPENDING;
  }
  ClockTime now;
  lexclock(now);
  bool newSecond = !sameSecond(now, rp->lastTickTime);
  rp->lastTickTime = now;
  if (newSecond) {
    if (rp->idleCountdown > 0 && --rp->idleCountdown == 0 && rp->currentDocument) {
      bool saved = false;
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
      // A refresh after an autosave is the screen refresh's, which the window runs.
      (void)saved;
    }
    if (!rp->currentDocument) {
      ++rp->timeoutCount;
      if ((rp->timeoutCount >= rp->timeout || rp->timeout == 0) && modelhooks.closeSession)
        modelhooks.closeSession();
    } else {
      rp->timeoutCount = 0;
    }
  }
  ElemNewList::pool().compact();
}
