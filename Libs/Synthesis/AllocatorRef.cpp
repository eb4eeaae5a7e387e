/*
 * Serves requests from the arena first and the heap second, and on freeing asks the arena whether
 * it holds the pointer to tell the two apart.
 */
#include "Synthesis/AllocatorRef.h"

#include "Platform/Memory.h"

namespace Synthesis
{
namespace
{
void* PlatformHeap(uint64_t bytes, uint64_t alignment)
{
    return Platform::AllocateAligned(static_cast<size_t>(bytes), static_cast<size_t>(alignment), "Libs/Synthesis", 178);
}

constinit Test::HeapAllocate g_heapAllocate = PlatformHeap;
} // namespace

void Test::SetHeapAllocate(HeapAllocate allocate)
{
    g_heapAllocate = allocate ? allocate : PlatformHeap;
}

void* AllocatorRef::Allocate(uint64_t bytes, uint64_t requestedAlignment) const
{
    // The larger alignment wins: asking for 4 through a reference set to 16 gives 16.
    const uint64_t alignment = requestedAlignment > this->alignment ? requestedAlignment : this->alignment;
    if (arena)
    {
        if (void* block = arena->Allocate(bytes, alignment))
            return block;
    }
    // An empty request never reaches the heap; it yields null unless the arena answered it.
    if (bytes == 0)
        return nullptr;
    return g_heapAllocate(bytes, alignment > 16 ? alignment : 16);
}

void AllocatorRef::Free(void* pointer) const
{
    if (!pointer)
        return;
    if (arena && arena->Contains(pointer))
    {
        --arena->count;
        return;
    }
    Platform::Free(pointer);
}
} // namespace Synthesis
