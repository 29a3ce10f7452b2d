#include "model/watchable.h"

Watchable::Watchable(const Watchable&) {}

Watchable& Watchable::operator=(const Watchable&) {
    // The target keeps its own observers; the source's stay with the source.
    return *this;
}

Watchable::~Watchable() { delete[] observers_; }

void Watchable::addObserver(Watchable* observer) {
    if (capacity_ == 0) {
        observers_ = new Watchable*[4];
        capacity_ = 4;
    } else {
        if (findObserver(observer) >= 0) return;
        if (count_ == capacity_) {
            int grown = capacity_ + capacity_ / 2;
            Watchable** bigger = new Watchable*[grown];
            for (int i = 0; i < count_; ++i) bigger[i] = observers_[i];
            delete[] observers_;
            observers_ = bigger;
            capacity_ = grown;
        }
    }
    observers_[count_++] = observer;
}

const char* Watchable::className() const { return "Watchable"; }

const char* Watchable::eventName(long event) const {
    static const char* const names[] = {"objectChanged"};
    return tableEventName(event, names, 1, "objectDestroyed", "Unknown Watchable Event value");
}

bool Watchable::isObserver(Watchable* observer) const { return findObserver(observer) >= 0; }

void Watchable::removeObserver(Watchable* observer) {
    int at = findObserver(observer);
    if (at < 0) return;
    for (int i = at; i + 1 < count_; ++i) observers_[i] = observers_[i + 1];
    --count_;
}

void Watchable::notifyObservers(long event) {
    // The array is read anew at each step, so that an observer may remove itself (or register
    // others) from its callback. An index that removals have left beyond the current count is
    // skipped: the slot there may name an observer that is already gone.
    int n = count_;
    for (int i = n - 1; i >= 0; --i) {
        if (i >= count_) continue;
        observers_[i]->observedChanged(this, event);
    }
}

void Watchable::observedChanged(Watchable*, long) {}

int Watchable::findObserver(const Watchable* observer) const {
    for (int i = 0; i < count_; ++i)
        if (observers_[i] == observer) return i;
    return -1;
}

const char* Watchable::tableEventName(long event, const char* const* names, long count,
                                      const char* destroyedName, const char* unknownName) {
    if (event == -1) return destroyedName;
    if (event >= 0 && event < count) return names[event];
    return unknownName;
}
