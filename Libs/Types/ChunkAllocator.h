#pragma once
// Growable arena: blocks are handed out by bumping an offset inside the current chunk, a
// further chunk is taken when a block does not fit, single blocks are never freed, and a
// reset moves every chunk to a free list for reuse. Chunks start with a 16-byte header
// {next chunk, size}; the used list is the current chunk first, then the ones filled before.
// Not thread-safe: an arena belongs to one owner on one thread.
#include <cstdint>

namespace Platform
{
class Allocator;
}

namespace Types
{

class ChunkAllocator
{
public:
    struct Chunk
    {
        Chunk* m_pNext;
        uint64_t m_nSize; // bytes, header included
    };
    static constexpr uint64_t kHeaderBytes = 16;
    static constexpr uint64_t kChunkGranule = 4096;
    // The largest request whose rounded chunk size still fits in 32 bits; larger ones are
    // refused rather than wrapped into a chunk that is too small.
    static constexpr uint64_t kLargestRequest = 0xFFFFFFFFull - (kChunkGranule + 31);

    ChunkAllocator() = default;
    explicit ChunkAllocator(Platform::Allocator* allocator) : m_pAllocator(allocator) {}
    ~ChunkAllocator() { Release(); }
    ChunkAllocator(const ChunkAllocator&) = delete;
    ChunkAllocator& operator=(const ChunkAllocator&) = delete;

    // Empty arena over the allocator (null: the platform heap). Drops any chunks held without
    // freeing them, so call it only on a new or released arena.
    void Init(Platform::Allocator* allocator);

    // Makes current a chunk with room for n bytes after its header: the first free chunk of
    // at least n + 16 bytes, else a new one of 4096 * ((n + 31) / 4096 + 1) bytes. False,
    // with nothing changed, when that size does not fit in 32 bits or the allocator fails.
    bool Reserve(uint64_t n);

    // A 16-byte-aligned block of n bytes (n rounded up to 16 is taken); null when refused.
    void* Allocate(uint64_t n);

    // Every chunk goes to the free list; blocks handed out before are invalid.
    void Reset();
    // Every chunk of both lists goes back to the allocator.
    void Release();

    Platform::Allocator* m_pAllocator = nullptr;
    uint64_t m_nCapacity = 0; // size of the current chunk, 0 when there is none
    uint64_t m_nOffset = 0;   // next free byte in the current chunk
    Chunk* m_pUsed = nullptr;
    Chunk* m_pFree = nullptr;
};

static_assert(sizeof(ChunkAllocator::Chunk) == ChunkAllocator::kHeaderBytes);

} // namespace Types
