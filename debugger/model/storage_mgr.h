#pragma once
// Keeps at most one storage block alive for all its users: the text buffers of the views each
// register the block of lines they fetched and, before each later read, ask whether the block is
// still theirs; a buffer whose block was taken over fetches its lines again.
#include <cstdlib>

class StorageMgr {
public:
    // How a registered block is freed: blocks of the host record readers come from malloc.
    using Deleter = void (*)(void*);

    StorageMgr() = default;
    StorageMgr(const StorageMgr&) = delete;
    StorageMgr& operator=(const StorageMgr&) = delete;
    virtual ~StorageMgr();

    // Frees the block registered before, keeps this one and answers the new count, the caller's
    // owner key.
    unsigned long Register(void* block, Deleter deleter = std::free);
    // True while no other block has been registered since the one of this key.
    bool amIOwner(unsigned long key) const { return key == count_; }
    void* block() const { return block_; }

    void coherenceCheck(const char* file, long line) const { doCoherenceCheck(file, line); }
    void doCoherenceCheck(const char*, long) const {}
    // Reports and goes on.
    void coherenceCheckFailure(const char* expression, const char* file, long line) const;

    // The one manager of the process.
    static StorageMgr& process();

private:
    void release();
    unsigned long count_ = 0;
    void* block_ = nullptr;
    Deleter deleter_ = std::free;
};
