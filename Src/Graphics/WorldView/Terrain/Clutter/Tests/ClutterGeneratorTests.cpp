/*
 * Runs ClutterGenerator over a small synthetic map and checks the instances it writes, from exact
 * golden records to bounds under broken input. Map supplies the geometry and, once a test sets
 * them up, heights, fog and blockers; its Plot and Points functions fill a generator context for a
 * hex or for rows of positions. A test then adds the services it needs to that context and passes
 * it to Generate, which returns a fresh run. Contexts hold plain pointers to the map, the set and
 * the rows, so these must stay alive and in place until the run is done. Seeds are fixed, which
 * makes every run repeatable.
 */
#include "Graphics/WorldView/Terrain/Clutter/ClutterGenerator.h"

#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Types/Math/HexMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ClutterGeneratorTests
{
// Bit 2i of the seed is bit i of x, bit 2i + 1 bit i of y.
uint32_t MortonSeed(uint32_t x, uint32_t y)
{
    // For plot (5, 6), x = 101 in binary sets bits 0 and 4 (17) and y = 110 sets bits 3 and 5
    // (40), so the seed is 57. Only the low 16 bits of a coordinate count, so negative ones passed
    // as unsigned still give a seed.
    uint32_t seed = 0;
    for (uint32_t i = 0; i < 16; ++i)
        seed |= ((x >> i) & 1u) << (2 * i) | ((y >> i) & 1u) << (2 * i + 1);
    return seed;
}

// Overlap is allowed by default so that tests of other rules do not lose instances to it. The
// minimum count keeps its default, and tests that need one set it afterwards.
FoliagePlant Plant(uint32_t count, uint8_t level, uint8_t flags = kPlantAllowOverlap,
                   FoliageRotateMode rotate = FoliageRotateMode::AboutZ)
{
    FoliagePlant plant;
    plant.count = count;
    plant.priorityLevel = level;
    // The flags and the rotate mode share one byte: the mode is shifted above the flag bits.
    plant.flags = static_cast<uint8_t>(flags | static_cast<uint8_t>(rotate) << kPlantRotateShift);
    plant.scale = 1.0f;
    plant.scaleVariation = 0.25f;
    plant.width = 1.0f;
    plant.radius = 1.0f;
    return plant;
}

// A set whose high-detail group holds the plants (totals and centre index filled in).
FoliageSet MakeSet(std::vector<FoliagePlant> plants, float density = 1.0f)
{
    FoliageSet set;
    std::strcpy(set.name, "Test");
    set.id = 1;
    set.density = density;
    // An infinite reciprocal means no thinning toward the edges, and the wide clip band below lets
    // ordinary heights pass. A test narrows either one when it is the subject.
    set.inverseEdgeFalloff = INFINITY;
    set.clipLow = -1000.0f;
    set.clipHigh = 1000.0f;
    FoliagePlantGroup& group = set.groups[1];
    // The list must fit the group's plant array, as no bound is checked here. Its order matters:
    // run->plants holds indices into it.
    for (const FoliagePlant& plant : plants)
    {
        // The first centre model in the list becomes the group's centre; a later one would not
        // replace it.
        if (plant.IsCenterModel() && group.centerIndex == kFoliageNoCenter)
            group.centerIndex = group.plantCount;
        group.plants[group.plantCount++] = plant;
        group.totalCount += plant.count;
    }
    return set;
}

// A map of 64-unit hexes with the services a patch reads.
struct Map
{
    WorldGrid grid;
    ClutterHexGeometry geometry;
    float span2;
    Engine::TerrainHeightSampler heights;
    PlotVisibilityMap fog;
    BlockerDatabase blockers;

    // Sets up the grid and its derived geometry only. Heights, fog and blockers stay unprepared
    // until SetHeights, SetFog or a River fills them.
    Map(int32_t width, int32_t height, bool wraps)
    {
        WorldGrid::Init(grid, {width, height}, wraps, 64);
        geometry = MakeClutterHexGeometry(grid);
        span2 = ClutterMapSpan2(width, height);
    }
    ~Map() { blockers.Shutdown(); }

    // Heights over the map's box, one sample per 4 world units, from f(x, y).
    void SetHeights(const std::function<float(float, float)>& f)
    {
        // May be called again on the same map, as the slope test does for each of its cases. The
        // assertion below ends just this function when it fails, not the test that called it.
        Engine::TerrainHeightParameters p;
        p.minX = geometry.worldMin.x;
        p.minY = geometry.worldMin.y;
        p.maxX = geometry.worldMax.x;
        p.maxY = geometry.worldMax.y;
        // The extra sample puts the first and the last sample exactly on the box's edges. Since
        // the division is cut to a whole number, the real spacing is 4 units or slightly more; the
        // positions passed to f take that into account.
        p.width = static_cast<uint32_t>((p.maxX - p.minX) / 4.0f) + 1;
        p.height = static_cast<uint32_t>((p.maxY - p.minY) / 4.0f) + 1;
        ASSERT_TRUE(heights.Initialize(p, nullptr));
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x)
                heights.GetGrid().SetSample(
                    x, y,
                    f(p.minX + (p.maxX - p.minX) * x / (p.width - 1), p.minY + (p.maxY - p.minY) * y / (p.height - 1)));
    }
    void SetFog(uint8_t state)
    {
        // Gives the whole map one state. As the fog test shows, 2 draws clutter as visible, 1 as
        // revealed, and 0 does not draw it.
        fog.Init(grid);
        fog.SetAll(state);
    }

    // Heights, fog and blockers are not filled in, so a test that needs them assigns them to the
    // returned context.
    ClutterGeneratorContext Plot(const FoliageSet& set, int32_t x, int32_t y, uint8_t edgeMask = 0) const
    {
        ClutterGeneratorContext context;
        context.geometry = &geometry;
        context.mapSpan2 = span2;
        context.set = &set;
        context.mode = ClutterMode::Plot;
        // The generator takes axial hex coordinates, so the row's shift is removed from the
        // column: plot (5, 6) becomes (2, 6). The arithmetic shift also suits negative rows, where
        // row -90 adds 45. The seed below uses the unshifted column.
        context.shape.plot = {static_cast<float>(x - (y >> 1)), static_cast<float>(y), edgeMask};
        context.seed = MortonSeed(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        context.wrapX = grid.wraps != 0;
        return context;
    }
    ClutterGeneratorContext Points(const FoliageSet& set, const std::vector<float>& rows, uint32_t stride,
                                   uint8_t heightColumn = kClutterNoColumn,
                                   uint8_t rotationColumn = kClutterNoColumn) const
    {
        ClutterGeneratorContext context;
        context.geometry = &geometry;
        context.mapSpan2 = span2;
        context.set = &set;
        context.mode = ClutterMode::Points;
        // The context points into the caller's vector, which must not be resized or destroyed
        // before the run. The row count is a whole division by the stride, so the stride must not
        // be 0 and a partial last row is left out.
        context.shape.points = {rows.data(), stride, static_cast<uint32_t>(rows.size() / stride), heightColumn,
                                rotationColumn};
        // One fixed seed for all point sets, so two runs differ only through what the test
        // changed.
        context.seed = 7;
        context.wrapX = grid.wraps != 0;
        return context;
    }
    ZhqVector2 Centre(int32_t x, int32_t y) const { return WorldGrid::GetPlotCentre(grid, x, y); }
    // The plot (offset coordinates, column not wrapped) a world position lies in.
    std::pair<int32_t, int32_t> PlotAt(float x, float y) const
    {
        // Undoes the conversion made in Plot: after rounding to the nearest hex, half the row is
        // added back to the column. An axial column of 6 in row 8 gives 6 + 4 = 10.
        ZhqVector4 cube = ZhqMatrixRow::Transform4(ZhqVector4{x, y, 0.0f, 1.0f}, grid.worldToHex);
        cube.w = 1.0f;
        HexMath::RoundCubeCoords(&cube, &cube, 1);
        const int32_t r = static_cast<int32_t>(cube.y);
        return {static_cast<int32_t>(cube.x) + (r >> 1), r};
    }
};

std::unique_ptr<ClutterGeneratorRun> Generate(const ClutterGeneratorContext& context)
{
    // A new run for each call keeps results of an earlier case out of the next one.
    auto run = std::make_unique<ClutterGeneratorRun>();
    ClutterGenerator::Generate(context, *run);
    return run;
}

// `count` rows of (x, y, height, heading) along a line from (x, y).
std::vector<float> Rows(uint32_t count, float x, float y, float dx = 3.0f, float height = 2.0f)
{
    // Height grows by 1 and heading by 0.1 with each row. Both are mere data until a test names
    // column 2 or 3 in Points; without that the generator takes the positions alone.
    std::vector<float> rows;
    for (uint32_t i = 0; i < count; ++i)
        rows.insert(rows.end(), {x + dx * i, y, height + i, 0.1f * i});
    return rows;
}

uint32_t CountPlant(const ClutterGeneratorRun& run, uint8_t plant)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < run.count; ++i)
        n += run.plants[i] == plant;
    return n;
}

