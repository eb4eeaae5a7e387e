#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Map/BlockPlacer.h"
#include "Graphics/WorldView/Map/Tests/PolygonTestSupport.h"

#include "Types/Math/TinyMT.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace PolygonTest;

const ZhqVector2 kUnitSquare[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}}; // clockwise
const ZhqVector2 kLongBox[] = {{0, 0}, {0, 1}, {2, 1}, {2, 0}};    // clockwise
// Occupied L: the free pocket at (4, 4) is a square corner of the free space.
const Points kOccupiedL = {{0, 0}, {0, 10}, {4, 10}, {4, 4}, {10, 4}, {10, 0}};

struct Costs
{
    std::vector<ZhqVector2> asked; // positions in block units
    float (*rule)(const ZhqVector2&) = [](const ZhqVector2&) { return 1.0f; };
    Math::TinyMT random{5};
    PlacementCost Get()
    {
        return PlacementCost{this,
                             [](void* user, const float* position, uint8_t) {
                                 auto* self = static_cast<Costs*>(user);
                                 const ZhqVector2 p(position[0] * 0.1f, position[1] * 0.1f);
                                 self->asked.push_back(p);
                                 return self->rule(p);
                             },
                             &random};
    }
};

struct Block
{
    CityBlock block;
    Block() { block.area.scale = 1.0f; }
    ~Block() { PolygonSet::Release(block.area.set); }
    PolygonSet& Set() { return block.area.set; }
};

bool Near(const ZhqVector2& a, const ZhqVector2& b)
{
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}

TEST(BlockPlacerTest, SlotsFollowTheShapesSymmetry)
{
    const struct
    {
        uint8_t symmetry;
        uint8_t entryMask, askedMask;
        uint32_t slots;
    } cases[] = {
        {2, 1, 1, 2}, {1, 1, 1, 4}, {0, 1, 1, 8}, {7, 1, 1, 0}, {0, 2, 1, 0}, {0, 3, 2, 8},
    };
    for (const auto& c : cases)
    {
        const BlockShape shape{kUnitSquare, 4, 0, c.symmetry, 0};
        BlockPlacer placer;
        placer.AddShape(&shape, c.entryMask);
        EXPECT_EQ(placer.SlotCount(c.askedMask), c.slots);
        EXPECT_EQ(placer.HasSlots(c.askedMask), c.slots != 0);
    }
    const BlockShape square{kUnitSquare, 4, 0, 2, 0};
    BlockPlacer placer;
    placer.AddShape(&square, 1);
    placer.CollectCornerCodes();
    EXPECT_EQ(placer.CornerCodes(), std::vector<uint32_t>{95}); // a square corner, seen from outside
}

// The code of a footprint corner worked out on its own: the turn from the edge to the next
// corner to the edge to the previous one, in degrees from 0 to 360, in steps of 1/0.35277778.
uint32_t ReferenceCode(const ZhqVector2& previous, const ZhqVector2& here, const ZhqVector2& next)
{
    const ZhqVector2 toNext = next - here, toPrevious = previous - here;
    const float nl = toNext.Length(), pl = toPrevious.Length();
    if (!(nl > 0.0f && pl > 0.0f))
        return 0;
    const ZhqVector2 u = toNext * (1.0f / nl), w = toPrevious * (1.0f / pl);
    double degrees = std::atan2(u.x * w.y - u.y * w.x, u.x * w.x + u.y * w.y) * 57.29577951308232;
    if (degrees < 0.0)
        degrees += 360.0;
    if (degrees >= 360.0)
        degrees -= 360.0;
    return static_cast<uint32_t>(degrees * 0.35277778);
}

