#include "Graphics/WorldView/Map/HexGrid.h"
#include "Graphics/WorldView/Terrain/Water/WaterSurface.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using WorldView::FadeValue;
using WorldView::HexGrid;
using WorldView::WaterCell;
using WorldView::WaterInstance;
using WorldView::WaterMapInfo;
using WorldView::WaterSurface;
using WorldView::WaterTriangleBucket;

namespace
{
// Plot (c, r) lies at x = c (+ 0.5 on odd rows), y = r: exact in floats, so tests compare
// centres with ==.
WaterMapInfo UnitMap(int32_t width, int32_t height, bool wrapX)
{
    WaterMapInfo info;
    info.width = width;
    info.height = height;
    info.wrapX = wrapX;
    info.hexSpacing = 1.0f;
    // x = q + r / 2, y = r from axial (q, r) with s = -(q + r): m20 = m21 = 0.
    info.hexToWorld[0][0] = 1.0f;
    info.hexToWorld[1][0] = 0.5f;
    info.hexToWorld[1][1] = 1.0f;
    info.hexToWorld[3][3] = 1.0f;
    // q = x - y / 2, r = y, s = -q - r.
    info.worldToHex[0][0] = 1.0f;
    info.worldToHex[0][2] = -1.0f;
    info.worldToHex[1][0] = -0.5f;
    info.worldToHex[1][1] = 1.0f;
    info.worldToHex[1][2] = -0.5f;
    info.worldToHex[3][3] = 1.0f;
    return info;
}

// Rows of the map as strings: '.' land, a digit the plot's material.
void PaintMaterials(WaterSurface& surface, const std::vector<std::string>& rows)
{
    for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y)
        for (int32_t x = 0; x < static_cast<int32_t>(rows[y].size()); ++x)
            if (rows[y][x] != '.')
                surface.GetCells().At(x, y).SetMaterialIndex(rows[y][x] - '0');
}

void ShowAll(WaterSurface& surface)
{
    const WaterMapInfo& map = surface.GetMapInfo();
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
            surface.SetPlotVisible(x, y, true, 0.0f, 0.0f);
}

int16_t UpBucket(const WaterSurface& surface, int32_t x, int32_t y)
{
    return surface.GetTriangles().At(x, y).up;
}
int16_t DownBucket(const WaterSurface& surface, int32_t x, int32_t y)
{
    return surface.GetTriangles().At(x, y).down;
}

constexpr float kWholeMap[4] = {-100.0f, -100.0f, 100.0f, 100.0f};
} // namespace

TEST(HexGrid, BordersWrapAndRefusedShapes)
{
    HexGrid<int> bordered;
    ASSERT_TRUE(bordered.Resize(2, 2, 4, 3, false, 7));
    EXPECT_EQ(bordered.GetWidth(), 8);
    EXPECT_EQ(bordered.GetHeight(), 7);
    HexGrid<int> wrapped;
    ASSERT_TRUE(wrapped.Resize(0, 2, 4, 3, true, 7));
    struct Case
    {
        const HexGrid<int>* grid;
        int64_t x, y;
        bool inside;
        int32_t column; // when inside
    };
    const Case cases[] = {
        {&bordered, -2, 0, true, 0},       {&bordered, -3, 0, false, 0},       {&bordered, 5, 0, true, 7},
        {&bordered, 6, 0, false, 0},       {&bordered, 0, -2, true, 2},        {&bordered, 0, -3, false, 0},
        {&bordered, 0, 4, true, 2},        {&bordered, 0, 5, false, 0},        {&wrapped, -1, 0, true, 3},
        {&wrapped, 4, 0, true, 0},         {&wrapped, -17, 1, true, 3},        {&wrapped, INT32_MIN, 0, true, 0},
        {&wrapped, INT32_MAX, 0, true, 3}, {&wrapped, 0, INT32_MIN, false, 0}, {&wrapped, 0, 5, false, 0},
    };
    for (const Case& c : cases)
    {
        const std::string what = "plot (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
        EXPECT_EQ(c.grid->Contains(c.x, c.y), c.inside) << what;
        EXPECT_EQ(c.grid->Find(c.x, c.y) != nullptr, c.inside) << what;
        if (c.inside)
        {
            EXPECT_EQ(c.grid->Column(c.x), c.column) << what;
            EXPECT_EQ(c.grid->Find(c.x, c.y), &c.grid->At(c.x, c.y)) << what;
            EXPECT_EQ(c.grid->At(c.x, c.y), 7) << what;
        }
    }
    // The same cell through both sides of the seam.
    wrapped.At(-1, 1) = 3;
    EXPECT_EQ(wrapped.At(3, 1), 3);

    HexGrid<int> refused;
    for (auto [w, h] : {std::pair{0, 0}, {-1, 5}, {5, 0}, {16385, 2}, {2, 16385}, {INT32_MIN, INT32_MIN}})
    {
        EXPECT_FALSE(refused.Resize(2, 2, w, h, false, 0)) << w << " x " << h;
        EXPECT_EQ(refused.GetCellCount(), 0);
        EXPECT_FALSE(refused.Contains(0, 0));
    }
    EXPECT_TRUE(refused.Resize(2, 2, 1, 1, false, 0));
    EXPECT_EQ(refused.GetCellCount(), 25);
}

