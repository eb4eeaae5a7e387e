// The visual builder's rules that need no vis system: intact blocks, attachment culling, the
// footprint mesh and the state names.
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisualBuilder.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace VisualBuilderTests
{
using Cull = LandmarkAttachmentCullMode;
// The first three are words with a meaning of their own in resource matching. The other two are
// ordinary resources that must match by equality.
const uint32_t kNoResource = Platform::HashString("NONE");
const uint32_t kAnyResource = Platform::HashString("ANY");
const uint32_t kDontCareResource = Platform::HashString("DON'T CARE");
const uint32_t kIron = Platform::HashString("RESOURCE_IRON");
const uint32_t kHorses = Platform::HashString("RESOURCE_HORSES");
} // namespace VisualBuilderTests

using namespace VisualBuilderTests;

// Below full damage the count is (1 - 0.95 x damage) x blocks, truncated, so 0.999 still leaves 1
// of 20 (1.019). Damage of 1 or more gives 0, although the formula alone would leave 1 at exactly
// 1. Negative damage is held to the full count, and NaN leaves nothing standing.
TEST(LandmarkVisualBuilder, IntactBlocksStayWithinTheBlockCount)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float damage;
        uint32_t blocks, intact;
    } cases[] = {
        {0.5f, 20, 10}, // (1 - 0.475) x 20 = 10.5, truncated
        {0.0f, 20, 20}, {1.0f, 20, 0}, {2.0f, 20, 0},  {0.999f, 20, 1}, {-1.0f, 20, 20}, // would be 39
        {nan, 20, 0},   {inf, 20, 0},  {-inf, 20, 20}, {0.5f, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LandmarkVisuals::IntactBlockCount(c.damage, c.blocks), c.intact)
            << "damage " << c.damage << ", " << c.blocks << " blocks";
}

TEST(LandmarkVisualBuilder, AttachmentsAreCulledByModeResourceAndPlace)
{
    // The first argument is what the attachment asks for, the second what the plot has. "DON'T
    // CARE" accepts a plot without a resource, which "ANY" does not.
    EXPECT_TRUE(LandmarkVisuals::ResourceMatches(kDontCareResource, kNoResource));
    EXPECT_TRUE(LandmarkVisuals::ResourceMatches(kIron, kIron));
    EXPECT_FALSE(LandmarkVisuals::ResourceMatches(kIron, kHorses));
    EXPECT_TRUE(LandmarkVisuals::ResourceMatches(kAnyResource, kHorses)) << "\"ANY\" on any resource";
    EXPECT_FALSE(LandmarkVisuals::ResourceMatches(kAnyResource, kNoResource)) << "but not on none";
    // The modes differ in what they overlook. Optional needs a matching resource, a free place and
    // nothing blocking; Important overlooks the blocking; Permanent overlooks the place as well.
    // None overlooks a resource that does not match.
    struct Case
    {
        const char* name;
        Cull cull;
        bool match, free, blocked, kept;
    } cases[] = {
        {"optional, free and clear", Cull::Optional, true, true, false, true},
        {"optional over a wall or city block", Cull::Optional, true, true, true, false},
        {"important over a wall", Cull::Important, true, true, true, true},
        {"important on a river bank outside the plot", Cull::Important, true, false, false, false},
        {"permanent anywhere", Cull::Permanent, true, false, true, true},
        {"permanent of another resource", Cull::Permanent, false, true, false, false},
        {"no cull mode", Cull::Invalid, true, true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LandmarkVisuals::AcceptsAttachment(c.cull, c.match, c.free, c.blocked), c.kept) << c.name;
}

TEST(LandmarkVisualBuilder, FootprintsJoinUnderTheirTransformsWithinSixteenBitIndices)
{
    const ZhqVector2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint16_t squareIndices[6] = {0, 1, 2, 0, 2, 3};
    // The square has points 0 to 3, so index 4 is the first one out of range.
    const uint16_t pastTheEnd[3] = {0, 1, 4};
    const uint16_t partial[4] = {0, 1, 2, 3};
    // The indices used with these points are valid, so the number of points is the only reason to
    // refuse the part.
    std::vector<ZhqVector2> huge(70000, ZhqVector2{0, 0});
    std::vector<uint16_t> hugeIndices = {0, 1, 2};
    auto part = [](const ZhqVector2* p, uint32_t n, const uint16_t* i, uint32_t m, float dx) {
        LandmarkVisuals::FootprintPart f;
        f.points = p;
        f.pointCount = n;
        f.indices = i;
        f.indexCount = m;
        ZhqMatrixRow::SetIdentity(f.transform);
        // The last row holds the translation, so dx moves the part along x.
        f.transform.mRow3 = {dx, 0, 0, 1};
        return f;
    };
    std::vector<ZhqVector2> points;
    std::vector<uint16_t> indices;

    const LandmarkVisuals::FootprintPart two[] = {part(square, 4, squareIndices, 6, 0),
                                                  part(square, 4, squareIndices, 6, 10)};
    ASSERT_TRUE(LandmarkVisuals::BuildFootprint(two, 2, points, indices));
    ASSERT_EQ(points.size(), 8u);
    // Point 6 is the third corner of the second square, (1, 1), moved by 10 to x = 11.
    EXPECT_EQ(points[6].x, 11.0f) << "the second part moved by its transform";
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6, indices.end()), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}))
        << "offset by the points written before";

    // The order matters. The first two parts are skipped one by one, but the oversized one ends
    // the build, so the good square after it is not reached.
    const LandmarkVisuals::FootprintPart hostile[] = {
        part(square, 4, pastTheEnd, 3, 0),                  // an index past its points
        part(square, 4, partial, 4, 0),                     // not whole triangles
        part(huge.data(), 70000, hugeIndices.data(), 3, 0), // more than 16-bit indices reach
        part(square, 4, squareIndices, 6, 0)};
    EXPECT_FALSE(LandmarkVisuals::BuildFootprint(hostile, 4, points, indices))
        << "the bad parts are refused and the square after the oversized one is left out: no blocker";
    // The vectors still held two squares from the build above, so a failed build must also clear
    // what it was given.
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(indices.empty());
    EXPECT_TRUE(LandmarkVisuals::BuildFootprint(&hostile[3], 1, points, indices)) << "alone it fits";

    // Parts fill up to 65,535 points and the one that would pass it stops the build.
    std::vector<ZhqVector2> many(65532, ZhqVector2{0, 0});
    // 65,532 + 3 = 65,535 points still fit. The last square would make 65,539, so it is left out,
    // and the build succeeds with what came before it.
    const LandmarkVisuals::FootprintPart full[] = {part(many.data(), 65532, hugeIndices.data(), 3, 0),
                                                   part(square, 3, squareIndices, 3, 0),
                                                   part(square, 4, squareIndices, 6, 0)};
    ASSERT_TRUE(LandmarkVisuals::BuildFootprint(full, 3, points, indices));
    EXPECT_EQ(points.size(), 65535u);
    for (uint16_t index : indices)
        ASSERT_LT(index, points.size());
}

