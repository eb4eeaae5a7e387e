/*
 * Scatters the plants of one foliage set over a hex plot or a given list of points and writes the
 * survivors as instances. Generate gathers candidates into the parallel arrays of the run, assigns
 * plants, draws rotations and scales, then marks candidates rejected by blockers, fog, height,
 * slope and overlap before restoring minimum counts and packing the output. One random generator,
 * seeded from the context, serves all steps, so the number and order of draws are part of the
 * result: an extra or skipped draw changes everything after it. Between plant assignment and
 * packing, an index names the same candidate in every array.
 */
#include "Graphics/WorldView/Terrain/Clutter/ClutterGenerator.h"

#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Types/Math/HexMath.h"
#include "Types/Math/PointTiling.h"
#include "Types/Math/TinyMT.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr uint8_t kNoPlant = 0xFF;
// Slope samples further than this from the candidate's height reject it.
constexpr float kSlopeTolerance = 0.3f;

// Cube steps to the six neighbours, in direction order.
constexpr float kDirections[6][3] = {{0, 1, -1}, {-1, 0, 1}, {1, -1, 0}, {0, -1, 1}, {1, 0, -1}, {-1, 1, 0}};

// Offsets inside the unit disc at which the slope test samples the terrain, in order.
constexpr float kSlopeOffsets[16][2] = {
    {0.94626546f, -0.07973617f},   {0.749938f, 0.5409813f},      {-0.31145507f, 0.7975538f},
    {-0.93427104f, -0.093134046f}, {-0.6656575f, -0.53457f},     {0.08919513f, -0.9156254f},
    {0.7912924f, -0.43083757f},    {0.8569522f, 0.09107888f},    {-0.8410108f, -0.41107476f},
    {-0.32219547f, -0.76755035f},  {-0.85650694f, -0.48625988f}, {0.82386506f, -0.17158592f},
    {0.71325946f, -0.5583443f},    {-0.8597919f, 0.4935758f},    {0.68224406f, -0.6202849f},
    {-0.58858633f, 0.58669245f}};

// Fisher-Yates from the top, one draw per swap.
template <class T> void Shuffle(T* values, uint32_t count, Math::TinyMT& random)
{
    // The element at i - 1 may be swapped with itself. Counts of 0 and 1 draw nothing, and a count
    // of 3 costs two draws.
    for (uint32_t i = count; i >= 2; --i)
        std::swap(values[i - 1], values[random.Next() % i]);
}

// n = min(N, trunc(N x density)): densities that are not positive numbers give 0.
uint32_t SampleCount(uint32_t total, float density)
{
    if (!(density > 0.0f))
        return 0;
    // 10 plants at a density of 0.25 give 2.5 and so 2; a density of 3 is held at 10. The cap is
    // applied before the cast, so a huge product is never converted.
    const double wanted = std::trunc(static_cast<double>(total) * density);
    return wanted >= total ? total : static_cast<uint32_t>(wanted);
}

// Reads terrain heights with the clutter's rules: x wrapped into the sampler's range on
// wrapping maps (the sampler clamps the rest), a height that is not a number replaced.
struct HeightReader
{
    // Stays null for sets that do not use terrain. At does not test it, so Generate calls At and
    // OnSlope only under useTerrain.
    const Engine::TerrainHeightSampler* sampler = nullptr;
    bool wrap = false;
    float minX = 0.0f;
    float width = 0.0f;
    float fallback = 0.0f;

    float At(float x, float y) const
    {
        // An x already in range is left exactly as it is, without rounding from the arithmetic.
        // With minX -10 and width 100, an x of 95 becomes 105, then 5, then -5.
        if (wrap && width > 0.0f && std::isfinite(x) && !(x >= minX && x < minX + width))
        {
            x = std::fmod(x - minX, width);
            // fmod keeps the sign of its first operand: with minX 0 and width 100, an x of -3
            // stays -3 and needs the width added to reach 97.
            if (x < 0.0f)
                x += width;
            x += minX;
        }
        ZhqVector2 position = {x, y};
        const float height = sampler->GetHeightAt(position);
        return std::isnan(height) ? fallback : height;
    }
};

