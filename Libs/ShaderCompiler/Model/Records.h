#pragma once
// Definition records live on the platform heap, 16-byte aligned, one allocation each, and
// are freed one by one when the model is released.
#include "Platform/Memory.h"
#include "ShaderCompiler/Containers/ResizableArray.h"

#include <cstdlib>
#include <new>

namespace VYK
{

template <typename T> T* NewRecord()
{
    void* memory = Platform::AllocateAligned(sizeof(T), 16, __FILE__, __LINE__);
    if (!memory)
        std::abort(); // extraction has no way to go on without its records
    return new (memory) T();
}

template <typename T> void FreeRecord(T* record)
{
    if (!record)
        return;
    record->~T();
    Platform::Free(record);
}

// Every list of the model is released from its last item to its first.
template <typename T, typename Release> void ReleaseFromLast(resizable_array<T*>& list, Release release)
{
    for (uint32_t i = list.Count(); i > 0; --i)
        release(list[i - 1]);
}

} // namespace VYK
