// The terrain context's frame: which cells are visible and how near, which cache level each
// wants, and which few cells are baked this frame, lending view-cache sets as they go.
#include "Graphics/CommandStream.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Bounds the set copies one bake may carry; past it AcquireViewSet takes sets away without copying
// them.
constexpr uint32_t kMaxCopiesPerBake = 12;
constexpr uint8_t kDirtyBits = kTerrainCellBakeNeeded | kTerrainCellDecalDirty;
} // namespace

// Looks the cell up by its place in the grid's array. CollectVisibleCells fills the visibility
// grid and Update clears it at its end, so outside that span the size test answers false.
bool TerrainContext::IsVisible(const TerrainCell* cell) const
{
    const size_t index = static_cast<size_t>(cell - m_CellGrid.GetCells());
    return index < m_VisibilityGrid.size() && m_VisibilityGrid[index] != 0;
}

// Tests the grid's cells against the view's volumes, then keeps up to kMaxVisibleCells of them in
// m_Visible, sorted nearest first with their wanted levels. AcquireViewSet and the stages in
// Update depend on this list and on m_VisibilityGrid.
void TerrainContext::CollectVisibleCells(const RenderView& view)
{
    m_Visible.clear();
    const uint32_t count = m_CellGrid.GetCellCount();
    m_VisibilityGrid.assign(count, 0);
    uint32_t mask = 0;
    // Each wrapped copy of the map owns four bits of the hit mask and its lowest one is tested
    // here: three copies give 0x111.
    const uint32_t copies = view.GetWrapCopyCount();
    for (uint32_t i = 0; i < copies; ++i)
        mask |= 1u << (4 * i);
    if (mask == 0 || count == 0)
        return;
    // The volumes are large; one set serves every frame of the one context.
    static CullingVolumeSet volumes;
    view.BuildCullingVolumes(volumes, false, 0.0f, false);
    TerrainCell* cells = m_CellGrid.GetCells();
    const ZhqVector3 eye = view.GetEyePosition();
    for (uint32_t i = 0; i < count; ++i)
    {
        TerrainCell& cell = cells[i];
        const TerrainCellBox& box = cell.box;
        const uint32_t hit = volumes.TestBox({box.minX, box.minY, box.minZ}, {box.maxX, box.maxY, box.maxZ}) & mask;
        if (hit == 0)
            continue;
        // Marked before the list's limit applies, so a cell dropped from a full m_Visible still
        // counts as visible and AcquireViewSet's first search does not take its set.
        m_VisibilityGrid[i] = 1;
        // The distance to the cell where the first copy that sees it draws it.
        float offset[2];
        // The lowest set bit names the copy: a hit of 0x110 has its first bit at 4, and 4 / 4
        // picks copy 1.
        view.GetWrapCopyOffset(offset, static_cast<uint32_t>(__builtin_ctz(hit) / 4));
        const float dx = 0.5f * (box.minX + box.maxX) + offset[0] - eye.x;
        const float dy = 0.5f * (box.minY + box.maxY) + offset[1] - eye.y;
        const float dz = 0.5f * (box.minZ + box.maxZ) - eye.z;
        float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A camera at NaN sees every cell at the farthest distance, never an unordered one.
        if (!(distance == distance))
            distance = std::numeric_limits<float>::max();
        const VisibleCell entry = {&cell, MakeTerrainCellKey(cell.x, cell.y), distance, 0};
        if (m_Visible.size() < kMaxVisibleCells)
        {
            m_Visible.push_back(entry);
            continue;
        }
        // Full: the new cell takes the place of the first farther one, or is dropped.
        for (VisibleCell& kept : m_Visible)
            if (kept.distance > distance)
            {
                kept = entry;
                break;
            }
    }
    // AssignWantedLevels hands out levels in list order, so the nearest cells must come first. The
    // stable sort keeps cells at equal distance in their present order.
    std::stable_sort(m_Visible.begin(), m_Visible.end(),
                     [](const VisibleCell& a, const VisibleCell& b) { return a.distance < b.distance; });
    AssignWantedLevels();
}

