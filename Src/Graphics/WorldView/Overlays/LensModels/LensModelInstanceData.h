#pragma once
// The constant block of one lens-model draw, as the lens-model shader reads it.
#include <cstddef>
#include <cstdint>

namespace LensModels
{
struct LensModelInstanceData
{
    float world[4][4]; // row vectors, translation in the last row
    float colour[4];   // the 0-255 channels / 256, then alpha
    float uvScale[2];
    float uvOffsetStart[2];
    float numTiles[2];
    float animValue;
    float param;
};
static_assert(sizeof(LensModelInstanceData) == 112, "a lens-model instance record is 112 bytes");
static_assert(offsetof(LensModelInstanceData, colour) == 64);
static_assert(offsetof(LensModelInstanceData, uvScale) == 80);
static_assert(offsetof(LensModelInstanceData, uvOffsetStart) == 88);
static_assert(offsetof(LensModelInstanceData, numTiles) == 96);
static_assert(offsetof(LensModelInstanceData, animValue) == 104);
static_assert(offsetof(LensModelInstanceData, param) == 108);

// The per-copy view block: the copy's translation times the view-projection, then 1 / scale.
inline constexpr uint32_t kLensViewConstantBytes = 80;
} // namespace LensModels
