#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/WaterPlotWaveQuery.h"
#include "Graphics/WorldView/WorldViewState.h"

namespace WorldViewInternal
{
void CreateCoastalWaves(WorldViewState& state)
{
    const WorldViewCreateInfo& info = state.createInfo;
    state.waveWater.Set(&state.waterPlots, info.grid.worldToHex, info.mapWidth, state.wrapX);
    CoastalWaves::WaveMapInfo map;
    map.worldMinX = info.grid.boundsMin.x;
    map.worldMaxX = info.grid.boundsMax.x;
    map.worldWidth = static_cast<float>(info.mapWidth) * static_cast<float>(info.plotWidth);
    state.waves.Create(&state.terrain.GetFeatureLines(), &state.waveWater, &state.effects, &state.blockers, 0, map);
}
} // namespace WorldViewInternal
