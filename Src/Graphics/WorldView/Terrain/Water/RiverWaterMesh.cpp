/*
 * Turns river splines into packed vertex buffers and the ranges that draw them. Build takes two
 * temporary areas and hands each river to BuildRiver, which copies up to 256 input points into the
 * scratch, subdivides them twice in place and writes rows of four vertices into the staging area.
 * Successive rivers share the open buffer; CloseRiverBuffer passes it to the sink when the next
 * ribbon does not fit, and once more at the end. Until then a range holds a buffer index, which
 * Build replaces by the handle.
 */
#include "Graphics/WorldView/Terrain/Water/RiverWaterMesh.h"

#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/Renderer.h"
#include "Platform/TempHeap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace WorldView
{
namespace
{
constexpr uint8_t kRiverSplineKind = 2;
constexpr int32_t kRiverFloatsPerPoint = 5;
// Consecutive ribbons of a long river start this many input points before the previous one
// ended, so that the next ribbon begins with the previous one's last row.
constexpr size_t kRiverRibbonOverlap = 3;

uint32_t CreateRendererRiverBuffer(void*, const RiverVertex* vertices, uint32_t)
{
    // The whole staging area: every buffer has the same size.
    return Graphics::Renderer::CreateVertexBuffer(0, RiverWaterMesh::kVertexFormat, RiverWaterMesh::kVerticesPerBuffer,
                                                  vertices, 0, 0);
}

// Running values carried along a river, also across the ribbons of a long one.
struct RiverRunState
{
    float length = 0.0f;
    float layerA = 0.0f;
    // Starts one texture length ahead of layerA, so the two layers change their atlas column at
    // different places.
    float layerB = 0.0f;
};

struct RiverBuild
{
    RiverPoint* scratch = nullptr;
    RiverVertex* staging = nullptr;
    uint32_t fill = 0; // vertices in the open buffer
    int32_t open = -1; // index of the open buffer, -1 none
    float textureLength = 0.0f;
    RiverBufferSink sink;
    std::vector<RiverRange>* ranges = nullptr;
    std::vector<uint32_t>* handles = nullptr; // by buffer index; 0 for a refused one
};

void CloseRiverBuffer(RiverBuild& build)
{
    if (build.open < 0)
        return;
    // The staging area is reused, so an earlier buffer's vertices would otherwise remain in the
    // tail; kMaxFill leaves at least one vertex to clear.
    std::memset(build.staging + build.fill, 0, sizeof(RiverVertex) * (RiverWaterMesh::kVerticesPerBuffer - build.fill));
    // A refused buffer still pushes its 0, which keeps the later indices in step with the ranges.
    build.handles->push_back(build.sink.create(build.sink.user, build.staging, build.fill));
    build.open = -1;
    build.fill = 0;
}

// The layer's texture coordinates for distance d along the river: variants change every 2T,
// the flip every T.
void RiverLayer(float distance, float textureLength, float phase, uint32_t bias, const float offsets[4],
                RiverVertex* row, int layer)
{
    const float lengthCoordinate = distance / textureLength;
    // With a texture length of 8, distance 8 rounds to 1 and sets the flip, while 12 gives 1.5,
    // rounds to 2 and clears it.
    const float flip = (RiverSpline::RoundToInt(distance / textureLength) & 1) != 0 ? 1.0f : 0.0f;
    // For layer A and a length of 8, distances 0 to 16 give period 2 and 17 gives 3. Layer B
    // starts at 8 with phase 0.5, so its period first changes after 8 units of river, half a cycle
    // apart.
    const uint32_t period = static_cast<uint32_t>(RiverSpline::RoundToInt(distance / (2.0f * textureLength) + phase));
    const uint32_t variant = RiverSpline::Hash(234u * (period + bias)) % 4u;
    for (int k = 0; k < 4; ++k)
    {
        float* target = layer == 0 ? row[k].layerA : row[k].layerB;
        target[0] = lengthCoordinate;
        // Offsets from -1 to 1 span one quarter-wide column. The banks at -1.5 and 1.5 reach a
        // sixteenth past it: variant 1 gives 0.1875 and 0.5625.
        target[1] = 0.25f * static_cast<float>(variant) + 0.25f * (0.5f * offsets[k] + 0.5f);
        target[2] = flip;
    }
}

// Rows j = firstRow, firstRow + 2, ... of the n subdivided points in the scratch. state holds
// the values before the first row; on return, the values before the last row.
uint32_t EmitRiverRows(RiverBuild& build, uint32_t n, uint32_t firstRow, RiverRunState& state)
{
    const RiverPoint* p = build.scratch;
    const float t = build.textureLength;
    RiverRunState beforeLast = state;
    uint32_t rows = 0;
    for (uint32_t j = firstRow; j + 1 < n; j += 2, ++rows)
    {
        // Taken before anything is added, so the next ribbon can write this row again with the
        // same length and layer distances.
        beforeLast = state;
        const RiverPoint& previous = p[j - 1];
        const RiverPoint& here = p[j];
        const RiverPoint& next = p[j + 1];
        const RiverPoint& ahead = p[std::min(j + 2, n - 1)];
        const float sx = ahead.x - here.x, sy = ahead.y - here.y;
        const float step = std::sqrt(sx * sx + sy * sy);
        state.length += step;
        float nx = previous.y - next.y, ny = next.x - previous.x;
        const float normalLength = std::sqrt(nx * nx + ny * ny);
        // Coinciding points and NaN both fail this test and get a zero normal instead of a
        // division by zero.
        if (normalLength > 0.0f)
        {
            nx /= normalLength;
            ny /= normalLength;
        }
        else
        {
            nx = ny = 0.0f;
        }
        // The offsets are in units of the width. A width of 2 puts the banks 3 from the centre
        // line and the inner edges 2 from it; when the half width is under one unit, both inner
        // edges meet on the centre line.
        const float half = 1.5f * here.width;
        const float inner = std::min(half, 1.0f);
        const float reciprocal = here.width != 0.0f && std::isfinite(here.width) ? 1.0f / here.width : 0.0f;
        const float offsets[4] = {-1.5f, (inner - half) * reciprocal, (half - inner) * reciprocal, 1.5f};

        RiverVertex* row = build.staging + build.fill;
        // The banks sit one subdivided point further along than the inner edges and use that
        // point's width, but all four share one normal.
        const RiverPoint* sources[4] = {&next, &here, &here, &next};
        for (int k = 0; k < 4; ++k)
        {
            const RiverPoint& source = *sources[k];
            const float along = offsets[k] * source.width;
            row[k].x = source.x + along * nx;
            row[k].y = source.y + along * ny;
            row[k].z = source.height;
            row[k].across = 0.5f * (offsets[k] + 1.0f);
            row[k].length = state.length;
            row[k].extra = (k == 1 || k == 2) ? here.extra : 0.0f;
        }
        RiverLayer(state.layerA, t, 1.5f, 1232u, offsets, row, 0);
        RiverLayer(state.layerB, t, 0.5f, 8347u, offsets, row, 1);
        build.fill += 4;
        state.layerA += step;
        state.layerB += step;
    }
    state = beforeLast;
    return rows;
}

// Needs at least 4 points, which Build checks. Later ribbons keep to this too: one follows only
// when more than 256 points remain and 253 are stepped over, so 257 points leave 4.
void BuildRiver(RiverBuild& build, const float* points, size_t count)
{
    RiverRunState state;
    state.layerB = build.textureLength;
    size_t start = 0;
    uint32_t firstRow = 1;
    for (;;)
    {
        const size_t remaining = count - start;
        const size_t d = std::min<size_t>(remaining, RiverSpline::kMaxInputPoints);
        std::memcpy(build.scratch, points + start * kRiverFloatsPerPoint, d * sizeof(RiverPoint));
        // 256 points become 510 and then 1018, the size of the scratch; 4 points become 6 and then
        // 10.
        RiverSpline::Subdivide(build.scratch, build.scratch + d, build.scratch + (2 * d - 2));
        RiverSpline::Subdivide(build.scratch, build.scratch + (2 * d - 2), build.scratch + (4 * d - 6));
        const uint32_t n = static_cast<uint32_t>(4 * d - 6);
        // The row count of EmitRiverRows, needed beforehand because a ribbon must not be split
        // between buffers: 1018 points from row 1 give 508 rows and 2032 vertices.
        const uint32_t vertices = 4 * ((n - 2 - firstRow) / 2 + 1);
        if (build.open >= 0 && build.fill + vertices > RiverWaterMesh::kMaxFill)
            CloseRiverBuffer(build);
        if (build.open < 0)
        {
            build.open = static_cast<int32_t>(build.handles->size());
            build.fill = 0;
        }
        const uint32_t first = build.fill;
        const uint32_t rows = EmitRiverRows(build, n, firstRow, state);
        RiverRange range;
        range.vertexBuffer = static_cast<uint32_t>(build.open);
        range.primitiveCount = 6 * (rows - 1);
        range.vertexCount = build.fill - first;
        range.firstVertex = first;
        range.minX = range.maxX = build.staging[first].x;
        range.minY = range.maxY = build.staging[first].y;
        for (uint32_t v = first; v < build.fill; ++v)
        {
            range.minX = std::min(range.minX, build.staging[v].x);
            range.minY = std::min(range.minY, build.staging[v].y);
            range.maxX = std::max(range.maxX, build.staging[v].x);
            range.maxY = std::max(range.maxY, build.staging[v].y);
        }
        build.ranges->push_back(range);
        if (remaining <= RiverSpline::kMaxInputPoints)
            return;
        // The next ribbon starts with this one's last row and the values before it.
        start += d - kRiverRibbonOverlap;
        // One input point further is four subdivided points further, so the last row of a full
        // ribbon, at 1015, is at 1015 - 4 * 253 = 3 in the next.
        firstRow = 3;
    }
}
} // namespace

namespace RiverSpline
{
void Subdivide(RiverPoint* first, RiverPoint* end, RiverPoint* outEnd)
{
    const ptrdiff_t n = end - first;
    if (n < 2 || outEnd - first != 2 * n - 2)
        return;
    // Runs backwards since pair i writes at 2i and 2i + 1; going forwards would overwrite points
    // that later pairs still read.
    for (ptrdiff_t i = n - 2; i >= 0; --i)
    {
        const float* p = &first[i].x;
        const float* q = &first[i + 1].x;
        float near[5], far[5];
        for (int c = 0; c < 5; ++c)
        {
            // Both results are computed before either is stored, because the outputs of pairs 0
            // and 1 overlap their own inputs.
            near[c] = 0.75f * p[c] + 0.25f * q[c];
            far[c] = 0.25f * p[c] + 0.75f * q[c];
        }
        std::memcpy(&first[2 * i + 1], far, sizeof far);
        std::memcpy(&first[2 * i], near, sizeof near);
    }
}

uint32_t Hash(uint32_t x)
{
    x = (x ^ 61u) ^ (x >> 16);
    x *= 9u;
    x ^= x >> 4;
    x *= 0x27D4EB2Du;
    x ^= x >> 15;
    return x;
}

int32_t RoundToInt(float value)
{
    // The negated test also catches NaN, and the upper bound is exclusive because 2147483648 does
    // not fit; casting such values would be undefined.
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(value));
}
} // namespace RiverSpline