TEST(BlockPlacerTest, CornerCodesFollowTheOutlinesAsTheyAreNow)
{
    // Outlines of 3 to 12 points rewritten in place round after round (known outlines are not
    // worked out again, so changed points at the same address must still count), beside a
    // few fixed shapes so that the placer holds more than it keeps in place.
    std::vector<ZhqVector2> outline(12);
    Math::TinyMT random(11);
    const BlockShape fixed[] = {
        {kUnitSquare, 4, 0, 2, 0}, {kLongBox, 4, 1, 1, 0}, {kUnitSquare, 4, 2, 0, 0}, {kLongBox, 4, 3, 0, 0}};
    for (uint32_t round = 0; round < 60; ++round)
    {
        const uint32_t n = 3 + round % 10;
        for (uint32_t i = 0; i < n; ++i)
        {
            // A star of varying radius keeps every corner distinct; some rounds repeat points.
            const float angle = 6.2831853f * float(i) / float(n);
            const float radius = 2.0f + float(random.Next() % 1000) / 250.0f;
            outline[i] =
                round % 7 == 3 && i == 1 ? outline[0] : ZhqVector2(radius * std::cos(angle), radius * std::sin(angle));
        }
        const BlockShape shape{outline.data(), static_cast<uint16_t>(n), 4, 0, 0};
        BlockPlacer placer;
        const uint32_t fixedCount = round % 5;
        for (uint32_t f = 0; f < fixedCount; ++f)
            placer.AddShape(&fixed[f], 1);
        placer.AddShape(&shape, 2);
        placer.CollectCornerCodes();

        std::vector<uint32_t> expected;
        auto add = [&](const ZhqVector2* points, uint32_t count) {
            for (uint32_t i = 0; i < count; ++i)
                expected.push_back(ReferenceCode(points[(i + count - 1) % count], points[i], points[(i + 1) % count]));
        };
        for (uint32_t f = 0; f < fixedCount; ++f)
            add(fixed[f].points, 4);
        add(outline.data(), n);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        ASSERT_EQ(placer.CornerCodes(), expected) << "round " << round;
        const uint32_t tried[] = {1, 2, 4, 4};
        uint32_t slots = 0;
        for (uint32_t f = 0; f < fixedCount; ++f)
            slots += 2 * tried[f];
        EXPECT_EQ(placer.SlotCount(1), slots) << "round " << round;
        EXPECT_EQ(placer.SlotCount(2), 2 * n) << "round " << round;
    }

    // A corner next to a point past the float range has no angle: code 0, never a cast of NaN.
    const float huge = std::numeric_limits<float>::infinity();
    const ZhqVector2 broken[] = {{0, 0}, {huge, 0}, {0, 1}};
    const BlockShape shape{broken, 3, 0, 0, 0};
    BlockPlacer placer;
    placer.AddShape(&shape, 1);
    placer.CollectCornerCodes();
    EXPECT_EQ(placer.CornerCodes(), std::vector<uint32_t>{0});
}

TEST(BlockPlacerTest, CopiesKeepTheShapesAndAPlacerMovedFromIsEmpty)
{
    // Four shapes stay in place, a fifth moves them all to the heap.
    const BlockShape square{kUnitSquare, 4, 0, 2, 0};
    const BlockShape box{kLongBox, 4, 1, 0, 0};
    for (const uint32_t shapes : {3u, 6u})
    {
        BlockPlacer placer;
        for (uint32_t i = 0; i < shapes; ++i)
            placer.AddShape(i % 2 ? &box : &square, 1);
        placer.CollectCornerCodes();
        const uint32_t slots = placer.SlotCount(1);
        const BlockPlacer copy = placer;
        EXPECT_EQ(copy.SlotCount(1), slots) << shapes;
        EXPECT_EQ(copy.CornerCodes(), placer.CornerCodes()) << shapes;
        BlockPlacer moved = std::move(placer);
        EXPECT_EQ(moved.SlotCount(1), slots) << shapes;
        EXPECT_EQ(moved.CornerCodes(), copy.CornerCodes()) << shapes;
        EXPECT_EQ(placer.SlotCount(1), 0u) << "the placer moved from is empty";
        EXPECT_TRUE(placer.CornerCodes().empty()) << shapes;
        placer.AddShape(&square, 1);
        EXPECT_EQ(placer.SlotCount(1), 2u) << "a placer moved from takes shapes again";
    }
}

