// The stacking pass: growth in each direction with spacing, wrapping at the limit, children
// that take no room, a pass inside a pass, and hostile sizes.
#include "KilnUI/Controls/Containers/StackLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace StackLayoutTests
{
using KilnUI::StackChild;
using KilnUI::StackSettings;
using KilnUI::StackType;

// A child without outside or hidden marks, whose visible box is its own size. The offset defaults
// to zero, and then totalSize equals size.
StackChild Box(float w, float h, float ax = 0.0f, float ay = 0.0f)
{
    StackChild c;
    c.anchored = ZhqVector2(ax, ay);
    c.size = ZhqVector2(w, h);
    // The offset counts by its magnitude, so a width of 20 at offset -5 gives a total of 25. It is
    // thus never smaller than the size itself for a real offset.
    c.totalSize = ZhqVector2(w + std::fabs(ax), h + std::fabs(ay));
    c.visMax = c.size;
    return c;
}

// Works on a copy, so a shared box can be passed in and reused unmarked in the same list.
StackChild Hidden(StackChild c)
{
    c.hidden = true;
    return c;
}

StackChild Outside(StackChild c)
{
    c.outside = true;
    return c;
}

// Sets the same spacing on both axes and, by default, no wrap direction and no limit. Tests that
// need unequal spacing or size padding change the result afterwards.
StackSettings Settings(StackType growth, float pad, StackType wrap = StackType::None, float limit = 0.0f)
{
    StackSettings s;
    // The setting is a plain integer and not the enum, which is how a later test can store a
    // growth of 99.
    s.growth = static_cast<int32_t>(growth);
    s.wrapGrowth = static_cast<int32_t>(wrap);
    s.wrapLimit = limit;
    s.padding = ZhqVector2(pad, pad);
    return s;
}

std::string Text(const ZhqVector2& v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "(%g,%g)", v.x, v.y);
    return buffer;
}

// Positions (old entries start at (-1, -1)) and the extent, as one text.
std::string Pass(const StackSettings& settings, const std::vector<StackChild>& children)
{
    // The fill value marks entries the pass does not write. Children that take no room, hidden or
    // zero-sized on an axis, must still read (-1,-1) afterwards.
    std::vector<ZhqVector2> positions(children.size(), ZhqVector2(-1.0f, -1.0f));
    const KilnUI::StackPassResult r =
        KilnUI::RunStackPass(settings, children.data(), children.size(), positions.data(), ZhqVector2());
    std::string text;
    for (const ZhqVector2& p : positions)
        text += Text(p) + " ";
    return text + "size " + Text(r.extent);
}

