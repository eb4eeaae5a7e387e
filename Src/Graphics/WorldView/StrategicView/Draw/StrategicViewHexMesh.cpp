/*
 * Builds the vertex and index buffers of one flat hexagon and works out where a cell's copy of it
 * goes. Create derives the texture coordinates from m_CubeToWorld, so that matrix must be set
 * first. While drawing, the cell centre feeds the cell transform, and the edge mask feeds the
 * masked reveal weights; these functions keep no state.
 */
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewHexMesh.h"

#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace StrategicView
{
namespace
{
constexpr uint32_t kHexVertexFormat = 2;
constexpr uint32_t kStaticUsage = 0;

// The 32-byte size is also registered as the stride of the vertex format, so a change here must
// keep both in step.
struct HexVertex
{
    float position[3];
    float unused[3];
    float uv[2];
};
static_assert(sizeof(HexVertex) == 32);

ZhqVector3 ToWorld(const float cube[3], const ZhqMatrixRow& m)
{
    return ZhqMatrixRow::TransformCoord(ZhqVector3{cube[0], cube[1], cube[2]}, m);
}
} // namespace

// The three coordinates of a corner add up to 0, as 2/3 - 1/3 - 1/3 does, which keeps the hexagon
// in the cube-coordinate plane.
const float kHexCorners[6][3] = {{2.0f / 3, -1.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3, -2.0f / 3},
                                 {-1.0f / 3, 2.0f / 3, -1.0f / 3}, {-2.0f / 3, 1.0f / 3, 1.0f / 3},
                                 {-1.0f / 3, -1.0f / 3, 2.0f / 3}, {1.0f / 3, -2.0f / 3, 1.0f / 3}};
// Four triangles cover the six corners without a centre vertex. Each runs through the corners in
// descending cyclic order, so all share one winding.
const uint16_t kHexIndices[12] = {1, 3, 2, 1, 4, 3, 1, 0, 4, 0, 5, 4};

// With the factors applied left to right, u shrinks about the middle: u = 0 becomes 0.067 and u =
// 1 becomes 0.933, while v stays as it was.
ZhqMatrixRow StrategicView_MakeUVTransform()
{
    ZhqMatrixRow in, scale, out;
    ZhqMatrixRow::Translation(in, -0.5f, -0.5f, 0.0f);
    scale = ZhqMatrixRow::Identity();
    scale.mRow0.x = 0.866f;
    ZhqMatrixRow::Translation(out, 0.5f, 0.5f, 0.0f);
    return ZhqMatrixRow::Multiply(ZhqMatrixRow::Multiply(in, scale), out);
}

// Takes the world-space bounding box of four fixed points and places each corner within it, with v
// flipped so that the largest y reads 0. Under an identity matrix x spans -5/6 to 5/6 and y spans
// -2/3 to 2/3, so corner 0 at (2/3, -1/3) gets u = 0.9 and v = 0.75.
std::array<std::array<float, 2>, 6> StrategicView_CornerUVs(const ZhqMatrixRow& cubeToWorld)
{
    static const float kExtremes[4][3] = {{-5.0f / 6, 2.0f / 3, 1.0f / 6},
                                          {1.0f / 6, 2.0f / 3, -5.0f / 6},
                                          {5.0f / 6, -2.0f / 3, -1.0f / 6},
                                          {-1.0f / 6, -2.0f / 3, 5.0f / 6}};
    float xmin = FLT_MAX, xmax = -FLT_MAX, ymin = FLT_MAX, ymax = -FLT_MAX;
    for (const auto& point : kExtremes)
    {
        const ZhqVector3 w = ToWorld(point, cubeToWorld);
        xmin = std::min(xmin, w.x), xmax = std::max(xmax, w.x);
        ymin = std::min(ymin, w.y), ymax = std::max(ymax, w.y);
    }
    // A degenerate matrix gives a zero span: the corners then all read 0.
    const float xspan = xmax - xmin, yspan = ymax - ymin;
    std::array<std::array<float, 2>, 6> uvs{};
    for (int i = 0; i < 6; ++i)
    {
        const ZhqVector3 w = ToWorld(kHexCorners[i], cubeToWorld);
        uvs[i][0] = xspan != 0.0f ? (w.x - xmin) / xspan : 0.0f;
        uvs[i][1] = yspan != 0.0f ? 1.0f - (w.y - ymin) / yspan : 0.0f;
    }
    return uvs;
}

// Example: cell (4, 3) has half = 2, so q = 2.333, r = 2.333 and s = -4.667. For y = -3 half is
// -1, where a plain division of y + 1 would agree but y = -2 would round differently from the
// shift on odd sums.
ZhqVector3 StrategicView_CellCentre(int32_t x, int32_t y)
{
    // ceil(y / 2) toward positive infinity, negative rows included.
    const int64_t half = (int64_t(y) + 1) >> 1;
    // The subtraction is done in 64 bits, so extreme coordinates cannot overflow before the
    // conversion to float.
    const float q = static_cast<float>(int64_t(x) - half) + 1.0f / 3;
    const float r = static_cast<float>(y) - 2.0f / 3;
    return {q, r, -q - r};
}

// The translation is in cube units and so must come first; the other order would add cube units to
// world positions.
ZhqMatrixRow StrategicView_CellTransform(int32_t x, int32_t y, const ZhqMatrixRow& cubeToWorld)
{
    ZhqMatrixRow translation;
    ZhqMatrixRow::Translation(translation, StrategicView_CellCentre(x, y));
    return ZhqMatrixRow::Multiply(translation, cubeToWorld);
}

// A slot is 1 where it lies inside the map. Without wrapping, columns 0 and width show the same
// cell, and on inner rows their masks complement each other, so each slot counts once: at width
// 10, cell (0, 3) gives {1, 0, 0} and cell (10, 3) gives {0, 1, 1}. With wrapping, x plays no
// part.
std::array<float, 3> StrategicView_CellEdgeMask(int32_t x, int32_t y, int32_t width, int32_t height, bool wrap)
{
    std::array<float, 3> mask{1.0f, 1.0f, 1.0f};
    if (y == 0)
        mask[0] = mask[1] = 0.0f;
    else if (y == height)
        mask[2] = 0.0f;
    if (!wrap)
    {
        const bool odd = (y & 1) != 0;
        if (x == 0)
        {
            mask[1] = 0.0f;
            mask[2] = odd ? 0.0f : 1.0f;
        }
        else if (x == width)
        {
            mask[0] = 0.0f;
            mask[2] = odd ? 1.0f : 0.0f;
        }
    }
    return mask;
}

std::array<float, 3> StrategicView_MaskedRevealed(const float revealed[3], int32_t x, int32_t y, int32_t width,
                                                  int32_t height, bool wrap)
{
    std::array<float, 3> mask = StrategicView_CellEdgeMask(x, y, width, height, wrap);
    for (int s = 0; s < 3; ++s)
        mask[s] *= revealed[s];
    return mask;
}

bool StrategicViewHexMesh::Create(uint16_t tag)
{
    // Releases the handles of an earlier Create, so calling it again does not leak them.
    Destroy();
    const auto uvs = StrategicView_CornerUVs(m_CubeToWorld);
    HexVertex vertices[6] = {};
    for (int i = 0; i < 6; ++i)
    {
        std::memcpy(vertices[i].position, kHexCorners[i], sizeof vertices[i].position);
        vertices[i].uv[0] = uvs[i][0];
        vertices[i].uv[1] = uvs[i][1];
    }
    // The buffer needs the vertex size before the package is read; the shader's layout gives the same.
    if (Graphics::GetVertexFormatStride(kHexVertexFormat) == 0)
        Graphics::RegisterVertexFormatStride(kHexVertexFormat, sizeof(HexVertex));
    m_hVertexBuffer = Graphics::Renderer::CreateVertexBuffer(kStaticUsage, kHexVertexFormat, 6, vertices, 0, 0);
    m_hIndexBuffer = Graphics::Renderer::CreateIndexBuffer(kStaticUsage, 0, 12, kHexIndices, 0, 0);
    m_hResourceSet = Graphics::Renderer::CreateHandleSet(tag, 1, nullptr, 0);
    m_UVTransform = StrategicView_MakeUVTransform();
    // After a partial failure the handles that were made stay held until Destroy.
    return m_hVertexBuffer && m_hIndexBuffer && m_hResourceSet;
}

// Zeroes the handles so a second call releases nothing. The matrices are left alone, because
// Create calls this and then reads m_CubeToWorld.
void StrategicViewHexMesh::Destroy()
{
    if (m_hIndexBuffer)
        Graphics::Renderer::ReleaseIndexBuffer(m_hIndexBuffer);
    if (m_hVertexBuffer)
        Graphics::Renderer::ReleaseVertexBuffer(m_hVertexBuffer);
    if (m_hResourceSet)
        Graphics::Renderer::ReleaseHandleSet(m_hResourceSet);
    m_hIndexBuffer = m_hVertexBuffer = 0;
    m_hResourceSet = 0;
}
} // namespace StrategicView
