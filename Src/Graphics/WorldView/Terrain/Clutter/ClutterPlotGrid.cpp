/*
 * Keeps four clutter layers for each plot and turns each layer that has a known set into a patch
 * of the clutter system. Callers add, remove, enable or suppress a layer by map position and slot.
 * When that can change what is shown, RefreshPlot settles which layers block each other, passes
 * the result to the patches and renews the edge masks of the plot and its six neighbours.
 * Positions go through ClutterPlotIndex, so wrapped columns and plots off the map are handled in
 * one place. The grid holds pointers to patches that the system owns, and gives them up through
 * RemovePatch.
 */
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"

#include "Graphics/WorldView/Terrain/Clutter/ClutterDefinitions.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Platform/Log.h"

#include <string>

namespace
{
// Steps as {q, r}. Directions k and k + 3 are opposite, and bit k of a patch's edge mask follows
// this order, so reordering the table changes what the masks mean.
constexpr int32_t kAxialSteps[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
constexpr char16_t kClutterLog[] = u"Clutter.log";
} // namespace

const char* ClutterPlotGrid::SetName(const ClutterPatch* patch) const
{
    const FoliageSet* set = patch && m_pSystem ? m_pSystem->FindSet(patch->setId) : nullptr;
    return set ? set->name : "<none>";
}

// Goes through axial coordinates, where a step is the same on even and odd rows. From (3, 3) in
// direction 0, q is 3 - 1 + 0 = 2 and ny is 4, so nx is 2 + 2 = 4. The result may lie off the map;
// callers pass it to PlotIndex.
void ClutterNeighbour(int64_t x, int64_t y, int32_t direction, int64_t& nx, int64_t& ny)
{
    const int64_t q = x - (y >> 1) + kAxialSteps[direction][0];
    ny = y + kAxialSteps[direction][1];
    nx = q + (ny >> 1);
}

// Interleaves the low 16 bits of both coordinates, so two different plots below 65536 in x and y
// never share a seed. For x = 3 and y = 1 the bits 0, 2 and 1 are set, which gives 7.
uint32_t ClutterPlotSeed(uint32_t x, uint32_t y)
{
    uint32_t seed = 0;
    for (uint32_t i = 0; i < 16; ++i)
        seed |= ((x >> i) & 1u) << (2 * i) | ((y >> i) & 1u) << (2 * i + 1);
    return seed;
}

void ClutterPlotGrid::Init(int32_t width, int32_t height, bool wrap, ClutterSystem* system)
{
    // If either size is not positive, both become 0; PlotIndex then answers -1 for every position
    // and no slot is ever reached.
    m_iWidth = width > 0 && height > 0 ? width : 0;
    m_iHeight = m_iWidth ? height : 0;
    m_bWrap = wrap;
    m_pSystem = system;
    m_Slots.assign(static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight) * kSlots, ClutterSlot{});
    m_bInitialized = true;
}

// Drops only the slots and their pointers. The patches stay with the clutter system, which frees
// them itself.
void ClutterPlotGrid::Shutdown()
{
    m_Slots.clear();
    m_Slots.shrink_to_fit();
    m_iWidth = m_iHeight = 0;
    m_bInitialized = false;
}

int64_t ClutterPlotIndex(int64_t x, int64_t y, int32_t width, int32_t height, bool wrap)
{
    if (width <= 0 || y < 0 || y >= height)
        return -1;
    if (wrap)
    {
        // The remainder keeps the sign of x, hence the correction below: with a width of 80, -1
        // becomes 79 and 80 becomes 0. Rows never wrap.
        x %= width;
        if (x < 0)
            x += width;
    }
    else if (x < 0 || x >= width)
        return -1;
    return y * width + x;
}

int64_t ClutterPlotGrid::PlotIndex(int64_t x, int64_t y) const
{
    return ClutterPlotIndex(x, y, m_iWidth, m_iHeight, m_bWrap);
}

// The bounds check the public methods rely on: null for a plot off the map or a slot outside 0 to
// 3. The slots of a plot lie side by side, so slot 2 of plot 10 is element 42.
ClutterSlot* ClutterPlotGrid::At(int64_t x, int64_t y, int32_t slot)
{
    const int64_t plot = PlotIndex(x, y);
    if (plot < 0 || slot < 0 || slot >= kSlots)
        return nullptr;
    return &m_Slots[static_cast<size_t>(plot) * kSlots + static_cast<size_t>(slot)];
}

const ClutterSlot* ClutterPlotGrid::GetSlot(int64_t x, int64_t y, int32_t slot) const
{
    return const_cast<ClutterPlotGrid*>(this)->At(x, y, slot);
}

uint32_t ClutterPlotGrid::GetClutter(int64_t x, int64_t y, int32_t slot) const
{
    const ClutterSlot* entry = GetSlot(x, y, slot);
    return entry ? entry->setId : 0;
}

