/*
 * Prepares what the fog draws along coasts: segments and joins from the coast splines, and hexes
 * for the plots beside the shore. FOWCoast_Build thins each spline and numbers its indices by
 * point, and FOWCoastMesh::Build uploads the result. Create has to come before Build, because the
 * constants are written only if their set exists. Build replaces just the geometry, while Release
 * also drops the constants and the handle set.
 */
#include "Graphics/WorldView/FogOfWar/FOWCoastMesh.h"
#include "Graphics/WorldView/FogOfWar/FOWVertexFormats.h"

#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/CommandRecords.h"
#include "Graphics/Renderer.h"

#include <cstring>

namespace
{
constexpr uint8_t kCoastKind = 1;
constexpr uint16_t kCoastSetTag = 35;
constexpr uint32_t kHexVertexCount = 6 * kFOWMaxCoastHexes;
constexpr uint32_t kHexIndexCount = 12 * kFOWMaxCoastHexes;
constexpr uint32_t kFloatTypedFormat = 41; // one 32-bit float an element
constexpr uint16_t kSegmentProgram = 36;

// No vertex buffer is set: the draw has only its index values and the point buffer in texture slot
// 0 to work from.
uint32_t MakeState(uint32_t indexBuffer, uint32_t triangles, uint16_t points)
{
    Graphics::DrawState state = {};
    state.shaderPackage = kSegmentProgram;
    state.primitiveCount = triangles;
    state.indexBuffer = indexBuffer;
    state.textureCount = 1;
    state.textures[0] = points;
    return Graphics::Renderer::CreateStateBlock(state);
}
} // namespace

// Keeps the first two and last two points and every fifth one from point 2 on: n = 10 gives 0, 1,
// 2, 7, 8, 9. The early return also keeps the unsigned n - 2 from wrapping.
std::vector<uint32_t> FOWCoast_KeptPoints(uint32_t n)
{
    std::vector<uint32_t> kept;
    if (n <= 3)
        return kept;
    kept = {0, 1};
    for (uint32_t i = 2; i < n - 2; i += 5)
        kept.push_back(i);
    kept.push_back(n - 2);
    kept.push_back(n - 1);
    return kept;
}

FOWCoastGeometry FOWCoast_Build(const Engine::SplineSet& splines)
{
    FOWCoastGeometry g;
    // Number of kept points from earlier lines, which is the index of this line's first point in
    // g.points.
    uint32_t before = 0;
    for (int32_t line = 0; line < splines.GetCount(); ++line)
    {
        const int32_t n = splines.GetPointCount(line);
        const int32_t stride = splines.GetFloatsPerPoint(line);
        const float* points = splines.GetPoints(line);
        // Skipped lines add no points and leave the count alone, so the numbering stays in step
        // with g.points.
        if (splines.GetKind(line) != kCoastKind || n <= 3 || stride < 2 || !points)
            continue;
        const std::vector<uint32_t> kept = FOWCoast_KeptPoints(static_cast<uint32_t>(n));
        const uint32_t m = static_cast<uint32_t>(kept.size());
        for (uint32_t i : kept)
            g.points.insert(g.points.end(), {points[i * stride], points[i * stride + 1]});
        for (uint32_t s = 0; s + 1 < m; ++s)
        {
            // Four vertex numbers per point, two triangles per segment. A line's last point starts
            // no segment, so nothing bridges two coasts: six kept points use vertices 0 to 19, and
            // the next line starts at 24.
            const uint32_t b = 4 * (before + s);
            g.segmentIndices.insert(g.segmentIndices.end(), {b, b + 1, b + 2, b + 1, b + 2, b + 3});
        }
        for (uint32_t j = 0; j + 2 < m; ++j)
        {
            // Eight numbers per join, counted from the first of three consecutive points, so m
            // points give m - 2 joins.
            const uint32_t b = 8 * (before + j);
            g.joinIndices.insert(g.joinIndices.end(), {b, b + 2, b + 1, b, b + 5, b + 6});
        }
        before += m;
    }
    return g;
}

// Walks the half-open rect row by row and stops at kFOWMaxCoastHexes, the number of hexes the
// buffers are sized for; later rows are the ones cut.
std::vector<FOWCoastHex> FOWCoast_SelectHexes(const PlotVisibilityMap& map, const FOWPlotRect& rect, bool wraps)
{
    std::vector<FOWCoastHex> hexes;
    const uint8_t* states = map.GetStates();
    const int32_t width = map.GetWidth(), height = map.GetHeight();
    if (!states)
        return hexes;
    for (int32_t y = rect.y0; y < rect.y1; ++y)
        for (int32_t x = rect.x0; x < rect.x1 && hexes.size() < kFOWMaxCoastHexes; ++x)
        {
            int32_t column = x;
            // The double modulo brings negative columns into range: x = -3 on a width of 10 gives
            // 7. The unwrapped x is stored beside the column.
            if (wraps)
                column = ((x % width) + width) % width;
            if (!map.Contains(column, y))
                continue;
            const uint8_t state = states[static_cast<size_t>(column) + static_cast<size_t>(y) * width];
            const bool water = (state & PlotVisibilityMap::kWaterMask) != 0;
            const bool revealed = (state & PlotVisibilityMap::kStateMask) == 1;
            const uint32_t land = map.GetLandNeighbourMask(column, y);
            const uint32_t revealedAround = map.GetVisibilityNeighbourMask(column, y, 1);
            // Keeps water with some land around it and land not wholly ringed by land (63 is all
            // six neighbour bits), provided the plot or a neighbour is revealed. Land with mask 62
            // passes, with 63 it does not.
            if ((revealedAround == 0 && !revealed) || (water && land == 0) || (!water && land == 63))
                continue;
            hexes.push_back({column, y, x});
        }
    (void)height;
    return hexes;
}