TEST(LandmarkVisualBuilder, StateNamesFollowActivationAndRiverFlow)
{
    EXPECT_EQ(LandmarkVisuals::StateHash(kStatePillaged), Platform::HashString("PILLAGED"));
    // Only a single known state has a name. Unset (255) and a mix of bits fall back to "ANY".
    EXPECT_EQ(LandmarkVisuals::StateHash(kStateUnset), Platform::HashString("ANY"));
    EXPECT_EQ(LandmarkVisuals::StateHash(3), Platform::HashString("ANY")) << "two bits at once";
    LandmarkRecord landmark;
    landmark.applied.state = kStateWorked;
    EXPECT_EQ(LandmarkVisuals::LandmarkStateHash(landmark), Platform::HashString("WORKED"));
    // Activation takes the place of the state's name, though the applied state is still worked.
    landmark.applied.activated = 1;
    EXPECT_EQ(LandmarkVisuals::LandmarkStateHash(landmark), Platform::HashString("ACTIVATED"));

    DistrictBuildingArt mill;
    mill.placement = BuildingPlacementRule::Riverside;
    BuildingRecord building;
    // The record only points to the art, so changing the placement rule further down changes the
    // result without setting this again.
    building.art = &mill;
    building.applied.state = kStateWorked;
    // The flow ending needs both a riverside rule and the worked state: side 1 gives left and side
    // 0 gives right. Without either condition the plain state name is used.
    building.flowSide = 1;
    EXPECT_EQ(LandmarkVisuals::BuildingStateHash(building), Platform::HashString("WORKED_FLOW_LEFT"));
    building.flowSide = 0;
    EXPECT_EQ(LandmarkVisuals::BuildingStateHash(building), Platform::HashString("WORKED_FLOW_RIGHT"));
    building.applied.state = kStateUnworked;
    EXPECT_EQ(LandmarkVisuals::BuildingStateHash(building), Platform::HashString("UNWORKED"));
    mill.placement = BuildingPlacementRule::None;
    building.applied.state = kStateWorked;
    EXPECT_EQ(LandmarkVisuals::BuildingStateHash(building), Platform::HashString("WORKED"));
}

