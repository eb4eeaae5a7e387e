#pragma once
// Clutter along the map's feature lines, one step of the world's creation: each decal-run and
// clutter-run line (kinds 4 and 3) is widened into the plots it crosses, and those plots get
// the line's clutter.
#include <cstddef>
#include <cstdint>
#include <vector>

struct WorldGrid;

namespace Engine
{
class SplineSet;
}
class ClutterSystem;

namespace WorldViewInternal
{
constexpr int32_t kMaxClutterSplines = 256;
constexpr size_t kMaxSplineClutterPlots = 256;
// Line width in plots (one plot is the distance between neighbouring hex centres).
constexpr float kSplineClutterWidth = 0.7f;

// Appends to keys, once each and in the order the line reaches them, the plot keys
// (column | row << 32) of the plots whose hexes the line of `width` plots through the points
// touches, at most kMaxSplineClutterPlots in all. Points are world x, y first, floatsPerPoint
// floats apart; columns wrap on a wrapping map and plots off the map are left out, as are
// points that are not finite.
void RasteriseSplinePlots(const WorldGrid& grid, const float* points, int32_t pointCount, int32_t floatsPerPoint,
                          float width, std::vector<uint64_t>& keys);

// The world-creation step: kinds 4 and 3 of the first kMaxClutterSplines lines become point-set
// patches of the clutter system over the plots they cross, seeded by the line's index (kind 4)
// or its Wang hash (kind 3); kind 3 rows carry a height and a heading. The set is the line's
// value (no patch when no set has it). Returns the number of lines handed over.
int32_t AddSplineClutter(const Engine::SplineSet& splines, const WorldGrid& grid, ClutterSystem& clutter);
} // namespace WorldViewInternal
