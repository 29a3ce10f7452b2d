#pragma once
// Observer base of every object of the debugger engine that others may follow.
//
// Observers are plain addresses: registering or removing one never creates or destroys it, and
// an observer that dies while registered must remove itself first. Notification is synchronous,
// the most recently registered observer first; a callback may re-enter the notifying object.

class Watchable {
public:
    Watchable() = default;
    // A copy starts with no observers: they stay registered with the original only.
    Watchable(const Watchable&);
    Watchable& operator=(const Watchable&);

    virtual ~Watchable();
    virtual void addObserver(Watchable* observer);
    virtual const char* className() const;
    virtual const char* eventName(long event) const;
    virtual bool isObserver(Watchable* observer) const;
    virtual void removeObserver(Watchable* observer);
    virtual void notifyObservers(long event);
    virtual void observedChanged(Watchable* source, long event);

    // Index of the observer in the array, or -1.
    int findObserver(const Watchable* observer) const;
    int observerCount() const { return count_; }
    int observerCapacity() const { return capacity_; }

    // Destruction is -1 in every class; 0 is the first event of a class's own table.
    static constexpr long destroyedEvent = -1;

protected:
    // Helper for the classes' eventName: the name from a table of events numbered from 0,
    // the destruction name for -1, and "Unknown <cls> Event value" for anything else.
    static const char* tableEventName(long event, const char* const* names, long count,
                                      const char* destroyedName, const char* unknownName);

private:
    int count_ = 0;
    int capacity_ = 0;
    Watchable** observers_ = nullptr;
};