TEST(ClutterGenerator, HexKernelIsOneAtTheCentreZeroAtNeighboursAndSumsToOne)
{
    EXPECT_FLOAT_EQ(ClutterGenerator::HexKernel(0, 0, 0), 1.0f);
    // The steps to the six neighbours in cube coordinates; each triple sums to 0, as cube
    // coordinates must.
    const float directions[6][3] = {{0, 1, -1}, {-1, 0, 1}, {1, -1, 0}, {0, -1, 1}, {1, 0, -1}, {-1, 1, 0}};
    for (const auto& d : directions)
        EXPECT_NEAR(ClutterGenerator::HexKernel(d[0], d[1], d[2]), 0.0f, 1e-6f);
    EXPECT_EQ(ClutterGenerator::HexKernel(3, -1, -2), 0.0f);
    // At points across a plot the kernels of all hexes around it sum to 1.
    for (float a = -0.6f; a <= 0.6f; a += 0.15f)
        for (float b = -0.6f; b <= 0.6f; b += 0.15f)
        {
            // The third argument is chosen so that the three again sum to 0. The points stay
            // within 0.6 of the middle hex on both axes, so three hexes to each side cover all
            // that can contribute. This sum of 1 is why a plot whose neighbours all blend has full
            // weight everywhere.
            float sum = 0.0f;
            for (int q = -3; q <= 3; ++q)
                for (int r = -3; r <= 3; ++r)
                    sum += ClutterGenerator::HexKernel(a - q, b - r, -(a + b) + q + r);
            EXPECT_NEAR(sum, 1.0f, 1e-5f) << a << ", " << b;
        }
}

