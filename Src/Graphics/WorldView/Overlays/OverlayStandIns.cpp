#include "Graphics/WorldView/Overlays/OverlayStandIns.h"

namespace WorldViewStandIn
{
bool RangeArrows::HasArrow(uint32_t key) const
{
    for (uint32_t held : arrowKeys)
        if (held == key)
            return true;
    return false;
}

void LensModels::ShowLayer(uint32_t layer)
{
    if (layer < 64)
        layerMask |= uint64_t{1} << layer;
    Trace("ShowLayer", {layer});
}

void LensModels::HideLayer(uint32_t layer)
{
    if (layer < 64)
        layerMask &= ~(uint64_t{1} << layer);
    Trace("HideLayer", {layer});
}

void LensModels::AddModels(uint32_t layer, const ModelEntry* entries, uint32_t count) const
{
    Trace("AddModels", {layer, count});
    for (uint32_t i = 0; i < count; ++i)
        Trace("Model", {entries[i].nameHash, entries[i].plotKey});
}
} // namespace WorldViewStandIn
