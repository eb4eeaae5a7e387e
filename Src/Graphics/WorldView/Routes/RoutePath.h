#pragma once
// A route's path inside one plot: a polyline with unit normals (the right-hand perpendicular
// of its direction) from one hex edge, anchor or join to another, and how each end ends.
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

namespace WorldView
{
struct RoutePathPoint
{
    ZhqVector2 position;
    ZhqVector2 normal;
};

// How a path end ends.
enum class RouteCap : uint8_t
{
    None = 0,
    FadeOut = 1,   // the road fades out here
    Continues = 2, // into the neighbouring plot
    Anchor = 3,    // at a connection point of a building
    Join = 4,      // on another path or the ring
};

enum class RoutePathKind : uint8_t
{
    None = 0,
    Centre = 1, // a centre path or the ring
    Through = 2,
    AnchorLink = 3,
    Transition = 4,
};

// Where a plot's route crosses one of its edges; kept between builds.
struct RouteEdgeCrossing
{
    ZhqVector2 position;
    ZhqVector2 normal;
    ZhqVector2 next; // the path point next to the crossing
};

struct RoutePath
{
    uint8_t from = 6; // the start edge's direction, 6 none
    uint8_t to = 6;
    RouteCap startCap = RouteCap::None;
    RouteCap endCap = RouteCap::None;
    RoutePathKind kind = RoutePathKind::None;
    uint8_t segmentType = 5;
    std::vector<RoutePathPoint> points;

    // Fewer than two points, two at one place, a coordinate that is not finite, or a normal
    // that turns against the one before.
    bool IsDegenerate() const;
    // Inner normals from the neighbouring points, each turned to agree with the one before;
    // the last turned likewise. The first and last are the caller's.
    void SetNormals();
    float Length() const;
    // Walking from point 1, the first point on the other side of the circle than point 0, and
    // where the segment ending at it crosses the circle.
    bool Trim(const ZhqVector2& centre, float radiusSq, ZhqVector2& crossing, uint32_t& index) const;
    // The nearest point of the path, the direction of its segment and the squared distance;
    // false without a segment.
    bool NearestPoint(const ZhqVector2& point, ZhqVector2& nearest, ZhqVector2& direction, float& distanceSq) const;
};
} // namespace WorldView
