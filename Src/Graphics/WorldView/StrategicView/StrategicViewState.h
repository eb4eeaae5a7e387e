#pragma once
// What the strategic view keeps for one run and one game: whether it is switched off, the map
// size, the player colour tables, the corner grid and the generator that picks terrain
// variants. The game view's free entry points drive the run's one object; tests make their own.
// Main thread only.
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteBuilder.h"
#include "Types/Math/TinyMT.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

namespace StrategicView
{
// What a load needs of the game's map: its size in plots, its world rectangle and the players'
// two colours (count entries each, owned by the caller).
struct StrategicViewLoadRecord
{
    int32_t mapWidth = 0;
    int32_t mapHeight = 0;
    float worldBounds[4] = {}; // x0, y0, x1, y1
    // The cube-to-world rows plot centres are placed with.
    ZhqMatrixRow cubeToWorld = ZhqMatrixRow::Identity();
    const ZhqVector4* primaryColors = nullptr;
    const ZhqVector4* secondaryColors = nullptr;
    uint32_t colorCount = 0;
};

class StrategicViewState
{
public:
    // Every load seeds the generator with this, so a map loaded again picks the same variants.
    static constexpr uint32_t kSeed = 42;
    // Games configured with the world view alone.
    static constexpr int32_t kWorldViewOnly = 1;

    // Game-view set-up: "AvailableViews" 1 switches the view off until the next set-up.
    void Init(int32_t availableViews);
    bool IsDisabled() const { return m_bDisabled; }

    // Sizes the grid to the map, copies the colours and seeds the generator. A side <= 0 or
    // past the grid's limit: false with one log line, and nothing of the previous game stays
    // to be drawn. While switched off: true and nothing done.
    bool Load(const StrategicViewLoadRecord& record);
    bool IsLoaded() const { return m_nMapWidth > 0; }
    // Once a frame: rebuilds what the grid's dirty bits ask for.
    void Update(uint32_t modeBit);
    // Game end: colour tables, sprites and map size dropped; the grid's memory is kept for the
    // next game.
    void ReleaseGame();
    // Program end: everything released.
    void Shutdown();

    // A draw from the generator, 0 to 1 (1 when the product rounds up).
    float Draw() { return m_Random.NextFloat(); }
    // The variant a draw picks from count entries: the integer part of draw x count, kept below
    // count (a draw of 1 would index past the list). 0 for an empty list.
    static uint32_t PickVariant(float draw, uint32_t count);
    uint32_t DrawVariant(uint32_t count) { return PickVariant(Draw(), count); }

    int32_t GetMapWidth() const { return m_nMapWidth; }
    int32_t GetMapHeight() const { return m_nMapHeight; }
    // A player's colours; black for an id outside the tables.
    ZhqVector4 GetPrimaryColor(int32_t player) const;
    ZhqVector4 GetSecondaryColor(int32_t player) const;
    uint32_t GetColorCount() const { return uint32_t(m_PrimaryColors.size()); }
    const ZhqMatrixRow& GetCubeToWorld() const { return m_CubeToWorld; }
    StrategicViewCellGrid& GetGrid() { return m_Grid; }
    const StrategicViewCellGrid& GetGrid() const { return m_Grid; }
    // The sprite lists and their instances; a game's release empties them.
    SpriteBuilder& GetSprites() { return m_Sprites; }
    const SpriteBuilder& GetSprites() const { return m_Sprites; }

private:
    bool m_bDisabled = false;
    int32_t m_nMapWidth = 0;
    int32_t m_nMapHeight = 0;
    std::vector<ZhqVector4> m_PrimaryColors;
    std::vector<ZhqVector4> m_SecondaryColors;
    ZhqMatrixRow m_CubeToWorld = ZhqMatrixRow::Identity();
    StrategicViewCellGrid m_Grid;
    SpriteBuilder m_Sprites;
    Math::TinyMT m_Random{kSeed};
};
} // namespace StrategicView
