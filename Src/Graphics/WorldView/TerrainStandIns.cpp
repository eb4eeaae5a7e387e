/*
 * Records clutter calls and keeps the little state that is read back: the detail level and a flat
 * list of clutter per plot and layer.
 */
#include "Graphics/WorldView/TerrainStandIns.h"

#include "Graphics/WorldView/WorldView.h"

#include <cstring>

namespace WorldViewStandIn
{
void ClutterContext::Update(float elapsed)
{
    RecordF(GetName(), "Update", "%g", static_cast<double>(elapsed));
}

void ClutterContext::SetDetail(int32_t level)
{
    detail = level;
    RecordF(GetName(), "SetDetail", "%d", level);
}

// The first match wins, and AddClutter appends without looking for an earlier entry.
uint32_t ClutterPlotStates::GetClutter(uint64_t plotKey, int32_t layer) const
{
    for (const Entry& entry : entries)
        if (entry.plotKey == plotKey && entry.layer == layer)
            return entry.clutter;
    return 0;
}

void ClutterPlotStates::AddClutter(uint64_t plotKey, int32_t layer, uint32_t clutter, int32_t flag)
{
    entries.push_back({plotKey, layer, clutter});
    Trace("AddClutter", {plotKey, layer, clutter, flag});
}

void ClutterPlotStates::RemoveClutter(uint64_t plotKey, int32_t layer, uint32_t clutter)
{
    // Matches on plot and layer alone; the clutter id only reaches the trace.
    std::erase_if(entries, [&](const Entry& entry) { return entry.plotKey == plotKey && entry.layer == layer; });
    Trace("RemoveClutter", {plotKey, layer, clutter});
}
} // namespace WorldViewStandIn
