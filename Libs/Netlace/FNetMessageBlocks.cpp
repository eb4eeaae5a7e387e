#include "Netlace/FNetMessage.h"

#include <new>

namespace
{
// Blocks are kept per size class of 32 bytes up to 512 bytes; a larger message, or a
// class whose cache is full, goes back to the heap at once.
constexpr std::size_t kClassBytes = 32;
constexpr std::size_t kClasses = 16;
constexpr std::size_t kKeptPerClass = 16;

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer must see every message freed, or a use after free goes unnoticed.
constexpr bool kCacheBlocks = false;
#else
constexpr bool kCacheBlocks = true;
#endif

struct FreeBlock
{
    FreeBlock* m_pNext;
};

struct BlockCache
{
    FreeBlock* m_heads[kClasses] = {};
    std::size_t m_counts[kClasses] = {};
    ~BlockCache();
};

// Set once the thread's cache is gone: a message deleted later in the thread's exit (a
// static's destructor on the main thread) goes straight to the heap.
thread_local constinit bool t_bCacheGone = false;
thread_local constinit BlockCache t_cache;

BlockCache::~BlockCache()
{
    t_bCacheGone = true;
    for (std::size_t c = 0; c < kClasses; ++c)
        while (FreeBlock* block = m_heads[c])
        {
            m_heads[c] = block->m_pNext;
            ::operator delete(block);
        }
}

// The class of a size, kClasses when it is not cached.
constexpr std::size_t ClassOf(std::size_t size)
{
    return size == 0 ? 0 : (size - 1) / kClassBytes;
}
} // namespace

void* FNetMessage::operator new(std::size_t size)
{
    const std::size_t c = ClassOf(size);
    if (kCacheBlocks && c < kClasses && !t_bCacheGone)
    {
        BlockCache& cache = t_cache;
        if (FreeBlock* block = cache.m_heads[c])
        {
            cache.m_heads[c] = block->m_pNext;
            --cache.m_counts[c];
            return block;
        }
        // The whole class's size, so the block serves any message of the class later.
        return ::operator new((c + 1) * kClassBytes);
    }
    return ::operator new(size);
}

void FNetMessage::operator delete(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    const std::size_t c = ClassOf(size);
    if (kCacheBlocks && c < kClasses && !t_bCacheGone)
    {
        BlockCache& cache = t_cache;
        if (cache.m_counts[c] < kKeptPerClass)
        {
            FreeBlock* freed = static_cast<FreeBlock*>(block);
            freed->m_pNext = cache.m_heads[c];
            cache.m_heads[c] = freed;
            ++cache.m_counts[c];
            return;
        }
    }
    ::operator delete(block);
}
