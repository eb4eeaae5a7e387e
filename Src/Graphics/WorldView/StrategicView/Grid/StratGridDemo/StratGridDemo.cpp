// StratGridDemo <map file> <png> <dump>: fills the strategic view's corner grid from a small map
// as the map load does (terrain, owners, visibility, rivers, cliffs, roads, the edge rows and the
// art choice with the fixed seed), runs one update, and writes every cell's codes as text and
// the classification as a picture drawn by the software device.
#include "StratGridMap.h"
#include "StratGridPicture.h"

#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"
#include "Types/Math/TinyMT.h"

#include <cstdio>
#include <string>

namespace
{
using namespace StrategicView;
using StratGridDemo::DemoMap;

// Two blends (plain land; rivers and coasts), two corner sets, a cliff, a road and its bridge.
struct DemoArt
{
    static constexpr uint32_t kTextures = 120;
    uint32_t plainTextures[kTextures];
    uint32_t riverTextures[kTextures];
    BlendEntry plain;
    BlendEntry river;
    BlendCornersEntry corners[2];
    RouteEntry cliff, road, bridge;
    StrategicViewXLPEntry sprite;
    std::vector<StrategicViewTerrainBlendArt> blends;
    std::vector<const BlendCornersEntry*> cornerList;

    // The entries point into this object's own arrays, and the two lists point at its own members.
    // A copy would still point into the object it was made from, so the demo builds one in place
    // and passes it by reference.
    DemoArt()
    {
        for (uint32_t i = 0; i < kTextures; ++i)
        {
            // The four number ranges do not overlap (1000 to 1119, 3000 to 3119, 5000 to 5003,
            // 6000 to 6003), so a texture number tells by itself which entry it belongs to.
            plainTextures[i] = 1000 + i;
            riverTextures[i] = 3000 + i;
        }
        plain.m_pTextures = plainTextures;
        plain.m_nCount = plain.m_nCapacity = kTextures;
        plain.m_eBlendType = 1;
        river.m_pTextures = riverTextures;
        river.m_nCount = river.m_nCapacity = kTextures;
        river.m_eBlendType = 7;
        for (uint32_t i = 0; i < 4; ++i)
        {
            corners[0].m_aTextures[i] = 5000 + i;
            corners[1].m_aTextures[i] = 6000 + i;
        }
        blends.push_back({1, &plain, {}, {&cliff}});
        blends.push_back({2, &river, {&bridge}, {&cliff}});
        cornerList = {&corners[0], &corners[1]};
    }
};

// Both plots' sides of a plot edge, set once however often the map names it.
template <class Toggle, class Get>
void SetEdge(StrategicViewCellGrid& grid, const StratGridDemo::PlotEdge& e, Toggle toggle, Get get)
{
    // Edges pair up as 0-1, 2-3 and 4-5: edge 4 of a plot is edge 5 of its neighbour, so the bits
    // are 0x10 here and 0x20 there.
    constexpr int32_t opposite[6] = {1, 0, 3, 2, 5, 4};
    const HexMath::OffsetPoint other = HexMath::OffsetNeighbour(HexMath::kOddRowsShifted, e.edge, e.x, e.y);
    const uint64_t plots[2] = {MakePlotKey(e.x, e.y), MakePlotKey(int32_t(other.x), int32_t(other.y))};
    const uint32_t bits[2] = {1u << e.edge, 1u << opposite[e.edge]};
    // The setter toggles, so a bit already set has to be left alone: naming the same edge twice,
    // or once from either plot, would otherwise clear it again. The two sides are tested
    // separately.
    for (int i = 0; i < 2; ++i)
        if (((grid.*get)(plots[i]) & bits[i]) == 0)
            (grid.*toggle)(plots[i], bits[i]);
}

// False when the grid refuses the size. The cells refer to the art without owning it, so art has
// to outlive the grid.
bool FillGrid(StrategicViewCellGrid& grid, const DemoMap& map, const DemoArt& art)
{
    if (!grid.Resize(map.width, map.height))
        return false;
    const ZhqVector4 colours[2][2] = {{{0.9f, 0.1f, 0.1f, 1}, {1, 1, 1, 1}}, {{0.1f, 0.2f, 0.9f, 1}, {1, 1, 0, 1}}};
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
        {
            const uint64_t plot = MakePlotKey(x, y);
            const int32_t category = map.Category(x, y);
            grid.SetPlotTerrain(plot, category, 0, &art.sprite, &art.sprite, category);
            const int32_t owner = map.Owner(x, y);
            // The sign is tested first because -1 & 1 is 1, which would give unowned plots the
            // second pair. Owners alternate by parity: A (0) takes the first pair, B (1) the
            // second, C (2) the first again.
            const ZhqVector4* colour = colours[owner < 0 ? 0 : owner & 1];
            grid.SetPlotOwner(plot, owner, colour[0], colour[1]);
            grid.SetPlotVisibility(plot, 2);
        }
    for (const auto& river : map.rivers)
        SetEdge(grid, river, &StrategicViewCellGrid::TogglePlotRivers, &StrategicViewCellGrid::GetPlotRivers);
    for (const auto& cliff : map.cliffs)
    {
        SetEdge(grid, cliff, &StrategicViewCellGrid::TogglePlotCliffs, &StrategicViewCellGrid::GetPlotCliffs);
        grid.SetPlotCliffArt(MakePlotKey(cliff.x, cliff.y), &art.cliff);
    }
    // Both directions are combined, so a road from 1 to 4 and one from 4 to 1 give the same bits.
    for (const auto& road : map.roads)
        grid.AddPlotRoute(MakePlotKey(road.x, road.y), &art.road, &art.bridge,
                          StrategicView_RouteConnectionBits(road.from, road.to) |
                              StrategicView_RouteConnectionBits(road.to, road.from));
    grid.FillEdgeRows();
    // A fresh generator and a constant seed keep the art choice the same from run to run, so dumps
    // of one map can be compared.
    Math::TinyMT random;
    grid.AssignCellArt(art.blends, art.cornerList, random, 42);
    // The dump and the picture read codes that are derived here from the plot data, so this comes
    // after the last setter and before either output.
    grid.Update(0);
    return true;
}

// Addresses can differ between runs, so the dump names art by position: 1 or 2 for the given pair,
// 0 for anything else, null included.
int ArtIndex(const void* art, const void* first, const void* second)
{
    return art == first ? 1 : art == second ? 2 : 0;
}

// Writes one line per cell, row by row. Binary mode keeps the line ends as a bare newline on
// Windows too, so the text is the same on each platform.
bool WriteDump(const std::string& path, const StrategicViewCellGrid& grid, const DemoArt& art)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "grid %d x %d cells\n", grid.GetWidth(), grid.GetHeight());
    // These are cells, not plots, and there is one row more of them than the map has: 84 x 54
    // plots make 84 x 55 = 4,620 cells.
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
        {
            const StrategicViewCell& c = *grid.GetCell(x, y);
            // The widths fit the masks: the border code's six layers of nine bits are 54 bits,
            // hence 14 hex digits, and the highest layer bit, 0x100, needs three. The cast matches
            // %llx where uint64_t is a plain unsigned long.
            std::fprintf(file,
                         "cell %d %d categories %d %d %d owners %d %d %d border %014llx river %04x water %04x "
                         "rivers %02x cliffs %02x pieces %d cliff-pieces %d route-pieces %d bridges %d layers %03x "
                         "blend %d corners %d\n",
                         x, y, c.m_nTerrainCategory[0], c.m_nTerrainCategory[1], c.m_nTerrainCategory[2], c.m_nOwner[0],
                         c.m_nOwner[1], c.m_nOwner[2], static_cast<unsigned long long>(c.m_uBorderCode),
                         c.m_uRiverShape, c.m_uWaterShape, c.m_uRivers, c.m_uCliffs, c.m_nPieceCount,
                         c.m_nCliffPieceCount, c.m_nRoutePieceCount, c.m_nBridgeCount, c.m_uLayers,
                         ArtIndex(c.m_pTerrainBlend, &art.plain, &art.river),
                         ArtIndex(c.m_pTerrainBlendCorners, &art.corners[0], &art.corners[1]));
        }
    // Buffered text may reach the disk only on closing, so a failure there counts as a failed
    // dump.
    return std::fclose(file) == 0;
}
} // namespace

