#pragma once
// Flat polygon sets on the map: the free and occupied areas of a city block while buildings
// are placed on it, and the area around a plot's routes. A set is a run of closed contours
// whose orientation tells filled area from holes; it changes one operand polygon at a time
// through Merge and Carve, which snap coincident points to a 1/128-unit grid so that shared
// edges cancel. Each operation keeps its temporary data in one Automem arena.

#include <cstdint>

struct Automem;
struct PolygonTopology;

// Packed word of a vertex: corner code, the client's kind tag, its index in the set, and
// whether two result contours touch there.
namespace PolygonVertexBits
{
constexpr uint32_t kCornerMask = 0x7Fu;
constexpr uint32_t kKindShift = 7;
constexpr uint32_t kKindMask = 0xFFu << kKindShift;
constexpr uint32_t kIndexShift = 15;
constexpr uint32_t kIndexMask = 0xFFFFu << kIndexShift;
constexpr uint32_t kShared = 1u << 31;
} // namespace PolygonVertexBits

struct PolygonVertex
{
    float x;
    float y;
    uint32_t packed;

    uint32_t Kind() const { return (packed & PolygonVertexBits::kKindMask) >> PolygonVertexBits::kKindShift; }
    uint32_t Index() const { return (packed & PolygonVertexBits::kIndexMask) >> PolygonVertexBits::kIndexShift; }
    uint32_t CornerCode() const { return packed & PolygonVertexBits::kCornerMask; }
    bool IsShared() const { return (packed & PolygonVertexBits::kShared) != 0; }
};
static_assert(sizeof(PolygonVertex) == 12, "scratch sizes and client arrays rely on 12-byte vertices");

// A closed contour (its last vertex joins its first) and the form operands are passed in.
struct PolygonContour
{
    uint32_t count;
    PolygonVertex* vertices;

    // Kind := kind, index := position, corner codes recomputed; shared bits stay.
    static void Tag(PolygonContour& contour, uint32_t kind);
    // Drops a last point that repeats the first, then compacts points that lie within
    // epsilon of their predecessor in the input. Returns the new count (at least 1).
    static uint32_t RemoveNearDuplicates(PolygonContour& contour, float epsilon);
    // Recomputes the corner code of every vertex from its neighbours.
    static void ComputeCornerCodes(PolygonContour& contour);
};

// Corner code of v between p and n: the counter-clockwise angle from the direction to p to
// the direction to n, in 1/127 turns of 360 degrees (interior for clockwise contours).
uint32_t PolygonCornerCode(const PolygonVertex& p, const PolygonVertex& v, const PolygonVertex& n);

struct PolygonSet
{
    PolygonVertex* vertices = nullptr;
    uint32_t vertexCapacity = 0;
    uint32_t vertexCount = 0;
    PolygonContour* contours = nullptr;
    uint32_t contourCapacity = 0;
    uint32_t contourCount = 0;

    // The most vertices a set or an operation's working set may hold: indices are 16 bits
    // and the last value marks an edge end not yet set.
    static constexpr uint32_t kMaxVertices = 65535;

    // Bytes of arena one merge of an m-vertex operand needs, worst case; computed in 64 bits
    // so a large set cannot wrap it. Callers allocate this plus kArenaSlack.
    static uint64_t ScratchSize(const PolygonSet& set, uint32_t operandCount);
    static constexpr uint32_t kArenaSlack = 256;

    static bool IsConsistent(const PolygonSet& set);
    // Vertex count := n, growing the array when needed; new vertices are at the origin.
    static bool ResizeVertices(PolygonSet& set, uint32_t n);
    // Appends a contour over the next `count` vertices of the array.
    static bool AppendContour(PolygonSet& set, uint32_t count);
    static void Release(PolygonSet& set);

    // Unions (or, for a test, checks the fit of) one tagged operand into the set over a
    // topology built from it. False leaves the set as it was.
    static bool Merge(PolygonSet& set, const PolygonContour& operand, PolygonTopology& topology, bool allowOverlap,
                      bool commit);
    // Operand against the set, chosen by orientations (operand minus set for clockwise
    // filled sets and a counter-clockwise operand). Allocates its own arena. False only when
    // the operand is unusable or too large; the set is then unchanged.
    static bool Carve(PolygonSet& set, const PolygonContour& operand);
};