// The state handed to OnPlotPoints through the tiling's user pointer. It lives on the stack of
// SamplePlot and refers to that call's arguments, so it must not be kept beyond the call.
struct PlotSampler
{
    ClutterGeneratorRun& run;
    Math::TinyMT& random;
    const ClutterGeneratorContext& context;
    float extent;
    ZhqVector3 centre; // cube coordinates of the plot centre
};

// Edge thinning: the candidate survives with probability g, which falls from 1 in the plot's
// inner half toward edges whose neighbour does not continue the clutter.
float KeepChance(float weight, float inverse)
{
    // Weights up to 0.5 give a ramp of 0. With an edge falloff of 0.25 the inverse is 4, so a
    // weight of 0.5625 gives 0.125 x 4 = 0.5, and from 0.625 on the chance is 1.
    const float ramp = std::max((weight - 0.5f) * 2.0f, 0.0f);
    // 0 x infinity (no falloff band) and falloffs that are not numbers thin nothing.
    if (ramp == 0.0f && std::isinf(inverse))
        return 1.0f;
    const float g = ramp * inverse;
    return std::isnan(g) ? 1.0f : std::min(g, 1.0f);
}

float KeepChance(const ClutterGeneratorContext& context, const ZhqVector3& d)
{
    const float inverse = context.set->inverseEdgeFalloff;
    // Without a falloff band every weight gives 1.
    if (std::isinf(inverse) && inverse > 0.0f)
        return 1.0f;
    // Starts with the plot's own kernel and adds that of each neighbour whose mask bit is set.
    // Halfway across a side the own kernel is about 0.417, a chance of 0; with only that side's
    // bit set the sum is about 0.833, a ramp of 0.667.
    float w = ClutterGenerator::HexKernel(d.x, d.y, d.z);
    const uint8_t mask = context.shape.plot.edgeMask;
    // Only the three neighbours nearest the point have a kernel there: of each opposite pair
    // of directions the one the offset leans toward.
    for (int k = 0; k < 3 && mask != 0; ++k)
    {
        // In the table direction k + 3 is the negative of direction k, so the sign of this product
        // picks the nearer of the two. Reordering the table would break that and the meaning of
        // the mask bits.
        const float lean = d.x * kDirections[k][0] + d.y * kDirections[k][1] + d.z * kDirections[k][2];
        const int nearest = lean >= 0.0f ? k : k + 3;
        if (mask & (1u << nearest))
            w += ClutterGenerator::HexKernel(d.x - kDirections[nearest][0], d.y - kDirections[nearest][1],
                                             d.z - kDirections[nearest][2]);
    }
    return KeepChance(w, inverse);
}

// Whether a point rounds to the plot's hex. The hex is the set of points nearer its centre
// than any neighbour's, |dq - dr|, |dr - ds| and |ds - dq| all at most 1: points clearly inside
// or outside are decided from that, those near the border by the rounding itself.
bool InPlot(const ZhqVector4& cube, const ZhqVector3& d, const ZhqVector3& centre)
{
    constexpr float kBorder = 1e-3f;
    // The centre has a reach of 0, the middle of a side 1 and a neighbour's centre 2.
    const float reach = std::max({std::fabs(d.x - d.y), std::fabs(d.y - d.z), std::fabs(d.z - d.x)});
    if (reach < 1.0f - kBorder)
        return true;
    if (!(reach <= 1.0f + kBorder))
        return false;
    // Rounding depends on the point alone, so a given point on a shared side goes to the same hex
    // whichever plot asks. The exact comparison below expects whole-number plot coordinates.
    ZhqVector4 hex = {cube.x, cube.y, cube.z, 1.0f};
    HexMath::RoundCubeCoords(&hex, &hex, 1);
    return hex.x == centre.x && hex.y == centre.y;
}