TEST(BlockPlacerTest, CodesAndAreasFoundByTheCallerMatchTheCollectedOnes)
{
    // A caller of a few fixed outlines finds their codes and areas once: the placer it fills
    // must hold the codes, slots and placements of one that worked them out itself.
    const ZhqVector2 triangle[] = {{-8.08365f, -7.00005f}, {4.04175f, 13.99995f}, {4.04175f, -7.00005f}};
    const BlockShape shapes[] = {{kUnitSquare, 4, 0, 2, 0}, {kLongBox, 4, 1, 1, 0}, {triangle, 3, 2, 0, 0}};
    for (uint32_t count = 1; count <= 3; ++count)
    {
        BlockPlacer collected, given;
        uint64_t bits[2] = {0, 0};
        for (uint32_t s = 0; s < count; ++s)
        {
            collected.AddShape(&shapes[s], 1);
            given.AddShape(&shapes[s], 1, BlockPlacer::ShapeArea(shapes[s].points, shapes[s].vertexCount));
            uint64_t own[2];
            BlockPlacer::CornerCodeBits(shapes[s].points, shapes[s].vertexCount, own);
            bits[0] |= own[0];
            bits[1] |= own[1];
        }
        collected.CollectCornerCodes();
        given.SetCornerCodes(bits);
        EXPECT_EQ(given.CornerCodes(), collected.CornerCodes()) << count;
        EXPECT_EQ(given.SlotCount(1), collected.SlotCount(1)) << count;
        Block first, second;
        Costs firstCosts, secondCosts;
        PlacementResult a{}, b{};
        ASSERT_TRUE(collected.Place(first.block, firstCosts.Get(), 1, a)) << count;
        ASSERT_TRUE(given.Place(second.block, secondCosts.Get(), 1, b)) << count;
        EXPECT_EQ(a.variantIndex, b.variantIndex) << count;
        EXPECT_EQ(a.area, b.area) << count;
        EXPECT_EQ(a.angle, b.angle) << count;
    }
}

TEST(BlockPlacerTest, AnEmptyBlockTakesItsFirstFootprintAtTheOriginTurned60Degrees)
{
    const BlockShape shapes[] = {{kUnitSquare, 4, 11, 2, 0}, {kLongBox, 4, 12, 2, 0}};
    BlockPlacer placer;
    placer.AddShape(&shapes[0], 1);
    placer.AddShape(&shapes[1], 1);
    placer.CollectCornerCodes();
    Block block;
    Costs costs;
    Math::TinyMT expected(5);
    const uint32_t chosen = expected.Next() % 2;
    PlacementResult result{};
    ASSERT_TRUE(placer.Place(block.block, costs.Get(), 1, result));
    EXPECT_EQ(result.x, 0.0f);
    EXPECT_EQ(result.y, 0.0f);
    EXPECT_EQ(result.angle, 60.0f);
    EXPECT_EQ(result.variantIndex, shapes[chosen].variantIndex);
    EXPECT_EQ(result.serial, 0u);
    EXPECT_EQ(block.block.placementCounter, 1u);
    EXPECT_FLOAT_EQ(result.area, chosen == 0 ? 1.0f : 2.0f);
    EXPECT_EQ(block.Set().contourCount, 1u);
    EXPECT_TRUE(costs.asked.empty());
}

TEST(BlockPlacerTest, AComplementaryCornerIsTriedFirstAndTakesTheFootprint)
{
    const BlockShape square{kUnitSquare, 4, 3, 2, 0};
    BlockPlacer placer;
    placer.AddShape(&square, 1);
    placer.CollectCornerCodes();
    Block block;
    AddContour(block.Set(), kOccupiedL, 1);
    ASSERT_EQ(block.Set().vertices[3].CornerCode(), 95u); // the pocket's corner, (4, 4)
    Costs costs;
    PlacementResult result{};
    ASSERT_TRUE(placer.Place(block.block, costs.Get(), 1, result));
    // Every corner costs 1; the pocket's costs a quarter less, so its footprint is asked first.
    ASSERT_GE(costs.asked.size(), 6u + 4u);
    bool pocketFirst = false;
    for (size_t i = 6; i < 10; ++i)
        pocketFirst = pocketFirst || Near(costs.asked[i], {4, 4});
    EXPECT_TRUE(pocketFirst);
    // The square fills the pocket's corner: area grows by 1 and the outline stays one contour.
    EXPECT_EQ(block.Set().contourCount, 1u);
    EXPECT_NEAR(FilledArea(block.Set(), true), 64.0 + 1.0, 1e-4);
    EXPECT_EQ(result.serial, 0u);
    EXPECT_FLOAT_EQ(result.area, 1.0f);
}