// A slot that already has a patch is left as it is; RemoveClutter must come first to change its
// set. A suppression set while the slot was empty is kept, so the new layer starts hidden.
void ClutterPlotGrid::AddClutter(int64_t x, int64_t y, uint32_t setId, int32_t slot, bool enabled)
{
    ClutterSlot* entry = At(x, y, slot);
    if (!entry || entry->patch || !m_pSystem)
        return;
    const int64_t plot = PlotIndex(x, y);
    // Taken back from the index so that the column is the wrapped one. Seed, shape and home plot
    // then agree however the caller named the plot.
    const int32_t column = static_cast<int32_t>(plot % m_iWidth), row = static_cast<int32_t>(plot / m_iWidth);
    entry->setId = setId;
    entry->flags = (entry->flags & ~kClutterSlotEnabled) | (enabled ? kClutterSlotEnabled : 0u);
    // The plot itself must come first, because CreatePatch takes the patch's home plot from entry
    // 0. The neighbours follow so that changes there reach the patch too.
    ClutterPlot plots[7] = {{column, row}};
    uint32_t count = 1;
    for (int32_t k = 0; k < 6; ++k)
    {
        int64_t nx, ny;
        ClutterNeighbour(column, row, k, nx, ny);
        const int64_t neighbour = PlotIndex(nx, ny);
        if (neighbour >= 0)
            plots[count++] = {static_cast<int32_t>(neighbour % m_iWidth), static_cast<int32_t>(neighbour / m_iWidth)};
    }
    ClutterPatchShape shape;
    // The patch is placed in axial coordinates: column 5 in row 3 gives q = 4 and r = 3.
    shape.plot.q = static_cast<float>(column - (row >> 1));
    shape.plot.r = static_cast<float>(row);
    entry->patch = m_pSystem->CreatePatch(setId, ClutterMode::Plot, shape,
                                          ClutterPlotSeed(static_cast<uint32_t>(column), static_cast<uint32_t>(row)),
                                          plots, count);
    if (entry->patch)
        RefreshPlot(column, row);
}

void ClutterPlotGrid::RemoveClutter(int64_t x, int64_t y, int32_t slot)
{
    ClutterSlot* entry = At(x, y, slot);
    if (!entry)
        return;
    if (!entry->patch)
    {
        // A set no art names made no patch; the slot still forgets it, or the layer could
        // never change again.
        entry->setId = 0;
        return;
    }
    // Read before the flags are cleared below. A layer that was hiding another must let it show
    // again, and RefreshPlot works that out.
    const bool wasBlocking = (entry->flags & kClutterSlotBlocking) != 0;
    m_pSystem->RemovePatch(*entry->patch);
    entry->patch = nullptr;
    entry->setId = 0;
    // The suppression belongs to the plot's district or improvement and outlives the layer.
    entry->flags &= kClutterSlotSuppressed;
    if (wasBlocking)
        RefreshPlot(x, y);
}

// Works on an empty slot too, where only the flag is stored for a layer added later.
void ClutterPlotGrid::SetSuppressed(int64_t x, int64_t y, int32_t slot, bool on)
{
    ClutterSlot* entry = At(x, y, slot);
    if (!entry)
        return;
    const bool wasActive = entry->IsActive();
    entry->flags = (entry->flags & ~kClutterSlotSuppressed) | (on ? kClutterSlotSuppressed : 0u);
    if (entry->patch && entry->IsActive() != wasActive)
        RefreshPlot(x, y);
}

void ClutterPlotGrid::SetEnabled(int64_t x, int64_t y, int32_t slot, bool on)
{
    ClutterSlot* entry = At(x, y, slot);
    if (!entry || !entry->patch)
        return;
    const bool wasActive = entry->IsActive();
    entry->flags = (entry->flags & ~kClutterSlotEnabled) | (on ? kClutterSlotEnabled : 0u);
    if (entry->IsActive() != wasActive)
        RefreshPlot(x, y);
}

void ClutterPlotGrid::RefreshBlocks(ClutterSlot* slots)
{
    // Last time's results must go first, since IsActive reads the blocked flag and a layer once
    // blocked would otherwise stay out of the comparison.
    for (int32_t i = 0; i < kSlots; ++i)
        slots[i].flags &= ~(kClutterSlotBlocked | kClutterSlotBlocking);
    // Flags are read as they stand, so a slot an earlier pair blocked no longer blocks: the
    // lower slot wins when two sets block each other.
    for (int32_t i = 0; i < kSlots; ++i)
        for (int32_t j = 0; j < kSlots; ++j)
        {
            if (i == j || !slots[i].patch || !slots[j].patch)
                continue;
            const FoliageSet* first = m_pSystem->FindSet(slots[i].setId);
            const FoliageSet* second = m_pSystem->FindSet(slots[j].setId);
            if (!first || !second)
                continue;
            // Pairs are settled in slot order. If 1 blocks 2 and 2 blocks 3, slot 2 is already
            // blocked when it meets slot 3, so slot 3 stays visible.
            if (slots[i].IsActive() && first->Blocks(second))
            {
                slots[i].flags |= kClutterSlotBlocking;
                slots[j].flags |= kClutterSlotBlocked;
            }
            if (slots[j].IsActive() && second->Blocks(first))
            {
                slots[j].flags |= kClutterSlotBlocking;
                slots[i].flags |= kClutterSlotBlocked;
            }
        }
}

