#pragma once
// Rivers as ribbons of water along the terrain's river splines: each spline is smoothed by
// two corner-cutting passes and turned into rows of four vertices (the two banks and two
// inner edges one world unit inside them). All ribbons are packed into a few fixed-size vertex
// buffers drawn with one shared index buffer. Two texture layers run along the river, their
// atlas column picked by a hash of the distance so that the texture does not visibly repeat.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine
{
class SplineSet;
}

namespace WorldView
{
// A point of a river spline: position, width value, water height, a value for the shader.
struct RiverPoint
{
    float x;
    float y;
    float width;
    float height;
    float extra;
};
static_assert(sizeof(RiverPoint) == 20, "river points are the spline's five floats");

// Vertex format 35.
struct RiverVertex
{
    float x, y, z;
    float layerA[3]; // length coordinate, atlas column, flip
    float layerB[3];
    float across;
    float length; // running length along the river
    float extra;  // the point's extra value on the inner vertices, 0 on the banks
};
static_assert(sizeof(RiverVertex) == 48, "river vertices are twelve floats");

struct RiverRange
{
    uint32_t vertexBuffer = 0; // the buffer's handle once built
    uint32_t primitiveCount = 0;
    uint32_t vertexCount = 0;
    uint32_t firstVertex = 0;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
};

namespace RiverSpline
{
// The largest spline one pass of the builder takes: 4d - 6 subdivided points must fit.
constexpr uint32_t kMaxInputPoints = 256;
constexpr uint32_t kScratchPoints = 1018;
// One corner-cutting pass in place: the n points at [first, end) become the 2n - 2 points at
// [first, outEnd); each pair (p, q) gives 0.75p + 0.25q and 0.25p + 0.75q.
void Subdivide(RiverPoint* first, RiverPoint* end, RiverPoint* outEnd);
// The 32-bit integer hash that picks the atlas columns.
uint32_t Hash(uint32_t x);
// round() to nearest, ties to even; NaN and values past the 32-bit range give INT32_MIN.
int32_t RoundToInt(float value);
} // namespace RiverSpline

// Where the filled vertex buffers go: returns the new buffer's handle (0 when refused).
struct RiverBufferSink
{
    uint32_t (*create)(void* user, const RiverVertex* vertices, uint32_t count) = nullptr;
    void* user = nullptr;
};

class RiverWaterMesh
{
public:
    static constexpr uint32_t kVertexFormat = 35;
    static constexpr uint32_t kVerticesPerBuffer = 21845;
    static constexpr uint32_t kMaxFill = 21844;
    static constexpr uint32_t kRowPairs = 1015;
    static constexpr uint32_t kIndexCount = 18 * kRowPairs;

    RiverWaterMesh() = default;
    ~RiverWaterMesh();
    RiverWaterMesh(const RiverWaterMesh&) = delete;
    RiverWaterMesh& operator=(const RiverWaterMesh&) = delete;

    // One river: count points of five floats each (the layout of RiverPoint).
    struct Source
    {
        const float* points;
        size_t count;
    };

    // Builds the ranges from every spline of type 2 with at least four points, into renderer
    // vertex buffers. textureLength: the distance over which the texture repeats once.
    void Build(const Engine::SplineSet& splines, float textureLength);
    // The same from plain point lists into a sink (the renderer's vertex buffers when the sink
    // has no function). A river past kMaxInputPoints points is cut into ribbons that share one
    // row, each in a single buffer.
    void Build(const Source* rivers, size_t count, float textureLength, const RiverBufferSink& sink = {});
    // Releases the vertex buffers made through the renderer and empties both lists.
    void Release();

    const std::vector<RiverRange>& GetRanges() const { return m_Ranges; }
    const std::vector<uint32_t>& GetVertexBuffers() const { return m_Buffers; }

    // The shared index buffer's 18,270 indices: 18 per pair of rows.
    static void FillIndices(uint16_t* indices);
    // The shared index buffer (16-bit), 0 when refused; released by the water library.
    static uint32_t CreateIndexBuffer();

private:
    std::vector<RiverRange> m_Ranges;
    std::vector<uint32_t> m_Buffers;
    bool m_OwnsBuffers = false;
};
} // namespace WorldView