RiverWaterMesh::~RiverWaterMesh()
{
    Release();
}

void RiverWaterMesh::Build(const Engine::SplineSet& splines, float textureLength)
{
    std::vector<Source> rivers;
    for (int32_t i = 0; i < splines.GetCount(); ++i)
        if (splines.GetKind(i) == kRiverSplineKind && splines.GetFloatsPerPoint(i) == kRiverFloatsPerPoint &&
            splines.GetPoints(i) != nullptr && splines.GetPointCount(i) > 0)
            rivers.push_back({splines.GetPoints(i), static_cast<size_t>(splines.GetPointCount(i))});
    Build(rivers.data(), rivers.size(), textureLength, {});
}

void RiverWaterMesh::Build(const Source* rivers, size_t count, float textureLength, const RiverBufferSink& sink)
{
    // Comes first because m_OwnsBuffers must still describe the old buffers when they are
    // released.
    Release();
    RiverBuild build;
    build.textureLength = textureLength;
    build.sink = sink;
    // Read from the caller's sink before the default is filled in: handles from a foreign sink
    // stay the caller's to release.
    m_OwnsBuffers = sink.create == nullptr;
    if (build.sink.create == nullptr)
        build.sink.create = &CreateRendererRiverBuffer;
    build.ranges = &m_Ranges;
    std::vector<uint32_t> handles;
    build.handles = &handles;
    build.scratch = static_cast<RiverPoint*>(
        Platform::TempHeapAllocateWithFallback(RiverSpline::kScratchPoints * sizeof(RiverPoint), 16));
    build.staging =
        static_cast<RiverVertex*>(Platform::TempHeapAllocateWithFallback(kVerticesPerBuffer * sizeof(RiverVertex), 16));
    if (build.scratch != nullptr && build.staging != nullptr)
    {
        for (size_t i = 0; i < count; ++i)
            if (rivers[i].points != nullptr && rivers[i].count >= 4)
                BuildRiver(build, rivers[i].points, rivers[i].count);
        CloseRiverBuffer(build);
    }
    Platform::TempHeapFreeWithFallback(build.staging);
    Platform::TempHeapFreeWithFallback(build.scratch);

    // Buffer indices become handles; the ribbons of a refused buffer are dropped.
    size_t kept = 0;
    // kept never passes the element being read, so the list is compacted in place. With ranges in
    // buffers 0, 1 and 1 and buffer 0 refused, two ranges remain.
    for (const RiverRange& range : m_Ranges)
    {
        const uint32_t handle = handles[range.vertexBuffer];
        if (handle == 0)
            continue;
        m_Ranges[kept] = range;
        m_Ranges[kept++].vertexBuffer = handle;
    }
    m_Ranges.resize(kept);
    for (uint32_t handle : handles)
        if (handle != 0)
            m_Buffers.push_back(handle);
}

