/*
 * Implements the slower paths of a bump arena. Allocate advances the offset in the current chunk
 * and calls Reserve when a block does not fit; Reserve falls back on ReserveSearch when the head
 * of the free list will not do.
 */
#include "Types/ChunkAllocator.h"

#include "Platform/Allocator.h"

#include <initializer_list>

namespace Types
{

namespace
{
Platform::Allocator* Backing(Platform::Allocator* allocator)
{
    return allocator ? allocator : Platform::GetDefaultAllocator();
}

constexpr uint64_t RoundUp16(uint64_t n)
{
    return (n + 15) & ~uint64_t(15);
}
} // namespace

void ChunkAllocator::Init(Platform::Allocator* allocator)
{
    m_pAllocator = allocator;
    m_nCapacity = 0;
    m_nOffset = 0;
    m_pUsed = nullptr;
    m_pFree = nullptr;
    m_pUsedLast = nullptr;
}

bool ChunkAllocator::ReserveSearch(uint64_t n)
{
    // Sizes in 64 bits: in 32 they wrap for requests near 4 GiB and yield a tiny chunk.
    if (n > kLargestRequest)
        return false;
    const uint64_t need = n + kHeaderBytes;
    // The link addresses the pointer that leads to the chunk, so unlinking works alike at the head
    // and further down.
    for (Chunk** link = &m_pFree; *link; link = &(*link)->m_pNext)
    {
        Chunk* chunk = *link;
        if (chunk->m_nSize < need)
            continue;
        *link = chunk->m_pNext;
        Use(chunk);
        return true;
    }
    // The result always holds n plus the header: n = 4064 gives 4096 bytes, n = 4065 gives 8192.
    const uint64_t size = kChunkGranule * ((n + 31) / kChunkGranule + 1);
    auto* chunk = static_cast<Chunk*>(Backing(m_pAllocator)->Allocate(size, 16));
    if (!chunk)
        return false;
    chunk->m_nSize = size;
    Use(chunk);
    return true;
}

void* ChunkAllocator::Allocate(uint64_t n)
{
    if (n > kLargestRequest)
        return nullptr;
    // The request limit is itself a multiple of 16, so rounding cannot push a size past it.
    const uint64_t size = RoundUp16(n);
    uint64_t offset = RoundUp16(m_nOffset);
    if (offset + size > m_nCapacity)
    {
        if (!Reserve(size))
            return nullptr;
        // The new chunk's offset is just past its 16-byte header, hence already aligned.
        offset = m_nOffset;
    }
    m_nOffset = offset + size;
    return reinterpret_cast<char*>(m_pUsed) + offset;
}

void ChunkAllocator::Release()
{
    m_nCapacity = 0;
    m_nOffset = 0;
    Platform::Allocator* allocator = Backing(m_pAllocator);
    for (Chunk** list : {&m_pUsed, &m_pFree})
    {
        while (Chunk* chunk = *list)
        {
            *list = chunk->m_pNext;
            allocator->Free(chunk);
        }
    }
    m_pUsedLast = nullptr;
}

} // namespace Types
