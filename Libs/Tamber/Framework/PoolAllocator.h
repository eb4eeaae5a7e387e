#pragma once
// Fixed-size block pools. A page is one heap block: owner, previous page, next page, then M
// slots of an 8-byte back pointer to the page followed by the N-byte block, so the pool of
// any block is found from the block alone. A free block holds the next free block.
#include <cstddef>
#include <cstdint>

#include "Tamber/Framework/CriticalSection.h"

namespace tamber {

// A pool as the manager sees it (linked through next).
class LinkedPoolAllocator {
public:
    virtual ~LinkedPoolAllocator() = default;
    virtual void* allocate() = 0;
    virtual void deallocate(void* block) = 0;
    // Frees every page none of whose blocks is in use.
    virtual void compact() = 0;
    // Frees every page at once; blocks in use are lost (shutdown only).
    virtual void releaseAll() = 0;
    // compact when the pool's lock can be had at once; false when it was busy. The manager
    // uses it so that it never waits for a pool while holding its own lock.
    virtual bool tryCompact() = 0;
    // Blocks handed out and not yet given back.
    virtual uint64_t blocksInUse() const = 0;

    LinkedPoolAllocator* next = nullptr;
};

// The pool's body, shared by every block shape.
class PoolAllocatorBase : public LinkedPoolAllocator {
public:
    PoolAllocatorBase(size_t blockSize, size_t blocksPerPage) : m_blockSize(blockSize), m_blocksPerPage(blocksPerPage)
    {
    }
    ~PoolAllocatorBase() override { lock.destroy(); }
    PoolAllocatorBase(const PoolAllocatorBase&) = delete;
    PoolAllocatorBase& operator=(const PoolAllocatorBase&) = delete;

    // Null when no page could be had; the pool stays usable.
    void* allocate() override;
    void deallocate(void* block) override;
    void compact() override;
    void releaseAll() override;
    bool tryCompact() override;
    uint64_t blocksInUse() const override { return usedCount; }

    size_t pageBytes() const { return kPageHeader + m_blocksPerPage * (m_blockSize + 8); }

    // The pool that handed out a block.
    static LinkedPoolAllocator* ownerOf(const void* block);

    struct Page {
        LinkedPoolAllocator* owner;
        Page* previous;
        Page* next;
    };
    static constexpr size_t kPageHeader = 24;

    Page* pages = nullptr;
    void* freeList = nullptr;
    uint64_t pageCount = 0;
    uint64_t usedCount = 0;
    CriticalSection lock;

private:
    bool addPage();
    void compactLocked();

    const size_t m_blockSize;
    const size_t m_blocksPerPage;
};

template <size_t N, size_t M> class PoolAllocator : public PoolAllocatorBase {
    static_assert(N >= 8 && N % 8 == 0, "a block holds the free-list link and keeps 8-byte alignment");
    static_assert(M > 0, "a page holds at least one block");

public:
    PoolAllocator() : PoolAllocatorBase(N, M) {}
    static constexpr size_t kPageBytes = kPageHeader + M * (N + 8);
};

// Hands a block back to the pool it came from.
inline void releaseToPool(void* block)
{
    if (block != nullptr)
        PoolAllocatorBase::ownerOf(block)->deallocate(block);
}

} // namespace tamber
