#pragma once
// What an art reload changes in a loaded map: after the terrain types each cell slot takes its
// variant's textures from the reloaded art and each plot's terrain sprite is made afresh; after
// the terrain blends every cell picks its blend art again.
#include "Graphics/WorldView/StrategicView/Art/StrategicViewBlendConsumers.h"

#include <vector>

namespace StrategicView
{

class StrategicViewState;
class IStrategicViewTerrainArt;

// Slots whose terrain or variant the reloaded art lacks lose their textures and their plot's
// terrain sprite. Every cell is marked for its plot data. Nothing on an empty grid or while
// switched off.
void StrategicView_ReresolveTerrainArt(StrategicViewState& state, const IStrategicViewTerrainArt& art);

// The same picks as a load makes (seed 42), then every cell rebuilt.
void StrategicView_ReassignBlendArt(StrategicViewState& state, const std::vector<StrategicViewTerrainBlendArt>& blends,
                                    const std::vector<const BlendCornersEntry*>& corners);
} // namespace StrategicView