// Appends to the run, so candidates add up over several batches. A point outside the hex uses no
// random number; an accepted one uses exactly one.
void OnPlotPoints(void* user, uint32_t count, const float* us, const float* vs)
{
    PlotSampler& s = *static_cast<PlotSampler*>(user);
    const ClutterHexGeometry& geometry = *s.context.geometry;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Both axes are scaled by the same extent, so the point pattern is not stretched on maps
        // that are not square.
        const float x = us[i] * s.extent + geometry.worldMin.x;
        const float y = vs[i] * s.extent + geometry.worldMin.y;
        if (s.run.candidateCount >= kClutterMaxCandidates)
            return;
        const ZhqVector4 cube = ZhqMatrixRow::Transform4(ZhqVector4{x, y, 0.0f, 1.0f}, geometry.worldToHex);
        const ZhqVector3 d = {cube.x - s.centre.x, cube.y - s.centre.y, cube.z - s.centre.z};
        if (!InPlot(cube, d, s.centre))
            continue;
        const float keep = KeepChance(s.context, d);
        const uint32_t c = s.run.candidateCount++;
        s.run.xs[c] = x;
        s.run.ys[c] = y;
        // No height is written here; the 0 tells Generate to fill one in from the terrain or the
        // fixed height.
        s.run.hasHeight[c] = 0;
        s.run.angles[0][c] = s.run.angles[1][c] = s.run.angles[2][c] = 0.0f;
        // Drawn even when the chance is 1, so the falloff setting does not shift the random
        // sequence for later steps.
        s.run.rejected[c] = s.random.NextFloat() > keep ? 1 : 0;
    }
}

ZhqVector2 CubeToWorld(const ClutterHexGeometry& geometry, float q, float r, float s)
{
    const ZhqVector4 p = ZhqMatrixRow::Transform4(ZhqVector4{q, r, s, 1.0f}, geometry.hexToWorld);
    return {p.x, p.y};
}

void SamplePlot(const ClutterGeneratorContext& context, uint32_t n, ClutterGeneratorRun& run, Math::TinyMT& random)
{
    const ClutterHexGeometry& geometry = *context.geometry;
    // The longer side becomes the unit: a world of 200 by 120 gives 200, and y then runs from 0 to
    // 0.6.
    const float extent = std::max(geometry.worldMax.x - geometry.worldMin.x, geometry.worldMax.y - geometry.worldMin.y);
    // The extent is a divisor below, so zero, negative and non-finite values stop here with no
    // candidates.
    if (!(extent > 0.0f) || !std::isfinite(extent))
        return;
    const float q = context.shape.plot.q, r = context.shape.plot.r;
    PlotSampler sampler{run, random, context, extent, {q, r, -q - r}};

    // The box of the hexagon's corners (a third of the way along each pair of neighbouring
    // directions), widened to whole world units.
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (int k = 0; k < 6; ++k)
        for (int j = k + 1; j < 6; ++j)
        {
            const float* a = kDirections[k];
            const float* b = kDirections[j];
            // Directions 60 degrees apart have a product of 1. For (0, 1, -1) and (1, 0, -1) the
            // corner lies at (1/3, 1/3, -2/3) from the centre.
            if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] != 1.0f) // only neighbouring directions
                continue;
            const ZhqVector2 corner = CubeToWorld(geometry, q + (a[0] + b[0]) / 3.0f, r + (a[1] + b[1]) / 3.0f,
                                                  -q - r + (a[2] + b[2]) / 3.0f);
            minX = std::min(minX, corner.x);
            minY = std::min(minY, corner.y);
            maxX = std::max(maxX, corner.x);
            maxY = std::max(maxY, corner.y);
        }
    // min and max keep their first argument when the second is NaN, so corners that are not
    // numbers leave the starting infinities and fail this test.
    if (!(minX <= maxX) || !(minY <= maxY))
        return;
    // The box may be larger than the hex, since InPlot discards what falls outside; too small a
    // box would leave bare strips.
    const ZhqRect rect = {
        {(std::floor(minX) - geometry.worldMin.x) / extent, (std::floor(minY) - geometry.worldMin.y) / extent},
        {(std::ceil(maxX) - geometry.worldMin.x) / extent, (std::ceil(maxY) - geometry.worldMin.y) / extent}};
    // n is meant for one plot while the rectangle lies in a square spanning the world, so it is
    // scaled up: an n of 4 with a mapSpan2 of 100 passes 400.
    Math::PointTiling(&OnPlotPoints, &sampler, static_cast<float>(n) * context.mapSpan2, rect);
}

