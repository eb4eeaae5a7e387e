#pragma once
// Records shared by the border overlays and their builder: the per-plot cell, the chunk of
// vertices a region owns inside a page, the pages themselves, and the hex direction table
// both walk in the same order.
#include "Graphics/WorldView/Overlays/BorderBuilderBlocks.h"

#include <cstdint>

namespace Borders
{
inline constexpr uint16_t kNone = 0xFFFF;
inline constexpr int32_t kMaxMapSide = 16384;

// Cube offsets (dq, dr, ds); always walked in this order.
inline constexpr int32_t kDirections[6][3] = {{0, 1, -1}, {-1, 0, 1}, {1, -1, 0}, {0, -1, 1}, {1, 0, -1}, {-1, 1, 0}};

inline constexpr uint32_t kLinePageVertices = BorderBuilderBlocks::kSecondBufferEntries;
inline constexpr uint32_t kLineChunkVertices = BorderBuilderBlocks::kSecondBlockEntries;
inline constexpr uint32_t kLineChunksPerPage = kLinePageVertices / kLineChunkVertices;
inline constexpr uint32_t kFillPageVertices = BorderBuilderBlocks::kFirstBufferEntries;
inline constexpr uint32_t kFillChunkVertices = BorderBuilderBlocks::kFirstBlockEntries;
inline constexpr uint32_t kFillChunksPerPage = kFillPageVertices / kFillChunkVertices;
// The renderer's vertex format of both pages: position x, y, then u, v.
inline constexpr uint32_t kVertexFormat = 18;

struct BorderCell
{
    uint32_t owner = 0;
    int32_t value = 0;
    uint16_t lineChunk = kNone;
    uint16_t fillChunk = kNone;
    uint8_t dirty = 0;
    uint8_t splitByValue = 0;
};

struct BorderChunk
{
    float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t owner = 0;
    int32_t value = 0;
    uint16_t page = 0;
    uint16_t firstVertex = 0;
    // Triangles in the run; 0 when free or empty.
    uint16_t count = 0;
    uint16_t next = kNone;
};

struct BorderVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(BorderVertex) == 16);

// The CPU copies belong to the builder; the overlay's page records share the pointers.
struct BorderLinePage
{
    uint8_t dirty = 0;
    BorderVertex* vertices = nullptr;
    uint32_t vertexBuffer = 0;
};

struct BorderFillPage
{
    uint8_t dirty = 0;
    BorderVertex* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
};

// Axial column of an offset plot (odd rows shifted east) and back.
constexpr int32_t AxialQ(int32_t x, int32_t y)
{
    return x - (y >> 1);
}
constexpr int32_t OffsetX(int32_t q, int32_t r)
{
    return q + (r >> 1);
}
// Columns of a wrapping map: add the width (times 16) while negative, then the remainder.
constexpr int64_t WrapColumn(int64_t x, int32_t width)
{
    if (width <= 0)
        return x;
    if (x < 0)
        x += (-x / (int64_t{width} * 16) + 1) * int64_t{width} * 16;
    return x % width;
}
// The row-major cell of offset plot (x, y), the column wrapped when the map wraps; -1 off the
// grid.
constexpr int64_t CellIndex(int64_t x, int32_t y, int32_t width, int32_t height, bool wrapX)
{
    if (wrapX)
        x = WrapColumn(x, width);
    if (x < 0 || x >= width || y < 0 || y >= height)
        return -1;
    return x + int64_t{y} * width;
}
} // namespace Borders
