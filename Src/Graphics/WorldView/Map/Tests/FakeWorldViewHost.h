/*
 * Answers most calls of the host interface straight from public fields, so a test may change a
 * field at any time and the next call sees it. The render size, the living player and the border
 * and park plot answers are fixed in code.
 */
#pragma once
// A host for the world view's tests: a game view, a living local player, turn 7, and the answers
// tests set.
#include "Graphics/WorldView/Map/WorldViewHost.h"

#include <cstdint>
#include <vector>

class FakeWorldViewHost : public WorldViewHost
{
public:
    bool HasGameView() const override { return gameView; }
    bool IsStrategicViewShown() const override { return strategicView; }
    bool IsSunShadowRequested() const override { return sunShadowRequested; }
    void GetRenderSize(int32_t& width, int32_t& height) const override
    {
        width = 1920;
        height = 1080;
    }
    int32_t GetCurrentTurn() const override { return turn; }
    bool IsLocalPlayerAlive() const override { return true; }
    int32_t GetLocalPlayerId() const override { return localPlayer; }
    // Even slots have open borders and odd ones do not: 0 and 2 give true, 1 and 3 give false.
    bool HasOpenBordersWith(int32_t slot) const override { return slot % 2 == 0; }
    void GetEras(std::vector<WorldViewEra>& out) const override { out = eras; }
    void GetNationalParks(std::vector<WorldViewNationalPark>& out) const override { out = parks; }
    int32_t GetPlotVisibility(int32_t, int32_t) const override { return plotVisibility; }
    // Stays false even when a test fills parks.
    bool IsNationalParkPlot(int32_t, int32_t) const override { return false; }
    // Terrain hash `terrainHash` on the left half of the map, nothing elsewhere.
    void GetPlotTypeHashes(int32_t x, int32_t, uint32_t& terrain, uint32_t& feature,
                           uint32_t& improvement) const override
    {
        // With the default width of 4, columns 0 to 3 get the hash and column 4 onwards gets 0.
        terrain = x < leftHalfWidth ? terrainHash : 0u;
        feature = improvement = 0;
    }

    bool gameView = true;
    bool strategicView = false;
    bool sunShadowRequested = false;
    int32_t turn = 7;
    int32_t localPlayer = 0;
    int32_t plotVisibility = 1;
    int32_t leftHalfWidth = 4;
    uint32_t terrainHash = 0;
    std::vector<WorldViewEra> eras;
    std::vector<WorldViewNationalPark> parks;
};
