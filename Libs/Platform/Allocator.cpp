#include "Platform/Allocator.h"

namespace Platform
{

Allocator* GetDefaultAllocator()
{
    // Stateless, constant-initialised: usable from any static initialiser.
    static constinit HeapAllocator<c_eMPoolTypeDefault, 0> s_allocator;
    return &s_allocator;
}

} // namespace Platform
