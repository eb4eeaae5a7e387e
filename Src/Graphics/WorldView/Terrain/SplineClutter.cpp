/*
 * Turns the map's decal and clutter lines into patches of the clutter system. AddSplineClutter
 * picks lines by kind and has RasteriseSplinePlots walk each in small steps along its middle and
 * both edges. The sampled world points go through LineRaster, which makes plot keys of them and
 * drops repeats and plots off the map. The keys are then unpacked into plots and handed over with
 * the line's own points and a seed.
 */
#include "Graphics/WorldView/Terrain/SplineClutter.h"

#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Platform/NumberConversion.h"
#include "Types/Math/HexMath.h"
#include "Types/Math/WangHash.h"

#include <algorithm>
#include <cmath>

namespace WorldViewInternal
{
namespace
{
constexpr uint8_t kClutterRunKind = 3;
constexpr uint8_t kDecalRunKind = 4;
// Columns of a kind-3 row: x, y, height, heading.
constexpr uint8_t kHeightColumn = 2;
constexpr uint8_t kHeadingColumn = 3;
// Samples along a segment, per plot of its length: close enough that a line of 0.7 plots
// cannot step over a hex corner it crosses.
constexpr float kSamplesPerPlot = 8.0f;
// A corrupt line cannot make the walk run for ever: no segment is cut into more.
constexpr float kMaxSamplesPerSegment = 4096.0f;

struct LineRaster
{
    const WorldGrid& grid;
    int64_t width;
    int64_t height;
    bool wraps;
    // The caller's vector, so keys already in it count towards the limit and are not added again.
    std::vector<uint64_t>& keys;

    bool Full() const { return keys.size() >= kMaxSplineClutterPlots; }