// Takes the rows as they are, in order, without edge thinning or random draws.
void SamplePoints(const ClutterGeneratorContext& context, ClutterGeneratorRun& run)
{
    const ClutterPointShape& points = context.shape.points;
    // A row must hold at least x and y.
    if (points.rows == nullptr || points.stride < 2)
        return;
    // A column index at or beyond the stride means the rows have no such column.
    const bool height = points.heightColumn < points.stride;
    const bool rotation = points.rotationColumn < points.stride;
    const uint32_t count = std::min(points.count, kClutterMaxCandidates);
    for (uint32_t c = 0; c < count; ++c)
    {
        const float* row = points.rows + static_cast<size_t>(c) * points.stride;
        run.xs[c] = row[0];
        run.ys[c] = row[1];
        // Rows with a height column keep their own height, and Generate then does not replace it
        // with the terrain's, even for sets that follow the terrain.
        run.hasHeight[c] = height ? 1 : 0;
        // A height that is not a number sits at the fixed height.
        const float given = height ? row[points.heightColumn] : context.set->fixedHeight;
        run.heights[c] = std::isnan(given) ? context.set->fixedHeight : given;
        run.angles[0][c] = run.angles[1][c] = 0.0f;
        // Reaches the output for FeatureAligned plants; the AboutZ and AboutXYZ modes overwrite it
        // with a random angle.
        run.angles[2][c] = rotation ? row[points.rotationColumn] : 0.0f;
        run.rejected[c] = 0;
    }
    run.candidateCount = count;
}

// Drops the thinned candidates, keeping the order.
void Compact(ClutterGeneratorRun& run)
{
    // The write index never passes the read index, so copying in place loses nothing. An array
    // filled before this step must be copied here too, or its values would belong to other
    // candidates. The rejected marks are not moved, and Generate clears them later.
    uint32_t m = 0;
    for (uint32_t c = 0; c < run.candidateCount; ++c)
    {
        if (run.rejected[c])
            continue;
        run.xs[m] = run.xs[c];
        run.ys[m] = run.ys[c];
        run.heights[m] = run.heights[c];
        run.hasHeight[m] = run.hasHeight[c];
        for (auto& angle : run.angles)
            angle[m] = angle[c];
        ++m;
    }
    run.candidateCount = m;
}

// Plants by priority level: each level's plants take `count` candidates each (plants in a
// shuffled order, then that level's candidates shuffled); what remains is drawn from the last
// level's plants weighted by their counts. Returns the candidates that got a plant.
uint32_t AssignPlants(const FoliagePlantGroup& group, uint32_t m, uint8_t* plantOf, Math::TinyMT& random)
{
    // Holds indices into group.plants. Shuffling them varies which plants of a level go short when
    // candidates run out.
    uint8_t list[kFoliageMaxPlants];
    const uint32_t plantCount = std::min<uint32_t>(group.plantCount, kFoliageMaxPlants);
    for (uint32_t i = 0; i < plantCount; ++i)
        list[i] = static_cast<uint8_t>(i);
    Shuffle(list, plantCount, random);

    uint32_t assigned = 0;
    int lastLevel = -1;
    uint64_t lastSum = 0;
    for (uint32_t level = 0; level < kFoliageUnplacedLevel && assigned < m; ++level)
    {
        // With 10 candidates, level 0 counts of 3 and 4, and a level 1 count of 5, level 0 takes 7
        // and level 1 the last 3.
        const uint32_t first = assigned;
        bool found = false;
        uint64_t sum = 0;
        for (uint32_t i = 0; i < plantCount; ++i)
        {
            const FoliagePlant& plant = group.plants[list[i]];
            if (plant.IsCenterModel() || plant.priorityLevel != level)
                continue;
            found = true;
            sum += plant.count;
            for (uint32_t k = 0; k < plant.count && assigned < m; ++k)
                plantOf[assigned++] = list[i];
        }
        // Without this each plant would occupy one unbroken run of candidates. Only this level's
        // range is shuffled, so more important levels stay in front, which later favours them in
        // the overlap test.
        Shuffle(plantOf + first, assigned - first, random);
        if (found)
        {
            // Levels without plants leave these alone, so leftovers are drawn from the last level
            // reached that had some.
            lastLevel = static_cast<int>(level);
            lastSum = sum;
        }
    }
    // Nothing to draw from: the remaining candidates get no instance.
    if (lastLevel < 0 || lastSum == 0 || lastSum > UINT32_MAX)
        return assigned;
    while (assigned < m)
    {
        // With counts of 3 and 2, draws of 0 to 2 pick the first plant and 3 to 4 the second.
        uint32_t t = random.Next() % static_cast<uint32_t>(lastSum);
        for (uint32_t p = 0; p < plantCount; ++p)
        {
            const FoliagePlant& plant = group.plants[p];
            // Must match the filter that built lastSum. Only then is t sure to land on a plant;
            // otherwise a pass could assign nothing and the outer loop might not end.
            if (plant.IsCenterModel() || plant.priorityLevel != static_cast<uint32_t>(lastLevel))
                continue;
            if (t < plant.count)
            {
                plantOf[assigned++] = static_cast<uint8_t>(p);
                break;
            }
            t -= plant.count;
        }
    }
    return assigned;
}