bool FOWCoastMesh::Create()
{
    Release();
    constants = Graphics::Renderer::CreateConstantSet(2, 16);
    if (constants == 0)
        return false;
    // A second reference, which Release gives back with its second call.
    Graphics::Renderer::AddRefConstantSet(constants);
    resourceSet = Graphics::Renderer::CreateHandleSet(kCoastSetTag, 1, &constants, 1);
    if (resourceSet == 0)
    {
        Release();
        return false;
    }
    return true;
}

void FOWCoastMesh::Build(const FOWCoastGeometry& g, float extrude, float tiling)
{
    ReleaseGeometry();
    if (constants != 0)
        if (uint8_t* block = Graphics::Renderer::MapBuffer(constants))
        {
            // Both tiling and extrude must be non-zero, as their reciprocals are stored.
            const float values[4] = {1.0f / tiling, 1.0f / extrude, 4.0f, extrude};
            std::memcpy(block, values, sizeof values);
        }
    {
        if (!g.points.empty())
        {
            points = Graphics::Renderer::CreateTypedBuffer(0, kFloatTypedFormat, static_cast<uint32_t>(g.points.size()),
                                                           g.points.data(), 0);
            segmentIndexBuffer = Graphics::Renderer::CreateIndexBuffer(
                0, 1, static_cast<uint32_t>(g.segmentIndices.size()), g.segmentIndices.data(), 0, 0);
            if (!g.joinIndices.empty())
                joinIndexBuffer = Graphics::Renderer::CreateIndexBuffer(
                    0, 1, static_cast<uint32_t>(g.joinIndices.size()), g.joinIndices.data(), 0, 0);
            segmentTriangles = static_cast<uint32_t>(g.segmentIndices.size() / 3);
            // Counts whole joins, two triangles each: 24 indices make 8 triangles.
            joinTriangles = static_cast<uint32_t>(g.joinIndices.size() / 6 * 2);
            // The state refers to the index buffer, so it is made afterwards and stays 0 if that
            // buffer failed.
            if (segmentIndexBuffer != 0)
                segmentState = MakeState(segmentIndexBuffer, segmentTriangles, points);
            if (joinIndexBuffer != 0)
                joinState = MakeState(joinIndexBuffer, joinTriangles, points);
        }
    }
    std::vector<uint32_t> indices(kHexIndexCount);
    // Four triangles cover a hex's six corners. Each hex shifts them by 6, so hex 2 begins with
    // 13, 15, 14.
    static constexpr uint32_t kFan[12] = {1, 3, 2, 1, 4, 3, 1, 0, 4, 0, 5, 4};
    for (uint32_t h = 0; h < kFOWMaxCoastHexes; ++h)
        for (uint32_t i = 0; i < 12; ++i)
            indices[12 * h + i] = kFan[i] + 6 * h;
    hexIndices = Graphics::Renderer::CreateIndexBuffer(0, 1, kHexIndexCount, indices.data(), 0, 0);
    // Created without data, at full size for the largest selection.
    if (FOWEnsureVertexFormat(kFOWFloat2Format, kFOWFloat2Stride))
        hexVertices = Graphics::Renderer::CreateVertexBuffer(1, kFOWFloat2Format, kHexVertexCount, nullptr, 0, 0);
}

// States go before the buffers they name. Zeroing each handle lets this run again, or before
// anything was built.
void FOWCoastMesh::ReleaseGeometry()
{
    for (uint32_t* state : {&segmentState, &joinState})
    {
        if (*state != 0)
            Graphics::Renderer::ReleaseStateBlock(*state);
        *state = 0;
    }
    for (uint32_t* buffer : {&segmentIndexBuffer, &joinIndexBuffer, &hexIndices})
    {
        if (*buffer != 0)
            Graphics::Renderer::ReleaseIndexBuffer(*buffer);
        *buffer = 0;
    }
    if (hexVertices != 0)
        Graphics::Renderer::ReleaseVertexBuffer(hexVertices);
    hexVertices = 0;
    if (points != 0)
        Graphics::Renderer::ReleaseTexture(points);
    points = 0;
    segmentTriangles = joinTriangles = 0;
}

void FOWCoastMesh::Release()
{
    ReleaseGeometry();
    // The handle set was made from the constants, so it goes first.
    if (resourceSet != 0)
        Graphics::Renderer::ReleaseHandleSet(resourceSet);
    resourceSet = 0;
    if (constants != 0)
    {
        Graphics::Renderer::ReleaseConstantSet(constants);
        Graphics::Renderer::ReleaseConstantSet(constants);
    }
    constants = 0;
}
