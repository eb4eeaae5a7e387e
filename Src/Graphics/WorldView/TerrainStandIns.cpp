#include "Graphics/WorldView/TerrainStandIns.h"

#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/WorldView_IndirectGrid.h"

#include <cstring>

namespace WorldViewStandIn
{
void WaterContext::Update(float elapsed)
{
    (void)elapsed;
    updates.fetch_add(1, std::memory_order_relaxed);
}

void ClutterContext::Update(float elapsed)
{
    RecordF(GetName(), "Update", "%g", static_cast<double>(elapsed));
}

void ClutterContext::SetDetail(int32_t level)
{
    detail = level;
    RecordF(GetName(), "SetDetail", "%d", level);
}

void TimeOfDay::SetLighting(uint32_t hash)
{
    lightingHash = hash;
    Record("SetLighting");
}

void TimeOfDay::Advance(float elapsed)
{
    if (animating)
    {
        ambientTime += elapsed * speed;
        while (ambientTime >= 24.0f)
            ambientTime -= 24.0f;
    }
    Record("Advance");
}

void TimeOfDay::FillLighting(uint8_t* block) const
{
    std::memcpy(block, &sun, sizeof sun);
    const float rendered = GetRenderedTime();
    std::memcpy(block + sizeof sun, &rendered, sizeof rendered);
    // A white scene light under an empty sky.
    IndirectSceneLight light = {};
    light.color[0] = light.color[1] = light.color[2] = 1.0f;
    light.scale = 1.0f;
    std::memcpy(block + WorldViewLighting::kSceneLightOffset, &light, sizeof light);
    Record("FillLighting");
}

void TimeOfDay::ForceTime(float time, bool blend)
{
    (void)blend;
    forced = true;
    forcedTime = time;
    Record("ForceTime");
}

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
    std::erase_if(entries, [&](const Entry& entry) { return entry.plotKey == plotKey && entry.layer == layer; });
    Trace("RemoveClutter", {plotKey, layer, clutter});
}
} // namespace WorldViewStandIn
