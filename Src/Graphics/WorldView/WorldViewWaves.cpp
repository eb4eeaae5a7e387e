/*
 * Gathers the map's lines, water plots, effects, blockers and grid measures into one record and
 * creates the coastal waves from it. The first four go in as pointers into the world view state,
 * not as copies.
 */
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/WorldViewState.h"

namespace WorldViewInternal
{
void CreateCoastalWaves(WorldViewState& state)
{
    const WorldViewCreateInfo& info = state.createInfo;
    CoastalWaves::WorldViewWavesCreateRecord record;
    record.lines = &state.terrain.GetFeatureLines();
    record.waterPlots = &state.waterPlots;
    record.worldToHex = info.grid.worldToHex;
    record.mapWidth = info.mapWidth;
    record.wraps = state.wrapX;
    record.effects = &state.effects;
    record.blockers = &state.blockers;
    record.worldMinX = info.grid.boundsMin.x;
    record.worldMaxX = info.grid.boundsMax.x;
    // Columns times plot width: 80 plots of width 10 give 800.
    record.worldWidth = static_cast<float>(info.mapWidth) * static_cast<float>(info.plotWidth);
    state.waves.Create(record);
}
} // namespace WorldViewInternal