// Deals out cache levels from the finest down, as many cells to a level as the view cache has sets
// for it. If level 2 were the top with 2 sets and level 1 had 3, the first two cells would want 2,
// the next three 1 and the rest 0, which means no view set.
void TerrainContext::AssignWantedLevels()
{
    int32_t level = static_cast<int32_t>(kTerrainCacheLevels) - 1;
    uint32_t given = 0;
    for (VisibleCell& entry : m_Visible)
    {
        // A loop and not a single test, so that a level with no capacity is stepped over.
        while (level > 0 && given >= m_ViewCache.GetCapacity(level))
        {
            --level;
            given = 0;
        }
        entry.wanted = level > 0 ? level : 0;
        if (level > 0)
            ++given;
    }
}

// Adds the keys of dirty cells to chosen, going round the grid from the cursor. The budget counts
// the keys already in chosen, and those are not added twice.
void TerrainContext::WalkDirtyCells(uint32_t budget, bool decalDirtyToo, std::vector<uint64_t>& chosen)
{
    const int32_t columns = m_CellGrid.GetColumns();
    const int32_t rows = m_CellGrid.GetRows();
    if (columns <= 0 || rows <= 0 || budget == 0)
        return;
    const uint8_t wanted = decalDirtyToo ? kDirtyBits : kTerrainCellBakeNeeded;
    // The cursor is a cell key with x in the low half and y in the high half. The modulo brings it
    // back inside the grid if the grid's size has changed.
    const int32_t startX = static_cast<int32_t>(static_cast<uint32_t>(m_uScanCursor)) % columns;
    const int32_t startY = static_cast<int32_t>(static_cast<uint32_t>(m_uScanCursor >> 32)) % rows;
    for (int32_t row = 0; row < rows; ++row)
    {
        const int32_t y = (startY + row) % rows;
        for (int32_t column = 0; column < columns; ++column)
        {
            // Each row starts at startX and wraps, so a full walk meets each cell once: with 10
            // columns and a start at 7 the order is 7, 8, 9, 0 to 6.
            const int32_t x = (startX + column) % columns;
            const uint64_t key = MakeTerrainCellKey(x, y);
            const TerrainCell* cell = m_CellGrid.GetCell(key);
            if ((cell->flags & wanted) == 0 || std::find(chosen.begin(), chosen.end(), key) != chosen.end())
                continue;
            chosen.push_back(key);
            if (chosen.size() >= budget)
            {
                // The next walk begins at this same cell; once it is baked its flags are clear and
                // the walk passes over it.
                m_uScanCursor = key;
                return;
            }
        }
    }
    // The whole grid was seen within the budget, so the next walk starts from the first cell.
    m_uScanCursor = 0;
}

// Finds a set of the given level, trying ever costlier ways: a free one, one from an unseen cell,
// one from a cell that can move down, and one from a cell that wants finer. The caller must set
// the owner and the cell's viewSet, and must cope with null.
TerrainCacheSet* TerrainContext::AcquireViewSet(int32_t level, std::vector<TerrainSetCopy>& copies, uint32_t depth)
{
    if (TerrainCacheSet* set = m_ViewCache.Acquire(level))
        return set;
    // A set whose owner is out of sight this frame.
    for (uint32_t i = m_ViewCache.GetInUse(level); i-- > 0;)
    {
        TerrainCacheSet* set = m_ViewCache.GetStackEntry(level, i);
        TerrainCell* owner = set->owner;
        // The owner field can outlive the loan, so the set is taken only if the owner still points
        // back at it.
        if (owner != nullptr && !IsVisible(owner) && owner->viewSet == set)
        {
            owner->viewSet = nullptr;
            m_ViewCache.Return(set);
            return m_ViewCache.Acquire(level);
        }
    }
    // A visible cell holding this level but wanting a coarser one moves down, its set copied.
    for (VisibleCell& entry : m_Visible)
    {
        TerrainCacheSet* old = entry.cell->viewSet;
        if (old == nullptr || old->level != level || entry.wanted >= level)
            continue;
        entry.cell->viewSet = nullptr;
        TerrainCacheSet* moved = nullptr;
        // The wanted level is below the one being freed, so the recursion works downwards and
        // ends; level 0 has no set to move into.
        if (copies.size() < kMaxCopiesPerBake && entry.wanted > 0 && depth < kTerrainCacheLevels)
            moved = AcquireViewSet(entry.wanted, copies, depth + 1);
        if (moved != nullptr)
        {
            // The recursion has already listed its own copies. If a cell moves from 3 to 2 and
            // that pushes another from 2 to 1, the list reads 2 to 1, then 3 to 2, so the level 2
            // set is read before it is overwritten.
            copies.push_back({old, moved});
            moved->owner = entry.cell;
            entry.cell->viewSet = moved;
        }
        // Without a place to move to, the cell is simply left with no view set; if it still wants
        // one, the third stage of a later Update can pick it.
        m_ViewCache.Return(old);
        return m_ViewCache.Acquire(level);
    }
    // Last, a set taken from a cell that wants a finer level anyway.
    for (VisibleCell& entry : m_Visible)
    {
        TerrainCacheSet* held = entry.cell->viewSet;
        if (held == nullptr || held->level != level || entry.wanted <= level)
            continue;
        entry.cell->viewSet = nullptr;
        m_ViewCache.Return(held);
        break;
    }
    return m_ViewCache.Acquire(level);
}

