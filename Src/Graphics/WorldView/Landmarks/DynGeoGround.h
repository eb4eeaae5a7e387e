#pragma once
// Ground heights and plot steps shared by the fences and the great wall.
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

namespace Engine
{
class TerrainHeightSampler;
}

namespace WorldView
{
// The terrain height at a point, x first wrapped into the sampler's bounds when asked; 0 without
// a sampler or for a point that is not finite.
float DynGeoGroundHeight(const Engine::TerrainHeightSampler* heights, ZhqVector2 position, bool wrapX);

// The plot of a key (x in the low word, y in the high word).
inline int32_t DynGeoPlotX(uint64_t key)
{
    return static_cast<int32_t>(static_cast<uint32_t>(key));
}
inline int32_t DynGeoPlotY(uint64_t key)
{
    return static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
}
inline uint64_t DynGeoPlotKey(int32_t x, int32_t y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}

// The grid index of the plot across edge `direction` (0 to 5, the feature grid's order), x
// wrapped across the seam when the map wraps; -1 off the map (y never wraps).
int64_t DynGeoNeighbourIndex(const DynamicMapInfo& map, int32_t x, int32_t y, int32_t direction);
// The grid index of a plot; -1 off the map (no wrapping: callers name plots as the game does).
int64_t DynGeoPlotIndex(const DynamicMapInfo& map, int32_t x, int32_t y);

// Unit length; zero for a vector too short (or not finite) to have a direction.
ZhqVector2 DynGeoNormalise(ZhqVector2 v);
} // namespace WorldView
