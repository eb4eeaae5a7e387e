/*
 * Forwards scratch requests to Platform::Allocate and ignores the allocator argument.
 */
#include "Texture/Misc/ScratchAllocator.h"

#include "Platform/Memory.h"

namespace Texture
{
void* ScratchAllocator::Allocate(ScratchAllocator*, size_t size)
{
    return Platform::Allocate(size);
}
} // namespace Texture