// Brings the cell's view set to the asked level and then records its bake. Level 0 gives the set
// up; a matching set is kept and baked over.
void TerrainContext::BakeCell(uint64_t key, int32_t level, uint32_t bakeIndex, int16_t asyncMode, uint32_t worker)
{
    TerrainCell* cell = m_CellGrid.GetCell(key);
    m_Copies.clear();
    if (level <= 0)
    {
        if (cell->viewSet != nullptr)
        {
            m_ViewCache.Return(cell->viewSet);
            cell->viewSet = nullptr;
        }
    }
    else if (cell->viewSet == nullptr || cell->viewSet->level != level)
    {
        // The old set goes back before a new one is sought, so the cell never holds two.
        if (cell->viewSet != nullptr)
        {
            m_ViewCache.Return(cell->viewSet);
            cell->viewSet = nullptr;
        }
        // With no set to be had the cell is baked all the same, and the bake is logged below at
        // level 0.
        if (TerrainCacheSet* set = AcquireViewSet(level, m_Copies, 0))
        {
            set->owner = cell;
            cell->viewSet = set;
        }
    }
    const auto copies = static_cast<uint32_t>(m_Copies.size());
    m_uCopyCount += copies;
    RecordBake(cell, bakeIndex, asyncMode, worker);
    // The cell's sets are current once its bake is recorded.
    cell->flags &= static_cast<uint8_t>(~kDirtyBits);
    m_LastBakes.push_back({key, cell->viewSet != nullptr ? cell->viewSet->level : 0, copies});
}