// Sets bit k of each patch's mask when the neighbour in direction k has a layer with the same set
// or one this set blends with. Matches in directions 0 and 4 give 1 + 16 = 17. Positions off the
// map are ignored, so RefreshPlot can pass neighbours unchecked.
void ClutterPlotGrid::RefreshEdgeMasks(int64_t x, int64_t y)
{
    const int64_t plot = PlotIndex(x, y);
    if (plot < 0)
        return;
    ClutterSlot* slots = &m_Slots[static_cast<size_t>(plot) * kSlots];
    const int64_t column = plot % m_iWidth, row = plot / m_iWidth;
    for (int32_t s = 0; s < kSlots; ++s)
    {
        ClutterPatch* patch = slots[s].patch;
        if (!patch)
            continue;
        // Sets are looked up by id: pointers kept in patches are stale after a reload until
        // the next update resolves them again.
        const FoliageSet* set = m_pSystem->FindSet(slots[s].setId);
        uint8_t mask = 0;
        for (int32_t k = 0; k < 6 && set && set->blendCount > 0; ++k)
        {
            int64_t nx, ny;
            ClutterNeighbour(column, row, k, nx, ny);
            const int64_t neighbour = PlotIndex(nx, ny);
            if (neighbour < 0)
                continue;
            const ClutterSlot* other = &m_Slots[static_cast<size_t>(neighbour) * kSlots];
            for (int32_t t = 0; t < kSlots; ++t)
                if (other[t].patch &&
                    (other[t].setId == slots[s].setId || set->BlendsWith(m_pSystem->FindSet(other[t].setId))))
                {
                    mask = static_cast<uint8_t>(mask | 1u << k);
                    break;
                }
        }
        // Starts from the current shape so that the patch keeps its position and only the mask
        // changes.
        ClutterPatchShape shape = patch->shape;
        shape.plot.edgeMask = mask;
        m_pSystem->ReshapePatch(*patch, shape);
    }
}

void ClutterPlotGrid::RefreshPlot(int64_t x, int64_t y)
{
    const int64_t plot = PlotIndex(x, y);
    if (plot < 0 || !m_pSystem)
        return;
    ClutterSlot* slots = &m_Slots[static_cast<size_t>(plot) * kSlots];
    // Blocking has to be settled before the patches are told whether they are shown, because
    // IsActive depends on it.
    RefreshBlocks(slots);
    for (int32_t s = 0; s < kSlots; ++s)
        if (slots[s].patch)
            m_pSystem->SetPatchEnabled(*slots[s].patch, slots[s].IsActive());
    const int64_t column = plot % m_iWidth, row = plot / m_iWidth;
    RefreshEdgeMasks(column, row);
    // The neighbours' masks look at this plot's layers, so they are renewed along with its own.
    for (int32_t k = 0; k < 6; ++k)
    {
        int64_t nx, ny;
        ClutterNeighbour(column, row, k, nx, ny);
        RefreshEdgeMasks(nx, ny);
    }
}

void ClutterPlotGrid::LogInstances() const
{
    std::string text = "Logging clutter instance data...\n\n";
    char buffer[256];
    for (int32_t y = 0; y < m_iHeight; ++y)
        for (int32_t x = 0; x < m_iWidth; ++x)
        {
            const ClutterSlot* slots =
                &m_Slots[(static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x)) * kSlots];
            int32_t instances = 0, decals = 0;
            for (int32_t s = 0; s < kSlots; ++s)
                if (slots[s].patch)
                {
                    instances += slots[s].patch->instanceCount;
                    decals += slots[s].patch->decalCount;
                }
            // Plots with nothing generated get no line. A plot whose slot 0 alone has 12 instances
            // and 3 decals starts with "12,3,", followed by one "name [instances:decals]," for
            // each of the four slots.
            if (instances == 0 && decals == 0)
                continue;
            std::snprintf(buffer, sizeof(buffer), "%d,%d,", instances, decals);
            text += buffer;
            for (int32_t s = 0; s < kSlots; ++s)
            {
                const ClutterPatch* patch = slots[s].patch;
                std::snprintf(buffer, sizeof(buffer), "%s [%d:%d],", SetName(patch), patch ? patch->instanceCount : 0,
                              patch ? patch->decalCount : 0);
                text += buffer;
            }
            text += "\n";
        }
    Platform::LogWriteN(kClutterLog, text.data(), static_cast<uint32_t>(text.size()));
}