TEST(BlockPlacerTest, RefusedCornersLoseTheMaskAndAreSkippedLater)
{
    const BlockShape square{kUnitSquare, 4, 0, 0, 0};
    BlockPlacer placer;
    placer.AddShape(&square, 1);
    placer.CollectCornerCodes();
    {
        // Every footprint vertex off the block's own corners costs less than nothing.
        Block block;
        AddContour(block.Set(), kOccupiedL, 1);
        const std::vector<uint8_t> before = Snapshot(block.Set());
        Costs costs;
        costs.rule = [](const ZhqVector2& p) {
            for (const auto& corner : kOccupiedL)
                if (std::fabs(p.x - corner.first) < 1e-3f && std::fabs(p.y - corner.second) < 1e-3f)
                    return 1.0f;
            return -1.0f;
        };
        PlacementResult result{};
        EXPECT_FALSE(placer.Place(block.block, costs.Get(), 1, result));
        for (uint32_t v = 0; v < block.Set().vertexCount; ++v)
            EXPECT_EQ(block.Set().vertices[v].Kind() & 1u, 0u);
        EXPECT_EQ(block.Set().vertexCount, 6u);
        EXPECT_EQ(Snapshot(block.Set()).size(), before.size());
        // Later calls with that mask ask about none of those corners.
        costs.asked.clear();
        placer.Place(block.block, costs.Get(), 1, result);
        for (const ZhqVector2& p : costs.asked)
            for (const auto& corner : kOccupiedL)
                EXPECT_FALSE(Near(p, {corner.first, corner.second}) && costs.asked.size() == 1);
    }
    {
        // A corner so sharp that a square's corner plus its own pass 128: never tried.
        Block block;
        AddContour(block.Set(), {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {6, 0}, {5, 3}, {4, 0}}, 0);
        PolygonVertex& sharp = block.Set().vertices[5];
        ASSERT_GT(sharp.CornerCode() + 31u, 128u);
        sharp.packed |= 1u << PolygonVertexBits::kKindShift;
        Costs costs;
        PlacementResult result{};
        EXPECT_FALSE(placer.Place(block.block, costs.Get(), 1, result));
        EXPECT_EQ(costs.asked.size(), 1u); // the corner itself, no footprint
        EXPECT_EQ(sharp.Kind() & 1u, 0u);
    }
}

// A boundary keeps the placer to the corners inside it: those outside are never asked about
// (nor placed at), and a block without one offers every corner.
TEST(BlockPlacerTest, CornersOutsideTheBoundaryAreNeverCandidates)
{
    const BlockShape square{kUnitSquare, 4, 0, 0, 0};
    BlockPlacer placer;
    placer.AddShape(&square, 1);
    placer.CollectCornerCodes();
    // The pocket's corner (4, 4) and the L's inner ones inside; (10, 0), (10, 4), (0, 10), (4, 10) out.
    const ZhqVector2 boundary[4] = {{-1, -1}, {-1, 6}, {6, 6}, {6, -1}};
    for (const bool bounded : {true, false})
    {
        SCOPED_TRACE(bounded ? "bounded" : "unbounded");
        Block block;
        AddContour(block.Set(), kOccupiedL, 1);
        if (bounded)
            block.block.SetBoundary(boundary, 4);
        Costs costs;
        PlacementResult result{};
        ASSERT_TRUE(placer.Place(block.block, costs.Get(), 1, result));
        bool outsideAsked = false;
        for (size_t i = 0; i < std::min<size_t>(costs.asked.size(), 6); ++i)
            outsideAsked = outsideAsked || costs.asked[i].x > 6.0f || costs.asked[i].y > 6.0f;
        EXPECT_EQ(outsideAsked, !bounded) << "the corner costs come first, one a candidate";
        EXPECT_LE(result.x * 0.1f, 6.0f);
    }
    CityBlock block;
    EXPECT_TRUE(block.InBoundary(1e6f, -1e6f)) << "no boundary: no limit";
    block.SetBoundary(boundary, 2);
    EXPECT_TRUE(block.InBoundary(1e6f, -1e6f)) << "under three points: no limit";
    block.SetBoundary(boundary, 4);
    EXPECT_TRUE(block.InBoundary(0.5f, 0.5f));
    EXPECT_FALSE(block.InBoundary(7.0f, 0.5f));
    EXPECT_FALSE(block.InBoundary(std::nanf(""), 0.5f));
}

