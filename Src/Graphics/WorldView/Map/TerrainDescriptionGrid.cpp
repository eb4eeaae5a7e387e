/*
 * Describes the map as a grid of cells with a terrain class, a subclass and bits for cliff and
 * river edges, surrounded by margin cells. Build sets the plots first, derives the margins from
 * them, lets features override land classes and last adjusts subclass 8. ApplyWaterFeatureClasses
 * is a separate pass over a grid already built. Plot coordinates become cell coordinates by adding
 * m_MarginX and kMarginY.
 */
#include "Graphics/WorldView/Map/TerrainDescriptionGrid.h"

#include "Graphics/WorldView/Map/HexDirections.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"
#include "Platform/TextHash.h"

#include <algorithm>

namespace
{
// Entry d: the bit of the opposite edge, (d + 3) mod 6.
constexpr uint8_t kEdgeDirections[12] = {3, 4, 5, 0, 1, 2, 9, 10, 11, 6, 7, 8};

// Terrains 0 to 14 come in threes of flat, hill and mountain. Any index not listed, -1 for none
// included, counts as flat.
int32_t ClassOfTerrain(int32_t t)
{
    if (t == 1 || t == 4 || t == 7 || t == 10 || t == 13)
        return kClassHill;
    if (t == 2 || t == 5 || t == 8 || t == 11 || t == 14)
        return kClassMountain;
    if (t == 15)
        return kClassShallows;
    if (t == 16)
        return kClassOcean;
    return kClassFlat;
}

// Each group of three terrains shares a subclass: 3 to 5 give 6, 6 to 8 give 7, 9 to 11 give 8 and
// 12 to 14 give 10. So terrain 7 is a hill of subclass 7. Everything outside 3 to 14 gives 5.
int32_t SubClassOfTerrain(int32_t t)
{
    if (t < 3 || t > 14)
        return 5;
    if (t <= 5)
        return 6;
    if (t <= 8)
        return 7;
    if (t <= 11)
        return 8;
    return 10;
}

// Catalogue indices outside the catalogue read as none.
int32_t CheckedIndex(const GameplayTypes& types, int32_t kind, int32_t index)
{
    return index >= 0 && index < types.Count(kind) ? index : -1;
}
} // namespace

const TerrainDescriptionCell* TerrainDescriptionGrid::Cell(int32_t cx, int32_t cy) const
{
    // Does not wrap: a column past the edge gives null even on a wrapping map, so neighbours have
    // to be found through CellNeighbour.
    if (cx < 0 || cy < 0 || cx >= m_Width || cy >= m_Height)
        return nullptr;
    return &m_Cells[static_cast<size_t>(cy) * static_cast<size_t>(m_Width) + static_cast<size_t>(cx)];
}

TerrainDescriptionCell* TerrainDescriptionGrid::Cell(int32_t cx, int32_t cy)
{
    // This overload runs only on a non-const grid, so removing the const added for the shared
    // lookup is valid.
    return const_cast<TerrainDescriptionCell*>(static_cast<const TerrainDescriptionGrid&>(*this).Cell(cx, cy));
}

bool TerrainDescriptionGrid::IsMapCell(int32_t cx, int32_t cy) const
{
    // Cells in the margin come out negative or past the map size; with a side margin of 2, column
    // 1 becomes x = -1.
    const int32_t x = cx - m_MarginX, y = cy - kMarginY;
    return x >= 0 && y >= 0 && x < m_MapWidth && y < m_MapHeight;
}

bool TerrainDescriptionGrid::CellNeighbour(int32_t cx, int32_t cy, int32_t direction, int32_t& nx, int32_t& ny) const
{
    return HexNeighbour(m_Width, m_Height, m_WrapX, cx, cy, direction, nx, ny);
}