float DrawScale(const FoliagePlant& plant, Math::TinyMT& random)
{
    const float f = random.NextFloat();
    const float spread = plant.scale * plant.scaleVariation;
    return f * (spread * 2.0f) + (plant.scale - spread);
}

bool OnSlope(const HeightReader& reader, float x, float y, float height, float width)
{
    const float radius = width * 0.5f;
    const float reach = 1.5f * width + 1.0f;
    // Wider footprints get more samples: a width of 2 gives 4, and 10 or more gives 16. A width of
    // 0 still tests the point itself, and a NaN width tests nothing.
    const uint32_t samples = reach >= 16.0f ? 16u : reach >= 1.0f ? static_cast<uint32_t>(reach) : 0u;
    for (uint32_t i = 0; i < samples; ++i)
    {
        const float h = reader.At(x + radius * kSlopeOffsets[i][0], y + radius * kSlopeOffsets[i][1]);
        // One sample outside the tolerance is enough: at a height of 5, a sample of 5.2 passes and
        // 5.4 rejects. The negated form also rejects heights that are not numbers.
        if (!(h >= height - kSlopeTolerance && h <= height + kSlopeTolerance))
            return true;
    }
    return false;
}
} // namespace

ClutterHexGeometry MakeClutterHexGeometry(const WorldGrid& grid)
{
    ClutterHexGeometry geometry;
    geometry.hexToWorld = grid.hexToWorld;
    geometry.worldToHex = grid.worldToHex;
    geometry.worldMin = {grid.boundsMin.x, grid.boundsMin.y};
    geometry.worldMax = {grid.boundsMax.x, grid.boundsMax.y};
    geometry.mapWidth = static_cast<int32_t>(grid.columns);
    geometry.mapHeight = static_cast<int32_t>(grid.rows);
    return geometry;
}

// Squares the longer side, so 80 by 52 gives 6400. Multiplying as float avoids integer overflow.
float ClutterMapSpan2(int32_t mapWidth, int32_t mapHeight)
{
    const float span = static_cast<float>(mapWidth > mapHeight ? mapWidth : mapHeight);
    return span * span;
}

