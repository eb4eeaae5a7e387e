#pragma once
// Bending a plot's hexagon onto the river banks and the coastline that pass it. Works in
// coordinates relative to the plot centre, on the 1/128 grid.
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

namespace FeatureGridOutline
{
struct Segment
{
    ZhqVector2 a, b;
};

struct PlotFrame
{
    ZhqVector2 steps[6];   // centre to neighbour centre, by edge
    ZhqVector2 corners[6]; // the plain hexagon, relative to the centre
    uint32_t bend = 0;     // edges that follow the lines
};

// The outline points (corner e first for each edge e) and each edge's point count; false when
// it failed and the corners of the plain hexagon, moved where the step got to, were used.
bool BendOutline(const PlotFrame& frame, std::vector<Segment> segments, std::vector<ZhqVector2>& points,
                 uint32_t counts[6]);

float Quantise(float v);
// Snaps the segments to 1/128, drops empty and repeated ones, and splits them where they meet.
void NodeSegments(std::vector<Segment>& segments);
// The shortest way along the segments between two of their end points; empty when none.
std::vector<ZhqVector2> FindPath(const std::vector<Segment>& segments, ZhqVector2 from, ZhqVector2 to);
// Keeps the first and last points and those where the way bends (limit 2, cosine 0.95).
std::vector<ZhqVector2> SimplifyPolyline(const std::vector<ZhqVector2>& points);
// Whether two non-neighbouring segments of the closed ring meet.
bool PolylineSelfIntersects(const std::vector<ZhqVector2>& ring);
} // namespace FeatureGridOutline
