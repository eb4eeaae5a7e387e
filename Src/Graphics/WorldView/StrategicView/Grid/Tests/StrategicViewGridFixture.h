#pragma once
// Tiny strategic-view art for the grid's tests, built in code: two terrain blends (plain, and
// river-and-coast), two blend corners, one cliff and one route. Texture T[i] of a blend is
// base + i and corner texture K[i] is base + i, so a test reads which element was chosen.
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewBlendConsumers.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"

#include <cstdint>
#include <vector>

namespace SvGridTest
{
using namespace StrategicView;

inline constexpr uint32_t kBlendTextures = 120;
inline constexpr int32_t kPlainBase = 1000;
inline constexpr int32_t kRiverBase = 3000;
inline constexpr int32_t kCornerBase = 5000;
inline constexpr int32_t kCornerBase2 = 6000;

struct TinyArt
{
    uint32_t plainTextures[kBlendTextures];
    uint32_t riverTextures[kBlendTextures];
    BlendEntry plain;
    BlendEntry river;
    BlendCornersEntry corners[2];
    RouteEntry cliff;
    RouteEntry road;
    RouteEntry bridge;
    StrategicViewXLPEntry visibleSprite;
    StrategicViewXLPEntry revealedSprite;
    std::vector<StrategicViewTerrainBlendArt> blends;
    std::vector<const BlendCornersEntry*> cornerList;

    TinyArt()
    {
        for (uint32_t i = 0; i < kBlendTextures; ++i)
        {
            plainTextures[i] = kPlainBase + i;
            riverTextures[i] = kRiverBase + i;
        }
        plain.m_pTextures = plainTextures;
        plain.m_nCount = plain.m_nCapacity = kBlendTextures;
        plain.m_eBlendType = 1;
        river.m_pTextures = riverTextures;
        river.m_nCount = river.m_nCapacity = kBlendTextures;
        river.m_eBlendType = 7;
        for (uint32_t i = 0; i < 4; ++i)
        {
            corners[0].m_aTextures[i] = kCornerBase + i;
            corners[1].m_aTextures[i] = kCornerBase2 + i;
        }
        // Sorted by kind, as the consumer keeps them.
        blends.push_back({1, &plain, {}, {&cliff}});
        blends.push_back({2, &river, {&bridge}, {&cliff}});
        cornerList = {&corners[0], &corners[1]};
    }
    TinyArt(const TinyArt&) = delete;
    TinyArt& operator=(const TinyArt&) = delete;
};

// Every cell gets the river blend and the first corners, so each build step runs.
inline void GiveEveryCellArt(StrategicViewCellGrid& grid, const TinyArt& art)
{
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
        {
            StrategicViewCell* cell = grid.GetCell(x, y);
            cell->m_pTerrainBlend = &art.river;
            cell->m_pTerrainBlendCorners = &art.corners[0];
        }
}

// Writes the terrain category of one plot.
inline void SetCategory(StrategicViewCellGrid& grid, const TinyArt& art, int32_t x, int32_t y, int32_t category)
{
    grid.SetPlotTerrain(MakePlotKey(x, y), 7, 0, &art.visibleSprite, &art.revealedSprite, category);
}

// The matrix elements set to 1.0 as (matrix, row, column) triples, in order.
struct WeightAt
{
    int matrix, row, column;
    bool operator==(const WeightAt&) const = default;
};
template <size_t N> std::vector<WeightAt> SetElements(const StrategicViewWeights (&matrices)[N])
{
    std::vector<WeightAt> out;
    for (size_t m = 0; m < N; ++m)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (matrices[m].m[r][c] != 0.0f)
                    out.push_back({int(m), r, c});
    return out;
}
} // namespace SvGridTest