// True for a water plot without ice that has ice on at least one of its six sides. Subclass 11 is
// what SetPlot gives to ice.
bool TerrainDescriptionGrid::NeedsIceClutter(int32_t x, int32_t y) const
{
    const TerrainDescriptionCell* cell = PlotCell(x, y);
    if (!cell || (cell->terrainClass != kClassShallows && cell->terrainClass != kClassOcean) || cell->subClass == 11)
        return false;
    const int32_t cx = x + m_MarginX, cy = y + kMarginY;
    for (int32_t direction = 0; direction < 6; ++direction)
    {
        int32_t nx = 0, ny = 0;
        if (CellNeighbour(cx, cy, direction, nx, ny) && Cell(nx, ny)->subClass == 11)
            return true;
    }
    return false;
}

void TerrainDescriptionGrid::Release()
{
    m_Cells.clear();
    m_Cells.shrink_to_fit();
    m_Ice.clear();
    m_Ice.shrink_to_fit();
    // With the sizes at 0, Cell returns null for every coordinate and the emptied vectors are not
    // indexed.
    m_Width = m_Height = m_MapWidth = m_MapHeight = 0;
}

void TerrainDescriptionGrid::Build(const TerrainMapInput& input)
{
    m_WrapX = input.wrapX;
    m_MapWidth = std::max(input.width, 0);
    m_MapHeight = std::max(input.height, 0);
    // A wrapping map joins its left and right edges and needs no side margin. Otherwise there are
    // two extra columns on each side: a width of 10 gives 14 columns, with plot column 0 in cell
    // column 2.
    m_MarginX = m_WrapX ? 0 : 2;
    // Sizes in 64 bits: the margins must not overflow a side near the limit.
    const int64_t width = int64_t{m_MapWidth} + (m_WrapX ? 0 : 4);
    const int64_t height = int64_t{m_MapHeight} + 3;
    m_Width = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
    m_Height = static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
    // Resets every cell, so edge bits and flags of an earlier Build do not remain; SetPlot only
    // adds bits.
    m_Cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), TerrainDescriptionCell{});
    m_Ice.assign(static_cast<size_t>(m_MapWidth) * static_cast<size_t>(m_MapHeight), 0);
    const size_t plotCount = m_Ice.size();
    // Without types or a full set of plots the grid keeps its size and its default cells.
    if (!input.plots || input.plots->size() < plotCount || !input.types)
        return;
    // A plot also writes edge bits into its neighbours, so a cell's edges are complete only when
    // this loop has ended.
    for (int32_t y = 0; y < m_MapHeight; ++y)
        for (int32_t x = 0; x < m_MapWidth; ++x)
            SetPlot(x, y,
                    (*input.plots)[static_cast<size_t>(y) * static_cast<size_t>(m_MapWidth) + static_cast<size_t>(x)],
                    input);
    // Margins copy from map cells, so they come after the plots; coming before the feature pass,
    // they take the classes of the terrain itself.
    FillMargins();
    if (input.art)
        FirstFeaturePass(*input.art);
    // Comes last because it reads the neighbours' terrain classes, which the feature pass may
    // change.
    LandNextToSubClass8();
}

