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
    // Inline for the common case of a recycled chunk at the head of the free list: a queue
    // that posts from 4 KB chunks changes chunk every few dozen posts.
    bool Reserve(uint64_t n)
    {
        Chunk* chunk = m_pFree;
        if (chunk && n <= kLargestRequest && chunk->m_nSize >= n + kHeaderBytes) [[likely]]
        {
            m_pFree = chunk->m_pNext;
            // The next chunk's header is read at the next change: have its line on the way.
            __builtin_prefetch(m_pFree, 1);
            Use(chunk);
            return true;
        }
        return ReserveSearch(n);
    }

    // A 16-byte-aligned block of n bytes (n rounded up to 16 is taken); null when refused.
    void* Allocate(uint64_t n);

    // Every chunk goes to the free list, in front of those already there; blocks handed out
    // before are invalid.
    void Reset()
    {
        m_nCapacity = 0;
        m_nOffset = 0;
        if (!m_pUsed)
            return;
        m_pUsedLast->m_pNext = m_pFree;
        m_pFree = m_pUsed;
        m_pUsed = nullptr;
        m_pUsedLast = nullptr;
    }
    // Every chunk of both lists goes back to the allocator.
    void Release();

    Platform::Allocator* m_pAllocator = nullptr;
    uint64_t m_nCapacity = 0; // size of the current chunk, 0 when there is none
    uint64_t m_nOffset = 0;   // next free byte in the current chunk
    Chunk* m_pUsed = nullptr;
    Chunk* m_pFree = nullptr;
    // The oldest chunk of the used list (null when it is empty): a reset links the free list
    // behind it without walking the list, which cost a cache miss per chunk in large frames.
    Chunk* m_pUsedLast = nullptr;

private:
    // Reserve past the head of the free list: searches it, else allocates.
    bool ReserveSearch(uint64_t n);
    // Puts a chunk at the front of the used list and makes it current.
    void Use(Chunk* chunk)
    {
        if (!m_pUsed)
            m_pUsedLast = chunk;
        chunk->m_pNext = m_pUsed;
        m_pUsed = chunk;
        m_nCapacity = chunk->m_nSize;
        m_nOffset = kHeaderBytes;
    }
};

static_assert(sizeof(ChunkAllocator::Chunk) == ChunkAllocator::kHeaderBytes);

} // namespace Types
