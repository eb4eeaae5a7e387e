/*
 * Turns overlay calls into trace records, keeping only the colour pointer and a count of player
 * style calls as state. Create resets that count, so it covers the calls since the last Create.
 */
#include "Graphics/OverlaySystem/OverlayStandIns.h"

namespace WorldViewStandIn
{
void Overlay::Create(const BorderOverlayDesc& desc)
{
    // Only the pointer is kept, so the colour array must outlive every reader of createdColors.
    createdColors = desc.primaryColors;
    playerStyleCalls = 0;
    RecordF(GetName(), "Create", "%u %u %u", desc.options[0], desc.options[1], desc.options[2]);
}

void Overlay::SetStyle(const char* style)
{
    RecordF(GetName(), "SetStyle", "%s", style);
}

void Overlay::SetPlayerStyles(uint32_t major, uint32_t cityState, uint32_t slot)
{
    (void)major;
    (void)cityState;
    (void)slot;
    ++playerStyleCalls;
}

bool Overlay::Update(uint32_t worker)
{
    (void)worker;
    Record("Update");
    return pending;
}

void OverlayLayers::Load(const System* const* objects, uint32_t count)
{
    Record("Load");
    for (uint32_t i = 0; i < count; ++i)
        RecordF(GetName(), "Object", "%s", objects[i]->GetName());
}
} // namespace WorldViewStandIn
