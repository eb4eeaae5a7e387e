#pragma once
// What every allocating step of the synthesis is handed: an arena (or none), a minimum
// alignment and the general heap's pool and tag. A full arena falls back to the heap;
// freeing through a reference works for both.

#include "Synthesis/LinearArena.h"

#include <cstdint>

namespace Synthesis
{
struct AllocatorRef
{
    LinearArena* arena = nullptr;
    uint64_t alignment = 16;
    uint32_t pool = 0;
    uint32_t tag = 0;

    // From the arena when it has room, else from the general heap; null only when the heap
    // refuses too.
    void* Allocate(uint64_t bytes, uint64_t requestedAlignment) const;
    template <class T> T* AllocateArray(uint64_t count, uint64_t requestedAlignment = alignof(T)) const
    {
        return static_cast<T*>(Allocate(count * sizeof(T), requestedAlignment));
    }
    // Arena memory only lowers the arena's count (its bytes return with the mark); heap
    // memory is freed.
    void Free(void* pointer) const;
    // Marks on the reference's arena; nothing without one.
    bool PushMark(bool guard) const { return arena ? arena->PushMark(guard) : true; }
    void PopMark() const
    {
        if (arena)
            arena->PopMark();
    }
    float MegabytesInUse() const { return arena ? arena->MegabytesInUse() : 0.0f; }
};
// Tests put a heap in place that refuses, to reach the paths of an exhausted heap; null
// brings the platform heap back.
namespace Test
{
using HeapAllocate = void* (*)(uint64_t bytes, uint64_t alignment);
void SetHeapAllocate(HeapAllocate allocate);
} // namespace Test
} // namespace Synthesis