// Corners a group could not use lose its mask; tagging, when the fill moves to another group,
// gives every corner the new mask again, and without it they stay off.
TEST(BlockPlacerTest, TaggingOffersRefusedCornersToTheNextGroup)
{
    const BlockShape square{kUnitSquare, 4, 0, 0, 0};
    BlockPlacer placer;
    placer.AddShape(&square, 1);
    placer.CollectCornerCodes();
    for (const bool tagged : {false, true})
    {
        SCOPED_TRACE(tagged ? "tagged" : "not tagged");
        Block block;
        AddContour(block.Set(), kOccupiedL, 1);
        Costs refuse;
        refuse.rule = [](const ZhqVector2& p) {
            for (const auto& corner : kOccupiedL)
                if (std::fabs(p.x - corner.first) < 1e-3f && std::fabs(p.y - corner.second) < 1e-3f)
                    return 1.0f;
            return -1.0f;
        };
        PlacementResult result{};
        ASSERT_FALSE(placer.Place(block.block, refuse.Get(), 1, result));
        if (tagged)
            block.block.TagCandidates(1);
        uint32_t offered = 0;
        for (uint32_t v = 0; v < block.Set().vertexCount; ++v)
            offered += (block.Set().vertices[v].Kind() & 1u) != 0 ? 1u : 0u;
        EXPECT_EQ(offered, tagged ? block.Set().vertexCount : 0u);
        Costs costs;
        placer.Place(block.block, costs.Get(), 1, result);
        bool cornerAsked = false;
        for (const ZhqVector2& p : costs.asked)
            for (const auto& corner : kOccupiedL)
                cornerAsked = cornerAsked || Near(p, {corner.first, corner.second});
        EXPECT_EQ(cornerAsked, tagged);
    }
}

TEST(BlockPlacerTest, SlotsThatCompleteTheCornerComeFirstThenByMask)
{
    std::vector<PolygonVertex> corners(6);
    const uint32_t codes[] = {40, 97, 20, 97, 60, 97};
    const uint8_t masks[] = {4, 2, 1, 1, 2, 4};
    std::vector<PlacementSlot> slots;
    for (uint32_t i = 0; i < 6; ++i)
    {
        corners[i].packed = codes[i];
        slots.push_back(PlacementSlot{6, corners.data(), static_cast<uint16_t>(i), 0, masks[i], 1.0f, 0});
    }
    Math::TinyMT random(3);
    BlockPlacer::OrderSlots(31, slots.data(), 6, random); // 97 + 31 = 128
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(codes[slots[i].corner], 97u);
    for (uint32_t i = 3; i < 6; ++i)
        EXPECT_NE(codes[slots[i].corner], 97u);
    for (uint32_t i = 1; i < 3; ++i)
        EXPECT_LE(slots[i - 1].slotMask, slots[i].slotMask);
    for (uint32_t i = 4; i < 6; ++i)
        EXPECT_LE(slots[i - 1].slotMask, slots[i].slotMask);
}

