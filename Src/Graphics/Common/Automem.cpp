#include "Graphics/Common/Automem.h"

#include "Platform/Memory.h"

#include <cstring>

bool Automem::Create(uint64_t bytes)
{
    Destroy();
    if (bytes == 0)
        return true;
    if (bytes > UINT32_MAX)
        return false;
    base = static_cast<uint8_t*>(Platform::Allocate(static_cast<size_t>(bytes)));
    if (!base)
        return false;
    capacity = static_cast<uint32_t>(bytes);
    return true;
}

void Automem::Destroy()
{
    if (base)
        Platform::Free(base);
    *this = Automem();
}

void* Automem::Allocate(uint64_t bytes, uint32_t alignment)
{
    void* block = TryAllocate(bytes, alignment);
    if (!block)
        ++refusals;
    return block;
}

void* Automem::TryAllocate(uint64_t bytes, uint32_t alignment)
{
    const uint64_t start = (static_cast<uint64_t>(used) + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
    if (start + bytes > capacity)
        return nullptr;
    used = static_cast<uint32_t>(start + bytes);
    highWater = used > highWater ? used : highWater;
    return base + start;
}

void Automem::PushMark()
{
    // A fresh arena needs no mark: nothing before it is to be kept.
    if (used == 0)
        return;
    const uint32_t at = (used + 3u) & ~3u;
    if (static_cast<uint64_t>(at) + sizeof(uint32_t) > capacity)
    {
        // No room for the word: whatever is built next cannot fit either and fails. Its pop
        // must not give back the structures of the mark before.
        ++unrecordedMarks;
        return;
    }
    std::memcpy(base + at, &markHead, sizeof(uint32_t));
    markHead = at;
    used = at + sizeof(uint32_t);
    highWater = used > highWater ? used : highWater;
}

void Automem::PopMark()
{
    if (unrecordedMarks != 0)
    {
        --unrecordedMarks;
        return;
    }
    if (markHead == 0)
        return;
    used = markHead;
    std::memcpy(&markHead, base + used, sizeof(uint32_t));
}
