#pragma once
// Makes the draw-state sorts of the scene's renderers.
#include "Graphics/Scene/StateSort.h"

namespace Graphics::SurfaceSetAllocator
{
// worker: the creating thread's worker index, handed to each slot stream's creation. Null
// when the sort could not be made (logged to "Renderer.log").
StateSort* CreateStateSort(const StateSortDesc& desc, uint32_t worker);
} // namespace Graphics::SurfaceSetAllocator