TEST(WaterSurface, TrianglesClassifyByTheirCornerMaterials)
{
    WaterSurface surface;
    ASSERT_TRUE(surface.Create(UnitMap(4, 4, false)));
    // Material 0 deep, 1 coast.
    PaintMaterials(surface, {"0011", "0111", "11..", "1..."});
    struct Case
    {
        int32_t corners[3][2];
        uint32_t count, key;
    };
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {0, 1}}, 1, 0b01},  // deep only
        {{{1, 0}, {2, 0}, {1, 1}}, 2, 0b11},  // one deep, two coast
        {{{2, 2}, {3, 2}, {2, 3}}, 0, 0},     // three land corners
        {{{0, -2}, {1, -2}, {0, -1}}, 0, 0},  // a corner on row -2
        {{{0, 4}, {1, 4}, {0, 5}}, 0, 0},     // a corner past the bottom border row
        {{{0, 3}, {1, 3}, {-9, 4}}, 1, 0b10}, // a corner outside the grid adds nothing
    };
    for (const Case& c : cases)
    {
        uint32_t key = 99;
        bool visible = true;
        EXPECT_EQ(surface.ClassifyTriangle(c.corners, key, visible), c.count);
        EXPECT_EQ(key, c.key);
        EXPECT_FALSE(visible);
    }

    surface.BuildBuckets(2, 0);
    ShowAll(surface);
    const auto& buckets = surface.GetBuckets();
    // Bucket 0 for hidden water, then the one-material keys, then the two-material key.
    ASSERT_EQ(buckets.size(), 4u);
    EXPECT_EQ(buckets[0].key, 0u);
    EXPECT_EQ(buckets[0].variant, WaterSurface::kVariantHidden);
    const int16_t mixed = UpBucket(surface, 1, 0);
    ASSERT_GT(mixed, 0);
    EXPECT_EQ(buckets[mixed].key, 0b11u);
    EXPECT_EQ(buckets[mixed].materialCount, 2u);
    EXPECT_EQ(buckets[mixed].materials[0], 0u);
    EXPECT_EQ(buckets[mixed].materials[1], 1u);
    EXPECT_EQ(buckets[mixed].variant, 2);
    EXPECT_EQ(buckets[UpBucket(surface, 0, 0)].variant, 0);
    EXPECT_EQ(UpBucket(surface, 2, 2), -1); // land
    EXPECT_EQ(surface.GetAllWater().variant, WaterSurface::kVariantAllWater);
    EXPECT_GE(surface.GetLargestInstanceCount(), 2u);
    EXPECT_EQ(surface.GetLargestInstanceCount() % 2, 0u);
}