TEST(BlockPlacerTest, OutlinesComeInOrientedScaledAndTagged)
{
    Block block;
    block.block.area.scale = 0.5f;
    const ZhqVector2 counterClockwise[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0.0004f, 0}};
    ASSERT_TRUE(ScaledPolygonSet::AddScaled(block.block.area, counterClockwise, 5, 3, PolygonOrientation::Clockwise));
    ASSERT_EQ(block.Set().contourCount, 1u);
    EXPECT_EQ(block.Set().contours[0].count, 4u); // the near repeat of the first point went
    EXPECT_LT(Math::PolygonSignedArea2D(block.Set().vertices, 4, 1.0f), 0.0f);
    EXPECT_NEAR(FilledArea(block.Set(), true), 4.0, 1e-3); // 2 by 2 at scale 0.5
    EXPECT_EQ(block.Set().vertices[0].Kind(), 3u);

    Block moved;
    ZhqMatrixRow matrix = ZhqMatrixRow::Identity();
    matrix.mRow3.x = 10.0f; // translation of x
    ASSERT_TRUE(ScaledPolygonSet::AddTransformed(moved.block.area, counterClockwise, 4, matrix, 7,
                                                 PolygonOrientation::CounterClockwise, false));
    EXPECT_GT(Math::PolygonSignedArea2D(moved.Set().vertices, 4, 1.0f), 0.0f);
    float left = 1e9f, right = -1e9f;
    for (uint32_t v = 0; v < moved.Set().vertexCount; ++v)
    {
        left = std::fmin(left, moved.Set().vertices[v].x);
        right = std::fmax(right, moved.Set().vertices[v].x);
    }
    EXPECT_NEAR(left, 1.0f, 1e-5f); // (0 + 10) * 0.1
    EXPECT_NEAR(right, 1.4f, 1e-5f);

    EXPECT_FALSE(ScaledPolygonSet::AddScaled(block.block.area, counterClockwise, 2, 3, PolygonOrientation::AsGiven));
    const ZhqVector2 onePoint[] = {{1, 1}, {1, 1.0001f}, {1.0001f, 1}};
    EXPECT_FALSE(ScaledPolygonSet::AddScaled(block.block.area, onePoint, 3, 3, PolygonOrientation::AsGiven));
}

TEST(BlockPlacerTest, AnchorsAndLimits)
{
    // Corner 0 of a unit square on the pocket corner (4, 4), its edge to corner 1 along the
    // block edge toward (4, 10).
    Block block;
    AddContour(block.Set(), kOccupiedL, 1);
    PolygonVertex footprint[4];
    PolygonPlacementOps::Transform(kUnitSquare, 4, footprint, {{0, 0}, 0}, 1.0f, 7);
    const PolygonPlacement placement = PolygonPlacementOps::CornerAnchor(block.Set(), 3, footprint, 4, 0, 1);
    PolygonVertex placed[4];
    PolygonPlacementOps::Place(footprint, 4, placed, placement);
    EXPECT_TRUE(Near({placed[0].x, placed[0].y}, {4, 4}));

    // An inconsistent set, or a vertex past its end, anchors nowhere.
    EXPECT_EQ(PolygonPlacementOps::CornerAnchor(block.Set(), 99, footprint, 4, 0, 0).angle, 0.0f);
    block.Set().contours[0].count = 5;
    const PolygonPlacement none = PolygonPlacementOps::CornerAnchor(block.Set(), 3, footprint, 4, 0, 0);
    EXPECT_EQ(none.position, ZhqVector2(0, 0));
    EXPECT_EQ(none.angle, 0.0f);
    block.Set().contours[0].count = 6;

    // A block past the vertex limit is refused and left as it was.
    Block huge;
    ASSERT_TRUE(PolygonSet::ResizeVertices(huge.Set(), PolygonSet::kMaxVertices + 1));
    const BlockShape square{kUnitSquare, 4, 0, 2, 0};
    BlockPlacer placer;
    placer.AddShape(&square, 1);
    Costs costs;
    PlacementResult result{};
    EXPECT_FALSE(placer.Place(huge.block, costs.Get(), 1, result));
    EXPECT_TRUE(costs.asked.empty());
}
} // namespace
