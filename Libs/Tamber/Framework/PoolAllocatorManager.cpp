#include "Tamber/Framework/PoolAllocatorManager.h"

#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/PoolAllocator.h"
#include "Tamber/Framework/TimeUtility.h"

namespace tamber {

PoolAllocatorManager::PoolAllocatorManager() : lastCompactTime(Utility::getTime())
{
}

PoolAllocatorManager& PoolAllocatorManager::GetInstance()
{
    static PoolAllocatorManager instance;
    return instance;
}

void PoolAllocatorManager::registerAllocator(LinkedPoolAllocator* pool)
{
    if (pool == nullptr)
        return;
    ScopedLock hold(lock);
    pool->next = allocators;
    allocators = pool;
    ++count;
}

void PoolAllocatorManager::compactAll()
{
    ScopedLock hold(lock);
    for (LinkedPoolAllocator* pool = allocators; pool != nullptr; pool = pool->next)
        pool->tryCompact();
}

void PoolAllocatorManager::releaseAll()
{
    // The pools stay listed: each registers once, on first use, so a start after this shutdown
    // in the same process still compacts them.
    ScopedLock hold(lock);
    for (LinkedPoolAllocator* pool = allocators; pool != nullptr; pool = pool->next)
        pool->releaseAll();
}

uint64_t PoolAllocatorManager::blocksInUse()
{
    ScopedLock hold(lock);
    uint64_t used = 0;
    for (LinkedPoolAllocator* pool = allocators; pool != nullptr; pool = pool->next)
        used += pool->blocksInUse();
    return used;
}

bool PoolAllocatorManager::releaseAllIfUnused()
{
    if (blocksInUse() != 0) {
        compactAll();
        return false;
    }
    releaseAll();
    return true;
}

void PoolAllocatorManager::tick()
{
    if (!autoCompact)
        return;
    const int64_t now = Utility::getTime();
    if (now - lastCompactTime < compactInterval)
        return;
    Logger::log(0, "PoolAllocatorManager::tick: Compacting %d allocators", count);
    compactAll();
    lastCompactTime = now;
}

void registerPool(LinkedPoolAllocator* pool)
{
    PoolAllocatorManager::GetInstance().registerAllocator(pool);
}

} // namespace tamber