void RiverWaterMesh::Release()
{
    if (m_OwnsBuffers)
        for (uint32_t handle : m_Buffers)
            Graphics::Renderer::ReleaseVertexBuffer(handle);
    m_Buffers.clear();
    m_Ranges.clear();
    m_OwnsBuffers = false;
}

void RiverWaterMesh::FillIndices(uint16_t* indices)
{
    for (uint32_t k = 0; k < kRowPairs; ++k)
    {
        // Vertices a to a + 3 are one row and a + 4 to a + 7 the next. The last pair reaches
        // vertex 4063, within 16 bits. Indices count from 0, so a draw has to add the range's
        // firstVertex.
        const uint16_t a = static_cast<uint16_t>(4 * k);
        const uint16_t pair[18] = {a,
                                   uint16_t(a + 5),
                                   uint16_t(a + 1),
                                   uint16_t(a + 5),
                                   a,
                                   uint16_t(a + 4),
                                   uint16_t(a + 1),
                                   uint16_t(a + 6),
                                   uint16_t(a + 2),
                                   uint16_t(a + 6),
                                   uint16_t(a + 1),
                                   uint16_t(a + 5),
                                   uint16_t(a + 6),
                                   uint16_t(a + 3),
                                   uint16_t(a + 2),
                                   uint16_t(a + 3),
                                   uint16_t(a + 6),
                                   uint16_t(a + 7)};
        std::memcpy(indices + 18 * k, pair, sizeof pair);
    }
}

uint32_t RiverWaterMesh::CreateIndexBuffer()
{
    auto* indices = static_cast<uint16_t*>(Platform::TempHeapAllocateWithFallback(kIndexCount * sizeof(uint16_t), 16));
    if (indices == nullptr)
        return 0;
    FillIndices(indices);
    const uint32_t handle = Graphics::Renderer::CreateIndexBuffer(0, 0, kIndexCount, indices, 0, 0);
    Platform::TempHeapFreeWithFallback(indices);
    return handle;
}
} // namespace WorldView
