#pragma once
// The record a game's world view and strategic view are created from: plain data the game view
// fills once per game.
#include "Graphics/Scene/WorldGrid.h"

#include <cstdint>

// What the world view is created from, once per game.
struct WorldViewCreateInfo
{
    static constexpr uint32_t kPlayerCount = 64;
    // Larger maps are refused.
    static constexpr int32_t kMaxMapSide = 16384;
    int32_t mode = 0;       // 1 when the map wraps in x
    uint32_t plotWidth = 0; // world units
    WorldGrid grid;         // plot-to-world and map transforms, world bounds
    int32_t mapWidth = 0;   // plots
    int32_t mapHeight = 0;
    uint32_t lightingHash = 0; // FNV-1a of the lighting and water definitions' names
    uint32_t waterHash = 0;
    // Linear red, green, blue and alpha of each player's two colours.
    float primaryColors[kPlayerCount][4] = {};
    float secondaryColors[kPlayerCount][4] = {};
    // Bit i: player i plays at the full level (the border overlays' special players).
    uint64_t fullLevelMask = 0;
    uint32_t playerCount = kPlayerCount;
    // The game's named colours, four floats per entry (owned by the caller).
    const float* colors = nullptr;
    uint32_t colorCount = 0;
};
