#pragma once
// Stand-in for the world view's light context, until the world view core lands: a scene's
// light info is a short list of point lights, and the light constants of a view are their
// count and, per light, its position seen from the view with its radius and its colour.
#include <cstdint>

#include "Types/Math/ZhqMatrixRow.h"

namespace Graphics
{
struct PointLight
{
    float position[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float colour[3] = {0.0f, 0.0f, 0.0f};
    float intensity = 0.0f;
};

struct LightInfo
{
    static constexpr uint32_t kMaxLights = 4;
    uint32_t count = 0;
    PointLight lights[kMaxLights];
};

// Rows of four floats the light constants take: the count, then two rows per light.
constexpr uint32_t kLightConstantRows = 1 + 2 * LightInfo::kMaxLights;

// Row 0: count (of at most kMaxLights), 0, 0, 0; then per light its position times the view
// matrix with the radius, and its colour times the intensity with 1. Rows of absent lights are
// zero.
void LightContext_WriteViewLights(const LightInfo& info, const ZhqMatrixRow& view, float (&rows)[kLightConstantRows][4]);
} // namespace Graphics
