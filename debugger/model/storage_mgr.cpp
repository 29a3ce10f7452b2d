#include "model/storage_mgr.h"

#include "model/coherence.h"

StorageMgr::~StorageMgr() { release(); }

void StorageMgr::release() {
    if (block_) deleter_(block_);
    block_ = nullptr;
}

unsigned long StorageMgr::Register(void* block, Deleter deleter) {
    // The block held is freed unless it is the one registered anew, which its owner still uses.
    if (block != block_) release();
    ++count_;
    block_ = block;
    deleter_ = deleter ? deleter : std::free;
    coherenceCheck(__FILE__, __LINE__);
    return count_;
}

StorageMgr& StorageMgr::process() {
    static StorageMgr mgr;
    return mgr;
}

void StorageMgr::coherenceCheckFailure(const char* expression, const char* file,
                                       long line) const {
    dbgmodel::writeCoherenceReport("StorageMgr::coherenceCheck()", expression, file, line);
}