namespace ClutterGenerator
{
// Weight of a hex at an offset from its centre, in cube coordinates summing to 0: 1 at the centre,
// 1/3 at a corner and 0 at a neighbour's centre. The three hexes meeting at a corner thus add up
// to 1 there.
float HexKernel(float x, float y, float z)
{
    // This fold and the two after it each negate all coordinates and swap two, which maps the hex
    // grid onto itself and keeps the sum at 0. They end with x at or above 0 and y and z at or
    // below 0, the only sector the formulas cover.
    if (z > 0.0f)
    {
        z = -z;
        const float t = x;
        x = -y;
        y = -t;
    }
    if (x < 0.0f)
    {
        x = -x;
        const float t = y;
        y = -z;
        z = -t;
    }
    if (y > 0.0f)
    {
        y = -y;
        const float t = x;
        x = -z;
        z = -t;
    }
    const float m = std::max(z, y);
    if (x - 1.0f < m)
    {
        const float d = 1.0f - (x - m);
        const float e = 1.0f - (2.0f * m + x);
        return (d * (2.0f * m + x) + e * (x - m)) / 3.0f + d * e;
    }
    // The tail beyond the inner region: the point (1, -0.5, -0.5) still has a weight of about
    // 0.083.
    if (x - 2.0f < std::min(z, y))
        return (2.0f - 2.0f * x - m) * (m - x + 2.0f) / 3.0f;
    return 0.0f;
}

void Generate(const ClutterGeneratorContext& context, ClutterGeneratorRun& run)
{
    // Set before any return, so a call that places nothing leaves an empty run; the bounds have
    // their maximum below their minimum to show it.
    run.count = 0;
    run.candidateCount = 0;
    run.bounds = {{0.0f, 0.0f}, {-1.0f, -1.0f}};
    const FoliageSet* set = context.set;
    if (set == nullptr)
        return;
    const FoliagePlantGroup& group = set->Group(context.detail);
    Math::TinyMT random(context.seed);
    // For plots this sets the density of the tiling. For given points only zero matters: it stops
    // the call, while otherwise the rows decide the number.
    const uint32_t n = SampleCount(group.totalCount, set->density);
    if (n == 0)
        return;

    // ---- Candidates.
    if (context.mode == ClutterMode::Plot && context.geometry != nullptr)
        SamplePlot(context, n, run, random);
    else if (context.mode == ClutterMode::Points)
        SamplePoints(context, run);
    // Runs before the plants are assigned, so thinned candidates do not use up any plant's count.
    Compact(run);
    // Candidates left without a plant are all at the end, so lowering the count drops them.
    uint32_t m = AssignPlants(group, run.candidateCount, run.plants, random);
    run.candidateCount = m;
    if (m == 0)
        return;

    // ---- Rotations and scales: the same draws for every candidate, whatever its plant.
    for (uint32_t c = 0; c < m; ++c)
    {
        // A braced list is evaluated left to right, which fixes the order of the three draws. Off
        // and FeatureAligned discard them but keep the sequence in step for later candidates.
        const float a[3] = {random.NextFloat(), random.NextFloat(), random.NextFloat()};
        const FoliageRotateMode mode = group.plants[run.plants[c]].RotateMode();
        if (mode == FoliageRotateMode::AboutZ || mode == FoliageRotateMode::AboutXYZ)
            for (int k = 0; k < 3; ++k)
                run.angles[k][c] = a[k] * kTwoPi;
    }
    // A separate loop, because all scale draws follow all rotation draws; merging the loops would
    // change every result.
    for (uint32_t c = 0; c < m; ++c)
        run.scales[c] = DrawScale(group.plants[run.plants[c]], random);

    // Covers every candidate before rejection, so it also holds those the minimum counts bring
    // back, but may be larger than the final instances need.
    ZhqRect::FromPoints(run.bounds, run.xs, run.ys, m);
    // Compact leaves stale marks behind, and the blocker query writes into this same array.
    std::fill(run.rejected, run.rejected + m, uint8_t{0});

    // ---- Blockers.
    uint32_t kinds = 0;
    if (set->flags & kFoliageClipRiver)
        kinds |= kClutterBlockRiver;
    if (set->flags & kFoliageClipCoastline)
        kinds |= kClutterBlockCoastline;
    if (set->flags & kFoliageClipBuildings)
        kinds |= kClutterBlockBuildings;
    if (context.blockers != nullptr && kinds != 0)
    {
        BlockerQuery query = {};
        query.blocked = {m, run.rejected};
        query.xs = {m, run.xs};
        query.ys = {m, run.ys};
        query.box = {run.bounds.m_v2Min.x, run.bounds.m_v2Min.y, run.bounds.m_v2Max.x, run.bounds.m_v2Max.y};
        query.kinds = kinds;
        query.pointCount = m;
        context.blockers->QueryBlockers(query);
        for (uint32_t c = 0; c < m; ++c)
            run.rejected[c] = run.rejected[c] != 0 ? 1 : 0;
    }

    // ---- Fog of war, heights, height band and slopes.
    const bool useTerrain = (set->flags & kFoliageTerrainHeight) && context.heights != nullptr;
    HeightReader reader;
    if (useTerrain)
    {
        float minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
        context.heights->GetBounds(reader.minX, minY, maxX, maxY);
        reader.sampler = context.heights;
        reader.wrap = context.wrapX;
        reader.width = maxX - reader.minX;
        reader.fallback = set->fixedHeight;
    }
    // Without a fog map everything counts as 2, fully visible.
    const auto fogAt = [&](uint32_t c) -> uint8_t {
        return context.fog != nullptr ? context.fog->GetVisibilityAt(run.xs[c], run.ys[c]) : uint8_t{2};
    };
    for (uint32_t c = 0; c < m; ++c)
    {
        const bool column = run.hasHeight[c] != 0;
        float height = column ? run.heights[c] : set->fixedHeight;
        run.fog[c] = 2;
        // Skips the fog and terrain lookups for blocked candidates. Their fog and height are
        // placeholders, which the minimum count step replaces if it brings them back.
        if (run.rejected[c])
        {
            run.heights[c] = height;
            continue;
        }
        run.fog[c] = fogAt(c);
        if (run.fog[c] == 0)
            run.rejected[c] = 1;
        if (!column && useTerrain)
            height = reader.At(run.xs[c], run.ys[c]);
        // Both limits are inclusive: with a band of 0 to 10, a height of 10 stays and 10.5 goes.
        if (height < set->clipLow || height > set->clipHigh)
            run.rejected[c] = 1;
        // Comes last because it may read 16 more heights, and is skipped for candidates already
        // rejected.
        if (!run.rejected[c] && (set->flags & kFoliageClipSloped) && useTerrain &&
            OnSlope(reader, run.xs[c], run.ys[c], height, group.plants[run.plants[c]].width))
            run.rejected[c] = 1;
        run.heights[c] = height;
    }

    // ---- Overlaps, only when some surviving plant forbids them.
    bool anyExclusive = false;
    for (uint32_t c = 0; c < m && !anyExclusive; ++c)
        anyExclusive = !run.rejected[c] && !group.plants[run.plants[c]].AllowsOverlap();
    if (anyExclusive)
    {
        float radius[kClutterMaxCandidates];
        uint8_t exclusive[kClutterMaxCandidates];
        for (uint32_t c = 0; c < m; ++c)
        {
            // The model radius grows with the drawn scale: 2 at a scale of 1.5 gives 3.
            radius[c] = group.plants[run.plants[c]].radius * run.scales[c];
            exclusive[c] = group.plants[run.plants[c]].AllowsOverlap() ? 0 : 1;
        }
        // The earlier candidate of a pair wins, and one already rejected no longer pushes others
        // out. The result therefore depends on the candidate order.
        for (uint32_t j = 0; j < m; ++j)
        {
            if (run.rejected[j])
                continue;
            for (uint32_t k = j + 1; k < m; ++k)
            {
                // One exclusive plant in the pair is enough to make the test apply.
                if (run.rejected[k] || !(exclusive[j] | exclusive[k]))
                    continue;
                const float dx = run.xs[k] - run.xs[j], dy = run.ys[k] - run.ys[j];
                const float reach = radius[j] + radius[k];
                // Circles that just touch are kept: radii of 1 and 2 allow a distance of 3 but not
                // 2.9.
                if (reach > 0.0f && dx * dx + dy * dy < reach * reach)
                    run.rejected[k] = 1;
            }
        }
    }

    // ---- Minimum counts: rejected candidates come back, in order, while their plant is short.
    uint32_t survivors[kFoliageMaxPlants] = {};
    for (uint32_t c = 0; c < m; ++c)
        if (!run.rejected[c])
            ++survivors[run.plants[c]];
    // The reason for the rejection does not matter here, so blocked, fogged or overlapping
    // candidates can return. With a minimum of 3 and one survivor, the plant's first two rejected
    // candidates come back.
    for (uint32_t c = 0; c < m; ++c)
    {
        if (!run.rejected[c] || survivors[run.plants[c]] >= group.plants[run.plants[c]].minCount)
            continue;
        run.rejected[c] = 0;
        ++survivors[run.plants[c]];
        // A blocked candidate holds only the fixed height so far, so the terrain is read now.
        if (!run.hasHeight[c] && useTerrain)
            run.heights[c] = reader.At(run.xs[c], run.ys[c]);
        run.fog[c] = fogAt(c);
    }

    // ---- The centre model takes the survivor nearest the plot centre.
    if (context.mode == ClutterMode::Plot &&
        group.centerIndex < std::min<uint32_t>(group.plantCount, kFoliageMaxPlants) && context.geometry != nullptr)
    {
        const float q = context.shape.plot.q, r = context.shape.plot.r;
        const ZhqVector2 centre = CubeToWorld(*context.geometry, q, r, -q - r);
        uint32_t nearest = m;
        float best = INFINITY;
        for (uint32_t c = 0; c < m; ++c)
        {
            if (run.rejected[c])
                continue;
            const float dx = run.xs[c] - centre.x, dy = run.ys[c] - centre.y;
            const float d2 = dx * dx + dy * dy;
            // The first survivor is taken whatever its distance, and ties keep the earlier one.
            if (nearest == m || d2 < best)
            {
                nearest = c;
                best = d2;
            }
        }
        if (nearest < m)
        {
            // Only the plant and scale change; position, height, fog and drawn angles remain those
            // of the candidate taken over.
            run.plants[nearest] = static_cast<uint8_t>(group.centerIndex);
            run.scales[nearest] = DrawScale(group.plants[group.centerIndex], random);
        }
    }

    // ---- One record per survivor, in order.
    uint32_t out = 0;
    // The output index never passes c, so plants can be packed in place. Afterwards instances,
    // visibility and plants are indexed by instance, while xs, ys and the other arrays keep their
    // candidate indices.
    for (uint32_t c = 0; c < m; ++c)
    {
        if (run.rejected[c])
            continue;
        const FoliagePlant& plant = group.plants[run.plants[c]];
        ClutterInstance& instance = run.instances[out];
        instance.x = run.xs[c];
        instance.y = run.ys[c];
        // The condition groups as (own height or terrain flag). With the flag but no sampler, the
        // stored height is the fixed one anyway.
        instance.height = run.hasHeight[c] || (set->flags & kFoliageTerrainHeight) ? run.heights[c] : set->fixedHeight;
        instance.scale = run.scales[c];
        float angles[3] = {0.0f, 0.0f, 0.0f};
        switch (plant.RotateMode())
        {
        case FoliageRotateMode::AboutXYZ:
            angles[0] = run.angles[0][c];
            angles[1] = run.angles[1][c];
            angles[2] = run.angles[2][c];
            break;
        case FoliageRotateMode::AboutZ:
        // Both modes turn about the third axis only, though AboutZ had random values stored for
        // all three.
        case FoliageRotateMode::FeatureAligned:
            angles[2] = run.angles[2][c];
            break;
        case FoliageRotateMode::Off:
            break;
        }
        for (int k = 0; k < 3; ++k)
        {
            // Angles left at 0 need no trigonometry.
            instance.cosine[k] = angles[k] == 0.0f ? 1.0f : std::cos(angles[k]);
            instance.sine[k] = angles[k] == 0.0f ? 0.0f : std::sin(angles[k]);
        }
        // A fog value of 0 rejects a candidate in the main pass, so it appears here only for one
        // restored by a minimum count.
        run.visibility[out] = run.fog[c] == 2 ? kClutterVisible : run.fog[c] == 1 ? kClutterRevealed : 0;
        run.plants[out] = run.plants[c];
        ++out;
    }
    run.count = out;
}
} // namespace ClutterGenerator