TEST(WaterSurface, HiddenPlotsFadeBeforeTheirTrianglesMove)
{
    WaterSurface surface;
    ASSERT_TRUE(surface.Create(UnitMap(6, 6, false)));
    PaintMaterials(surface, {"000000", "000000", "000000", "000000", "000000", "000000"});
    surface.BuildBuckets(1, 0);
    // Only plot (2, 2) is seen: its own triangles and those it is a corner of are visible.
    surface.SetPlotVisible(2, 2, true, 0.0f, 0.0f);
    const int16_t lit = UpBucket(surface, 2, 2);
    ASSERT_GT(lit, 0);
    // Plot (2, 2) is a corner of both triangles of (2, 2) and (1, 2), of the down one of
    // (1, 3) and of the up one of (1, 1).
    auto around = [&] {
        return std::vector<int16_t>{UpBucket(surface, 2, 2),   DownBucket(surface, 2, 2), UpBucket(surface, 1, 2),
                                    DownBucket(surface, 1, 2), UpBucket(surface, 1, 1),   DownBucket(surface, 1, 3)};
    };
    EXPECT_EQ(around(), std::vector<int16_t>(6, lit));
    EXPECT_EQ(UpBucket(surface, 4, 4), 0);

    surface.SetPlotVisible(2, 2, false, 0.5f, 0.0f);
    surface.UpdateFades(0.25f);
    EXPECT_EQ(around(), std::vector<int16_t>(6, lit)) << "still fading";
    ASSERT_TRUE(surface.GetHideFade(2, 2).has_value());
    EXPECT_EQ(surface.GetHideFade(2, 2)->value, 0.5f);
    surface.UpdateFades(0.25f);
    EXPECT_EQ(around(), std::vector<int16_t>(6, 0)) << "faded out";
    EXPECT_EQ(surface.GetRunningFadeCount(), 0u);

    // Seen again during a fade: shown at once, and the cancelled fade never hides it.
    surface.SetPlotVisible(2, 2, true, 0.0f, 0.0f);
    surface.SetPlotVisible(2, 2, false, 0.5f, 0.0f);
    surface.UpdateFades(0.3f);
    surface.SetPlotVisible(2, 2, true, 0.0f, 0.0f);
    EXPECT_EQ(around(), std::vector<int16_t>(6, lit));
    surface.UpdateFades(1.0f);
    EXPECT_EQ(around(), std::vector<int16_t>(6, lit));
    // Hidden, shown and hidden again before any update: one fade, advanced once per update.
    surface.SetPlotVisible(2, 2, false, 0.5f, 0.0f);
    surface.SetPlotVisible(2, 2, true, 0.0f, 0.0f);
    surface.SetPlotVisible(2, 2, false, 0.5f, 0.0f);
    ASSERT_TRUE(surface.GetHideFade(2, 2).has_value());
    EXPECT_EQ(surface.GetHideFade(2, 2)->elapsed, 0.0f);
    surface.UpdateFades(0.3f);
    EXPECT_EQ(around(), std::vector<int16_t>(6, lit));
    surface.UpdateFades(0.2f);
    EXPECT_EQ(around(), std::vector<int16_t>(6, 0));

    // A neighbour that stays visible keeps the triangles they share.
    surface.SetPlotVisible(2, 2, true, 0.0f, 0.0f);
    surface.SetPlotVisible(3, 2, true, 0.0f, 0.0f);
    surface.SetPlotVisible(2, 2, false, 0.5f, 0.0f);
    surface.UpdateFades(0.5f);
    EXPECT_EQ(UpBucket(surface, 2, 2), lit);   // corner (3, 2)
    EXPECT_EQ(DownBucket(surface, 2, 2), lit); // corner (3, 2)
    EXPECT_EQ(UpBucket(surface, 1, 2), 0);
}

// Fades of many plots at once end on the update where a FadeValue with the same delay and
// duration reports finished, whatever order they end in.
TEST(WaterSurface, FadesEndWhenTheirFadeValueWould)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float delay, duration;
    };
    const Case cases[] = {{0, 0},   {0, 0.5f},  {0.25f, 0.5f}, {0, -1}, {nan, 1},     {0.5f, nan},
                          {inf, 0}, {0, 1.75f}, {1, 0.25f},    {-1, 2}, {0.1f, 0.1f}, {0, inf}};
    WaterSurface surface;
    const int32_t count = static_cast<int32_t>(std::size(cases));
    ASSERT_TRUE(surface.Create(UnitMap(3 * count, 3, false)));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3 * count; ++x)
            surface.GetCells().At(x, y).SetMaterialIndex(0);
    surface.BuildBuckets(1, 0);
    std::vector<FadeValue> references(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        // Plots three columns apart share no triangle.
        surface.SetPlotVisible(3 * i + 1, 1, true, 0.0f, 0.0f);
        surface.SetPlotVisible(3 * i + 1, 1, false, cases[i].duration, cases[i].delay);
        references[static_cast<size_t>(i)].Start(cases[i].delay, cases[i].duration, 1.0f, 0.0f, true);
    }
    std::vector<bool> ended(static_cast<size_t>(count), false);
    for (int update = 1; update <= 12; ++update)
    {
        surface.UpdateFades(0.25f);
        for (int32_t i = 0; i < count; ++i)
        {
            if (!ended[static_cast<size_t>(i)])
                ended[static_cast<size_t>(i)] = references[static_cast<size_t>(i)].Advance(0.25f);
            const bool moved = UpBucket(surface, 3 * i + 1, 1) == 0;
            EXPECT_EQ(moved, ended[static_cast<size_t>(i)])
                << "delay " << cases[i].delay << ", duration " << cases[i].duration << ", update " << update;
            EXPECT_EQ(surface.GetHideFade(3 * i + 1, 1).has_value(), !ended[static_cast<size_t>(i)]);
        }
    }
    // A step that is no number ends every fade, as FadeValue::Advance would.
    surface.UpdateFades(nan);
    EXPECT_EQ(surface.GetRunningFadeCount(), 0u);
}

