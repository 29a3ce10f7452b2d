// The batches a LOAD takes its element nodes and text bytes from.
#include "internal.h"

Element* ReadStore::node() {
  if (next_ == count_) {
    count_ = ElemNewList::pool().take(nodes_, kBatch);
    next_ = 0;
    if (count_ == 0) return nullptr;
  }
  return nodes_[next_++];
}

ReadStore::~ReadStore() {
  // The nodes not used are as the pool gave them: they go back as they came.
  while (next_ < count_) ElemNewList::pool().free(nodes_[next_++]);
  arenaspanend(span_);
}
