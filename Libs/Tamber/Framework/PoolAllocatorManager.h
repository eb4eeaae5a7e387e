#pragma once
// Every pool registers here once; the manager compacts them all when memory runs short and
// releases every page at SDK shutdown.
#include <cstdint>

#include "Tamber/Framework/CriticalSection.h"

namespace tamber {

class LinkedPoolAllocator;

class PoolAllocatorManager {
public:
    PoolAllocatorManager();
    PoolAllocatorManager(const PoolAllocatorManager&) = delete;
    PoolAllocatorManager& operator=(const PoolAllocatorManager&) = delete;

    static PoolAllocatorManager& GetInstance();

    void registerAllocator(LinkedPoolAllocator* pool);
    // Compacts every pool whose lock is free at once, head first. A pool busy on another
    // thread is skipped: that thread may be waiting for this lock (a page allocation that
    // failed), and waiting for it here would deadlock.
    void compactAll();
    void releaseAll();
    // The shut-down's release: every page goes when no pool has a block in use; otherwise an
    // object that outlives the SDK still holds one, and only the empty pages go, so it never
    // points into freed memory. True when everything was released.
    bool releaseAllIfUnused();
    uint64_t blocksInUse();
    void tick();

    int32_t registeredCount() const { return count; }
    void setAutoCompact(bool on) { autoCompact = on; }

    LinkedPoolAllocator* allocators = nullptr;
    int32_t count = 0;
    bool autoCompact = false;
    int64_t lastCompactTime = 0;
    int64_t compactInterval = 30;
    CriticalSection lock;
};

// Registers a pool with the process-wide manager.
void registerPool(LinkedPoolAllocator* pool);

} // namespace tamber

#include <new>

namespace tamber {

// The one pool of a type, made and registered on first use. It lives until the process
// ends, so the manager never reaches a pool that exit has already destroyed.
template <typename Pool> Pool& registeredPool()
{
    alignas(Pool) static unsigned char storage[sizeof(Pool)];
    static Pool* const pool = [] {
        Pool* made = new (storage) Pool();
        registerPool(made);
        return made;
    }();
    return *pool;
}

} // namespace tamber