    void AddWorldPoint(float x, float y)
    {
        if (Full() || !std::isfinite(x) || !std::isfinite(y))
            return;
        const ZhqVector4 fractional = ZhqMatrixRow::TransformVector4(ZhqVector3(x, y, 0.0f), grid.worldToHex);
        ZhqVector4 rounded;
        HexMath::RoundCubeCoords(&rounded, &fractional, 1);
        const int64_t row = Platform::ClampToInt32(rounded.y);
        // Cube to offset column: every second row shifts the column by one, so cube x -1 in row 3
        // gives column -1 + 1 = 0. The 64-bit sum cannot overflow on clamped input.
        int64_t column = int64_t{Platform::ClampToInt32(rounded.x)} + (row >> 1);
        if (wraps)
            column = ((column % width) + width) % width;
        // Tested after the wrap, which takes column -1 on a map 80 wide to 79; rows do not wrap.
        // Past this test both halves of the key are non-negative and fit their 32 bits.
        if (row < 0 || row >= height || column < 0 || column >= width)
            return;
        const uint64_t key = static_cast<uint64_t>(column) | static_cast<uint64_t>(row) << 32;
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
};

float PlotSpacing(const WorldGrid& grid)
{
    const ZhqVector2 a = WorldGrid::GetPlotCentre(grid, 0, 0);
    const ZhqVector2 b = WorldGrid::GetPlotCentre(grid, 1, 0);
    return std::hypot(b.x - a.x, b.y - a.y);
}
} // namespace

void RasteriseSplinePlots(const WorldGrid& grid, const float* points, int32_t pointCount, int32_t floatsPerPoint,
                          float width, std::vector<uint64_t>& keys)
{
    // An empty grid must stop here, because the column wrap divides by the width.
    if (!points || pointCount <= 0 || floatsPerPoint < 2 || grid.columns == 0 || grid.rows == 0)
        return;
    LineRaster raster{grid, int64_t{grid.columns}, int64_t{grid.rows}, grid.wraps != 0, keys};
    const float spacing = PlotSpacing(grid);
    const float halfWidth = 0.5f * width * spacing;
    auto pointAt = [&](int32_t i) { return points + static_cast<size_t>(i) * static_cast<size_t>(floatsPerPoint); };
    if (pointCount == 1)
    {
        raster.AddWorldPoint(pointAt(0)[0], pointAt(0)[1]);
        return;
    }
    for (int32_t i = 0; i + 1 < pointCount && !raster.Full(); ++i)
    {
        const float x0 = pointAt(i)[0], y0 = pointAt(i)[1];
        const float dx = pointAt(i + 1)[0] - x0, dy = pointAt(i + 1)[1] - y0;
        const float length = std::hypot(dx, dy);
        // A point that is not finite drops the segments touching it; the sample count below needs
        // a finite length to convert to an integer.
        if (!std::isfinite(length))
            continue;
        // The line's two edges and its middle, walked together.
        float nx = 0.0f, ny = 0.0f;
        // Repeated points have no direction: the offsets stay zero, which avoids dividing by zero,
        // and the samples all fall on the one point.
        if (length > 0.0f)
        {
            nx = -dy / length * halfWidth;
            ny = dx / length * halfWidth;
        }
        // A segment 2.5 plots long wants ceil(2.5 * 8) = 20 steps, which is 21 sample positions.
        // The lower clamp of 1 keeps the division by samples valid for a segment of no length.
        const float wanted = spacing > 0.0f ? std::ceil(length / spacing * kSamplesPerPlot) : 1.0f;
        const int32_t samples = static_cast<int32_t>(std::clamp(wanted, 1.0f, kMaxSamplesPerSegment));
        for (int32_t s = 0; s <= samples && !raster.Full(); ++s)
        {
            const float t = static_cast<float>(s) / static_cast<float>(samples);
            const float x = x0 + dx * t, y = y0 + dy * t;
            raster.AddWorldPoint(x, y);
            raster.AddWorldPoint(x + nx, y + ny);
            raster.AddWorldPoint(x - nx, y - ny);
        }
    }
}

int32_t AddSplineClutter(const Engine::SplineSet& splines, const WorldGrid& grid, ClutterSystem& clutter)
{
    const int32_t count = std::min(splines.GetCount(), kMaxClutterSplines);
    int32_t handed = 0;
    std::vector<uint64_t> keys;
    std::vector<ClutterPlot> plots;
    for (int32_t index = 0; index < count; ++index)
    {
        const uint8_t kind = splines.GetKind(index);
        if (kind != kDecalRunKind && kind != kClutterRunKind)
            continue;
        // The rasteriser appends and its limit counts what is there, so leftover keys would cost
        // this line plots.
        keys.clear();
        RasteriseSplinePlots(grid, splines.GetPoints(index), splines.GetPointCount(index),
                             splines.GetFloatsPerPoint(index), kSplineClutterWidth, keys);
        const uint32_t seed =
            kind == kDecalRunKind ? static_cast<uint32_t>(index) : Math::Wang32(static_cast<uint32_t>(index));
        plots.clear();
        for (uint64_t key : keys)
            plots.push_back({static_cast<int32_t>(key & 0xFFFFFFFFu), static_cast<int32_t>(key >> 32)});
        ClutterPatchShape shape;
        shape.points.rows = splines.GetPoints(index);
        // A negative stride or count becomes 0 instead of a huge unsigned value.
        shape.points.stride = static_cast<uint32_t>(std::max(0, splines.GetFloatsPerPoint(index)));
        shape.points.count = static_cast<uint32_t>(std::max(0, splines.GetPointCount(index)));
        // The heading is column 3, so a row needs at least four floats; shorter rows keep the
        // shape's default columns.
        if (kind == kClutterRunKind && shape.points.stride > kHeadingColumn)
        {
            shape.points.heightColumn = kHeightColumn;
            shape.points.rotationColumn = kHeadingColumn;
        }
        if (!plots.empty() && shape.points.rows && shape.points.stride >= 2)
            clutter.CreatePatch(static_cast<uint32_t>(splines.GetValue(index)), ClutterMode::Points, shape, seed,
                                plots.data(), static_cast<uint32_t>(plots.size()));
        // Counts the line even when the test above made no patch.
        ++handed;
    }
    return handed;
}
} // namespace WorldViewInternal
