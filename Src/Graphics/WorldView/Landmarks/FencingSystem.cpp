/*
 * Keeps a cell per fenced plot and turns each into wall runs and towers drawn through a
 * DynGeoVisSystem handle. Adding, changing and removing go through m_Cells, a table indexed by
 * plot, and changes that need new geometry put the cell on m_Dirty. Update then widens that list
 * to the neighbours, frees emptied cells and has BuildCell write the geometry again. Create sizes
 * the table, so it has to run before plots are looked up, and Shutdown gives the handles back.
 */
#include "Graphics/WorldView/Landmarks/FencingSystem.h"

#include "Graphics/WorldView/Landmarks/DynGeoGround.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Platform/TempHeap.h"
#include "Types/Math/Noise.h"

#include <algorithm>
#include <cmath>

namespace WorldView
{
namespace
{
constexpr uint32_t kFencedKindBit = 1u << 25; // land or mountain
constexpr uint32_t kPlotFlagBit = 1u << 27;
// Six edges with one run and one end tower each make twelve. A start tower needs a shared edge
// beside it, and that edge adds no run or tower of its own, so the sum stays within this.
constexpr uint32_t kFenceRecords = 12;
constexpr float kSplitLength = 4.0f;

// Adding 6 before the second remainder handles negative input, where C++ gives a negative
// remainder: -1 becomes 5, and 7 becomes 1.
int32_t Wrap6(int32_t d)
{
    return ((d % 6) + 6) % 6;
}

// The frame of one fenced edge: its corners, the directions its ends are pulled along and the
// plot it belongs to.
struct EdgeFrame
{
    ZhqVector2 a, b, a0, a1;
    const Engine::TerrainHeightSampler* heights;
    bool wrapX;