TEST(ClutterGenerator, SameSeedSetAndDetailGiveTheSameInstances)
{
    Map map(24, 16, true);
    map.SetHeights([](float x, float y) { return 0.01f * x + 0.02f * y; });
    // The plants differ in rotate mode, level and overlap, and one is a centre model, so the
    // records below cover several paths of the generator at once.
    FoliageSet set =
        MakeSet({Plant(6, 0, kPlantAllowOverlap, FoliageRotateMode::AboutXYZ),
                 Plant(5, 1, 0, FoliageRotateMode::AboutZ), Plant(4, 2, kPlantAllowOverlap, FoliageRotateMode::Off),
                 Plant(0, 0, kPlantIsCenterModel | kPlantAllowOverlap)},
                0.8f);
    set.flags = kFoliageTerrainHeight;
    set.inverseEdgeFalloff = 2.0f;
    const std::vector<float> rows = Rows(12, 400.0f, 300.0f);
    struct Patch
    {
        const char* name;
        ClutterGeneratorContext context;
    };
    ClutterGeneratorContext plot = map.Plot(set, 5, 6, 0x2D);
    ClutterGeneratorContext seam = map.Plot(set, 0, 7, 0x3F);
    ClutterGeneratorContext points = map.Points(set, rows, 4, 2, 3);
    // The services go in through pointers before the contexts are copied into the patch table;
    // assigned later, they would not reach the copies.
    for (ClutterGeneratorContext* context : {&plot, &seam, &points})
        context->heights = &map.heights;

    // Golden records: count, then the first three (x, y, rotation about z as its sine, scale, plant).
    struct Golden
    {
        uint32_t count;
        float values[3][5];
    };
    const Patch patches[] = {{"plot", plot}, {"seam", seam}, {"points", points}};
    // The point rows keep their positions, 400, 403 and 406, and all 12 survive. In the plot
    // record the third instance is plant 3, the centre model.
    const Golden golden[] = {
        {10,
         {{-445.065674f, -123.423828f, -0.999849f, 1.153817f, 0},
          {-417.741089f, -94.580841f, 0.806133f, 0.783287f, 0},
          {-447.559082f, -100.086975f, 0.813401f, 1.000667f, 3}}},
        {11,
         {{-704.309387f, -62.400146f, -0.913985f, 0.800928f, 0},
          {-741.401733f, -43.544861f, 0.802869f, 1.050500f, 0},
          {-766.435242f, -38.207062f, 0.767245f, 0.827935f, 0}}},
        {12,
         {{400.0f, 300.0f, -0.323820f, 1.137733f, 0},
          {403.0f, 300.0f, 0.680533f, 1.246855f, 0},
          {406.0f, 300.0f, 0.105307f, 0.766273f, 0}}},
    };
    for (size_t p = 0; p < 3; ++p)
    {
        SCOPED_TRACE(patches[p].name);
        const auto first = Generate(patches[p].context);
        const auto second = Generate(patches[p].context);
        ASSERT_EQ(first->count, second->count);
        // Repeat runs must agree byte for byte, whereas the golden values further down allow a
        // small tolerance.
        EXPECT_EQ(std::memcmp(first->instances, second->instances, sizeof(ClutterInstance) * first->count), 0);
        EXPECT_EQ(std::memcmp(first->plants, second->plants, first->count), 0);
        // With this environment variable set, the test prints its results in the layout of the
        // table above, for updating the records after an intended change in generation.
        if (getenv("CLUTTER_PRINT_GOLDEN"))
        {
            std::printf("{%u, {", first->count);
            for (uint32_t i = 0; i < 3 && i < first->count; ++i)
                std::printf("{%.6ff, %.6ff, %.6ff, %.6ff, %u}, ", first->instances[i].x, first->instances[i].y,
                            first->instances[i].sine[2], first->instances[i].scale, first->plants[i]);
            std::printf("}},\n");
        }
        EXPECT_EQ(first->count, golden[p].count);
        for (uint32_t i = 0; i < 3 && i < first->count; ++i)
        {
            const ClutterInstance& instance = first->instances[i];
            EXPECT_NEAR(instance.x, golden[p].values[i][0], 1e-3f) << i;
            EXPECT_NEAR(instance.y, golden[p].values[i][1], 1e-3f) << i;
            EXPECT_NEAR(instance.sine[2], golden[p].values[i][2], 1e-4f) << i;
            EXPECT_NEAR(instance.scale, golden[p].values[i][3], 1e-4f) << i;
            EXPECT_EQ(first->plants[i], golden[p].values[i][4]) << i;
        }
        // Another seed grows other clutter.
        ClutterGeneratorContext other = patches[p].context;
        other.seed += 1;
        const auto third = Generate(other);
        // The counts are compared first, so the byte comparison runs only over entries that both
        // runs filled. For the point rows the positions are the same under any seed, so the
        // difference has to come from the rest of the instance.
        EXPECT_FALSE(third->count == first->count &&
                     std::memcmp(first->instances, third->instances, sizeof(ClutterInstance) * first->count) == 0);
    }
}

