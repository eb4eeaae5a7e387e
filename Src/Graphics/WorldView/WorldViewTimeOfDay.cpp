/*
 * Turns the world view's time-of-day clock into the lighting values that a frame reads. Each
 * function has the clock evaluate a fresh LightEnvironment and copies out the part its reader
 * needs: a single vector, a ViewLighting or a raw byte block. Nothing is kept between calls, so
 * results agree with each other only when they are taken at the same clock state.
 */
#include "Graphics/WorldView/WorldViewTimeOfDay.h"

#include <algorithm>

#include "Graphics/Scene/Lighting/TimeOfDay.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/Map/WorldView_IndirectGrid.h"

#include <cstring>

namespace WorldViewInternal
{
ZhqVector3 GetSunDirection(const WorldView::WorldViewTimeOfDayClock& clock)
{
    Lighting::LightEnvironment environment;
    clock.EvaluateLighting(environment);
    return environment.sunDirection;
}

void FillViewLighting(const WorldView::WorldViewTimeOfDayClock& clock, ViewLighting& out)
{
    Lighting::LightEnvironment environment;
    clock.EvaluateLighting(environment);
    out.sunColor = environment.sunColor;
    out.lightDirection = environment.sunDirection;
    out.skyColor = environment.ambientColor;
    out.shadowMapSize = environment.shadowMapSize;
    out.radiance = environment.probe;
    out.sceneExposure = environment.exposure;
    out.lightMapWeight = environment.lightMapWeight;
    out.shadowDepthBias = environment.shadowMapBias;
    static_assert(ViewLighting::kMaxColorKeys == Lighting::kMaxActiveColorKeys);
    // The clamp is done in 64 bits before narrowing, so a huge count cannot wrap to a small one.
    out.colorKeyCount =
        static_cast<uint32_t>(std::min<uint64_t>(environment.colorKeyCount, ViewLighting::kMaxColorKeys));
    for (uint32_t i = 0; i < ViewLighting::kMaxColorKeys; ++i)
    {
        // Slots past the count are zeroed, so no key from an earlier fill of the same struct
        // survives.
        out.colorKeyTextures[i] = i < out.colorKeyCount ? environment.colorKeyTextures[i] : uint16_t(0);
        out.colorKeyWeights[i] = i < out.colorKeyCount ? environment.colorKeyWeights[i] : 0.0f;
    }
}

void FillFrameLighting(const WorldView::WorldViewTimeOfDayClock& clock, uint8_t* block)
{
    Lighting::LightEnvironment environment;
    clock.EvaluateLighting(environment);
    std::memcpy(block, &environment.sunDirection, sizeof environment.sunDirection);
    const float rendered = clock.GetTime();
    // The time sits directly behind the direction, whose size sets its offset.
    std::memcpy(block + sizeof environment.sunDirection, &rendered, sizeof rendered);
    // The sun's colour at the frame's exposure lights the scene; the probes are its sky.
    IndirectSceneLight light = {};
    light.color[0] = environment.sunColor.x;
    light.color[1] = environment.sunColor.y;
    light.color[2] = environment.sunColor.z;
    light.scale = environment.exposure;
    light.sky = environment.probe;
    // The caller's block must reach at least sizeof light bytes past kSceneLightOffset.
    std::memcpy(block + WorldViewLighting::kSceneLightOffset, &light, sizeof light);
}
} // namespace WorldViewInternal