// Returns 2 for a wrong argument count, 1 when a step fails and 0 on success. The dump is written
// before the picture, so it remains when drawing fails.
int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: StratGridDemo <map file> <png> <dump>\n");
        return 2;
    }
    DemoMap map;
    std::string error;
    if (!StratGridDemo::ReadDemoMap(argv[1], map, error))
    {
        std::fprintf(stderr, "StratGridDemo: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Declared before the grid and therefore destroyed after it, which keeps the cells' art
    // pointers valid for the grid's whole life.
    DemoArt art;
    StrategicViewCellGrid grid;
    if (!FillGrid(grid, map, art))
    {
        std::fprintf(stderr, "StratGridDemo: the grid of %d x %d plots was refused\n", map.width, map.height);
        return 1;
    }
    if (!WriteDump(argv[3], grid, art))
    {
        std::fprintf(stderr, "StratGridDemo: cannot write %s\n", argv[3]);
        return 1;
    }
    // The size depends on the plots, not the cells: 10 x 8 plots give 60 + 40 * 10.5 = 480 pixels
    // across and, rounded up, 349 down.
    const StratGridDemo::PictureSize size = StratGridDemo::PictureSizeOf(map.width, map.height);
    if (!D3D12Test::DrawTrianglePicture(size.width, size.height,
                                        StratGridDemo::GridTriangles(grid, map.width, map.height), argv[2]))
        return 1;
    std::printf("StratGridDemo: %d x %d plots, %d x %d cells, picture %u x %u\n", map.width, map.height,
                grid.GetWidth(), grid.GetHeight(), size.width, size.height);
    return 0;
}