TEST(ClutterGenerator, EdgeFalloffThinsOnlyTowardEdgesThatDoNotBlend)
{
    Map map(24, 16, false);
    FoliageSet set = MakeSet({Plant(40, 0)});
    // Changes the shared set and then generates plot (10, 8), so calls differ only in falloff and
    // edge mask. A set bit in the mask marks an edge that blends with its neighbour. Along the way
    // it checks that no instance has left the plot.
    const auto count = [&](float inverse, uint8_t mask) {
        set.inverseEdgeFalloff = inverse;
        const auto run = Generate(map.Plot(set, 10, 8, mask));
        for (uint32_t i = 0; i < run->count; ++i)
            EXPECT_EQ(map.PlotAt(run->instances[i].x, run->instances[i].y), std::make_pair(10, 8)) << i;
        return run->count;
    };
    const uint32_t all = count(INFINITY, 0); // "EdgeFalloff" 0
    EXPECT_GT(all, 20u);
    EXPECT_LE(all, 40u);
    // With every neighbour blending the weight is 1 everywhere: g = min(inverse, 1).
    EXPECT_EQ(count(4.0f, 0x3F), all);
    EXPECT_EQ(count(1.0f, 0x3F), all);
    // With full weight, g is min(0.5, 1) = 0.5 all over the plot, so some candidates go even
    // though every edge blends.
    const uint32_t half = count(0.5f, 0x3F);
    EXPECT_LT(half, all);
    EXPECT_GT(half, 0u);
    // Toward edges that do not blend the clutter thins; the more edges blend the less.
    EXPECT_LT(count(4.0f, 0), all);
    const uint32_t none = count(1.0f, 0);
    // The mask 0x07 lets three of the six edges blend, so the result must lie between the counts
    // for no blending edge and for six.
    const uint32_t some = count(1.0f, 0x07);
    EXPECT_LT(none, all);
    EXPECT_LE(none, some);
    EXPECT_LT(some, all);
}

