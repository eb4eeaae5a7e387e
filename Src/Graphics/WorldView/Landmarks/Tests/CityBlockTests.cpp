// City block layouts, generation and finishing on a small hand-built generator: seeds and
// scores of the layouts, growth stages, fills by mode and ring, culling between districts,
// determinism, the finishing rules and hostile input.
#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Landmarks/CityBlockGeneration.h"
#include "Graphics/WorldView/Landmarks/CityBlockLayouts.h"
#include "Graphics/WorldView/Landmarks/Tests/CityBlockFixture.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkGroundHeight.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "Types/Math/WangHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace CityBlockTests
{
using namespace CityBlockGeneration;

using CityBlockFixture::CityFixture;
using CityBlockFixture::kRadius;
using CityBlockFixture::Map;
using CityBlockFixture::P;

// Pins the layouts' random sequence, spine sizes, score signs and free area. In this map a corner
// lies 60 from the centre, and corners 0 and 2 are 60 x sqrt(3) = 103.9 apart.
TEST(CityBlockLayouts, SeedsScoresAndFreeArea)
{
    const HexTransform hex = HexTransform::FromMap(Map());
    CityGeneratorArt generator;
    generator.spineLengthRange[0] = 1.5f;
    generator.spineLengthRange[1] = 2.0f;
    generator.spineWidthRange[0] = 0.1f;
    generator.spineWidthRange[1] = 0.2f;

    // The same plot draws the same numbers in every game; (4, 7) and (7, 4) do not.
    HexBlockLayout a, b, c;
    a.Create(4, 7, 1.0f, hex);
    b.Create(4, 7, 1.0f, hex);
    c.Create(7, 4, 1.0f, hex);
    // Next advances the generator, so a's number is kept and compared with both others. The
    // swapped coordinates catch a seed that treats x and y alike.
    const uint32_t first = a.Random().Next();
    EXPECT_EQ(first, b.Random().Next());
    EXPECT_NE(first, c.Random().Next());

    // Both edges beside spine 0 (edges 0 and 5) river: the first values and no draws, so spine 1
    // takes the draws spine 0 takes without rivers.
    SpinedBlockLayout plain, river;
    // Bit k of the last argument stands for a river on edge k. Spine k lies between edges k and k
    // - 1, counted round the hex, so bits 0 and 5 give spine 0 two river edges and spines 1 and 5
    // one each.
    plain.Create(4, 7, 1.25f, hex, generator, 0u);
    river.Create(4, 7, 1.25f, hex, generator, (1u << 0) | (1u << 5));
    const float size = (hex.Corner(0) - hex.Corner(2)).Length();
    // Widths are fractions of the distance between corners 0 and 2, about 10.4 here; lengths are
    // multiples of the radius, so spine 0 ends at 1.5 x 60 = 90.
    EXPECT_FLOAT_EQ(river.SpineWidths()[0], 0.1f * size);
    EXPECT_FLOAT_EQ(river.SpineEnds()[0].Length(), 1.5f * kRadius);
    // Spines 1 and 5 have one river edge (second values, no draws either), so spine 2 draws
    // what spine 0 draws without rivers, spine 3 what spine 1 draws.
    for (int k = 0; k < 2; ++k)
    {
        // Equal values two places on show that the river spines used up no random numbers. If a
        // fixed spine drew and threw away a number, the later spines would shift and fail here.
        EXPECT_FLOAT_EQ(river.SpineWidths()[k + 2], plain.SpineWidths()[k]) << k;
        EXPECT_FLOAT_EQ(river.SpineEnds()[k + 2].Length(), plain.SpineEnds()[k].Length()) << k;
    }
    EXPECT_FLOAT_EQ(river.SpineEnds()[1].Length(), 2.0f * kRadius);
    // One river edge: the second values.
    SpinedBlockLayout oneRiver;
    // Edge 0 touches spines 0 and 1, so both take the second width: 0.2 x 103.9 = 20.8.
    oneRiver.Create(4, 7, 1.25f, hex, generator, 1u << 0);
    EXPECT_FLOAT_EQ(oneRiver.SpineWidths()[0], 0.2f * size);
    EXPECT_FLOAT_EQ(oneRiver.SpineWidths()[1], 0.2f * size) << "spine 1 lies between edges 1 and 0";

    // The centre scores +1; a point on corner 0's axis beyond the hex but inside spine 0 scores
    // positive in the spined layout and negative in the hex layout.
    EXPECT_FLOAT_EQ(a.Score(0.0f, 0.0f), 1.0f);
    // 1.3 x 60 = 78 lies past the corner at 60 but short of the river layout's spine end at 90.
    // Three times as far, 234, is past the end of the spine.
    const ZhqVector2 beyond = hex.Corner(0) * 1.3f;
    EXPECT_LT(a.Score(beyond.x, beyond.y), 0.0f);
    EXPECT_GT(river.Score(beyond.x, beyond.y), 0.0f);
    // On this axis the two layouts give the same size of score with opposite signs.
    EXPECT_FLOAT_EQ(-a.Score(beyond.x, beyond.y), river.Score(beyond.x, beyond.y));
    EXPECT_LT(river.Score(beyond.x * 3.0f, beyond.y * 3.0f), 0.0f) << "past the spine's end";

    // Free area: the whole hex without obstacles, nothing when an obstacle covers it.
    CityBlock regions;
    regions.area.scale = 0.1f;
    // 2.598076 is 3 x sqrt(3) / 2, the area of a hexagon of radius 1, so the hex holds about 9353.
    // The measured area may be off by 1%, about 94.
    const float hexArea = 2.598076f * kRadius * kRadius;
    EXPECT_NEAR(BlockLayout::FreeArea(a, regions), hexArea, hexArea * 0.01f);
    // The square reaches 100 to each side and the hex only 60, so no free part remains.
    const ZhqVector2 cover[4] = {{-100, -100}, {-100, 100}, {100, 100}, {100, -100}};
    ASSERT_TRUE(ScaledPolygonSet::AddScaled(regions.area, cover, 4, 4, PolygonOrientation::Clockwise));
    EXPECT_NEAR(BlockLayout::FreeArea(a, regions), 0.0f, 1.0f);
    // The test releases the set behind the regions itself.
    PolygonSet::Release(regions.area.set);
}

// Between two stages the values blend linearly, and outside them the nearest stage holds.
TEST(CityBlockGeneration, GrowthStagesBlendByPopulation)
{
    CityGeneratorArt generator;
    generator.growthStageCount = 2;
    generator.growthStages[0] = {100, 16.0f, 0.2f, 0.4f};
    generator.growthStages[1] = {200, 32.0f, 0.6f, 0.8f};
    struct Row
    {
        float population, area, ratio;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 150 is halfway from 100 to 200: the area is 16 + 0.5 x 16 = 24 and the ratio 0.2 + 0.5 x 0.4
    // = 0.4. Populations under 100 take the first stage and those over 200 the last, however
    // large. NaN must come out as the first stage, not as NaN.
    const Row rows[] = {{150, 24, 0.4f}, {50, 16, 0.2f}, {500, 32, 0.6f},   {100, 16, 0.2f},
                        {200, 32, 0.6f}, {-5, 16, 0.2f}, {1e30f, 32, 0.6f}, {nan, 16, 0.2f}};
    for (const Row& row : rows)
    {
        const GrowthValues g = InterpolateGrowthStage(generator, row.population);
        EXPECT_FLOAT_EQ(g.cityArea, row.area) << row.population;
        EXPECT_FLOAT_EQ(g.fillerRatio, row.ratio) << row.population;
    }
    // The area must be 0 when there is no stage to read.
    CityGeneratorArt none;
    EXPECT_EQ(InterpolateGrowthStage(none, 150).cityArea, 0.0f) << "no stages: nothing";
}

// Checks the finishing helpers one at a time with hand-computed values, without generating a city.
TEST(CityBlockFinishing, CountersTurnsHeightsAndOverlaps)
{
    // Consecutive counters per key, whatever the shape index; a fresh key mixes key and shape.
    GroupCounterTable counters(4);
    // The fixed value pins the hash, which a comparison of two calls could not do. The
    // expectations after it form a chain: each Next on key 0x1234 moves its counter on, so their
    // order matters.
    const uint32_t g = counters.Next(0x1234, 3);
    EXPECT_EQ(g, 0x4101fa7au) << "python: WangPartial(0x1234) ^ WangPartial(3), then x ^ x >> 15";
    EXPECT_EQ(counters.Next(0x1234, 3), g + 1);
    EXPECT_EQ(counters.Next(0x1234, 9), g + 2);
    EXPECT_NE(counters.Next(0x99, 3), g + 3);

    struct Turn
    {
        float angle;
        uint8_t symmetry;
        bool mirrored;
        uint32_t h;
        float expected;
    };
    const float pi = 3.14159265f;
    const uint32_t h3 = Math::Wang32(3); // (h >> 7) & 3 == 3
    // The table needs a hash whose bits 7 and 8 are both set. Should Wang32(3) change, the test
    // stops here instead of failing in the rows that use it.
    ASSERT_EQ((h3 >> 7) & 3u, 3u);
    // Symmetry 2 turns in steps of 90 degrees by bits 7 and 8 of h, symmetry 1 by half turns. The
    // wrapped row gives 6.0 + 1.571 - 6.283 = 1.288. A mirrored block becomes 4 pi - angle, here
    // 11.566; staying above 2 pi is what marks it as mirrored.
    const Turn turns[] = {
        {0.5f, 2, false, h3, 0.5f + 1.5f * pi},                   // a further 270 degrees
        {0.5f, 1, false, 1u << 7, 0.5f + pi},                     // a half turn
        {0.5f, 0, false, h3, 0.5f},                               // no symmetry: no turn
        {6.0f, 2, false, 1u << 7, 6.0f + pi * 0.5f - 6.2831855f}, // wrapped once
        {1.0f, 0, true, 0, 12.566371f - 1.0f},                    // mirrored
    };
    for (const Turn& t : turns)
        EXPECT_NEAR(FinishAngle(t.angle, t.symmetry, t.mirrored, t.h), t.expected, 1e-5f) << t.angle;

    CityGeneratorArt generator;
    generator.blockHeightRange[0] = 2.0f;
    generator.blockHeightRange[1] = 6.0f;
    generator.blockMaxVariation = 1.0f;
    // The height falls from the second range value at the centre to the first at the rim.
    // 0x80000000 is half the 32-bit range, and the result is 2.0 plus half of the variation of 1.
    EXPECT_FLOAT_EQ(BlockHeight(generator, 0.0f, 10.0f, 0), 6.0f) << "centre: the second value";
    EXPECT_FLOAT_EQ(BlockHeight(generator, 10.0f, 10.0f, 0), 2.0f) << "rim: the first";
    EXPECT_NEAR(BlockHeight(generator, 10.0f, 10.0f, 0x80000000u), 2.5f, 1e-6f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0 and 9 both belong to the range. The tolerance below 0 is small: -2.3e-4 is kept and -0.01
    // is not. NaN is turned down.
    for (const auto& [w, kept] :
         std::vector<std::pair<float, bool>>{{9.5f, false},
                                             {0.0f, true},
                                             {9.0f, true},
                                             {-0.01f, false},
                                             {nan, false},
                                             {-2.3e-4f, true}}) // flat land as the sampler rounds it
        EXPECT_EQ(GroundHeightKept(w), kept) << w;

    // Each shape needs a different check. The touching one shares only the edge x = 2, and that
    // counts as overlap. The inner one crosses no edge, so containment is tried both ways round.
    // The crossing one has no vertex inside the square, nor the square in it, so only an edge test
    // finds it. A polygon of no vertices overlaps nothing.
    const ZhqVector2 square[4] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    const ZhqVector2 apart[4] = {{3, 0}, {3, 2}, {5, 2}, {5, 0}};
    const ZhqVector2 touching[4] = {{2, 0}, {2, 2}, {4, 2}, {4, 0}};
    const ZhqVector2 inner[4] = {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0.5f}};
    const ZhqVector2 crossing[4] = {{1, -1}, {1, 3}, {1.5f, 3}, {1.5f, -1}}; // no vertex inside
    EXPECT_FALSE(PolygonsOverlap(square, 4, apart, 4));
    EXPECT_TRUE(PolygonsOverlap(square, 4, touching, 4));
    EXPECT_TRUE(PolygonsOverlap(square, 4, inner, 4));
    EXPECT_TRUE(PolygonsOverlap(inner, 4, square, 4));
    EXPECT_TRUE(PolygonsOverlap(square, 4, crossing, 4));
    EXPECT_FALSE(PolygonsOverlap(square, 0, inner, 4));

    // Occupancy 1 never thins (the threshold stays at or below 1).
    std::vector<BlockInstance> blocks(20);
    // Radii run from 0 to 19 and the positions all differ, so the blocks cover the way from centre
    // to rim.
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        blocks[i].x = float(i) * 13.0f;
        blocks[i].y = float(i) * 7.0f;
        blocks[i].radius = float(i);
    }
    // Nothing is removed here, so the call with occupancy 0 still works on all 20 blocks.
    EXPECT_EQ(ThinByOccupancy(blocks, 1.0f), 0u);
    EXPECT_GT(ThinByOccupancy(blocks, 0.0f), 0u) << "at occupancy 0 the rim thins";
    std::vector<BlockInstance> empty;
    EXPECT_EQ(ThinByOccupancy(empty, 0.0f), 0u);
}

// A block against a district's layout. Its own district: the outline where it has one (a core
// block inside the outline no longer counts), else its core blocks. Another district: its
// outline or its core blocks where it has an outline, else any of its blocks.
TEST(CityBlockFinishing, BlocksOverlapADistrictsOutlineOrItsBlocks)
{
    // A box of 2 x 2 centred on the pivot: a block at (x, y) covers x - 1 to x + 1 and y - 1 to y
    // + 1. The model points to the box, so both must live as long as the blocks do.
    LandmarkEntry model;
    const ZhqBoundBox box = {{-1, -1, 0}, {1, 1, 1}};
    model.m_pBoundingBoxes = &box;
    model.m_nModelCount = 1;
    const auto blockAt = [&](float x, float y, bool core) {
        DistrictBlock block;
        block.model = &model;
        block.x = x;
        block.y = y;
        block.core = core ? 1 : 0;
        return block;
    };
    // A 10 x 10 square outline round the origin, with its edge midpoints as outlines hold them.
    WorldView::DistrictOutline outline;
    for (const ZhqVector3& point : std::vector<ZhqVector3>{
             {-5, -5, 0}, {0, -5, 0}, {5, -5, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}, {-5, 5, 0}, {-5, 0, 0}})
        outline.points.push_back(point);
    // own is the answer for a block of the same district, other for one of another district. With
    // an outline they part at (20, 0): the core block there counts only against another district.
    // Without an outline they part at (30, 0), where the plain block does. The block at (5, 2)
    // covers x from 4 to 6 and so straddles the outline's edge at x = 5.
    struct Case
    {
        const char* name;
        bool outlined;
        float x, y;
        bool own, other;
    } cases[] = {
        {"inside the outline", true, 0, 0, true, true},
        {"across the outline's edge", true, 5, 2, true, true},
        {"outside the outline, on a core block", true, 20, 0, false, true},
        {"outside the outline, on a plain block", true, 30, 0, false, false},
        {"outside everything", true, 50, 50, false, false},
        {"no outline: on a core block", false, 20, 0, true, true},
        {"no outline: on a plain block", false, 30, 0, false, true},
        {"no outline: inside where the outline was", false, 0, 0, false, false},
    };
    for (const Case& c : cases)
    {
        // A fresh district per case, so an outline from one row cannot reach the next.
        DistrictRecord district;
        district.blocks = {blockAt(20, 0, true), blockAt(30, 0, false)};
        if (c.outlined)
            district.outline = outline;
        const DistrictBlock block = blockAt(c.x, c.y, false);
        ZhqVector2 corners[4];
        // At angle 0 the corners match the box of the block passed to the second check, so both
        // judge the same place.
        ASSERT_TRUE(BlockCorners(&model, c.x, c.y, 0.0f, corners));
        EXPECT_EQ(BlockOverlapsOwnDistrict(corners, district), c.own) << c.name;
        EXPECT_EQ(BlockOverlapsDistrict(block, district), c.other) << c.name;
    }
    // An outline of fewer than three points holds nothing, though its edge still counts.
    WorldView::DistrictOutline line;
    line.points = {{-5, 0, 0}, {5, 0, 0}};
    // This one lies at y from 2 to 3, clear of the edge on y = 0; the next straddles that edge.
    const ZhqVector2 away[4] = {{-1, 2}, {1, 2}, {1, 3}, {-1, 3}};
    const ZhqVector2 across[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    EXPECT_FALSE(PolygonOverlapsOutline(away, 4, line));
    EXPECT_TRUE(PolygonOverlapsOutline(across, 4, line));
    EXPECT_FALSE(PolygonOverlapsOutline(across, 4, WorldView::DistrictOutline{}));

    // The fill's cull keeps, in order, the blocks clear of the outline.
    DistrictRecord walled;
    // With no blocks in this district, only its outline can cull.
    walled.outline = outline;
    CityBlockFill fill;
    // The block at 0 lies inside the outline and the one at 4.5 covers 3.5 to 5.5, across the edge
    // at 5, so both go. 12 and 15 start at 11 and 14 and stay. Mixing the order shows that the
    // survivors keep theirs.
    for (const float x : {0.0f, 12.0f, 4.5f, 15.0f})
    {
        BlockInstance instance;
        instance.model = &model;
        instance.x = x;
        fill.blocks.push_back(instance);
    }
    EXPECT_EQ(CullByDistrictLayout(fill, walled), 2u);
    ASSERT_EQ(fill.blocks.size(), 2u);
    EXPECT_EQ(fill.blocks[0].x, 12.0f);
    EXPECT_EQ(fill.blocks[1].x, 15.0f);
}

// Shows which point is sampled, on a slope where each x has its own height.
TEST(CityBlockFinishing, AThreeByOneModelSamplesOnePoint)
{
    Engine::TerrainHeightParameters parameters;
    // 101 samples over 100 units put one on each whole unit, so a sample's index is its x and
    // reading at x = 40 gives 40.
    parameters.width = 101;
    parameters.height = 101;
    parameters.maxX = 100.0f;
    parameters.maxY = 100.0f;
    Engine::TerrainHeightSampler heights;
    ASSERT_TRUE(heights.Initialize(parameters, nullptr));
    for (uint32_t y = 0; y < 101; ++y)
        for (uint32_t x = 0; x < 101; ++x)
            heights.GetGrid().SetSample(x, y, static_cast<float>(x)); // height = x
    ZhqBoundBox box{{0, 0, 0}, {3, 1, 1}};
    LandmarkEntry model;
    model.m_pBoundingBoxes = &box;
    model.m_nModelCount = 1;
    ZhqMatrixRow at = ZhqMatrixRow::Identity();
    // The model stands at (40, 50) and its box starts at the pivot. Sampling the middle of the box
    // would give 41.5 instead of 40.
    at.mRow3 = {40.0f, 50.0f, 0.0f, 1.0f};
    // floor(3 x 0.5) = 1 and floor(1 x 0.5) = 0 -> 1: only the bounds' minimum corner.
    EXPECT_FLOAT_EQ(
        LandmarkVisuals::GroundHeightForModel(at, &model, &heights, TerrainFollowMode::AverageHeight, 0.5f, false),
        40.0f);
}

// Checks a's blocks against b only. The district check treats outline, core and plain blocks
// differently, so callers ask both ways round.
bool AnyOverlap(const DistrictRecord& a, const DistrictRecord& b)
{
    for (const DistrictBlock& block : a.blocks)
        if (BlockOverlapsDistrict(block, b))
            return true;
    return false;
}

// Each case builds its own city and shares nothing with the others. The lambdas capture nothing,
// so they convert to plain function pointers.
TEST(CityBlockGeneration, DistrictsFillByModeRingAndPopulation)
{
    struct Case
    {
        const char* name;
        void (*run)();
    };
    const Case cases[] = {
        {"a hex district in the ring fills with filler blocks around its plot",
         [] {
             CityFixture f;
             // The city's centre is plot (5, 5), so this is a direct neighbour, in the ring that
             // gets blocks.
             DistrictRecord& d = f.AddDistrict(6, 5);
             const Totals totals = f.Generate();
             ASSERT_GT(d.blocks.size(), 0u);
             // The total must match the blocks the district really holds.
             EXPECT_EQ(totals.placed, d.blocks.size());
             for (const DistrictBlock& block : d.blocks)
             {
                 EXPECT_EQ(block.core, 0);
                 EXPECT_EQ(block.model, &f.filler);
                 EXPECT_EQ(block.visible, 0);
                 // 1.2 x 60 + 12 = 84. The last 12 is just over the filler's half diagonal of
                 // 11.7.
                 EXPECT_LT(std::hypot(block.x - d.position[0], block.y - d.position[1]), 1.2f * kRadius + 12.0f);
                 // No terrain is set in this fixture, so z is the block's own height, within the
                 // range 2 to 6.
                 EXPECT_GE(block.z, 2.0f);
                 EXPECT_LE(block.z, 6.0f + 0.0f);
             }
         }},
        {"a hex district two plots from the centre gets nothing, and empty block bounds",
         [] {
             CityFixture f;
             DistrictRecord& d = f.AddDistrict(7, 5);
             f.Generate();
             EXPECT_TRUE(d.blocks.empty());
             // Empty bounds have each minimum above its maximum, so a test against them finds
             // nothing.
             for (int axis = 0; axis < 3; ++axis)
                 EXPECT_GT(d.blockBounds[axis], d.blockBounds[3 + axis]) << axis;
         }},
        {"a district's block bounds hold every block's model box as placed, and no more",
         [] {
             CityFixture f(CityGeneratorMode::HexSpined);
             DistrictRecord& d = f.AddDistrict(5, 5);
             f.Generate();
             // With a single block the bounds would not show that several boxes are joined.
             ASSERT_GT(d.blocks.size(), 1u);
             // Each block's box corners turned by its angle (mirrored in x above 2 pi) and moved.
             float expected[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
             for (const DistrictBlock& block : d.blocks)
             {
                 const ZhqBoundBox& box = block.model->m_pBoundingBoxes[0];
                 // The mirroring comes before the turn. The extra full turn in a mirrored angle
                 // changes neither cosine nor sine, so the angle is used as it is.
                 const float mirror = block.angle > 6.28318f ? -1.0f : 1.0f;
                 const double c = std::cos(double(block.angle)), s = std::sin(double(block.angle));
                 // Bits 0, 1 and 2 of the corner number choose the maximum in x, y and z.
                 for (int corner = 0; corner < 8; ++corner)
                 {
                     const double x = (corner & 1 ? box.m_v3Max.x : box.m_v3Min.x) * mirror;
                     const double y = corner & 2 ? box.m_v3Max.y : box.m_v3Min.y;
                     const double p[3] = {x * c - y * s + block.x, x * s + y * c + block.y,
                                          (corner & 4 ? box.m_v3Max.z : box.m_v3Min.z) + double(block.z)};
                     for (int axis = 0; axis < 3; ++axis)
                     {
                         expected[axis] = std::min(expected[axis], float(p[axis]));
                         expected[3 + axis] = std::max(expected[3 + axis], float(p[axis]));
                     }
                 }
             }
             // Compares both ends on each axis, so bounds that are too wide fail as well as bounds
             // that are too tight.
             for (int i = 0; i < 6; ++i)
                 EXPECT_NEAR(d.blockBounds[i], expected[i], 1e-3f) << i;
         }},
        {"a spined district in the ring gets core blocks, then spined ones, in one pass",
         [] {
             CityFixture f(CityGeneratorMode::HexSpined);
             // The centre plot itself also gets blocks.
             DistrictRecord& d = f.AddDistrict(5, 5);
             f.Generate();
             size_t core = 0, outer = 0;
             for (const DistrictBlock& block : d.blocks)
                 (block.core ? core : outer) += 1;
             EXPECT_GT(core, 0u);
             EXPECT_GT(outer, 0u);
             // The counts alone would pass in any order; this checks that a core block leads the
             // list.
             EXPECT_EQ(d.blocks.front().core, 1) << "core blocks are handed over first";
         }},
        {"more people, more blocks",
         [] {
             size_t counts[3];
             // One population under the first stage, one between the two and one past the last:
             // areas 16, 24 and 32. The fixture's stages differ only in area.
             const uint32_t populations[3] = {50, 150, 500};
             for (int i = 0; i < 3; ++i)
             {
                 CityFixture f;
                 DistrictRecord& d = f.AddDistrict(6, 5);
                 f.city.appliedPopulation = populations[i];
                 f.Generate();
                 counts[i] = d.blocks.size();
             }
             // Neighbouring steps may tie, since blocks come in whole numbers; only the two ends
             // must differ.
             EXPECT_LE(counts[0], counts[1]);
             EXPECT_LE(counts[1], counts[2]);
             EXPECT_LT(counts[0], counts[2]);
         }},
        {"the same city lays out the same blocks every time",
         [] {
             std::vector<DistrictBlock> runs[2];
             // Two separate cities, so nothing kept in the first can help the second. The blocks
             // are copied out because the fixture clears its districts when it ends.
             for (auto& run : runs)
             {
                 CityFixture f(CityGeneratorMode::HexSpined);
                 f.AddDistrict(5, 5);
                 f.Generate();
                 run = f.districts[0]->blocks;
             }
             // The loop below indexes both runs, so a difference in length must stop the case
             // here.
             ASSERT_EQ(runs[0].size(), runs[1].size());
             for (size_t i = 0; i < runs[0].size(); ++i)
             {
                 EXPECT_EQ(runs[0][i].x, runs[1][i].x);
                 EXPECT_EQ(runs[0][i].y, runs[1][i].y);
                 EXPECT_EQ(runs[0][i].angle, runs[1][i].angle);
                 EXPECT_EQ(runs[0][i].model, runs[1][i].model);
             }
         }},
        {"overlapping blocks leave the later district; the first keeps its whole fill",
         [] {
             // The first district's fill without a neighbour, to compare with its fill beside one.
             size_t alone = 0;
             {
                 CityFixture f(CityGeneratorMode::HexSpined);
                 f.AddDistrict(6, 5);
                 f.Generate();
                 alone = f.districts[0]->blocks.size();
             }
             CityFixture f(CityGeneratorMode::HexSpined);
             DistrictRecord& first = f.AddDistrict(6, 5);
             // The plots are 180 apart along a corner axis. The fixture's spines are 90 to 120
             // long, so the two that face each other meet or cross there, although the hexes do
             // not touch.
             DistrictRecord& second = f.AddDistrict(5, 4);
             const Totals totals = f.Generate();
             // The district added first loses nothing, so the culling falls on the second alone.
             EXPECT_EQ(first.blocks.size(), alone);
             EXPECT_FALSE(AnyOverlap(first, second));
             EXPECT_FALSE(AnyOverlap(second, first));
             EXPECT_GT(totals.culled, 0u) << "the two layouts overlap";
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(CityBlockGeneration, BlocksStandOnlyOnGroundFromZeroToNine)
{
    // Flat ground over the whole fixture map at each height; blocks keep it added to their own.
    // Small models take the highest ground under them but at least 0, so ground below 0 holds them;
    // large ones (layout class 8 and up) take the ground at their pivot as it is, and flat land
    // a hair below 0 (as the sampler rounds a flat map) still holds them.
    struct Ground
    {
        float ground;
        bool large;
        bool stands;
    };
    const Ground grounds[] = {{0.0f, false, true}, {9.5f, false, false},   {-1.0f, false, true}, {4.0f, false, true},
                              {0.0f, true, true},  {-2.3e-4f, true, true}, {-1.0f, true, false}, {9.5f, true, false}};
    for (const auto& [ground, large, stands] : grounds)
    {
        // One height everywhere, so the result does not depend on where a block samples the
        // ground; only the height and the model class matter.
        Engine::TerrainHeightParameters parameters;
        parameters.width = 65;
        parameters.height = 65;
        parameters.maxX = 2048.0f;
        parameters.maxY = 2048.0f;
        Engine::TerrainHeightSampler heights;
        ASSERT_TRUE(heights.Initialize(parameters, nullptr));
        for (uint32_t y = 0; y < 65; ++y)
            for (uint32_t x = 0; x < 65; ++x)
                heights.GetGrid().SetSample(x, y, ground);
        // The context only points to the sampler, so the sampler is declared first and outlives
        // the city.
        CityFixture f;
        f.context.heights = &heights;
        // The same boxes as city-block models of a large layout class.
        CityBlockEntry largeModels[3];
        if (large)
            for (uint32_t k = 0; k < 3; ++k)
            {
                // Read before the reference is redirected below. The block group points to this
                // same array, so the generator sees the large models without being rebuilt.
                const LandmarkEntry& small = *static_cast<const LandmarkEntry*>(f.refs[k].entry);
                largeModels[k].m_eShape = 9;
                largeModels[k].m_pBoundingBoxes = small.m_pBoundingBoxes;
                largeModels[k].m_nModelCount = small.m_nModelCount;
                // The fixture's callback casts the stored void pointer back to LandmarkEntry, so
                // the address must be converted to that type before its type is lost.
                f.refs[k].entry = static_cast<const LandmarkEntry*>(&largeModels[k]);
            }
        DistrictRecord& d = f.AddDistrict(6, 5);
        const Totals totals = f.Generate();
        EXPECT_EQ(!d.blocks.empty(), stands) << ground << (large ? " large" : " small");
        // An empty district alone could mean that nothing was tried; the count shows that blocks
        // were made and then removed.
        if (!stands)
        {
            EXPECT_GT(totals.culled, 0u) << ground;
        }
        // 2 is the lowest height of a block's own. Small models on ground 4 must reach 6, and on
        // ground -1 still 2, because their ground is raised to 0.
        for (const DistrictBlock& block : d.blocks)
            EXPECT_GE(block.z, 2.0f + (large ? ground : std::max(ground, 0.0f))) << ground;
    }
}

// Bad art and extreme values must end in an empty district or a bounded fill, never in an endless
// loop.
TEST(CityBlockGeneration, HostileInputEndsInBoundedTime)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        // Population beyond every stage and a NaN-weighted distribution.
        CityFixture f;
        // The only entry has a weight that is not a number, so no choice by weight is possible.
        const EraDistributionEntry distribution[] = {{WorldViewNames::Landmark::kDefault, 0x55u, nan}};
        f.generator.eraDistribution = distribution;
        f.generator.eraDistributionCount = 1;
        DistrictRecord& d = f.AddDistrict(6, 5);
        // Far above the last stage at 200, whose values then apply.
        f.city.appliedPopulation = 10000;
        f.Generate();
        EXPECT_GT(d.blocks.size(), 0u) << "no usable distribution: the district's own era fills";
        EXPECT_LE(d.blocks.size(), size_t{CityBlockFill::kMaxBlocks});
    }
    {
        // A generator without blocks places nothing.
        CityFixture f;
        CityGeneratorArt empty;
        empty.mode = CityGeneratorMode::HexSpined;
        // The stage asks for a large area, so it is the missing blocks that leave the district
        // empty and not a lack of room.
        empty.growthStageCount = 1;
        empty.growthStages[0] = {1, 64.0f, 0.5f, 0.5f};
        DistrictArt emptyArt;
        emptyArt.generator = &empty;
        DistrictRecord& d = f.AddDistrict(5, 5, &emptyArt);
        EXPECT_EQ(f.Generate().placed, 0u);
        EXPECT_TRUE(d.blocks.empty());
    }
    {
        // Stage values that are not numbers place nothing.
        CityFixture f;
        // Both stages are spoiled, so no blend or clamp can find a usable area.
        f.generator.growthStages[0].cityArea = nan;
        f.generator.growthStages[1].cityArea = nan;
        DistrictRecord& d = f.AddDistrict(6, 5);
        f.city.appliedPopulation = 100;
        f.Generate();
        EXPECT_TRUE(d.blocks.empty());
    }
    {
        // A district on every plot of a 20 x 20 area: only the centre ring fills.
        CityFixture f(CityGeneratorMode::HexSpined);
        // 400 districts, of which only the centre and its ring should cost any layout work.
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                f.AddDistrict(x, y);
        // Set before Generate, which reads it; the fixture's own centre is (5, 5). At (10, 10) the
        // whole ring lies on the map.
        f.city.centrePlot = P(10, 10);
        const auto start = std::chrono::steady_clock::now();
        f.Generate();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        size_t filled = 0;
        for (const auto& d : f.districts)
            filled += d->blocks.empty() ? 0 : 1;
        EXPECT_GT(filled, 0u);
        // The centre and its six neighbours make 7. Fewer is allowed, since culling between
        // districts may empty one.
        EXPECT_LE(filled, 7u);
        // A wide limit on real time: it is there to catch runaway work, not to measure speed.
        EXPECT_LT(seconds, 20.0) << "bounded";
    }
}
// Runs the dump tool as a separate process, so the comparison covers the whole program and not
// just state inside this one.
TEST(CityBlockGeneration, TheGrowingCityDumpIsTheSameEveryRunAndMatchesItsGolden)
{
    const std::string python = WorldViewTest::PythonWith("json");
    ASSERT_FALSE(python.empty());
    const std::string folder = ::testing::TempDir() + "city_blocks_";
    std::string files, svgs;
    // Each run writes to its own folder, and the paths gather in two lists, each path with a space
    // before it, ready to be appended to a command.
    for (int run = 0; run < 2; ++run)
    {
        const std::string sub = folder + std::to_string(run);
        int status = 0;
        const std::string output =
            WorldViewTest::RunCapturingOutput("mkdir -p " + sub + " && " CITY_BLOCKS_DUMP " " + sub, status);
        // Without the output of both runs the comparisons below would mean nothing, so a failed
        // run ends the test.
        ASSERT_EQ(status, 0) << output;
        files += " " + sub + "/city_blocks.json";
        svgs += " " + sub + "/city_blocks.svg";
    }
    int status = 0;
    // cmp compares byte by byte and exits with 0 only for equal files.
    std::string output = WorldViewTest::RunCapturingOutput("cmp" + svgs, status);
    EXPECT_EQ(status, 0) << "the pictures differ: " << output;
    // The script gets the data of both runs in one call.
    output = WorldViewTest::RunCapturingOutput(python + " " LANDMARK_TESTS_DIR "/Fixtures/city_blocks_check.py" + files,
                                               status);
    EXPECT_EQ(status, 0) << output;
    // The exit status alone is not enough: the script must also have reached its closing message.
    EXPECT_NE(output.find("all agree"), std::string::npos) << output;
}
} // namespace CityBlockTests
