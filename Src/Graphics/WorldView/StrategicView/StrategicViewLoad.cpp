/*
 * Runs the steps of a map load in order and stops at the first that fails, without undoing the
 * earlier ones.
 */
#include "Graphics/WorldView/StrategicView/StrategicViewLoad.h"

namespace StrategicView
{
bool StrategicView_LoadMap(StrategicViewState& state, const StrategicViewLoadRecord& record,
                           const StrategicViewLoadSources& sources)
{
    if (state.IsDisabled())
        return true;
    // This comes first because placing the parks reads the map's width and height from the state.
    if (!state.Load(record))
        return false;
    StrategicView_PlaceNationalParks(state, sources.parks, sources.forest);
    // A null map or terrain source skips the fill without failing the load.
    if (sources.map && sources.terrainArt && !StrategicView_FillPlotTerrain(state, *sources.map, *sources.terrainArt))
        return false;
    StrategicViewCellGrid& grid = state.GetGrid();
    grid.FillEdgeRows();
    if (sources.blends && sources.blendCorners)
    {
        // The grid seeds its own generator, so blends do not depend on the variant draws.
        Math::TinyMT random(StrategicViewState::kSeed);
        grid.AssignCellArt(*sources.blends, *sources.blendCorners, random, StrategicViewState::kSeed);
    }
    return true;
}
} // namespace StrategicView