// Levels are served in order, each plant up to its count, and what remains goes to the last placed
// level without regard to its counts. With counts 3 and 5 on levels 0 and 1, 12 candidates give 3
// and 9, while 2 candidates all go to the first. Plants on the unplaced level or beyond get
// nothing, and a centre model alone places nothing.
TEST(ClutterGenerator, PlantsAreAssignedByPriorityLevel)
{
    Map map(24, 16, false);
    const FoliagePlant centre = Plant(0, 0, kPlantIsCenterModel | kPlantAllowOverlap);
    const struct
    {
        const char* name;
        std::vector<FoliagePlant> plants;
        uint32_t candidates;
        std::vector<uint32_t> perPlant;
    } cases[] = {
        {"the rest from the last level", {Plant(3, 0), Plant(5, 1)}, 12, {3, 9}},
        {"first level first", {Plant(3, 0), Plant(5, 1)}, 2, {2, 0}},
        {"same level both full", {Plant(2, 0), Plant(2, 0), Plant(4, 2)}, 20, {2, 2, 16}},
        {"the rest drawn by counts", {Plant(1, 0), Plant(3, 3), Plant(1, 3)}, 40, {1, 30, 9}},
        {"priority 0 gives none", {Plant(3, 0), Plant(5, kFoliageUnplacedLevel)}, 10, {10, 0}},
        {"only unplaced levels", {Plant(5, kFoliageUnplacedLevel), Plant(5, 15)}, 10, {0, 0}},
        {"only a centre model", {centre}, 10, {0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FoliageSet set = MakeSet(c.plants);
        const std::vector<float> rows = Rows(c.candidates, -400.0f, 0.0f);
        const auto run = Generate(map.Points(set, rows, 4));
        uint32_t total = 0;
        for (size_t p = 0; p < c.perPlant.size(); ++p)
        {
            total += c.perPlant[p];
            // This case draws plants at random in proportion to their counts, so its 30 and 9 in
            // the table serve just to make up the total of 40; the looser checks for it follow
            // below.
            if (std::string(c.name) != "the rest drawn by counts")
            {
                EXPECT_EQ(CountPlant(*run, static_cast<uint8_t>(p)), c.perPlant[p]) << p;
            }
        }
        EXPECT_EQ(run->count, total);
        if (std::string(c.name) == "the rest drawn by counts")
        {
            // One of the first level, the rest shared 3 : 1 by the last level's counts.
            EXPECT_EQ(CountPlant(*run, 0), 1u);
            EXPECT_GT(CountPlant(*run, 1), CountPlant(*run, 2));
            // A quarter of the 39 shared candidates is nearly 10, so a minimum of 4 leaves room
            // for the randomness of the draw.
            EXPECT_GE(CountPlant(*run, 2), 4u);
        }
    }
}

// A river strip over the rectangle (x0, y0) - (x1, y1) as one quad.
struct River
{
    // The corners run in pairs across the strip, first both at x0 and then both at x1, which makes
    // a single quad. They are a member so that they live as long as the River object.
    ZhqVector2 points[4];
    River(BlockerDatabase& db, const Map& map, float x0, float y0, float x1, float y1)
        : points{{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}}
    {
        db.Init(
            {{map.geometry.worldMin.x, map.geometry.worldMin.y, map.geometry.worldMax.x, map.geometry.worldMax.y}, 64});
        EXPECT_NE(db.AddStripBlocker(points, 1, kClutterBlockRiver, nullptr), nullptr);
        db.Update();
    }
};

// A minimum count brings rejected candidates back; it does not cap the ones that pass. With a
// minimum of 3, ten blocked rows yield three, but ten accepted rows stay ten. The river and the
// height band reject in the same way, and a candidate that returns keeps the height it was given,
// even one of 50 above a band ending at 10.
TEST(ClutterGenerator, RejectedCandidatesComeBackUpToTheMinimumCount)
{
    Map map(24, 16, false);
    map.SetHeights([](float, float) { return 50.0f; });
    River river(map.blockers, map, -410.0f, -5.0f, -300.0f, 5.0f); // over every row below
    const std::vector<float> rows = Rows(10, -400.0f, 0.0f);       // no height column (stride 4, none named)
    const struct
    {
        const char* name;
        uint8_t flags;
        float clipHigh;
        uint32_t minCount;
        uint32_t expected;
        float height;
    } cases[] = {
        {"blocked, no minimum", kFoliageClipRiver, 1000.0f, 0, 0, 0.0f},
        {"blocked, minimum 3", kFoliageClipRiver, 1000.0f, 3, 3, 0.0f},
        {"blocked, off the band, terrain height kept", kFoliageClipRiver | kFoliageTerrainHeight, 10.0f, 3, 3, 50.0f},
        {"not clipped by rivers", 0, 1000.0f, 3, 10, 0.0f},
        {"above the band only", kFoliageTerrainHeight, 10.0f, 4, 4, 50.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FoliagePlant plant = Plant(10, 0);
        plant.minCount = c.minCount;
        FoliageSet set = MakeSet({plant});
        set.flags = c.flags;
        set.clipHigh = c.clipHigh;
        set.fixedHeight = 0.0f;
        ClutterGeneratorContext context = map.Points(set, rows, 4);
        context.heights = &map.heights;
        context.blockers = &map.blockers;
        const auto run = Generate(context);
        ASSERT_EQ(run->count, c.expected);
        for (uint32_t i = 0; i < run->count; ++i)
        {
            // The first rows come back, in order.
            EXPECT_FLOAT_EQ(run->instances[i].x, rows[4 * i]);
            EXPECT_FLOAT_EQ(run->instances[i].height, c.height);
            EXPECT_EQ(run->visibility[i], kClutterVisible);
        }
    }
}

TEST(ClutterGenerator, NoPlotInstanceLiesInARiverStrip)
{
    Map map(24, 16, false);
    const ZhqVector2 centre = map.Centre(10, 8);
    // The strip is wider than the 64-unit plot and crosses its middle, so being inside depends on
    // y alone: within 8 units of the centre.
    River river(map.blockers, map, centre.x - 100.0f, centre.y - 8.0f, centre.x + 100.0f, centre.y + 8.0f);
    FoliageSet set = MakeSet({Plant(60, 0)});
    set.flags = kFoliageClipRiver;
    ClutterGeneratorContext context = map.Plot(set, 10, 8);
    // The set asks for river clipping, but without blockers in the context there is nothing to
    // clip against, so this run gives the full reference.
    const auto open = Generate(context);
    context.blockers = &map.blockers;
    const auto clipped = Generate(context);
    uint32_t inside = 0;
    for (uint32_t i = 0; i < open->count; ++i)
        inside += std::fabs(open->instances[i].y - centre.y) <= 8.0f;
    ASSERT_GT(inside, 0u);
    // Exact, because both runs share a seed, the plants may overlap and there is no minimum count:
    // a candidate removed by the river neither frees room for another nor comes back.
    EXPECT_EQ(clipped->count, open->count - inside);
    for (uint32_t i = 0; i < clipped->count; ++i)
        EXPECT_GT(std::fabs(clipped->instances[i].y - centre.y), 8.0f) << i;
}

TEST(ClutterGenerator, FogOfWarDecidesWhatIsDrawn)
{
    Map map(24, 16, false);
    const std::vector<float> rows = Rows(6, -400.0f, 0.0f);
    const struct
    {
        int state; // -1: no fog-of-war map
        uint32_t minCount;
        uint32_t expected;
        uint8_t visibility;
    } cases[] = {{-1, 0, 6, kClutterVisible},
                 {2, 0, 6, kClutterVisible},
                 {1, 0, 6, kClutterRevealed},
                 {0, 0, 0, 0},
                 {0, 2, 2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.minCount);
        FoliagePlant plant = Plant(6, 0);
        plant.minCount = c.minCount;
        const FoliageSet set = MakeSet({plant});
        ClutterGeneratorContext context = map.Points(set, rows, 4);
        // The case with state -1 leaves the fog pointer unset, and everything then counts as
        // visible. In the last case the minimum brings back two instances, but their visibility
        // stays 0.
        if (c.state >= 0)
        {
            map.SetFog(static_cast<uint8_t>(c.state));
            context.fog = &map.fog;
        }
        const auto run = Generate(context);
        ASSERT_EQ(run->count, c.expected);
        for (uint32_t i = 0; i < run->count; ++i)
            EXPECT_EQ(run->visibility[i], c.visibility);
    }
}

// A height column wins over the terrain, even when the set asks for terrain height. Next comes the
// terrain, if the set asks for it and a sampler is present; otherwise the set's fixed height is
// used.
TEST(ClutterGenerator, HeightsOfPointSets)
{
    Map map(24, 16, false);
    map.SetHeights([](float, float) { return 7.0f; });
    std::vector<float> rows = Rows(3, -400.0f, 0.0f, 3.0f, 20.0f); // heights 20, 21, 22
    const struct
    {
        const char* name;
        bool column, terrain, sampler;
        float first;
    } cases[] = {
        {"height column", true, true, true, 20.0f},
        {"fixed height", false, false, true, 1.25f},
        {"terrain height", false, true, true, 7.0f},
        {"terrain height without a sampler", false, true, false, 1.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FoliageSet set = MakeSet({Plant(3, 0)});
        set.fixedHeight = 1.25f;
        set.flags = c.terrain ? kFoliageTerrainHeight : 0;
        ClutterGeneratorContext context = map.Points(set, rows, 4, c.column ? 2 : kClutterNoColumn);
        context.heights = c.sampler ? &map.heights : nullptr;
        const auto run = Generate(context);
        ASSERT_EQ(run->count, 3u);
        EXPECT_FLOAT_EQ(run->instances[0].height, c.first);
    }
    // A height that is not a number sits at the fixed height.
    rows[2] = NAN;
    FoliageSet set = MakeSet({Plant(3, 0)});
    set.fixedHeight = 1.25f;
    const auto run = Generate(map.Points(set, rows, 4, 2));
    ASSERT_EQ(run->count, 3u);
    EXPECT_FLOAT_EQ(run->instances[0].height, 1.25f);
    EXPECT_FLOAT_EQ(run->instances[1].height, 21.0f);
}

TEST(ClutterGenerator, CandidatesNearTheSeamSampleAcrossIt)
{
    for (const bool wraps : {true, false})
    {
        SCOPED_TRACE(wraps);
        Map map(24, 16, wraps);
        // The height equals x, so the height of an instance tells at which x the ground was
        // sampled.
        map.SetHeights([](float x, float) { return x; });
        const float minX = map.geometry.worldMin.x, maxX = map.geometry.worldMax.x;
        // 20 units past the east edge and 20 before the west edge.
        const std::vector<float> rows = {maxX + 20.0f, 0.0f, minX - 20.0f, 0.0f};
        FoliageSet set = MakeSet({Plant(2, 0)});
        set.flags = kFoliageTerrainHeight;
        ClutterGeneratorContext context = map.Points(set, rows, 2);
        context.heights = &map.heights;
        const auto run = Generate(context);
        ASSERT_EQ(run->count, 2u);
        // On a wrapping map 20 units past the east edge is 20 units inside the west edge, and the
        // reverse for the second row. Without wrapping the sample is held at the border, in the
        // east just short of maxX.
        EXPECT_NEAR(run->instances[0].height, wraps ? minX + 20.0f : maxX - 0.1f, 0.05f);
        EXPECT_NEAR(run->instances[1].height, wraps ? maxX - 20.0f : minX, 0.05f);
    }
}

// What counts is how far the ground rises across the plant's width. A slope of 0.5 under a width
// of 4 is a rise of 2 and removes the plant; the same slope under a width of 0.2 is 0.1, and a
// slope of 0.01 under 4 is 0.04, which both stay. A width that is not a number removes nothing.
TEST(ClutterGenerator, SlopedGroundRemovesInstances)
{
    Map map(24, 16, false);
    const struct
    {
        const char* name;
        float slope; // height per world unit in x
        float width;
        uint32_t expected;
    } cases[] = {{"flat", 0.0f, 4.0f, 5},
                 {"gentle", 0.01f, 4.0f, 5},
                 {"steep", 0.5f, 4.0f, 0},
                 {"steep, narrow", 0.5f, 0.2f, 5},
                 {"width not a number", 0.5f, NAN, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        map.SetHeights([&](float x, float) { return c.slope * x; });
        FoliagePlant plant = Plant(5, 0);
        plant.width = c.width;
        FoliageSet set = MakeSet({plant});
        set.flags = kFoliageTerrainHeight | kFoliageClipSloped;
        const std::vector<float> rows = Rows(5, -400.0f, 0.0f, 10.0f);
        ClutterGeneratorContext context = map.Points(set, rows, 4);
        context.heights = &map.heights;
        EXPECT_EQ(Generate(context)->count, c.expected);
    }
}

// At a spacing of 1.5 the second row is too close to the first and goes. The third, 3 units from
// the first, stays although it is 1.5 from the second, because a removed candidate no longer
// blocks. So offsets 0, 3 and 6 remain out of 0 to 7.5.
TEST(ClutterGenerator, OverlapsRemoveLaterCandidatesOfExclusivePlants)
{
    Map map(24, 16, false);
    const struct
    {
        const char* name;
        float spacing;
        uint8_t flagsA, flagsB;
        std::vector<float> expectedX; // offsets from the first row
    } cases[] = {
        {"overlapping allowed", 0.0f, kPlantAllowOverlap, kPlantAllowOverlap, {0, 0, 0, 0, 0, 0}},
        {"exclusive at one point", 0.0f, 0, 0, {0}},
        {"exclusive 1.5 apart", 1.5f, 0, 0, {0, 3, 6}},
        // The first level's plants come first and may overlap each other; the exclusive ones
        // after them may not.
        {"one of a pair exclusive", 0.0f, kPlantAllowOverlap, 0, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FoliagePlant a = Plant(3, 0, c.flagsA), b = Plant(3, 1, c.flagsB);
        // Without scale variation the plants keep the same size, so the expected offsets do not
        // depend on the seed.
        a.scaleVariation = b.scaleVariation = 0.0f;
        const FoliageSet set = MakeSet({a, b});
        const std::vector<float> rows = Rows(6, -400.0f, 0.0f, c.spacing);
        const auto run = Generate(map.Points(set, rows, 4));
        ASSERT_EQ(run->count, c.expectedX.size());
        for (uint32_t i = 0; i < run->count; ++i)
            EXPECT_FLOAT_EQ(run->instances[i].x, -400.0f + c.expectedX[i]);
    }
}

TEST(ClutterGenerator, TheCentreModelTakesTheSurvivorNearestThePlotCentre)
{
    Map map(24, 16, false);
    FoliagePlant centre = Plant(0, 0, kPlantIsCenterModel | kPlantAllowOverlap);
    // A fixed scale of 5 lies outside what the other plants can reach with scale 1 and variation
    // 0.25, so it shows that the instance was really set up as the centre model.
    centre.scale = 5.0f;
    centre.scaleVariation = 0.0f;
    const FoliageSet set = MakeSet({Plant(20, 0), centre});
    const auto run = Generate(map.Plot(set, 10, 8));
    ASSERT_GT(run->count, 1u);
    const ZhqVector2 middle = map.Centre(10, 8);
    // Finds the nearest survivor independently of the generator. The centre model replaces the
    // plant at that position and adds no instance of its own, so its position can be searched
    // among the results.
    uint32_t nearest = 0;
    float best = INFINITY;
    for (uint32_t i = 0; i < run->count; ++i)
    {
        const float dx = run->instances[i].x - middle.x, dy = run->instances[i].y - middle.y;
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            nearest = i;
        }
    }
    EXPECT_EQ(CountPlant(*run, 1), 1u);
    EXPECT_EQ(run->plants[nearest], 1);
    EXPECT_FLOAT_EQ(run->instances[nearest].scale, 5.0f);
    // Point sets have no centre.
    const std::vector<float> rows = Rows(5, -400.0f, 0.0f);
    EXPECT_EQ(CountPlant(*Generate(map.Points(set, rows, 4)), 1), 0u);
}

TEST(ClutterGenerator, RotationsFollowThePlantsRotateMode)
{
    Map map(24, 16, false);
    const std::vector<float> rows = Rows(8, -400.0f, 0.0f); // headings 0.1 i in column 3
    for (const FoliageRotateMode mode : {FoliageRotateMode::Off, FoliageRotateMode::AboutZ, FoliageRotateMode::AboutXYZ,
                                         FoliageRotateMode::FeatureAligned})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        const FoliageSet set = MakeSet({Plant(8, 0, kPlantAllowOverlap, mode)});
        const auto run = Generate(map.Points(set, rows, 4, kClutterNoColumn, 3));
        ASSERT_EQ(run->count, 8u);
        uint32_t tilted = 0, turned = 0;
        for (uint32_t i = 0; i < run->count; ++i)
        {
            const ClutterInstance& instance = run->instances[i];
            // Each axis stores a cosine and a sine, and their squares must sum to 1 whether or not
            // the mode turns that axis.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(instance.cosine[k] * instance.cosine[k] + instance.sine[k] * instance.sine[k], 1.0f, 1e-5f);
            tilted += instance.sine[0] != 0.0f || instance.sine[1] != 0.0f;
            turned += instance.sine[2] != 0.0f;
            if (mode == FoliageRotateMode::FeatureAligned)
            {
                EXPECT_FLOAT_EQ(instance.sine[2], std::sin(0.1f * i));
            }
        }
        EXPECT_EQ(tilted, mode == FoliageRotateMode::AboutXYZ ? 8u : 0u);
        // Feature-aligned plants take the heading column as it is. Row 0 has heading 0 and so a
        // sine of 0, which leaves 7 of the 8 turned.
        EXPECT_EQ(turned, mode == FoliageRotateMode::Off ? 0u : mode == FoliageRotateMode::FeatureAligned ? 7u : 8u);
    }
}

TEST(ClutterGenerator, HostileInputStaysBounded)
{
    Map map(24, 16, true);
    map.SetHeights([](float x, float y) { return 0.001f * x * y; });
    map.SetFog(2);
    River river(map.blockers, map, -1e4f, -5.0f, 1e4f, 5.0f);
    const std::vector<float> many = Rows(600, -700.0f, 10.0f, 1.0f);
    std::vector<float> nans = Rows(8, -400.0f, 0.0f);
    // With four floats to a row, index 0 is the x of row 0, index 5 the y of row 1 and index 9 the
    // y of row 2.
    nans[0] = NAN;
    nans[5] = INFINITY;
    nans[9] = -INFINITY;
    const struct
    {
        const char* name;
        // Runs last, on a set and a context that are already complete. Cases that assign a new
        // context from Plot or Points also drop the heights, fog and blockers given before, so
        // they run without these services.
        std::function<void(FoliageSet&, ClutterGeneratorContext&)> change;
        int32_t expected; // -1: any, checked for bounds only
    } cases[] = {
        {"density not a number", [](FoliageSet& s, ClutterGeneratorContext&) { s.density = NAN; }, 0},
        {"negative density", [](FoliageSet& s, ClutterGeneratorContext&) { s.density = -1.0f; }, 0},
        {"huge density", [](FoliageSet& s, ClutterGeneratorContext&) { s.density = 1e9f; }, -1},
        {"huge map span", [](FoliageSet&, ClutterGeneratorContext& c) { c.mapSpan2 = 1e30f; }, -1},
        {"zero counts", [](FoliageSet& s, ClutterGeneratorContext&) { s.groups[1].totalCount = 0; }, 0},
        {"a group claiming 40 plants",
         [](FoliageSet& s, ClutterGeneratorContext&) {
             // Both numbers lie beyond the 32 plants a group can hold, so the generator must not
             // use them as they are to index the array.
             s.groups[1].plantCount = 40;
             s.groups[1].centerIndex = 35;
         },
         -1},
        {"scale 0", [](FoliageSet& s, ClutterGeneratorContext&) { s.groups[1].plants[0].scale = 0.0f; }, -1},
        {"scale not a number",
         [](FoliageSet& s, ClutterGeneratorContext&) {
             s.groups[1].plants[0].scale = NAN;
             s.groups[1].plants[0].flags = 0;
         },
         -1},
        {"sizes not numbers",
         [](FoliageSet& s, ClutterGeneratorContext&) {
             s.flags = kFoliageClipSloped | kFoliageTerrainHeight | kFoliageClipRiver;
             s.groups[1].plants[0].width = NAN;
             s.groups[1].plants[0].radius = NAN;
             s.inverseEdgeFalloff = NAN;
             s.clipLow = NAN;
         },
         -1},
        {"top row", [&](FoliageSet&, ClutterGeneratorContext& c) { c = map.Plot(*c.set, 3, 0, 0xFF); }, -1},
        {"bottom row", [&](FoliageSet&, ClutterGeneratorContext& c) { c = map.Plot(*c.set, 23, 15, 0x3F); }, -1},
        {"west seam", [&](FoliageSet&, ClutterGeneratorContext& c) { c = map.Plot(*c.set, 0, 5, 0x3F); }, -1},
        {"plot off the map", [&](FoliageSet&, ClutterGeneratorContext& c) { c = map.Plot(*c.set, 400, -90); }, -1},
        {"no geometry", [](FoliageSet&, ClutterGeneratorContext& c) { c.geometry = nullptr; }, 0},
        {"more rows than candidates", [&](FoliageSet&, ClutterGeneratorContext& c) { c = map.Points(*c.set, many, 4); },
         -1},
        {"positions not numbers",
         [&](FoliageSet&, ClutterGeneratorContext& c) { c = map.Points(*c.set, nans, 4, 2, 3); }, -1},
        {"columns past the row",
         [&](FoliageSet&, ClutterGeneratorContext& c) { c = map.Points(*c.set, nans, 4, 9, 200); }, -1},
        {"rows of one float", [&](FoliageSet&, ClutterGeneratorContext& c) { c = map.Points(*c.set, nans, 1); }, 0},
        {"no rows", [&](FoliageSet&, ClutterGeneratorContext& c) { c.mode = ClutterMode::Points; }, 0},
        {"no mode", [&](FoliageSet&, ClutterGeneratorContext& c) { c.mode = ClutterMode::None; }, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Exclusive plants with a count of 600, together with the three clip and height flags,
        // send the ordinary cases through overlap, river, slope and terrain handling.
        FoliageSet set = MakeSet({Plant(600, 0, 0), Plant(10, 1)});
        set.flags = kFoliageTerrainHeight | kFoliageClipRiver | kFoliageClipSloped;
        set.inverseEdgeFalloff = 3.0f;
        ClutterGeneratorContext context = map.Plot(set, 10, 8, 0x15);
        context.heights = &map.heights;
        context.fog = &map.fog;
        context.blockers = &map.blockers;
        c.change(set, context);
        const auto run = Generate(context);
        EXPECT_LE(run->count, kClutterMaxCandidates);
        if (std::string(c.name) == "more rows than candidates")
        {
            // 600 rows are offered, and the candidates must stop at the limit.
            EXPECT_EQ(run->candidateCount, kClutterMaxCandidates);
        }
        if (c.expected >= 0)
        {
            EXPECT_EQ(run->count, static_cast<uint32_t>(c.expected));
        }
        // Whatever the input, a plant index must lie within the group's count, because readers use
        // it to look up the plant.
        for (uint32_t i = 0; i < run->count; ++i)
            EXPECT_LT(run->plants[i], set.groups[1].plantCount);
    }
}
} // namespace ClutterGeneratorTests