TEST(LandmarkVisualBuilder, TheInfluencingBuildingIsTheNearestFootprintWithinRange)
{
    // A 2 x 2 polygon footprint at the origin, and a model known only by its 4 x 2 bounds at x 20.
    const ZhqVector2 square[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const TZhqUInt2 ranges[1] = {{0, 4}};
    LandmarkEntry polygon;
    polygon.m_Obstruction.nPolygonVertices = 4;
    polygon.m_Obstruction.pPolygonVertices = square;
    polygon.m_Obstruction.nPolygonIndices = 1;
    polygon.m_Obstruction.pPolygonIndices = ranges;
    const ZhqBoundBox box = {{18, -1, 0}, {22, 1, 3}};
    LandmarkEntry bounded;
    // The bounds are used here because this entry has no obstruction polygon.
    bounded.m_pBoundingBoxes = &box;
    bounded.m_nModelCount = 1;
    LandmarkEntry shapeless;
    // The result is an index into this list. Entry 0 has no shape and can never be found. Entry 3
    // has the same shape as entry 1, so a tie shows that the earlier one wins.
    const std::vector<LandmarkVisuals::BuildingAppearance> buildings = {{&shapeless, kStatePillaged, 0},
                                                                        {&polygon, kStatePillaged, 0},
                                                                        {&bounded, kStateWorked, 0},
                                                                        {&polygon, kStateWorked, 0}};
    // Polygons are measured to their nearest edge: (4, 0) is 3 away. Bounds are measured to their
    // centre less half the shorter side: (24, 0) is 4 - 1 = 3 away, and (15, 0) is 5 - 1 = 4 from
    // the bounds but 14 from the polygon. The range is inclusive, as (1, 11) is exactly 10 from
    // the polygon.
    struct Case
    {
        const char* name;
        ZhqVector2 at;
        float range;
        int32_t found;
    } cases[] = {
        {"beside the polygon's edge", {4, 0}, 10, 1},
        {"on the edge itself, first of two alike", {1, 0}, 10, 1},
        {"inside the polygon: the nearest edge", {0.5f, 0}, 0.6f, 1},
        {"out of range", {14, 14}, 10, -1},
        {"just in range of the polygon", {1, 11}, 10, 1},
        {"near the bounds: centre distance less half the shorter side", {24, 0}, 3.1f, 2},
        {"inside the bounds counts as on it", {20, 0}, 0.5f, 2},
        {"between both, nearer the bounds", {15, 0}, 10, 2},
        {"no range", {4, 0}, 0, -1},
        {"not-a-number position", {std::nanf(""), 0}, 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LandmarkVisuals::FindInfluencingBuilding(buildings, c.at, c.range), c.found) << c.name;
    // An empty list gives the same -1 as a list with nothing in range.
    EXPECT_EQ(LandmarkVisuals::FindInfluencingBuilding({}, {0, 0}, 10), -1);
}

TEST(LandmarkVisualBuilder, TheCityBlockerCoversEveryBlockWithAMargin)
{
    CityBlockEntry square; // a standard kind
    square.m_eShape = 1;
    CityBlockEntry unset; // kind 0 takes kind 1's outline
    unset.m_eShape = 0;
    ZhqBoundBox box{{-2, -1, 0}, {2, 1, 5}};
    CityBlockEntry packaged; // a package outline: its bounds
    packaged.m_eShape = 9;
    packaged.m_pBoundingBoxes = &box;
    packaged.m_nModelCount = 1;
    LandmarkEntry plain = {}; // not a city block at all: its bounds too
    plain.m_pBoundingBoxes = &box;
    plain.m_nModelCount = 1;
    // The margin runs along the corner's diagonal, so each axis gains 4 / sqrt(2) = 2.83 and d is
    // about 13.33. Bounds are instead grown by the full 4 on each axis: x from 100 - 2 - 4 = 94 to
    // 106, y from -5 to 5.
    const float d = 10.5f + 4.0f / std::sqrt(2.0f); // a square's corner pushed 4 out
    struct Case
    {
        const char* name;
        const LandmarkEntry* model;
        float angle;
        std::vector<ZhqVector2> points;
        std::vector<uint16_t> indices;
    } cases[] = {
        {"square", &square, 0.0f, {{100 - d, -d}, {100 - d, d}, {100 + d, d}, {100 + d, -d}}, {0, 1, 2, 1, 2, 3}},
        {"kind 0 as a square",
         &unset,
         0.0f,
         {{100 - d, -d}, {100 - d, d}, {100 + d, d}, {100 + d, -d}},
         {0, 1, 2, 1, 2, 3}},
        {"package bounds grown by 4", &packaged, 0.0f, {{94, -5}, {106, -5}, {106, 5}, {94, 5}}, {0, 1, 2, 0, 2, 3}},
        {"a plain landmark's bounds", &plain, 0.0f, {{94, -5}, {106, -5}, {106, 5}, {94, 5}}, {0, 1, 2, 0, 2, 3}},
        {"turned a quarter", &packaged, 1.5707964f, {{105, -6}, {105, 6}, {95, 6}, {95, -6}}, {0, 1, 2, 0, 2, 3}},
        {"no model", nullptr, 0.0f, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DistrictBlock block;
        block.model = c.model;
        // Away from the origin, so an outline turned about the origin instead of the block's own
        // centre would land elsewhere. In the quarter turn the corner offset (-6, -5) becomes (5,
        // -6), which gives (105, -6).
        block.x = 100.0f;
        block.angle = c.angle;
        const std::vector<DistrictBlock> blocks = {block};
        // One pointer for each district. The call takes a list of block lists, so several
        // districts can share one blocker.
        const std::vector<DistrictBlock>* sets[] = {&blocks};
        std::vector<ZhqVector2> points;
        std::vector<uint16_t> indices;
        // The return value says whether there is any mesh, so the case without a model expects
        // false and empty vectors.
        EXPECT_EQ(LandmarkVisuals::BuildCityBlockerMesh(sets, 1, points, indices), !c.points.empty());
        // This must stop the test on a mismatch, as the loop below indexes both lists.
        ASSERT_EQ(points.size(), c.points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_NEAR(points[i].x, c.points[i].x, 1e-3f) << i;
            EXPECT_NEAR(points[i].y, c.points[i].y, 1e-3f) << i;
        }
        EXPECT_EQ(indices, c.indices);
    }
}

// A walled district's outline stands for its core blocks: a fan over the outline's corners
// (its even points), then the district's other blocks as without an outline.
TEST(LandmarkVisualBuilder, TheCityBlockerFollowsAWalledDistrictsOutline)
{
    CityBlockEntry square;
    square.m_eShape = 1;
    DistrictBlock core;
    core.model = &square;
    core.core = 1;
    // A copy of the core block with the flag cleared and moved to x = 100, far enough away to tell
    // their corners apart.
    DistrictBlock outer = core;
    outer.core = 0;
    outer.x = 100.0f;
    const std::vector<DistrictBlock> blocks = {core, outer};
    const auto ring = [](uint32_t corners) {
        WorldView::DistrictOutline outline;
        for (uint32_t c = 0; c < corners; ++c)
        {
            // The last corner's next angle is a full turn, so the ring closes on its first corner
            // and six corners give 12 points.
            const float a = 6.2831853f * float(c) / float(corners), b = 6.2831853f * float(c + 1) / float(corners);
            const ZhqVector3 corner = {20 * std::cos(a), 20 * std::sin(a), 1.0f};
            const ZhqVector3 next = {20 * std::cos(b), 20 * std::sin(b), 1.0f};
            outline.points.push_back(corner);
            outline.points.push_back({(corner.x + next.x) / 2, (corner.y + next.y) / 2, 1.0f}); // an edge midpoint
        }
        return outline;
    };
    const WorldView::DistrictOutline hexagon = ring(6), twoCorners = ring(2);
    // Every triangle starts at corner 0, so six corners need 4 triangles, or 12 indices.
    const std::vector<uint16_t> fan = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5};
    // An outline replaces the core blocks only if it has at least three corners. With fewer, or
    // with no outline, the core block gets its own square again, which gives 2 x 4 = 8 points.
    struct Case
    {
        const char* name;
        const WorldView::DistrictOutline* outline;
        bool outlinesGiven;
        uint32_t points;
        std::vector<uint16_t> firstIndices; // the rest are the blocks' squares
        uint32_t squares;
    } cases[] = {
        {"walled: the fan, then the outer block only", &hexagon, true, 6 + 4, fan, 1},
        {"no outline: both blocks, as before walls", nullptr, true, 8, {0, 1, 2, 1, 2, 3}, 2},
        {"no outline list at all", nullptr, false, 8, {0, 1, 2, 1, 2, 3}, 2},
        {"an outline of two corners covers nothing: as none", &twoCorners, true, 8, {0, 1, 2, 1, 2, 3}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<DistrictBlock>* sets[] = {&blocks};
        const WorldView::DistrictOutline* outlines[] = {c.outline};
        std::vector<ZhqVector2> points;
        std::vector<uint16_t> indices;
        // Outlines can be missing in two ways, a null entry for one district or no list at all,
        // and both must give the plain squares.
        ASSERT_TRUE(
            LandmarkVisuals::BuildCityBlockerMesh(sets, 1, points, indices, c.outlinesGiven ? outlines : nullptr));
        ASSERT_EQ(points.size(), c.points);
        // Without a usable outline the expected first indices are already one of the squares, so
        // that one is taken off: 6 + 6 x 1 = 12. The walled case has 12 for the fan and 6 for the
        // outer block, 18 in all.
        ASSERT_EQ(indices.size(), c.firstIndices.size() + 6 * (c.squares - (c.outline == &hexagon ? 0 : 1)));
        EXPECT_TRUE(std::equal(c.firstIndices.begin(), c.firstIndices.end(), indices.begin()));
        EXPECT_TRUE(std::all_of(indices.begin(), indices.end(), [&](uint16_t i) { return i < points.size(); }));
        if (c.outline == &hexagon)
        {
            for (uint32_t k = 0; k < 6; ++k)
            {
                // Corner k of the fan is outline point 2k, as the odd points are edge midpoints.
                // The corners are taken without the margin that blocks get.
                EXPECT_NEAR(points[k].x, hexagon.points[2 * k].x, 1e-5f) << k;
                EXPECT_NEAR(points[k].y, hexagon.points[2 * k].y, 1e-5f) << k;
            }
            // The square's own indices 0, 1, 2, 1, 2, 3 are moved up by the fan's 6 points.
            EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 12, indices.end()),
                      (std::vector<uint16_t>{6, 7, 8, 7, 8, 9}));
            // The outer square begins near 100 - 13.3 = 86.7, while the core block's square would
            // reach only to about 13.3.
            for (uint32_t k = 6; k < 10; ++k)
                EXPECT_GT(points[k].x, 80.0f) << "only the outer block's square follows the fan";
        }
    }
}

TEST(LandmarkVisualBuilder, TheCityBlockerStopsBelowSixteenBitIndices)
{
    CityBlockEntry square;
    square.m_eShape = 1;
    DistrictBlock block;
    block.model = &square;
    // 20,000 blocks of 4 corners in two districts: 80,000 points would not fit 16-bit indices.
    const std::vector<DistrictBlock> first(10000, block), second(10000, block);
    // The limit counts across districts: the first gives 40,000 points, so only 6,383 blocks of
    // the second fit.
    const std::vector<DistrictBlock>* sets[] = {&first, &second};
    std::vector<ZhqVector2> points;
    std::vector<uint16_t> indices;
    ASSERT_TRUE(LandmarkVisuals::BuildCityBlockerMesh(sets, 2, points, indices));
    // 65,532 is 4 x 16,383. One block more would make 65,536 points, past the 65,535 limit.
    EXPECT_EQ(points.size(), 65532u) << "whole blocks up to the limit";
    EXPECT_EQ(indices.size(), 65532u / 4 * 6);
    EXPECT_TRUE(std::all_of(indices.begin(), indices.end(), [&](uint16_t i) { return i < points.size(); }));

    // A walled district's outline that would not fit is left out whole as well.
    const std::vector<DistrictBlock> full(65532 / 4, block), none;
    // The blocks of the full district leave room for 3 more points and this ring has 6 corners, so
    // no part of it may be added.
    WorldView::DistrictOutline ring;
    // Each corner is put in twice because only the even points are read as corners; the copies
    // fill the places of the midpoints.
    for (int c = 0; c < 6; ++c)
        ring.points.insert(ring.points.end(), 2, ZhqVector3{float(c % 3), float(c / 3), 0.0f});
    const std::vector<DistrictBlock>* walledSets[] = {&full, &none};
    // Runs in step with the block lists: no outline for the full district, the ring for the one
    // without blocks.
    const WorldView::DistrictOutline* outlines[] = {nullptr, &ring};
    ASSERT_TRUE(LandmarkVisuals::BuildCityBlockerMesh(walledSets, 2, points, indices, outlines));
    // The vectors still held the mesh of the first build, so the same size also shows that a build
    // replaces their contents and does not append.
    EXPECT_EQ(points.size(), 65532u);
    EXPECT_EQ(indices.size(), 65532u / 4 * 6);
}
