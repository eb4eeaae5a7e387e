#pragma once
// Fixed blocks for resource blobs read from sources that copy: the loading thread takes a
// block per read (waiting while every block is held by an unfinished resource job), any thread
// gives it back. A request larger than a block is refused.
#include <cstdint>

#include "Platform/Allocator.h"
#include "Platform/SpinLock.h"

namespace Serialization
{
class ResourceScratchPool final : public Platform::Allocator
{
public:
    ResourceScratchPool() = default;
    ~ResourceScratchPool() { Release(); }
    ResourceScratchPool(const ResourceScratchPool&) = delete;
    ResourceScratchPool& operator=(const ResourceScratchPool&) = delete;

    // Adds `count` blocks of `size` bytes; false when memory runs out.
    bool AddBlocks(uint32_t count, uint64_t size);
    uint32_t GetBlockCount() const { return m_uiBlocks; }
    uint64_t GetBlockSize() const { return m_uiBlockSize; }

    void* Allocate(size_t size, size_t alignment) override;
    void Free(void* pointer) override;
    void Release();

private:
    struct Block
    {
        Block* next; // free list, then the list of every block
        uint64_t size;
    };
    static_assert(sizeof(Block) == 16, "the payload stays 16-byte aligned");

    Platform::SpinLock m_lock;
    Block* m_pFree = nullptr;
    Block** m_ppAll = nullptr;
    uint32_t m_uiBlocks = 0;
    uint64_t m_uiBlockSize = 0;
};
} // namespace Serialization
