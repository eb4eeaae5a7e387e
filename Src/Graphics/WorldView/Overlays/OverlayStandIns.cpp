#include "Graphics/WorldView/Overlays/OverlayStandIns.h"

namespace WorldViewStandIn
{
void BorderStandIn::Create(const BorderOverlayDesc& desc)
{
    createdColors = desc.primaryColors;
    playerStyleCalls = 0;
    RecordF(GetName(), "Create", "%u %u %u", desc.options[0], desc.options[1], desc.options[2]);
}

void BorderStandIn::SetStyle(const char* style)
{
    RecordF(GetName(), "SetStyle", "%s", style);
}

void BorderStandIn::SetPlayerStyles(uint32_t major, uint32_t cityState, uint32_t slot)
{
    (void)major;
    (void)cityState;
    (void)slot;
    ++playerStyleCalls;
}

bool BorderStandIn::Update(uint32_t worker)
{
    (void)worker;
    Record("Update");
    return pending;
}

void BorderStandIn::SetPlotOwner(uint64_t plotKey, int32_t owner) const
{
    Trace("SetPlotOwner", {plotKey, owner < playerCount ? owner : playerCount});
}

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
