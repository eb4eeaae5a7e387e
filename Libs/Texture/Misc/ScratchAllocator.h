#pragma once
// The texture library's scratch memory for texels built at run time (lookup tables and the
// like): heap blocks, size rounded up to 16, 16-byte aligned, returned with Platform::Free.
#include <cstddef>

namespace Texture
{
class ScratchAllocator
{
public:
    // Null when the heap is exhausted. The allocator argument names the user; it holds no state.
    static void* Allocate(ScratchAllocator* allocator, size_t size);
};
} // namespace Texture