TEST(WaterSurface, InstanceListsSkipTheOuterRowsAndFollowTheRange)
{
    WaterSurface surface;
    ASSERT_TRUE(surface.Create(UnitMap(5, 4, false)));
    PaintMaterials(surface, {"00000", "00000", "00000", "00000"});
    // The border plots carry water too, as the type grid's border may.
    for (int32_t y = -2; y < 6; ++y)
        for (int32_t x = -2; x < 7; ++x)
            surface.GetCells().At(x, y).SetMaterialIndex(0);
    surface.BuildBuckets(1, 0);
    for (int32_t y = -2; y < 6; ++y)
        for (int32_t x = -2; x < 7; ++x)
            surface.SetPlotVisible(x, y, true, 0.0f, 0.0f);
    const auto range = surface.UpdateVisibleInstances(kWholeMap);
    EXPECT_EQ(range.startRow, -1);
    EXPECT_EQ(range.endRow, 5);
    EXPECT_EQ(range.startColumn, -3);
    EXPECT_EQ(range.endColumn, 6);
    const WaterTriangleBucket& all = surface.GetAllWater();
    ASSERT_FALSE(all.instances.empty());
    size_t listed = 0;
    for (const WaterTriangleBucket& bucket : surface.GetBuckets())
        listed += bucket.instances.size();
    EXPECT_EQ(listed, all.instances.size());
    for (const WaterInstance& instance : all.instances)
    {
        // Up triangles reach the row below, down ones the row above: never -2 nor height + 1.
        const float lowest = instance.orientation > 0 ? instance.y : instance.y - 1.0f;
        const float highest = instance.orientation > 0 ? instance.y + 1.0f : instance.y;
        EXPECT_GE(lowest, -1.0f);
        EXPECT_LE(highest, 4.0f);
    }
    // The same range again rebuilds nothing; a visibility change does.
    const size_t before = all.instances.size();
    surface.GetBuckets()[1].instances.clear();
    surface.UpdateVisibleInstances(kWholeMap);
    EXPECT_TRUE(surface.GetBuckets()[1].instances.empty());
    surface.SetPlotVisible(0, 0, false, 0.0f, 0.0f);
    surface.UpdateFades(0.0f);
    surface.UpdateVisibleInstances(kWholeMap);
    EXPECT_EQ(surface.GetAllWater().instances.size(), before);
    EXPECT_EQ(surface.GetBuckets()[1].instances.size(), before); // every triangle keeps a visible corner
}

