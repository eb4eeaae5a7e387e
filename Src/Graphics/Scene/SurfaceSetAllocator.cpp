/*
 * Forwards to StateSort::Create; the caller ends the result's life with Destroy.
 */
#include "Graphics/Scene/SurfaceSetAllocator.h"

namespace Graphics::SurfaceSetAllocator
{
StateSort* CreateStateSort(const StateSortDesc& desc, uint32_t worker)
{
    return StateSort::Create(desc, worker);
}
} // namespace Graphics::SurfaceSetAllocator
