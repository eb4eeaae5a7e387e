#pragma once
// One corner of a glyph quad in the shared text vertex buffer, as the font shader reads it.
#include <cstddef>
#include <cstdint>

namespace Font
{
// The renderer's vertex format number of GlyphVertex (its stride is registered at start-up).
constexpr uint32_t kTextVertexFormat = 11;

struct GlyphVertex
{
    float x;
    float y;
    float z; // always 0
    uint32_t color;
    uint32_t gradientColor;
    float u;
    float v;
    // The glyph's cell in the map, and how much of it the glyph asked for.
    float cellLeft;
    float cellTop;
    float cellWidth;
    float cellHeight;
    float fill;
    float fill2;
};

static_assert(sizeof(GlyphVertex) == 52, "text vertices are 52 bytes");
static_assert(offsetof(GlyphVertex, x) == 0 && offsetof(GlyphVertex, y) == 4 && offsetof(GlyphVertex, z) == 8,
              "position");
static_assert(offsetof(GlyphVertex, color) == 12 && offsetof(GlyphVertex, gradientColor) == 16, "colours");
static_assert(offsetof(GlyphVertex, u) == 20 && offsetof(GlyphVertex, v) == 24, "texture coordinates");
static_assert(offsetof(GlyphVertex, cellLeft) == 28 && offsetof(GlyphVertex, cellTop) == 32 &&
                  offsetof(GlyphVertex, cellWidth) == 36 && offsetof(GlyphVertex, cellHeight) == 40,
              "cell");
static_assert(offsetof(GlyphVertex, fill) == 44 && offsetof(GlyphVertex, fill2) == 48, "fill fraction");
} // namespace Font