// A wrapping map seen from a view that starts left of the seam: the lists hold the wrapped
// plots' triangles at their unwrapped places, one copy per width.
TEST(WaterSurface, WrappingViewDrawsCopiesAcrossTheSeam)
{
    WaterSurface surface;
    ASSERT_TRUE(surface.Create(UnitMap(3, 2, true)));
    EXPECT_EQ(surface.GetCells().GetOriginX(), 0);
    PaintMaterials(surface, {"0..", "..."});
    surface.BuildBuckets(1, 0);
    ShowAll(surface);
    // Grown by one spacing: from hex (-4, -1) to hex (1, 1).
    const float region[4] = {-3.0f, 0.0f, 0.0f, 0.0f};
    const auto range = surface.UpdateVisibleInstances(region);
    EXPECT_EQ(range.startRow, -1);
    EXPECT_EQ(range.endRow, 1);
    EXPECT_EQ(range.startColumn, -5);
    EXPECT_EQ(range.endColumn, 1);
    // Plot (0, 0) holds the only water. The triangles it is a corner of in rows -1 and 0: the
    // up one of (-1, -1), and both of (0, 0) and of (-1, 0); column -1 is column 2, and every
    // column appears once per width of the range.
    const std::vector<std::vector<float>> expected = {
        {-3.5f, -1.0f, 1.0f}, {-0.5f, -1.0f, 1.0f},                                            // row -1
        {-4.0f, 0.0f, 1.0f},  {-4.0f, 0.0f, -1.0f}, {-3.0f, 0.0f, 1.0f}, {-3.0f, 0.0f, -1.0f}, // row 0
        {-1.0f, 0.0f, 1.0f},  {-1.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, -1.0f},
    };
    std::vector<std::vector<float>> listed, bucketed;
    for (const WaterInstance& instance : surface.GetAllWater().instances)
        listed.push_back({instance.x, instance.y, instance.orientation});
    for (const WaterInstance& instance : surface.GetBuckets()[1].instances)
        bucketed.push_back({instance.x, instance.y, instance.orientation});
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(bucketed, expected);
    EXPECT_TRUE(surface.GetBuckets()[0].instances.empty());

    // A view as wide as the coordinate range stays bounded.
    const float huge[4] = {-3.0e9f, -1.0f, 3.0e9f, 1.0f};
    const auto wide = surface.UpdateVisibleInstances(huge);
    EXPECT_LE(int64_t{wide.endColumn} - wide.startColumn, 4 * 3);
}

// Hostile maps and events: nothing crashes, nothing is read outside the grids.
TEST(WaterSurface, HostileMapsAndEvents)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        int32_t width, height;
        bool wrap;
        int32_t materials; // every plot gets (x + y) mod materials; 0 none
        float spacing;
        bool creates;
    };
    const Case cases[] = {
        {"0 x 0", 0, 0, false, 1, 1.0f, false},        {"negative", -4, 3, false, 1, 1.0f, false},
        {"too wide", 16385, 1, false, 1, 1.0f, false}, {"1 x 1", 1, 1, false, 1, 1.0f, true},
        {"1 x 1 wrapping", 1, 1, true, 1, 1.0f, true}, {"all water", 12, 8, true, 1, 1.0f, true},
        {"no water", 12, 8, false, 0, 1.0f, true},     {"40 materials", 30, 20, false, 40, 1.0f, true},
        {"NaN spacing", 8, 8, true, 3, nan, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WaterMapInfo info = UnitMap(c.width, c.height, c.wrap);
        info.hexSpacing = c.spacing;
        WaterSurface surface;
        ASSERT_EQ(surface.Create(info), c.creates);
        if (c.materials > 0)
            for (int32_t y = 0; y < c.height && c.creates; ++y)
                for (int32_t x = 0; x < c.width; ++x)
                    surface.GetCells().At(x, y).SetMaterialIndex((x + y) % c.materials);
        surface.BuildBuckets(static_cast<uint32_t>(c.materials), 0);
        for (auto [x, y] : {std::pair<int64_t, int64_t>{0, 0},
                            {-1, -1},
                            {INT64_MIN / 2, 0},
                            {0, INT64_MAX / 2},
                            {INT32_MAX, INT32_MIN},
                            {c.width, c.height}})
        {
            surface.SetPlotVisible(x, y, true, 0.0f, 0.0f);
            surface.SetPlotVisible(x, y, false, 0.5f, 0.0f);
        }
        for (int32_t x : {INT32_MIN, INT32_MAX, -1, 0})
            for (int32_t y : {INT32_MIN, INT32_MAX, -1, 0})
                surface.AssignPlotTriangles(x, y);
        surface.UpdateFades(nan);
        surface.UpdateFades(1.0f);
        const float region[4] = {-5.0f, -5.0f, 40.0f, 40.0f};
        surface.UpdateVisibleInstances(region);
        const float bad[4] = {nan, nan, nan, nan};
        surface.UpdateVisibleInstances(bad);
        for (const WaterTriangleBucket& bucket : surface.GetBuckets())
        {
            EXPECT_LE(bucket.materialCount, 3u);
            for (uint32_t m = 0; m < bucket.materialCount; ++m)
                EXPECT_LT(bucket.materials[m], std::max(1, c.materials));
        }
        if (c.materials == 0)
        {
            EXPECT_EQ(surface.GetBuckets().size(), 1u);
        }
        float x = 0, y = 0;
        int32_t column, row;
        EXPECT_FALSE(surface.WorldToPlot(nan, 0.0f, column, row));
        surface.PlotCentre(INT32_MIN, INT32_MAX, x, y);
    }
}
