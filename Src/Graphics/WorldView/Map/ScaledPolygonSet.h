#pragma once
// A city block: a polygon set in block units with the scale that turns world units into
// them. Outline pieces and placed buildings are merged into it.

#include "Graphics/WorldView/Map/PolygonSet.h"

#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

struct ZhqMatrixRow;

// How an added outline is oriented: as given, clockwise, or counter-clockwise.
enum class PolygonOrientation : uint8_t
{
    AsGiven = 0,
    Clockwise = 1,
    CounterClockwise = 2,
};

struct ScaledPolygonSet
{
    float scale = 1.0f;
    PolygonSet set;

    // Transforms the points by the matrix, scales them (by the set's scale, or by 0.1 when
    // useScale is false), orients them and merges them in. False for fewer than 3 points or
    // when nothing is left after near duplicates go.
    static bool AddTransformed(ScaledPolygonSet& block, const ZhqVector2* points, uint32_t count,
                               const ZhqMatrixRow& matrix, uint32_t kind, PolygonOrientation orientation,
                               bool useScale);
    static bool AddScaled(ScaledPolygonSet& block, const ZhqVector2* points, uint32_t count, uint32_t kind,
                          PolygonOrientation orientation);
};

// A block with the counter of buildings placed in it and the boundary its placements keep to.
struct CityBlock
{
    ScaledPolygonSet area;
    uint16_t placementCounter = 0;
    // In set units; empty (or under three points): no limit.
    std::vector<ZhqVector2> boundary;

    // Limits the candidate corners to those inside the polygon (even-odd).
    void SetBoundary(const ZhqVector2* points, uint32_t count);
    bool InBoundary(float x, float y) const;
    // ORs the shape-class mask into the tag bits of every candidate corner, so that corners a
    // previous group could not use are offered again.
    void TagCandidates(uint8_t mask);
};

// Rotation and translation of a placed contour: position + R(angle) p, angle in degrees.
struct PolygonPlacement
{
    ZhqVector2 position;
    float angle;
};

namespace PolygonPlacementOps
{
ZhqVector2 Rotate(const ZhqVector2& p, float degrees);
// destination[i] := placement of (source[i] * scale); kind and index set, shared bit cleared,
// corner codes from the source points.
void Transform(const ZhqVector2* source, uint32_t count, PolygonVertex* destination, const PolygonPlacement& placement,
               float scale, uint32_t kind);
// destination[i] keeps source[i]'s packed word and takes the placed position.
void Place(const PolygonVertex* source, uint32_t count, PolygonVertex* destination, const PolygonPlacement& placement);
// The placement that puts footprint corner `corner` onto set vertex `vertex`, with the
// footprint edge after (side 0) or before (side 1) the corner along the set edge before
// (side 0) or after (side 1) the vertex. (0, 0) and 0 for an inconsistent set or a bad index.
PolygonPlacement CornerAnchor(const PolygonSet& set, uint32_t vertex, const PolygonVertex* footprint,
                              uint32_t footprintCount, uint32_t corner, uint32_t side);
void AddKind(PolygonVertex* vertices, uint32_t count, uint32_t bits);
} // namespace PolygonPlacementOps
