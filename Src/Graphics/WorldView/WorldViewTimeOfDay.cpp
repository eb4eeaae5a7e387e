#include "Graphics/WorldView/WorldViewTimeOfDay.h"

#include "Graphics/WorldView/Terrain/TimeOfDayClock.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/Map/WorldView_IndirectGrid.h"

#include <cstring>

namespace WorldViewInternal
{
ZhqVector3 GetSunDirection(const WorldView::TimeOfDayClock& clock)
{
    Graphics::LightingRecord lighting;
    clock.EvaluateLighting(lighting);
    return {lighting.sunDirection[0], lighting.sunDirection[1], lighting.sunDirection[2]};
}

void FillFrameLighting(const WorldView::TimeOfDayClock& clock, uint8_t* block)
{
    Graphics::LightingRecord lighting;
    clock.EvaluateLighting(lighting);
    std::memcpy(block, lighting.sunDirection, sizeof lighting.sunDirection);
    const float rendered = clock.GetTime();
    std::memcpy(block + sizeof lighting.sunDirection, &rendered, sizeof rendered);
    // The sun's colour and strength light the scene; the sky stays empty.
    IndirectSceneLight light = {};
    for (int i = 0; i < 3; ++i)
        light.color[i] = lighting.sunColor[i];
    light.scale = lighting.sunStrength;
    std::memcpy(block + WorldViewLighting::kSceneLightOffset, &light, sizeof light);
}
} // namespace WorldViewInternal