void TerrainDescriptionGrid::SetPlot(int32_t x, int32_t y, const WorldViewPlotInfo& plot, const TerrainMapInput& input)
{
    const int32_t cx = x + m_MarginX, cy = y + kMarginY;
    TerrainDescriptionCell& cell = *Cell(cx, cy);
    const GameplayTypes& types = *input.types;
    static const uint32_t kIce = Platform::HashString("FEATURE_ICE");
    static const uint32_t kMarsh = Platform::HashString("FEATURE_MARSH");
    static const uint32_t kFloodplains = Platform::HashString("FEATURE_FLOODPLAINS");

    bool ice = false;
    const int32_t feature = CheckedIndex(types, kKindFeatures, plot.feature);
    if (feature != -1)
    {
        const uint32_t hash = types.NameHash(kKindFeatures, feature);
        if (hash == kIce)
            ice = true;
        else
            cell.featureHash = static_cast<int32_t>(hash);
    }
    m_Ice[static_cast<size_t>(y) * static_cast<size_t>(m_MapWidth) + static_cast<size_t>(x)] = ice ? 1 : 0;

    const int32_t t = CheckedIndex(types, kKindTerrains, plot.terrain);
    cell.terrainClass = ClassOfTerrain(t);
    // Ice wins over any terrain. Water without ice is not given a subclass here.
    if (ice)
        cell.subClass = 11;
    else if (cell.terrainClass <= kClassMountain)
    {
        cell.subClass = SubClassOfTerrain(t);
        // These two features replace the subclass that came from the terrain group.
        if (static_cast<uint32_t>(cell.featureHash) == kFloodplains)
            cell.subClass = 13;
        else if (static_cast<uint32_t>(cell.featureHash) == kMarsh)
            cell.subClass = 12;
    }
    if (plot.lake)
        cell.flags |= 1;

    // An edge the plot owns is also its neighbour's opposite edge.
    auto markEdge = [&](uint8_t TerrainDescriptionCell::*edges, int32_t ownBit) {
        cell.*edges |= static_cast<uint8_t>(1u << ownBit);
    };
    auto markNeighbour = [&](uint8_t TerrainDescriptionCell::*edges, int32_t direction) {
        int32_t nx = 0, ny = 0;
        if (CellNeighbour(cx, cy, direction, nx, ny))
            Cell(nx, ny)->*edges |= static_cast<uint8_t>(1u << kEdgeDirections[direction]);
    };
    // Cliff A: own bit 4, neighbour 4; B: 2, neighbour 2; C: 3, neighbour 3.
    static constexpr int32_t kCliffBits[3] = {4, 2, 3};
    for (int32_t edge = 0; edge < 3; ++edge)
        if (plot.cliff[edge])
        {
            markEdge(&TerrainDescriptionCell::cliffEdges, kCliffBits[edge]);
            // A cliff is marked on both sides. For edge 0 this cell gets bit 4 and its neighbour
            // in direction 4 gets bit 1, the opposite edge.
            markNeighbour(&TerrainDescriptionCell::cliffEdges, kCliffBits[edge]);
        }
    // Rivers by the crossing toward library direction 1, 2, 3 and the edge's flow.
    struct RiverRule
    {
        int32_t crossing, ownFlow, ownBit, neighbourFlow, direction;
    };
    static constexpr RiverRule kRivers[3] = {{1, 3, 4, 0, 4}, {2, 4, 2, 1, 2}, {3, 5, 3, 2, 3}};
    for (int32_t edge = 0; edge < 3; ++edge)
    {
        const RiverRule& rule = kRivers[edge];
        if (!plot.crossing[rule.crossing])
            continue;
        // Unlike a cliff, a river is marked on one side only, chosen by its flow. For edge 0, flow
        // 3 sets bit 4 here, flow 0 sets bit 1 in the neighbour in direction 4, and any other flow
        // marks nothing.
        if (plot.flow[edge] == rule.ownFlow)
            markEdge(&TerrainDescriptionCell::riverEdges, rule.ownBit);
        else if (plot.flow[edge] == rule.neighbourFlow)
            markNeighbour(&TerrainDescriptionCell::riverEdges, rule.direction);
    }
}

