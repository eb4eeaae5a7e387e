/*
 * Turns walled plots into wall runs and towers, with the shape decided by which neighbouring plots
 * hold a wall of the same owner. The setters change a cell and mark it and its walled neighbours
 * dirty; Update later rebuilds each marked plot once, from scratch. Plots agree through
 * placedEdges on which of them puts the tower on a shared edge. Create sizes the cell array and
 * has to come first, and Shutdown gives the visuals back.
 */
#include "Graphics/WorldView/Landmarks/GreatWallSystem.h"

#include "Graphics/WorldView/Landmarks/DynGeoGround.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>

namespace WorldView
{
namespace
{
constexpr uint32_t kDefaultEra = Platform::HashStringConstexpr("DEFAULT");
constexpr uint32_t kPlotFlagBit = 1u << 27;
// Six coast bits, one per edge direction, fill bits 12 to 17, and six mountain bits follow in 18
// to 23.
constexpr uint32_t kCoastShift = 12;
constexpr uint32_t kMountainShift = 18;
constexpr uint32_t kWallRecords = 16;
// The end-edge search, relative to the one linked direction.
constexpr int32_t kEndSearch[5] = {3, 2, 4, 1, 5};

int32_t Wrap6(int32_t d)
{
    // The remainder of a negative number is negative in C++, so 6 is added first: -1 becomes 5.
    return ((d % 6) + 6) % 6;
}

float Length(ZhqVector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

ZhqVector2 Mid(ZhqVector2 a, ZhqVector2 b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

// Facing across the line from `to` back to `from`.
ZhqVector2 Across(ZhqVector2 from, ZhqVector2 to)
{
    // The direction from `to` to `from`, turned a quarter counter-clockwise: from (0, 0) to (1, 0)
    // the facing is (0, -1).
    return DynGeoNormalise({-(from.y - to.y), from.x - to.x});
}
} // namespace

void GreatWallSystem::Create(DynGeoVisSystem* visuals, const DynamicMapInfo& map,
                             const Engine::TerrainHeightSampler* heights, const FeatureGrid* grid)
{
    m_pVisuals = visuals;
    m_Map = map;
    m_Map.width = std::max(0, map.width);
    m_Map.height = std::max(0, map.height);
    m_pHeights = heights;
    m_pGrid = grid;
    // Earlier cells are overwritten without releasing their visuals, so Shutdown must run before a
    // second Create.
    m_Cells.assign(static_cast<size_t>(m_Map.width) * static_cast<size_t>(m_Map.height), GreatWallCell{});
    m_Dirty.clear();
    m_uRunsBuilt = m_uTowersBuilt = 0;
}

GreatWallCell* GreatWallSystem::Cell(uint64_t plot)
{
    const int64_t index = DynGeoPlotIndex(m_Map, DynGeoPlotX(plot), DynGeoPlotY(plot));
    return index < 0 ? nullptr : &m_Cells[static_cast<size_t>(index)];
}

const GreatWallCell* GreatWallSystem::CellAt(uint64_t plot) const
{
    const int64_t index = DynGeoPlotIndex(m_Map, DynGeoPlotX(plot), DynGeoPlotY(plot));
    return index < 0 ? nullptr : &m_Cells[static_cast<size_t>(index)];
}

bool GreatWallSystem::HasWall(uint64_t plot) const
{
    const GreatWallCell* cell = CellAt(plot);
    return cell && cell->vis;
}

void GreatWallSystem::MarkOne(int64_t index)
{
    GreatWallCell& cell = m_Cells[static_cast<size_t>(index)];
    // The flag keeps an index from entering m_Dirty twice, however many changes touch the plot
    // before the next Update.
    if (cell.dirty)
        return;
    cell.dirty = 1;
    // Cleared when the plot is marked, not when it is rebuilt, so an old claim of a plot still
    // waiting its turn cannot keep a neighbour from placing the shared tower.
    cell.placedEdges = 0;
    m_Dirty.push_back(static_cast<uint64_t>(index));
}

void GreatWallSystem::MarkDirty(uint64_t plot)
{
    const int32_t x = DynGeoPlotX(plot), y = DynGeoPlotY(plot);
    const int64_t index = DynGeoPlotIndex(m_Map, x, y);
    if (index < 0)
        return;
    MarkOne(index);
    for (int32_t d = 0; d < 6; ++d)
    {
        const int64_t neighbour = DynGeoNeighbourIndex(m_Map, x, y, d);
        // Neighbours without a wall have nothing to rebuild. The plot itself is marked regardless,
        // also when its wall has just gone.
        if (neighbour >= 0 && m_Cells[static_cast<size_t>(neighbour)].vis)
            MarkOne(neighbour);
    }
}

void GreatWallSystem::AddWall(uint64_t plot, uint32_t wallSet)
{
    GreatWallCell* cell = Cell(plot);
    if (!cell || !m_pVisuals)
        return;
    // A plot that already has a wall keeps its visual, and the new wallSet is ignored; it is only
    // marked for a rebuild.
    if (!cell->vis)
    {
        const bool plotFlag = m_pGrid && (m_pGrid->GetCell(DynGeoPlotX(plot), DynGeoPlotY(plot)).flags & kPlotFlagBit);
        cell->vis = m_pVisuals->Create(wallSet, plotFlag);
        m_pVisuals->Reserve(cell->vis, kWallRecords);
        m_pVisuals->SetEra(cell->vis, kDefaultEra);
    }
    MarkDirty(plot);
}

void GreatWallSystem::RemoveWall(uint64_t plot)
{
    GreatWallCell* cell = Cell(plot);
    if (!cell || !cell->vis)
        return;
    m_pVisuals->Release(cell->vis);
    const uint8_t dirty = cell->dirty; // still on the list when it was
    *cell = GreatWallCell{};
    cell->dirty = dirty;
    // The cell is empty by now, but its neighbours still have to be rebuilt without their link to
    // it.
    MarkDirty(plot);
}

void GreatWallSystem::SetOwner(uint64_t plot, uint32_t owner)
{
    GreatWallCell* cell = Cell(plot);
    if (!cell || !cell->vis)
        return;
    // Links need equal owners, so this can join or cut the walls of the neighbours as well.
    cell->owner = owner;
    MarkDirty(plot);
}

void GreatWallSystem::SetState(uint64_t plot, uint8_t state)
{
    GreatWallCell* cell = Cell(plot);
    if (!cell || !cell->vis)
        return;
    m_pVisuals->SetState(cell->vis, state);
    MarkDirty(plot);
}

void GreatWallSystem::SetVisibility(uint64_t plot, uint32_t visibility, float duration, float delay)
{
    GreatWallCell* cell = Cell(plot);
    if (!cell || !cell->vis)
        return;
    m_pVisuals->SetVisibility(cell->vis, visibility, delay, duration);
    // Kept as a byte for the comparison in SharedEdgeTower; the clamp makes 300 into 255, where a
    // bare cast would give 44.
    cell->visibility = static_cast<uint8_t>(std::min<uint32_t>(visibility, 255));
    MarkDirty(plot);
}

float GreatWallSystem::Height(ZhqVector2 p) const
{
    return DynGeoGroundHeight(m_pHeights, p, m_Map.wrapX);
}

float GreatWallSystem::TowerHeight(ZhqVector2 p) const
{
    return DynGeoGroundHeight(m_pHeights, p, false);
}

void GreatWallSystem::AddTower(GreatWallCell& cell, uint8_t kind, ZhqVector2 at, float height, ZhqVector2 facing)
{
    if (m_pVisuals->AddTower(cell.vis, kind, {at.x, at.y, height}, facing))
        ++m_uTowersBuilt;
}

void GreatWallSystem::AddStraightWall(GreatWallCell& cell, ZhqVector2 from, ZhqVector2 to, ZhqVector2 leaving)
{
    // Two equal points, or a NaN in either, add no run; the length is divided by below.
    const float length = Length(to - from);
    if (!(length > 0.0f))
        return;
    // Control points sit a quarter of the length from each end, the first along `leaving` (a unit
    // vector), the second on the straight line. From (0, 0) to (4, 0), leaving along (1, 0), the
    // points are x = 0, 1, 2, 3, 4. Any other `leaving` bends the start of the run.
    const float g = length / 4.0f;
    const ZhqVector2 k1 = from + leaving * g;
    const ZhqVector2 k2 = to + (from - to) * (g / length);
    WallCurve curve;
    for (const ZhqVector2 p : {from, k1, Mid(k1, k2), k2, to})
        curve.points.push_back({p.x, p.y, Height(p)});
    if (m_pVisuals->AddWallRun(cell.vis, curve))
        ++m_uRunsBuilt;
}

float GreatWallSystem::AddMountainRun(GreatWallCell& cell, ZhqVector2 from, ZhqVector2 leaving,
                                      ZhqVector2 neighbourCentre)
{
    // The run goes to the midpoint between this plot's centre and the mountain's. The returned
    // height lets the caller set its tower level with the wall.
    const ZhqVector2 m = Mid(from, neighbourCentre);
    const float toNeighbour = Length(from - neighbourCentre);
    if (!(toNeighbour > 0.0f))
        return TowerHeight(m);
    const float g = Length(m - from) / 4.0f;
    const ZhqVector2 k1 = from + leaving * g;
    const ZhqVector2 k2 = m + (from - neighbourCentre) * (g / toNeighbour);
    const ZhqVector2 x = Mid(k1, k2);
    // From the middle point on, the curve keeps this one height instead of following the ground,
    // so the wall meets the mountain level.
    const float h = Height(x);
    WallCurve curve;
    curve.points = {
        {from.x, from.y, Height(from)}, {k1.x, k1.y, Height(k1)}, {x.x, x.y, h}, {k2.x, k2.y, h}, {m.x, m.y, h}};
    const float top = h + m_pVisuals->GetWallHeight(cell.vis);
    // Walks from the midpoint towards the mountain's centre in sixteenths, looking for ground
    // above the wall's top. The run is then carried a tenth further, into the slope: a hit at 0.25
    // ends it at 0.35 of the way. If no sample is high enough, it ends at the midpoint.
    for (int32_t i = 0; i < 16; ++i)
    {
        const float s = static_cast<float>(i) / 16.0f;
        if (Height(m + (neighbourCentre - m) * s) > top)
        {
            const ZhqVector2 y = m + (neighbourCentre - m) * std::min(s + 0.1f, 1.0f);
            const ZhqVector2 between = Mid(m, y);
            curve.points.push_back({between.x, between.y, h});
            curve.points.push_back({y.x, y.y, h});
            break;
        }
    }
    if (m_pVisuals->AddWallRun(cell.vis, curve))
        ++m_uRunsBuilt;
    return h;
}

void GreatWallSystem::SharedEdgeTower(int64_t index, int64_t neighbour, int32_t direction, ZhqVector2 centre,
                                      ZhqVector2 mid)
{
    GreatWallCell& cell = m_Cells[static_cast<size_t>(index)];
    const GreatWallCell& other = m_Cells[static_cast<size_t>(neighbour)];
    // Direction + 3 is the same edge seen from the neighbour: edge 1 here is edge 4 there. The
    // plot with the higher visibility places the tower; when both are equal, the first one rebuilt
    // does and its bit stops the other.
    if ((other.placedEdges & (1u << Wrap6(direction + 3))) || cell.visibility < other.visibility)
        return;
    AddTower(cell, kTowerKindTower, mid, TowerHeight(mid), Across(centre, mid));
    cell.placedEdges = static_cast<uint8_t>(cell.placedEdges | (1u << direction));
}

void GreatWallSystem::Rebuild(int64_t index)
{
    GreatWallCell& cell = m_Cells[static_cast<size_t>(index)];
    // Marked plots that have no wall end here.
    if (!cell.vis || !m_pGrid)
        return;
    // Everything below only adds pieces, so the old ones must go first.
    m_pVisuals->Clear(cell.vis);
    // Undoes the row-by-row index: with a width of 10, index 23 is column 3, row 2.
    const int32_t x = static_cast<int32_t>(index % m_Map.width), y = static_cast<int32_t>(index / m_Map.width);
    int64_t linked[6];
    int32_t linkedCount = 0;
    uint32_t linkedMask = 0;
    for (int32_t d = 0; d < 6; ++d)
    {
        linked[d] = DynGeoNeighbourIndex(m_Map, x, y, d);
        const GreatWallCell* other = linked[d] < 0 ? nullptr : &m_Cells[static_cast<size_t>(linked[d])];
        // The last test rules out a plot linking to itself, which wrapping can cause on a very
        // narrow map.
        if (other && other->vis && other->owner == cell.owner && linked[d] != index)
        {
            linkedMask |= 1u << d;
            ++linkedCount;
        }
    }
    const ZhqVector2 c = m_pGrid->GetPlotCentre(x, y);
    if (!std::isfinite(c.x) || !std::isfinite(c.y))
        return;
    const float ch = TowerHeight(c);
    if (linkedCount == 0)
    {
        AddTower(cell, kTowerKindBuildingTower, c, ch, {1.0f, 0.0f});
        return;
    }
    if (linkedCount == 1)
    {
        int32_t j = 0;
        while (!(linkedMask & (1u << j)))
            ++j;
        const ZhqVector2 m = m_pGrid->GetEdgeMidpoint(x, y, j);
        const uint32_t flags = m_pGrid->GetCell(x, y).flags;
        // Without a coast or mountain to run to, the wall's direction is straight in from the
        // linked edge; the search below replaces it when it finds one.
        ZhqVector2 d = DynGeoNormalise(c - m);
        for (const int32_t offset : kEndSearch)
        {
            // The edge opposite the link comes first, then those nearer to it: for j = 1 the order
            // is 4, 3, 5, 2, 0. The first coast or mountain edge ends the search, so an end plot
            // gets at most one such arm.
            const int32_t n = Wrap6(j + offset);
            const bool coast = flags & (1u << (kCoastShift + n));
            const bool mountain = flags & (1u << (kMountainShift + n));
            if (!coast && !mountain)
                continue;
            const ZhqVector2 e = m_pGrid->GetEdgeMidpoint(x, y, n);
            d = DynGeoNormalise(e - m);
            // An edge flagged as both counts as a mountain.
            if (!mountain)
            {
                AddTower(cell, kTowerKindCoastalTower, e, TowerHeight(e), Across(c, e));
                AddStraightWall(cell, c, e, d);
            }
            else
            {
                // The run comes before its tower, because it yields the height the tower stands
                // at.
                const float h = AddMountainRun(cell, c, d, m_pGrid->GetNeighbourCentre(x, y, n));
                AddTower(cell, kTowerKindTower, e, h, Across(c, e));
            }
            break;
        }
        AddTower(cell, kTowerKindBuildingTower, c, ch, {-d.y, d.x});
        SharedEdgeTower(index, linked[j], j, c, m);
        // Leaves against d while the other arm leaves along it, so both meet at the centre without
        // a kink.
        AddStraightWall(cell, c, m, -d);
        return;
    }
    // Two or more: the first opposite pair, else two apart, else adjacent.
    int32_t first = -1, second = -1;
    for (const int32_t gap : {3, 2, 1})
    {
        // Opposite pairs repeat after three starts; the other gaps need all six, as links 4 and 0
        // are only found from k = 4. Links 0, 2 and 3 give the pair 0 and 3, and edge 2 gets no
        // run from this plot. Two different directions are 1, 2 or 3 steps apart, so a pair is
        // found before the edges are used below.
        for (int32_t k = 0; k < (gap == 3 ? 3 : 6) && first < 0; ++k)
            if ((linkedMask & (1u << k)) && (linkedMask & (1u << Wrap6(k + gap))))
            {
                first = k;
                second = Wrap6(k + gap);
            }
        if (first >= 0)
            break;
    }
    const ZhqVector2 m1 = m_pGrid->GetEdgeMidpoint(x, y, first), m2 = m_pGrid->GetEdgeMidpoint(x, y, second);
    // Both runs use this one line through the two edge midpoints as their direction at the centre,
    // so the wall passes it smoothly.
    const ZhqVector2 d = DynGeoNormalise(m2 - m1);
    AddTower(cell, kTowerKindBuildingTower, c, ch, {-d.y, d.x});
    SharedEdgeTower(index, linked[first], first, c, m1);
    SharedEdgeTower(index, linked[second], second, c, m2);
    AddStraightWall(cell, c, m1, -d);
    AddStraightWall(cell, c, m2, d);
}

void GreatWallSystem::Update()
{
    // Plots are marked only from this thread; a rebuild never marks, so the list stays put.
    for (const uint64_t entry : m_Dirty)
    {
        const int64_t index = static_cast<int64_t>(entry);
        m_Cells[static_cast<size_t>(index)].dirty = 0;
        Rebuild(index);
    }
    m_Dirty.clear();
}

void GreatWallSystem::Shutdown()
{
    // The cells hold the handles, so the visuals are released before the array is cleared.
    for (GreatWallCell& cell : m_Cells)
        if (cell.vis && m_pVisuals)
            m_pVisuals->Release(cell.vis);
    m_Cells.clear();
    m_Dirty.clear();
}
} // namespace WorldView
