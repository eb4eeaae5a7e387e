#pragma once
// The linear arena of CISL data: nodes, names, types and list chunks are bumped out of
// chunks and never freed one by one; a compile's data goes as a whole with Reset (chunks
// kept for reuse) or Destroy. The chunk chain is the project's Types::ChunkAllocator.
#include "Types/ChunkAllocator.h"

#include <cstdint>
#include <new>
#include <utility>

namespace CISL
{

class Arena
{
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // A 16-byte-aligned block of n bytes. Never null: running out of memory ends the process,
    // as every caller relies on the block.
    void* Allocate(uint64_t n);

    // Makes current a chunk with room for n bytes (a kept chunk of at least n + 16 bytes,
    // else a new one of the smallest multiple of 4096 that holds n + 32).
    void Grow(uint64_t n);
    // Every chunk in use goes to the free chain; nothing is returned to the platform.
    void Reset();
    // Every chunk of both chains goes back to the platform.
    void Destroy();

    // An object built in place; arena objects never see their destructor.
    template <class T, class... Args> T* New(Args&&... args)
    {
        return new (Allocate(sizeof(T))) T(std::forward<Args>(args)...);
    }
    template <class T> T* NewArray(uint64_t count)
    {
        T* items = static_cast<T*>(Allocate(sizeof(T) * (count ? count : 1)));
        for (uint64_t i = 0; i < count; ++i)
            new (items + i) T();
        return items;
    }
    // A zero-terminated copy (null for null).
    const char* CopyString(const char* text);

    // Size of the current chunk, header included (0 without one); for checks of the chunk rule.
    uint64_t CurrentChunkSize() const { return m_chunks.m_pUsed ? m_chunks.m_pUsed->m_nSize : 0; }
    const Types::ChunkAllocator& Chunks() const { return m_chunks; }

private:
    Types::ChunkAllocator m_chunks;
};

} // namespace CISL
