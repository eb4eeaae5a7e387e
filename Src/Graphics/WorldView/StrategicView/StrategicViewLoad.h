#pragma once
// A map's load into the strategic view: the run state sized, national parks placed, every plot
// filled, then the grid's edge rows and its blend art.
#include "Graphics/WorldView/StrategicView/StrategicViewFill.h"
#include "Graphics/WorldView/StrategicView/StrategicViewParks.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"

#include <vector>

namespace StrategicView
{
// What a load reads besides the record; any may be null (nothing of that part is done).
struct StrategicViewLoadSources
{
    IStrategicViewMapSource* map = nullptr;
    IStrategicViewParkSource* parks = nullptr;
    const IStrategicViewTerrainArt* terrainArt = nullptr;
    // The drawn "NationalForest" definition (StrategicView_FindParkSprite).
    const StrategicViewSpriteDef* forest = nullptr;
    const std::vector<StrategicViewTerrainBlendArt>* blends = nullptr;
    const std::vector<const BlendCornersEntry*>* blendCorners = nullptr;
};

// False for a refused map size and when a plot's terrain cannot be drawn: then the plots
// before it stay filled and the edge rows and blend art are left out. True while switched off.
bool StrategicView_LoadMap(StrategicViewState& state, const StrategicViewLoadRecord& record,
                           const StrategicViewLoadSources& sources);
} // namespace StrategicView