// Runs one frame: decal marks come first, then visibility, since the stages read both the flags
// and the wanted levels. The choice is complete before the first bake, because baking clears flags
// and moves view sets.
void TerrainContext::Update(uint32_t worker, const RenderView& view)
{
    m_bBakedThisFrame = false;
    ResetBakeCount();
    m_uDroppedCells = 0;
    m_LastBakes.clear();
    if (!IsBuilt())
        return;
    // The exchange reads and clears the flag in one step, so a change raised after it is kept for
    // the next frame.
    if (m_bArtChanged.exchange(false, std::memory_order_acq_rel))
        OnArtChanged();
    m_CellGrid.MarkDecalDirty(m_DecalStores);
    BeginBakeFrame(worker);
    CollectVisibleCells(view);

    struct Choice
    {
        uint64_t key;
        int32_t level;
    };
    std::vector<Choice> chosen;
    const uint32_t budget = m_uMaxBakesPerFrame;
    auto taken = [&chosen](uint64_t key) {
        return std::any_of(chosen.begin(), chosen.end(), [key](const Choice& c) { return c.key == key; });
    };
    // Stages in order, each entered only while the budget is not met.
    auto stage = [&](auto wants) {
        for (const VisibleCell& entry : m_Visible)
        {
            if (chosen.size() >= budget)
                return;
            if (wants(entry) && !taken(entry.key))
                chosen.push_back({entry.key, entry.wanted});
        }
    };
    // Visible cells that need a full bake go first, nearest first because m_Visible is sorted.
    stage([](const VisibleCell& e) { return (e.cell->flags & kTerrainCellBakeNeeded) != 0; });
    // Next come cells whose decals alone are stale; the first test leaves out those the stage
    // above has already dealt with.
    stage([](const VisibleCell& e) {
        return (e.cell->flags & kTerrainCellBakeNeeded) == 0 && (e.cell->flags & kTerrainCellDecalDirty) != 0;
    });
    // Then clean cells that should have a view set but hold none.
    stage([](const VisibleCell& e) { return e.wanted != 0 && e.cell->viewSet == nullptr; });
    // Last, cells whose set is coarser than wanted. One holding a finer set than it wants is left
    // alone until AcquireViewSet needs that set.
    stage([](const VisibleCell& e) { return e.cell->viewSet != nullptr && e.cell->viewSet->level < e.wanted; });
    // What is left of the budget goes to dirty cells anywhere in the grid, at level 0, so such a
    // cell gives back a view set it may hold.
    if (chosen.size() < budget)
    {
        std::vector<uint64_t> keys;
        for (const Choice& c : chosen)
            keys.push_back(c.key);
        // The keys start with those already chosen, so the walk skips them and the entries from
        // this index on are the new ones.
        const size_t before = keys.size();
        WalkDirtyCells(budget, true, keys);
        for (size_t i = before; i < keys.size(); ++i)
            chosen.push_back({keys[i], 0});
    }

    // The async-compute mode only rides along a single bake a frame.
    const int16_t asyncMode = m_uMaxBakesPerFrame == 1 ? m_iAsyncMode : 0;
    m_iLastBakeAsyncMode = asyncMode;
    // The index doubles as the bake slot, so no two bakes of a frame share a slot's constants.
    for (uint32_t k = 0; k < chosen.size(); ++k)
    {
        BakeCell(chosen[k].key, chosen[k].level, k, asyncMode, worker);
        ++m_uBakeCount;
    }
    // Submitted every frame, bakes or none.
    if (m_pStream != nullptr)
        m_pStream->SubmitAll();
    if (m_uBakeCount != 0)
        m_bBakedThisFrame = true;
    m_VisibilityGrid.clear();
    m_Baker.GetDecalPool().EndFrame(worker);
}

// Bakes cells that need a full bake without a view, up to its own budget, and returns whether it
// baked something. A caller can repeat it until it returns false. It leaves view sets as they are.
bool TerrainContext::PostLoadUpdate(uint32_t worker)
{
    m_bBakedThisFrame = false;
    m_LastBakes.clear();
    if (!IsBuilt())
        return false;
    if (m_bArtChanged.exchange(false, std::memory_order_acq_rel))
        OnArtChanged();
    BeginBakeFrame(worker);
    m_CellGrid.MarkDecalDirty(m_DecalStores);
    std::vector<uint64_t> keys;
    WalkDirtyCells(m_uMaxBakesPerPostLoad, false, keys);
    m_iLastBakeAsyncMode = 0;
    // RecordBake reads m_Copies, so the last frame's copies must not be left in it.
    m_Copies.clear();
    for (uint32_t k = 0; k < keys.size(); ++k)
    {
        TerrainCell* cell = m_CellGrid.GetCell(keys[k]);
        RecordBake(cell, k, 0, worker);
        // The walk looked for the bake flag alone, but a bake brings the decals up to date as
        // well, so both bits go.
        cell->flags &= static_cast<uint8_t>(~kDirtyBits);
        m_LastBakes.push_back({keys[k], 0, 0});
    }
    // Unlike Update, this submits nothing when no cell was baked.
    if (!keys.empty() && m_pStream != nullptr)
        m_pStream->SubmitAll();
    m_Baker.GetDecalPool().EndFrame(worker);
    return !keys.empty();
}
