#pragma once
// Per-tile working grids of 4-byte cells, their pyramids, and the quantised height grid.

#include "Synthesis/AllocatorRef.h"

#include <cstdint>

namespace Synthesis
{
struct Int2
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Int2&) const = default;
};

struct Float2
{
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Float2&) const = default;
};

struct Grid
{
    void* data = nullptr;
    uint32_t pitch = 0;
    Int2 allocSize;
    Int2 size; // the current tile's extent, never above allocSize

    // False when the cells cannot be had (the grid is then empty).
    bool Allocate(Int2 cells, const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
    void Fill(uint32_t value);
    void FillFloat(float value);
    uint32_t* Cells() const { return static_cast<uint32_t*>(data); }
    float* Floats() const { return static_cast<float*>(data); }
};

struct GridPyramid
{
    uint32_t levelCount = 0;
    Grid* levels = nullptr;

    // Level k is (size >> k). False when the level array or any level cannot be had; what
    // was taken is given back.
    bool Allocate(Int2 size, uint32_t levels, const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
};

struct HeightGrid
{
    float offset = 0.0f;
    float minimum = 0.0f;
    float scale = 0.0f;
    float invScale = 0.0f;
    Grid grid;

    // The range must be finite with maximum above minimum (the settings check refuses the rest).
    void SetRange(float minHeight, float maxHeight);
    // 0 to 65535 inside the range; outside it clamped, and not-a-number gives 0.
    int32_t Quantize(float height) const;
    float Dequantize(int32_t quantised) const { return static_cast<float>(quantised) * invScale + minimum; }
};
} // namespace Synthesis
