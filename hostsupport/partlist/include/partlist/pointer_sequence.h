/*
 * Keeps pointers in one array whose first count_ slots are in use. Access and removal go through
 * check, while add and assignment replace the array when it is too small. A new array is obtained
 * before the old one is freed, so a failed allocation leaves the sequence as it was. The
 * pointed-to objects are never deleted here.
 */
#pragma once
// A growable sequence of pointers (never the objects), positions from 1; it doubles its array
// when full. Bad positions throw PyxExBadInput, a failed allocation PyxExResources.
#include "partlist/pyx.h"

#include <algorithm>
#include <new>

template <class T>
class PointerSequence {
 public:
  explicit PointerSequence(unsigned capacity = 32) : capacity_(std::max(1u, capacity)), items_(allocate(capacity_)) {}
  PointerSequence(const PointerSequence& o) : capacity_(o.capacity_), count_(o.count_), items_(allocate(o.capacity_)) {
    std::copy(o.items_, o.items_ + o.count_, items_);
  }
  PointerSequence& operator=(const PointerSequence& o) {
    if (this == &o) return *this;
    if (capacity_ < o.count_) {
      T** fresh = allocate(o.capacity_);
      delete[] items_;
      items_ = fresh;
      capacity_ = o.capacity_;
    }
    std::copy(o.items_, o.items_ + o.count_, items_);
    count_ = o.count_;
    return *this;
  }
  ~PointerSequence() { delete[] items_; }

  unsigned capacity() const { return capacity_; }
  unsigned count() const { return count_; }
  // The reference lets callers replace the pointer, but it dangles once add or an assignment
  // changes the array.
  T*& elementAt(unsigned position) {
    check(position);
    return items_[position - 1];
  }
  // The 0-based index of the new element.
  unsigned add(T* item) {
    if (count_ == capacity_) {
      T** fresh = allocate(capacity_ * 2);
      std::copy(items_, items_ + count_, fresh);
      delete[] items_;
      items_ = fresh;
      capacity_ *= 2;
    }
    items_[count_] = item;
    // One less than the position elementAt expects: the first add returns 0, and that item is at
    // position 1.
    return count_++;
  }
  void removeAt(unsigned position) {
    check(position);
    std::copy(items_ + position, items_ + count_, items_ + position - 1);
    --count_;
  }
  void removeAll() { count_ = 0; }

 private:
  static T** allocate(unsigned n) {
    T** p = new (std::nothrow) T*[n];
    if (!p) throw PyxExResources("myrwseq", __LINE__);
    return p;
  }
  void check(unsigned position) const {
    if (position < 1 || position > count_) throw PyxExBadInput("myrwseq", __LINE__);
  }

  // Must stay declared before items_, whose initializer reads it.
  unsigned capacity_;
  unsigned count_ = 0;
  T** items_;
};