TEST(StackLayout, PlacesChildrenAsTheTableSays)
{
    StackSettings padded = Settings(StackType::Down, 5.0f);
    // Set on y alone, so the extent grows from 70 to 73 while the width and the positions stay as
    // they were.
    padded.sizePadding = ZhqVector2(0.0f, 3.0f);
    const StackSettings wrapRight = Settings(StackType::Right, 10.0f, StackType::Down, 100.0f);
    // "left" gives each child's left edge: -10, then -10 - 2 - 20 = -32. In "wrap at the limit"
    // two children reach 2 * (40 + 10) = 100 and stay; the third goes below the taller of them at
    // 25 + 10 = 35. In "negative offset mid-pass" the first child moves the cursor by 10 - 15 + 5
    // = 0, so the cursor is back at the start although the row is not empty. The second, 200 high
    // against a limit of 100, must still wrap, to x = 60 + 5 = 65.
    struct Case
    {
        const char* name;
        StackSettings settings;
        std::vector<StackChild> children;
        const char* expected;
    } cases[] = {
        {"down",
         Settings(StackType::Down, 5.0f),
         {Box(8, 10), Box(8, 20), Box(8, 30)},
         "(0,0) (0,15) (0,40) size (8,70)"},
        {"down, size padding once", padded, {Box(8, 10), Box(8, 20), Box(8, 30)}, "(0,0) (0,15) (0,40) size (8,73)"},
        {"up",
         Settings(StackType::Up, 5.0f),
         {Box(8, 10), Box(8, 20), Box(8, 30)},
         "(0,-10) (0,-35) (0,-70) size (8,70)"},
        {"left", Settings(StackType::Left, 2.0f), {Box(10, 4), Box(20, 4)}, "(-10,0) (-32,0) size (32,4)"},
        {"right", Settings(StackType::Right, 2.0f), {Box(10, 4), Box(20, 4)}, "(0,0) (12,0) size (32,4)"},
        // The second child ends exactly at the limit with its spacing: no wrap; the third wraps
        // below the row's tallest child plus the spacing.
        {"wrap at the limit",
         wrapRight,
         {Box(40, 20), Box(40, 25), Box(40, 20), Box(40, 20)},
         "(0,0) (50,0) (0,35) (50,35) size (90,55)"},
        // A child longer than the limit starts a row and stays alone there.
        {"too long", wrapRight, {Box(40, 20), Box(150, 20), Box(40, 20)}, "(0,0) (0,30) (0,60) size (150,80)"},
        {"hidden and zero-size",
         Settings(StackType::Down, 5.0f),
         {Box(8, 10), Hidden(Box(8, 50)), Box(0, 50), Box(8, 0), Box(8, 20)},
         "(0,0) (-1,-1) (-1,-1) (-1,-1) (0,15) size (8,35)"},
        {"outside-anchored",
         Settings(StackType::Down, 5.0f),
         {Box(8, 10), Outside(Box(90, 90)), Box(8, 20)},
         "(0,0) (0,0) (0,15) size (8,35)"},
        {"no children", Settings(StackType::Down, 5.0f), {}, "size (0,0)"},
        // A first child whose negative offset leaves the cursor at the origin: the next one
        // still wraps beside it, not on top of it.
        {"negative offset mid-pass",
         Settings(StackType::Down, 5.0f, StackType::Right, 100.0f),
         {Box(60, 10, 0, -15), Box(20, 200)},
         "(0,0) (65,0) size (85,200)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pass(c.settings, c.children), c.expected) << c.name;
}

// A placer keeps its cursor and row height between calls to Place. Another pass run between two
// calls must not touch that state.
TEST(StackLayout, PassInsideAPassLeavesTheOuterRowsAlone)
{
    const StackSettings outer = Settings(StackType::Right, 10.0f, StackType::Down, 100.0f);
    const std::vector<StackChild> children = {Box(40, 20), Box(40, 30), Box(40, 20), Box(40, 20)};
    std::vector<ZhqVector2> alone;
    KilnUI::StackPlacer reference(outer);
    // The undisturbed run provides the reference positions. The third child wraps below the row's
    // tallest one, to y = 30 + 10 = 40.
    for (const StackChild& c : children)
        alone.push_back(reference.Place(c));

    KilnUI::StackPlacer placer(outer);
    // Much taller than the outer children, so a row height leaking from the inner pass would push
    // the outer rows visibly apart.
    const std::vector<StackChild> inner = {Box(5, 500), Box(5, 500), Box(5, 500)};
    std::vector<ZhqVector2> innerPositions(inner.size());
    for (size_t i = 0; i < children.size(); ++i)
    {
        // A nested stack lays itself out while the outer one is between two children.
        KilnUI::RunStackPass(Settings(StackType::Down, 1.0f, StackType::Right, 600.0f), inner.data(), inner.size(),
                             innerPositions.data(), ZhqVector2());
        EXPECT_EQ(Text(placer.Place(children[i])), Text(alone[i])) << i;
    }
    // Shows that the inner pass really wrapped: a second child of 500 passes the limit of 600, so
    // it starts a new column at x = 5 + 1 = 6.
    EXPECT_EQ(Text(innerPositions[1]), "(6,0)");
}

TEST(StackLayout, HostileChildrenStayInBounds)
{
    std::vector<StackChild> many(10000, Box(7, 3));
    std::vector<ZhqVector2> positions(many.size());
    const KilnUI::StackPassResult r = KilnUI::RunStackPass(Settings(StackType::Right, 1.0f, StackType::Down, 100.0f),
                                                           many.data(), many.size(), positions.data(), ZhqVector2());
    // 12 children 8 apart per row; 834 rows 4 apart.
    EXPECT_EQ(Text(positions[12]), "(0,4)");
    // The width is 12 * 8 - 1 = 95 and the height 834 * 4 - 1 = 3335; the last row holds the
    // remaining four children.
    EXPECT_EQ(Text(r.extent), "(95,3335)");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<StackChild> odd = {Box(8, 10), Box(nan, nan), Box(8, 10)};
    std::vector<ZhqVector2> oddPositions(odd.size());
    KilnUI::RunStackPass(Settings(StackType::Down, 5.0f, StackType::Right, 50.0f), odd.data(), odd.size(),
                         oddPositions.data(), ZhqVector2());
    // Only the child placed before the NaN one has a fixed position; the pass just has to get
    // through the others.
    EXPECT_EQ(Text(oddPositions[0]), "(0,0)");

    const StackChild unknown = Box(8, 10);
    StackSettings bad = Settings(StackType::Down, 5.0f);
    // Outside the known directions, which run from 0 to 4. The cursor does not move for it, so two
    // children in a row both land at the origin.
    bad.growth = 99;
    KilnUI::StackPlacer placer(bad);
    EXPECT_EQ(Text(placer.Place(unknown)), "(0,0)");
    EXPECT_EQ(Text(placer.Place(unknown)), "(0,0)");
}

// The per-direction fast pass against the placer, child by child, over seeded random
// children (negative offsets, hidden, outside and zero-sized ones among them).
TEST(StackLayout, FastPassMatchesThePlacerInEveryDirection)
{
    // A fixed seed makes a failure repeat on the next run with the same build.
    std::mt19937 random(551);
    // Both ends are included. The engine is captured by reference, so each call moves the one
    // shared sequence on.
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Covers 0 to 4 for both directions, with 0 meaning none, and includes pairs where growth and
    // wrap are equal or on the same axis.
    for (int growth = 0; growth <= 4; ++growth)
        for (int wrap = 0; wrap <= 4; ++wrap)
            for (const float limit : {0.0f, 45.0f, 120.0f})
            {
                std::vector<StackChild> children;
                for (int i = 0; i < 60; ++i)
                {
                    // The picks are arguments of one call, and C++ leaves their order open, so
                    // another compiler may build other children from the same seed. Both passes
                    // still receive the same list.
                    StackChild c = Box(float(pick(0, 30)), float(pick(0, 20)), float(pick(-6, 6)), float(pick(-6, 6)));
                    c.visMin = ZhqVector2(float(pick(-3, 0)), float(pick(-3, 0)));
                    // One child in sixteen on average; the outside mark is drawn separately, so a
                    // child can carry both.
                    c.hidden = pick(0, 15) == 0;
                    c.outside = pick(0, 15) == 0;
                    children.push_back(c);
                }
                StackSettings settings = Settings(StackType(growth), float(pick(0, 6)), StackType(wrap), limit);
                // The y spacing is drawn on its own, so a pass that mixes up the two axes gives
                // different positions.
                settings.padding.y = float(pick(0, 6));
                settings.sizePadding = ZhqVector2(float(pick(0, 3)), float(pick(0, 3)));
                // Both start from the same fill, so an entry written by only one of the passes
                // shows up as a difference.
                std::vector<ZhqVector2> fast(children.size(), ZhqVector2(-1, -1)), slow = fast;
                // A start other than zero checks that both passes treat the anchored position
                // alike in their bounds.
                const ZhqVector2 anchored(float(pick(-5, 5)), float(pick(-5, 5)));
                const KilnUI::StackPassResult a =
                    KilnUI::RunStackPass(settings, children.data(), children.size(), fast.data(), anchored);
                const KilnUI::StackPassResult b =
                    KilnUI::RunStackPassWithPlacer(settings, children.data(), children.size(), slow.data(), anchored);
                const std::string where =
                    std::to_string(growth) + "/" + std::to_string(wrap) + "/" + std::to_string(int(limit));
                // A wrong position stops the test at the first child that differs. The four
                // results below are checked separately, so one run can show several of them.
                for (size_t i = 0; i < children.size(); ++i)
                    ASSERT_EQ(fast[i], slow[i]) << where << " child " << i;
                EXPECT_EQ(a.boundsMin, b.boundsMin) << where;
                EXPECT_EQ(a.boundsMax, b.boundsMax) << where;
                EXPECT_EQ(a.extent, b.extent) << where;
                EXPECT_EQ(a.visMax, b.visMax) << where;
            }
}

// Rows at their edges: one child per row, a cursor landing exactly on the limit, a child longer
// than the limit (a row of its own), rows that end at the first or the second child of a pair
// (the pass takes plain children two at a time), a cursor pushed further back than the limit
// by a negative offset, rows that end or start on children taking no room,
// children with negative offsets or sizes (a stack growing backwards then steps forwards),
// signed zeros, and corners that are NaN (ignored by the extremes; a whole row of them too), in
// every growth and wrap direction.
TEST(StackLayout, FastPassMatchesThePlacerAtRowEdges)
{
    // The limit applies along the growth axis. Most cases are sized to hit their edge when growing
    // sideways and are also run vertically, where the rows break elsewhere.
    struct RowCase
    {
        const char* name;
        float limit;
        float padding;
        std::vector<StackChild> children;
    };
    // Four of these are exactly 100 wide with no spacing, so the nine in the case below form rows
    // of 4, 4 and 1 when growing sideways.
    const StackChild plain = Box(25, 10);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Replaces the total size and the visible box but keeps size and offset, which separates what
    // feeds the bounds from what moves the cursor.
    auto corners = [](StackChild c, ZhqVector2 total, ZhqVector2 visMin, ZhqVector2 visMax) {
        c.totalSize = total;
        c.visMin = visMin;
        c.visMax = visMax;
        return c;
    };
    const ZhqVector2 negZero(-0.0f, -0.0f);
    // Growing right with spacing, "exactly at the limit" puts four children at 4 * (20 + 5) = 100
    // and wraps the fifth. In "a cursor far behind the row start" the second child leaves the
    // cursor at 22 + 20 - 150 + 2 = -106, further from the start than the limit of 60.
    const std::vector<RowCase> cases = {
        {"one child per row", 30, 2, {Box(20, 5), Box(21, 6), Box(22, 7), Box(23, 8)}},
        {"exactly at the limit", 100, 0, {plain, plain, plain, plain, plain, plain, plain, plain, plain}},
        {"exactly at the limit with spacing", 100, 5, {Box(20, 5), Box(20, 5), Box(20, 5), Box(20, 5), Box(20, 5)}},
        {"longer than the limit", 40, 2, {Box(10, 4), Box(90, 9), Box(10, 4), Box(10, 4), Box(70, 3), Box(5, 5)}},
        {"every child too long", 5, 1, {Box(10, 4), Box(12, 3), Box(14, 2)}},
        {"rows ending at either child of a pair",
         100,
         2,
         {Box(30, 5), Box(30, 6), Box(30, 7), Box(30, 8), Box(30, 5), Box(30, 6), Box(30, 7), Box(30, 8), Box(30, 5)}},
        {"a row ending twice in a pair", 30, 2, {Box(10, 4), Box(15, 4), Box(25, 4), Box(25, 4), Box(5, 4)}},
        {"a cursor far behind the row start",
         60,
         2,
         {Box(20, 4), Box(20, 4, -150, 0), Box(20, 4), Box(20, 4), Box(20, 4), Box(20, 4), Box(20, 4),
          Box(20, 4, 0, -90), Box(20, 4), Box(20, 4), Box(20, 4)}},
        {"no room at row ends",
         50,
         3,
         {Box(20, 4), Hidden(Box(20, 4)), Box(20, 4), Box(0, 4), Box(20, 4), Outside(Box(30, 9)), Box(20, 4),
          Box(20, 0), Hidden(Box(20, 4)), Box(20, 4)}},
        {"first children take no room",
         50,
         3,
         {Hidden(Box(20, 4)), Outside(Box(20, 4)), Box(0, 0), Box(20, 4), Box(20, 4), Box(20, 4)}},
        {"negative sizes (runs growing backwards)",
         60,
         2,
         {Box(-20, 5), corners(Box(-20, 6), ZhqVector2(-20, 6), ZhqVector2(-3, -1), ZhqVector2(-20, 6)), Box(-20, 4),
          Box(-20, 7), Box(-25, 5), corners(Box(-20, 3), ZhqVector2(-20, 3), ZhqVector2(-2, -4), ZhqVector2(-20, 3)),
          Box(-20, 5)}},
        {"negative offsets",
         60,
         2,
         {Box(20, 4, -5, 3), Box(20, 4, 3, -9), Box(20, 6, -30, -2), Box(20, 4), Box(15, 5, 2, -8), Box(20, 4)}},
        {"signed zeros",
         45,
         0,
         {Box(20, 4, -0.0f, -0.0f), corners(Box(20, 4), negZero, negZero, negZero),
          corners(Box(20, 4), ZhqVector2(20, -0.0f), ZhqVector2(), negZero), Box(20, 4, -0.0f, 0),
          corners(Box(20, 4), negZero, ZhqVector2(), ZhqVector2()), Box(20, 4)}},
        {"NaN corners",
         45,
         2,
         {corners(Box(20, 4), ZhqVector2(nan, nan), ZhqVector2(nan, 0), ZhqVector2(nan, nan)), Box(20, 4),
          corners(Box(20, 6), ZhqVector2(nan, nan), ZhqVector2(0, nan), ZhqVector2(nan, 6)), Box(20, 4),
          corners(Box(20, 4), ZhqVector2(nan, nan), ZhqVector2(nan, nan), ZhqVector2(nan, nan)),
          corners(Box(20, 4), ZhqVector2(nan, nan), ZhqVector2(nan, nan), ZhqVector2(nan, nan)), Box(20, 3)}},
    };
    for (const RowCase& rowCase : cases)
        for (int growth = 1; growth <= 4; ++growth)
            for (int wrap = 0; wrap <= 4; ++wrap)
            {
                StackSettings settings = Settings(StackType(growth), rowCase.padding, StackType(wrap), rowCase.limit);
                // Different on x and y, so padding added to the wrong axis changes the extent.
                settings.sizePadding = ZhqVector2(1, 2);
                std::vector<ZhqVector2> fast(rowCase.children.size(), ZhqVector2(-1, -1)), slow = fast;
                const ZhqVector2 anchored(3, -2);
                const KilnUI::StackPassResult a = KilnUI::RunStackPass(settings, rowCase.children.data(),
                                                                       rowCase.children.size(), fast.data(), anchored);
                const KilnUI::StackPassResult b = KilnUI::RunStackPassWithPlacer(
                    settings, rowCase.children.data(), rowCase.children.size(), slow.data(), anchored);
                const std::string where =
                    std::string(rowCase.name) + " " + std::to_string(growth) + "/" + std::to_string(wrap);
                for (size_t i = 0; i < fast.size(); ++i)
                    ASSERT_EQ(fast[i], slow[i]) << where << " child " << i;
                EXPECT_EQ(a.boundsMin, b.boundsMin) << where;
                EXPECT_EQ(a.boundsMax, b.boundsMax) << where;
                EXPECT_EQ(a.extent, b.extent) << where;
                EXPECT_EQ(a.visMax, b.visMax) << where;
            }
}

// Stacks that do not wrap take their own path; it must give the same bits as the general pass
// (positions, old entries left alone, bounds, extent, visibility box) in every growth direction.
// Edge cases first (the path takes children two at a time and leaves at the first unusual one),
// then seeded random children that are mostly plain with the odd unusual one among them.
TEST(StackLayout, StraightPathMatchesTheGeneralPassBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto corners = [](StackChild c, ZhqVector2 total, ZhqVector2 visMin, ZhqVector2 visMax) {
        c.totalSize = total;
        c.visMin = visMin;
        c.visMax = visMax;
        return c;
    };
    // For c the total size and visible box differ from the size, so a path that takes its bounds
    // from the size alone gives another result.
    const StackChild a = Box(8, 10), b = Box(12, 6),
                     c = corners(Box(5, 7), ZhqVector2(9, 11), ZhqVector2(-2, -3), ZhqVector2(6, 8));
    struct StraightCase
    {
        const char* name;
        std::vector<StackChild> children;
    };
    // The settings of a case come from its index in this list, so its place matters. "spacing
    // cancelled exactly" stands at index 10 and gets an x spacing of 10 % 4 = 2, which makes a
    // child of 4 at offset -6 move the cursor by 4 - 6 + 2 = 0. A case inserted before it would
    // change that spacing.
    std::vector<StraightCase> cases = {
        {"none", {}},
        {"one", {a}},
        {"two", {a, b}},
        {"three", {a, b, c}},
        {"a long run", std::vector<StackChild>(37, c)},
        {"zero sizes of either sign", {a, Box(0, 5), b, Box(5, -0.0f), Box(-0.0f, 0), c, a, Box(0, 0), b}},
        {"hidden and outside at either place of a pair",
         {Hidden(a), b, c, Hidden(b), a, Outside(Box(40, 40, -90, 300)), b, Outside(a), Hidden(Outside(c)), a}},
        {"first children take no room", {Hidden(a), Outside(b), Box(0, 3), a, b, c}},
        {"negative extents (sizes and offsets)",
         {a, Box(-8, -10), b, Box(6, 4, -20, -20), c, Box(-3, 9), Box(9, -3), a, Box(5, 5, -5, -5), b}},
        {"negative sizes only", {Box(-8, -10), Box(-6, -4), Box(-5, -5)}},
        {"spacing cancelled exactly", {Box(4, 4, -6, -6), a, Box(4, 4, -6, -6), b}},
        {"NaN and infinite extents",
         {a, Box(nan, 5), b, Box(5, nan), c, Box(4, 4, nan, nan), a, Box(inf, inf), b, Box(4, 4, -inf, -inf), c}},
        {"NaN, infinite and signed-zero corners",
         {corners(a, ZhqVector2(nan, nan), ZhqVector2(nan, 0), ZhqVector2(nan, nan)), b,
          corners(b, ZhqVector2(-0.0f, -0.0f), ZhqVector2(-0.0f, -0.0f), ZhqVector2(-0.0f, 0)),
          corners(c, ZhqVector2(inf, -inf), ZhqVector2(-inf, inf), ZhqVector2(inf, inf)), a,
          corners(a, ZhqVector2(-50, -50), ZhqVector2(60, 60), ZhqVector2(-40, -40))}},
        {"signed-zero offsets", {Box(5, 5, -0.0f, -0.0f), a, Box(5, 5, -0.0f, 0), b}},
    };
    std::mt19937 random(5501);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Turns a plain child into an unusual one. Values 7 to 9 fall to the default, so three calls
    // in ten give the child back unchanged.
    auto odd = [&](StackChild child) {
        switch (pick(0, 9))
        {
        case 0:
            return Hidden(child);
        case 1:
            return Outside(child);
        case 2:
            // Multiplying -1, 0 or 1 by zero gives a zero width that may carry a minus sign, so
            // both kinds of zero are met.
            return Box(float(pick(-1, 1)) * 0.0f, child.size.y);
        case 3:
            return Box(-child.size.x, -child.size.y);
        case 4:
            // Built anew with Box, which drops the random visible box of the original child and
            // derives a new total size.
            return Box(child.size.x, child.size.y, float(pick(-30, 0)), float(pick(-30, 0)));
        case 5:
            // Only the corners become NaN. Size and offset stay ordinary, so the child is still
            // placed as usual.
            return corners(child, ZhqVector2(nan, child.totalSize.y), child.visMin, ZhqVector2(child.visMax.x, nan));
        case 6:
            return Box(nan, child.size.y);
        default:
            return child;
        }
    };
    for (int layout = 0; layout < 40; ++layout)
    {
        std::vector<StackChild> children;
        const int count = pick(0, 70);
        for (int i = 0; i < count; ++i)
        {
            // Sizes start at 1, so a zero-sized child can only come from odd. An offset of -3 can
            // still outweigh a small size and move the cursor back.
            StackChild child = Box(float(pick(1, 30)), float(pick(1, 30)), float(pick(-3, 6)), float(pick(-3, 6)));
            child.visMin = ZhqVector2(float(pick(-4, 0)), float(pick(-4, 0)));
            child.visMax = ZhqVector2(float(pick(0, 35)), float(pick(0, 35)));
            // One child in twelve is handed to odd, which leaves runs of plain children between
            // the unusual ones.
            children.push_back(pick(0, 11) == 0 ? odd(child) : child);
        }
        cases.push_back({"random", children});
    }
    // The third start has a NaN x. The index below adds the growth, so the four growth directions
    // of one case meet all three starts.
    const ZhqVector2 seeds[] = {ZhqVector2(3, -2), ZhqVector2(), ZhqVector2(nan, -7)};
    // None of these is greater than zero, so the stack does not wrap even when the settings name a
    // wrap direction.
    const float limits[] = {0.0f, -10.0f, nan};
    for (size_t k = 0; k < cases.size(); ++k)
        for (int growth = 1; growth <= 4; ++growth)
        {
            const StraightCase& straightCase = cases[k];
            // Spacing, wrap direction and limit repeat with periods 4, 5 and 3, so neighbouring
            // cases get different combinations without more loops.
            StackSettings settings = Settings(StackType(growth), float(k % 4), StackType(k % 5), limits[k % 3]);
            settings.padding.y = float(k % 3);
            settings.sizePadding = ZhqVector2(1, 2);
            const ZhqVector2 anchored = seeds[(k + growth) % 3];
            const size_t n = straightCase.children.size();
            std::vector<ZhqVector2> fast(n, ZhqVector2(-1, -1)), general = fast;
            const KilnUI::StackPassResult r =
                KilnUI::RunStackPass(settings, straightCase.children.data(), n, fast.data(), anchored);
            const KilnUI::StackPassResult g = KilnUI::RunStackPassWithoutStraightPath(
                settings, straightCase.children.data(), n, general.data(), anchored);
            const std::string where =
                std::string(straightCase.name) + " " + std::to_string(k) + " growth " + std::to_string(growth);
            // Compared as bytes because == treats 0 and -0 as equal and a NaN as different from
            // itself. Here the sign of a zero must match, and equal NaN bits count as a match.
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(std::memcmp(&fast[i], &general[i], sizeof(ZhqVector2)), 0)
                    << where << " child " << i << ": " << Text(fast[i]) << " against " << Text(general[i]);
            // Takes in each byte of the result at once: bounds, extent and visible box. A member
            // that brought padding bytes into the struct would add bytes without a defined value
            // to this comparison.
            EXPECT_EQ(std::memcmp(&r, &g, sizeof(r)), 0)
                << where << ": extent " << Text(r.extent) << " against " << Text(g.extent) << ", visibility "
                << Text(r.visMax) << " against " << Text(g.visMax);
        }
}
} // namespace StackLayoutTests