// Only map cells are read, never other margin cells, so the result does not depend on the order of
// the scan.
void TerrainDescriptionGrid::FillMargins()
{
    for (int32_t cy = 0; cy < m_Height; ++cy)
        for (int32_t cx = 0; cx < m_Width; ++cx)
        {
            if (IsMapCell(cx, cy))
                continue;
            int32_t classCounts[5] = {0, 0, 0, 0, 0};
            int32_t subCounts[14] = {};
            bool anyCounted = false, river = false, lake = false;
            for (int32_t direction = 0; direction < 6; ++direction)
            {
                int32_t nx = 0, ny = 0;
                if (!CellNeighbour(cx, cy, direction, nx, ny) || !IsMapCell(nx, ny))
                    continue;
                const TerrainDescriptionCell& n = *Cell(nx, ny);
                river |= n.riverEdges != 0;
                lake |= (n.flags & 1) != 0;
                // A lake is noted but its class and subclass are not counted.
                if (n.flags & 1)
                    continue;
                if (n.terrainClass >= 0 && n.terrainClass < 5 && n.subClass >= 0 && n.subClass < 14)
                {
                    ++classCounts[n.terrainClass];
                    ++subCounts[n.subClass];
                    anyCounted = true;
                }
            }
            TerrainDescriptionCell& cell = *Cell(cx, cy);
            cell.terrainClass = kClassShallows;
            cell.subClass = 10;
            // A river on any edge of a map neighbour leaves the cell as shallows, whatever the
            // other neighbours are.
            if (river)
                continue;
            if (lake)
            {
                cell.terrainClass = kClassFlat;
                cell.subClass = 7;
            }
            // Counted neighbours override the lake default above. The check also guarantees that
            // both searches find an entry, which keeps the results inside the tables.
            if (anyCounted)
            {
                // Takes the lowest class present, not the most frequent: counts of 0, 1, 4, 0, 0
                // give class 1. The subclass is picked in the same way but separately, so it can
                // come from a different neighbour.
                cell.terrainClass = static_cast<int32_t>(
                    std::find_if(std::begin(classCounts), std::end(classCounts), [](int32_t n) { return n > 0; }) -
                    std::begin(classCounts));
                cell.subClass = static_cast<int32_t>(
                    std::find_if(std::begin(subCounts), std::end(subCounts), [](int32_t n) { return n > 0; }) -
                    std::begin(subCounts));
            }
        }
}

void TerrainDescriptionGrid::FirstFeaturePass(const TerrainFeatureArt& art)
{
    for (TerrainDescriptionCell& cell : m_Cells)
    {
        if (cell.featureHash == 0)
            continue;
        bool lake = false;
        const int32_t featureClass = art.GetFeatureClass(static_cast<uint32_t>(cell.featureHash), lake);
        // Only land classes are taken over here. Water classes and the lake result are left to
        // ApplyWaterFeatureClasses, and the subclass stays as it is.
        if (featureClass >= kClassFlat && featureClass <= kClassMountain)
            cell.terrainClass = featureClass;
    }
}

// Turns subclass 8 into 9 where a flat or hill neighbour has a subclass outside 8 to 10. Changing
// cells in place is fine, since a cell that became 9 is still inside that range and does not
// affect later ones.
void TerrainDescriptionGrid::LandNextToSubClass8()
{
    for (int32_t cy = 0; cy < m_Height; ++cy)
        for (int32_t cx = 0; cx < m_Width; ++cx)
        {
            TerrainDescriptionCell& cell = *Cell(cx, cy);
            if (cell.subClass != 8)
                continue;
            for (int32_t direction = 0; direction < 6; ++direction)
            {
                int32_t nx = 0, ny = 0;
                if (!CellNeighbour(cx, cy, direction, nx, ny))
                    continue;
                const TerrainDescriptionCell& n = *Cell(nx, ny);
                if ((n.terrainClass == kClassFlat || n.terrainClass == kClassHill) &&
                    (n.subClass < 8 || n.subClass > 10))
                {
                    cell.subClass = 9;
                    break;
                }
            }
        }
}

void TerrainDescriptionGrid::ApplyWaterFeatureClasses(const TerrainMapInput& input)
{
    if (!input.art)
        return;
    for (TerrainDescriptionCell& cell : m_Cells)
    {
        if (cell.featureHash == 0)
            continue;
        bool lake = false;
        const int32_t featureClass = input.art->GetFeatureClass(static_cast<uint32_t>(cell.featureHash), lake);
        // A negative class leaves the whole cell alone, its lake bit included.
        if (featureClass < 0)
            continue;
        if (featureClass == kClassShallows || featureClass == kClassOcean)
        {
            cell.terrainClass = featureClass;
            cell.subClass = 10;
        }
        // Runs for land classes as well. Only bit 0 is replaced: flags of 5 become 4 when the
        // feature is no lake.
        cell.flags = static_cast<uint8_t>((cell.flags & ~1u) | (lake ? 1u : 0u));
    }
}
