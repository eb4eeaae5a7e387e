#pragma once
// What the terrain-type art's reload changes in a loaded map: each cell slot takes its
// variant's textures from the reloaded art, and each plot's terrain sprite is made afresh.
namespace StrategicView
{
class StrategicViewState;
class IStrategicViewTerrainArt;

// Slots whose terrain or variant the reloaded art lacks lose their textures and their plot's
// terrain sprite. Every cell is marked for its plot data. Nothing on an empty grid or while
// switched off.
void StrategicView_ReresolveTerrainArt(StrategicViewState& state, const IStrategicViewTerrainArt& art);
} // namespace StrategicView
