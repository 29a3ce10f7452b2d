// Notifiers and observers: an object tells the observers attached to it that something
// happened, named by a notification id (a text whose address identifies it).
#pragma once

#include <algorithm>
#include <vector>

namespace corvel {

class IStandardNotifier;

class INotificationEvent {
 public:
  INotificationEvent(const char* id, IStandardNotifier& notifier) : id_(id), notifier_(notifier) {}
  const char* notificationId() const { return id_; }
  IStandardNotifier& notifier() const { return notifier_; }

 private:
  const char* id_;
  IStandardNotifier& notifier_;
};

class IObserver {
 public:
  virtual ~IObserver() = default;
  virtual IObserver& dispatchNotificationEvent(const INotificationEvent& event) = 0;
};

class IStandardNotifier {
 public:
  IStandardNotifier() = default;
  IStandardNotifier(const IStandardNotifier&) {}  // observers stay with their own notifier
  IStandardNotifier& operator=(const IStandardNotifier&) { return *this; }
  virtual ~IStandardNotifier() = default;

  virtual IStandardNotifier& enableNotification(bool on = true) {
    enabled_ = on;
    return *this;
  }
  virtual IStandardNotifier& disableNotification() { return enableNotification(false); }
  virtual bool isEnabledForNotification() const { return enabled_; }
  virtual IStandardNotifier& addObserver(IObserver& observer) {
    if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end())
      observers_.push_back(&observer);
    return *this;
  }
  virtual IStandardNotifier& removeObserver(IObserver& observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
    return *this;
  }
  virtual IStandardNotifier& removeAllObservers() {
    observers_.clear();
    return *this;
  }
  // Tells every observer, in the order they were added; an observer may remove itself.
  virtual IStandardNotifier& notifyObservers(const INotificationEvent& event) {
    if (!enabled_) return *this;
    std::vector<IObserver*> copy = observers_;
    for (IObserver* o : copy)
      if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
        o->dispatchNotificationEvent(event);
    return *this;
  }
  IStandardNotifier& notifyObservers(const char* id) {
    return notifyObservers(INotificationEvent(id, *this));
  }

 private:
  std::vector<IObserver*> observers_;
  bool enabled_ = true;
};

}  // namespace corvel