    // Projects q onto the edge, uses the clamped fraction w to blend the two end directions, and
    // moves q along the result. With a = (0,0), b = (10,0) and q = (2.5,3), w is 0.25, so a0
    // weighs 0.75 and a1 0.25. A zero-length edge uses a0 alone.
    ZhqVector3 Inset(ZhqVector2 q) const
    {
        const ZhqVector2 ab = b - a;
        const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
        float w = lengthSquared > 0.0f ? ((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / lengthSquared : 0.0f;
        w = std::clamp(w, 0.0f, 1.0f);
        const ZhqVector2 u = DynGeoNormalise(a0 * (1.0f - w) + a1 * w);
        // The depth depends on q alone, so asking twice for the same point within a frame gives
        // the same place. The towers rely on this to stand exactly on the wall's ends.
        const float m =
            5.0f + Math::SimplexNoise2(q.y / 16.0f, q.x / 16.0f) + 0.5f * Math::SimplexNoise2(q.x / 4.0f, q.y / 4.0f);
        const ZhqVector2 p = q + u * m;
        return {p.x, p.y, DynGeoGroundHeight(heights, p, wrapX)};
    }
    // Samples the ground at the midpoint instead of averaging the two heights, so the wall follows
    // a bump or dip between them.
    ZhqVector3 Between(ZhqVector3 p, ZhqVector3 q) const
    {
        const ZhqVector2 mid = {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f};
        return {mid.x, mid.y, DynGeoGroundHeight(heights, mid, wrapX)};
    }
};

bool Finite(ZhqVector2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}
} // namespace

void FencingSystem::Create(const DynamicMapInfo& map, const FeatureGrid* grid,
                           const Engine::TerrainHeightSampler* heights, DynGeoVisSystem* visuals)
{
    // Handles from an earlier map are not released here, so Shutdown belongs before a second
    // Create. Negative sizes become 0, which gives an empty table.
    m_Map = map;
    m_Map.width = std::max(0, map.width);
    m_Map.height = std::max(0, map.height);
    m_pGrid = grid;
    m_pHeights = heights;
    m_pVisuals = visuals;
    m_Cells.assign(static_cast<size_t>(m_Map.width) * static_cast<size_t>(m_Map.height), nullptr);
    m_Dirty.clear();
    m_uFencedPlots = m_uRunsBuilt = m_uPostsBuilt = m_uCellsRebuilt = 0;
}

const FenceCell* FencingSystem::CellAt(uint64_t plot) const
{
    const int64_t index = DynGeoPlotIndex(m_Map, DynGeoPlotX(plot), DynGeoPlotY(plot));
    return index < 0 ? nullptr : m_Cells[static_cast<size_t>(index)];
}

// The queued flag keeps a cell on the list once however many changes arrive before the next
// Update, which also keeps the work array within its bound.
void FencingSystem::Queue(FenceCell* cell)
{
    if (cell->queued)
        return;
    cell->queued = 1;
    m_Dirty.push_back(cell);
}

// Returns the plot's cell when it carries this type, making the fence first if the plot has none.
// Null means off the map, type 0, no visual system, or a plot already fenced with another type;
// the callers then do nothing.
FenceCell* FencingSystem::GetOrMakeFence(uint64_t plot, uint32_t type)
{
    const int64_t index = DynGeoPlotIndex(m_Map, DynGeoPlotX(plot), DynGeoPlotY(plot));
    if (index < 0 || type == 0 || !m_pVisuals)
        return nullptr;
    FenceCell*& slot = m_Cells[static_cast<size_t>(index)];
    if (!slot)
    {
        // Freed cells are used again before the pool grows. The pool is a deque because growing at
        // its end leaves earlier cells where they are, and m_Cells and m_Dirty hold raw pointers
        // to them.
        if (!m_Free.empty())
        {
            slot = m_Free.back();
            m_Free.pop_back();
        }
        else
            slot = &m_Pool.emplace_back();
        *slot = FenceCell{};
        slot->plot = DynGeoPlotKey(DynGeoPlotX(plot), DynGeoPlotY(plot));
    }
    FenceCell* cell = slot;
    // A fence removed since the last Update still has its cell in the slot, marked for freeing.
    // Clearing the mark lets the new fence take that cell over.
    cell->empty = 0;
    if (cell->fenceCount != 0)
        return cell->type == type ? cell : nullptr;
    const bool plotFlag = m_pGrid && (m_pGrid->GetCell(DynGeoPlotX(plot), DynGeoPlotY(plot)).flags & kPlotFlagBit);
    cell->type = type;
    cell->vis = m_pVisuals->Create(type, plotFlag);
    cell->fenceCount = 1;
    ++m_uFencedPlots;
    Queue(cell);
    return cell;
}

void FencingSystem::AddFence(uint64_t plot, uint32_t type, uint32_t era, uint8_t state, uint32_t visibility,
                             float delay, float duration)
{
    FenceCell* cell = GetOrMakeFence(plot, type);
    if (!cell)
        return;
    m_pVisuals->SetEra(cell->vis, era);
    m_pVisuals->SetState(cell->vis, state);
    m_pVisuals->SetVisibility(cell->vis, visibility, delay, duration);
    // A new fence is already queued by GetOrMakeFence; this call makes an existing one rebuild
    // too.
    Queue(cell);
}

// Like the other two setters, this creates the fence if the plot has none. On an existing fence it
// only passes the value to the handle and queues no rebuild.
void FencingSystem::SetFenceEra(uint64_t plot, uint32_t type, uint32_t era)
{
    if (FenceCell* cell = GetOrMakeFence(plot, type))
        m_pVisuals->SetEra(cell->vis, era);
}

void FencingSystem::SetFenceState(uint64_t plot, uint32_t type, uint8_t state)
{
    if (FenceCell* cell = GetOrMakeFence(plot, type))
        m_pVisuals->SetState(cell->vis, state);
}

void FencingSystem::SetFenceVisibility(uint64_t plot, uint32_t type, uint32_t visibility, float delay, float duration)
{
    if (FenceCell* cell = GetOrMakeFence(plot, type))
        m_pVisuals->SetVisibility(cell->vis, visibility, delay, duration);
}

// The count is tested because a removed fence keeps its cell until the next Update.
bool FencingSystem::HasFence(uint64_t plot, uint32_t type) const
{
    const FenceCell* cell = CellAt(plot);
    return cell && cell->fenceCount != 0 && cell->type == type;
}

void FencingSystem::RemoveFence(uint64_t plot, uint32_t type)
{
    const int64_t index = DynGeoPlotIndex(m_Map, DynGeoPlotX(plot), DynGeoPlotY(plot));
    if (index < 0)
        return;
    FenceCell* cell = m_Cells[static_cast<size_t>(index)];
    if (!cell || cell->fenceCount == 0 || cell->type != type)
        return;
    // The handle goes at once, but the cell stays in its slot so that Update can still find the
    // neighbours from its plot. They need a rebuild because the edge they shared with it is now
    // open.
    m_pVisuals->Release(cell->vis);
    cell->vis = nullptr;
    cell->type = 0;
    cell->fenceCount = 0;
    cell->empty = 1;
    --m_uFencedPlots;
    Queue(cell);
}

void FencingSystem::FreeCell(FenceCell* cell)
{
    const int64_t index = DynGeoPlotIndex(m_Map, DynGeoPlotX(cell->plot), DynGeoPlotY(cell->plot));
    // The slot is cleared before the reset, which wipes the plot key that leads to it. The memory
    // stays in m_Pool and only the pointer moves to the free list.
    if (index >= 0 && m_Cells[static_cast<size_t>(index)] == cell)
        m_Cells[static_cast<size_t>(index)] = nullptr;
    *cell = FenceCell{};
    m_Free.push_back(cell);
}

void FencingSystem::Update()
{
    if (m_Dirty.empty())
        return;
    // A dirty cell brings itself and up to six neighbours: seven entries each.
    const size_t capacity = m_Dirty.size() * 7;
    auto* work = static_cast<FenceCell**>(
        Platform::TempHeapAllocateWithFallback(capacity * sizeof(FenceCell*), alignof(FenceCell*)));
    // The dirty list and the queued flags are left as they are, so the next Update tries the same
    // cells again.
    if (!work)
        return;
    size_t count = 0;
    for (FenceCell* cell : m_Dirty)
    {
        const int32_t x = DynGeoPlotX(cell->plot), y = DynGeoPlotY(cell->plot);
        for (int32_t d = 0; d < 6; ++d)
        {
            const int64_t index = DynGeoNeighbourIndex(m_Map, x, y, d);
            FenceCell* neighbour = index < 0 ? nullptr : m_Cells[static_cast<size_t>(index)];
            if (!neighbour || neighbour->queued)
                continue;
            // Marked so that a second dirty cell beside this neighbour does not add it again. Two
            // adjacent dirty cells skip each other here, and each is added once by its own turn.
            neighbour->queued = 1;
            work[count++] = neighbour;
        }
        if (cell->empty)
            FreeCell(cell);
        else
            work[count++] = cell;
    }
    m_Dirty.clear();
    // Building waits until the whole list is gathered, so that BuildCell sees the final
    // neighbours, with emptied cells already out of the table.
    for (size_t i = 0; i < count; ++i)
    {
        BuildCell(*work[i]);
        work[i]->queued = 0;
    }
    Platform::TempHeapFreeWithFallback(work);
}

void FencingSystem::BuildCell(FenceCell& cell)
{
    if (!m_pGrid || cell.fenceCount == 0 || !cell.vis)
        return;
    ++m_uCellsRebuilt;
    const int32_t x = DynGeoPlotX(cell.plot), y = DynGeoPlotY(cell.plot);
    const FeatureCell& features = m_pGrid->GetCell(x, y);
    if (!(features.flags & kFencedKindBit))
        return;
    const FenceCell* neighbours[6] = {};
    for (int32_t d = 0; d < 6; ++d)
    {
        const int64_t index = DynGeoNeighbourIndex(m_Map, x, y, d);
        neighbours[d] = index < 0 ? nullptr : m_Cells[static_cast<size_t>(index)];
    }
    m_pVisuals->Clear(cell.vis);
    m_pVisuals->Reserve(cell.vis, kFenceRecords);
    // Bit d is set when the plot across edge d has the same fence type: matches across edges 0 and
    // 2 give 1 + 4 = 5.
    uint32_t shared = 0;
    for (int32_t d = 0; d < 6; ++d)
        if (neighbours[d] && neighbours[d]->fenceCount != 0 && neighbours[d]->type == cell.type)
            shared |= 1u << d;
    const ZhqVector2 centre = m_pGrid->GetPlotCentre(x, y);
    if (!Finite(centre))
        return;
    std::vector<ZhqVector3> points;
    for (int32_t j = 0; j < 6; ++j)
    {
        if ((shared & (1u << j)) || (features.extra & (1u << j)))
            continue;
        const int32_t before = Wrap6(j - 1), after = Wrap6(j + 1);
        EdgeFrame frame;
        frame.a = m_pGrid->GetCorner(x, y, j);
        frame.b = m_pGrid->GetCorner(x, y, after);
        // Edge j runs from corner j to corner j + 1. Where the adjoining edge is shared, the
        // wall's end is pulled along that edge, a line both plots have in common; otherwise it is
        // pulled towards the centre.
        frame.a0 = DynGeoNormalise(((shared & (1u << before)) ? m_pGrid->GetCorner(x, y, before) : centre) - frame.a);
        frame.a1 =
            DynGeoNormalise(((shared & (1u << after)) ? m_pGrid->GetCorner(x, y, Wrap6(j + 2)) : centre) - frame.b);
        frame.heights = m_pHeights;
        frame.wrapX = m_Map.wrapX;
        const FeatureRun run = m_pGrid->GetEdgeOutline(features, j);
        const ZhqVector2 corners[2] = {frame.a, frame.b};
        // An outline with fewer than two points gives no line to follow, so the straight edge
        // between the corners is used.
        const ZhqVector2* line = run.count >= 2 ? run.points : corners;
        const uint32_t n = run.count >= 2 ? run.count : 2;
        if (!std::all_of(line, line + n, Finite) || !Finite(frame.a) || !Finite(frame.b))
            continue;

        // Each walled edge places a tower at its far end only, so after a shared edge this cell
        // has none at the start. The shared bit is tested first because it guarantees that
        // neighbours[before] is not null.
        if ((shared & (1u << before)) &&
            (FeatureFlags::KindOf(
                 m_pGrid->GetCell(DynGeoPlotX(neighbours[before]->plot), DynGeoPlotY(neighbours[before]->plot))
                     .flags) == FeatureFlags::kWater ||
             (features.flags & (1u << before))))
        {
            if (m_pVisuals->AddTower(cell.vis, kTowerKindTower, frame.Inset(line[0]),
                                     DynGeoNormalise(line[0] - centre)))
                ++m_uPostsBuilt;
        }
        points.clear();
        for (uint32_t i = 0; i + 1 < n; ++i)
        {
            const ZhqVector2 q0 = line[i], q1 = line[i + 1];
            const ZhqVector2 step = q1 - q0;
            const float length = std::sqrt(step.x * step.x + step.y * step.y);
            // A segment of length 10 is cut into ceil(10 / 4) = 3 parts. Each part adds its start
            // and a midpoint, and the line's last point follows the loop, making 7 points.
            const uint32_t parts =
                length <= kSplitLength ? 1u : static_cast<uint32_t>(std::ceil(length / kSplitLength));
            for (uint32_t k = 0; k < parts; ++k)
            {
                const ZhqVector2 s0 = q0 + step * (static_cast<float>(k) / static_cast<float>(parts));
                const ZhqVector2 s1 = q0 + step * (static_cast<float>(k + 1) / static_cast<float>(parts));
                const ZhqVector3 i0 = frame.Inset(s0);
                points.push_back(i0);
                points.push_back(frame.Between(i0, frame.Inset(s1)));
            }
        }
        points.push_back(frame.Inset(line[n - 1]));
        // The run is handed over from the edge's far corner back to its near one.
        std::reverse(points.begin(), points.end());
        WallCurve curve;
        curve.points = points;
        if (m_pVisuals->AddWallRun(cell.vis, curve))
            ++m_uRunsBuilt;
        if (m_pVisuals->AddTower(cell.vis, kTowerKindTower, frame.Inset(line[n - 1]),
                                 DynGeoNormalise(line[n - 1] - centre)))
            ++m_uPostsBuilt;
    }
}

// Handles are released through m_pVisuals, so the visual system must still exist. m_Map keeps its
// size while m_Cells is emptied, so Create has to come before further plot lookups.
void FencingSystem::Shutdown()
{
    for (FenceCell*& cell : m_Cells)
    {
        if (!cell)
            continue;
        if (m_pVisuals && cell->vis)
            m_pVisuals->Release(cell->vis);
        cell = nullptr;
    }
    m_Pool.clear();
    m_Free.clear();
    m_Dirty.clear();
    m_Cells.clear();
    m_uFencedPlots = 0;
}
} // namespace WorldView
