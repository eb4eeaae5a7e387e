// The world view's clutter at creation: the system and its plot grid for the new map.
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/WorldViewState.h"

#include <algorithm>

namespace WorldViewInternal
{
namespace
{
// Decal bins of the clutter's store: about one per two plots each way.
constexpr int32_t kPlotsPerDecalBin = 2;
} // namespace

// Fills the clutter's creation data from the game's creation data, preferring what the terrain
// knows once it is built. The terrain therefore has to be set up before this runs if its bounds
// and heights are to be used.
void CreateClutter(WorldViewState& state)
{
    const WorldViewCreateInfo& info = state.createInfo;
    ClutterCreateInfo create;
    create.grid = info.grid;
    // The grid is copied whole, then its counts and wrapping are set from the map's size and mode,
    // so they agree with the values passed to Create below.
    create.grid.columns = static_cast<uint32_t>(info.mapWidth);
    create.grid.rows = static_cast<uint32_t>(info.mapHeight);
    create.grid.wraps = info.mode == 1 ? 1u : 0u;
    // Order is min x, min y, max x, max y. The grid's bounds are the fallback that a built terrain
    // overwrites.
    float bounds[4] = {info.grid.boundsMin.x, info.grid.boundsMin.y, info.grid.boundsMax.x, info.grid.boundsMax.y};
    if (state.terrain.IsBuilt())
        state.terrain.GetWorldBounds(bounds);
    create.decalWorld = {bounds[0], bounds[1], bounds[2], bounds[3]};
    // Whole division, with at least one bin: 84 and 85 plots both give 42, and a width of 1 gives
    // 0, which is raised to 1.
    create.decalColumns = std::max(1, info.mapWidth / kPlotsPerDecalBin);
    create.decalRows = std::max(1, info.mapHeight / kPlotsPerDecalBin);
    create.decalStores = &state.terrain.GetDecalStores();
    // Null tells the clutter that there are no terrain heights to sample yet.
    create.heights = state.terrain.GetHeightSampler().IsInitialized() ? &state.terrain.GetHeightSampler() : nullptr;
    create.fog = state.shared.plotVisibility;
    state.clutter.Create(create, info.mapWidth, info.mapHeight, info.mode == 1);
}

void SetInitialClutterVisibility(WorldViewState& state, int32_t x, int32_t y, int32_t visibility)
{
    // Values other than 1 and 2 count as 0. The test comes before the narrowing to a byte, so 257
    // becomes 0 and not 1.
    state.clutter.OnPlotVisibilityChanged(
        x, y, static_cast<uint8_t>(visibility == 1 || visibility == 2 ? visibility : 0), 0.0f, 0.0f);
}
} // namespace WorldViewInternal
