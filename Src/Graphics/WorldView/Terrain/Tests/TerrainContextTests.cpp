#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"

#include "ArtFixtures.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "TerrainFixtureMap.h"

#include "Graphics/FrameLists.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Synthesis/HexMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
using ArtFixtures::AnyLogCapture;

using FixtureMap = TerrainFixtureMap;
// The least resolution a build takes: cells are two plots wide and two world units square at
// any resolution, so cell counts, bounds and bake choices stay; only the synthesis work
// (the grid's area, u squared) shrinks.
constexpr uint32_t kUnits = 4;

// The cells' meshes are the export's to test and most of a build under the sanitizers: the
// builds of the cell grid, cache and frame tests make the heights alone.
struct ContextHeightsOnly
{
    ContextHeightsOnly() { TerrainBuildTest::SetCellMeshes(false); }
    ~ContextHeightsOnly() { TerrainBuildTest::SetCellMeshes(true); }
    ContextHeightsOnly(const ContextHeightsOnly&) = delete;
    ContextHeightsOnly& operator=(const ContextHeightsOnly&) = delete;
};

std::vector<std::string> SynthesisLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> kept;
    const std::string prefix = "SynthesisLog.log: ";
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            kept.push_back(line.substr(prefix.size()));
    return kept;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}
} // namespace

// ---- Shapes and tables the build derives.

TEST(TerrainBuildShapeTest, GridSizesFollowTheMapAndResolution)
{
    struct Case
    {
        int32_t width, height;
        uint32_t u;
        int64_t gridWidth, gridHeight;
    };
    const Case cases[] = {
        {24, 16, 64, 1536, 768 + 128},  // 768 is a multiple of 128: a whole 2u more
        {64, 40, 64, 4096, 1920 + 128}, // 1920 = 15 x 128
        {80, 50, 64, 5120, 2432},       // the sample map: 2400 raised to 2432
        {80, 50, 128, 10240, 4864},     // 4800 raised to 4864
        {7, 3, 16, 112, 36 + 28},       // 36 raised to 64
    };
    for (const Case& c : cases)
    {
        const TerrainGridSize size = ComputeTerrainGridSize(c.width, c.height, c.u);
        EXPECT_EQ(size.width, c.gridWidth) << c.width << "x" << c.height << " at " << c.u;
        EXPECT_EQ(size.height, c.gridHeight) << c.width << "x" << c.height << " at " << c.u;
        EXPECT_EQ(size.height % (2 * c.u), 0);
    }
}

TEST(TerrainBuildShapeTest, CacheLevelsAndMarginsOfTheQualities)
{
    const int32_t levels[] = {8, 8, 9, 10, 11, 11, 11, 11};
    for (uint32_t quality = 0; quality < 8; ++quality)
        EXPECT_EQ(TerrainContext::GetMaxCacheLevel(quality), levels[quality]) << quality;
    struct Margin
    {
        int32_t level;
        uint32_t reference;
        float margin;
    };
    const Margin margins[] = {
        {10, 512, 4.0f},  // 2^(L-1): stays
        {10, 1024, 4.0f}, // 2^L < 2048 but doubling reaches it: stays
        {10, 2048, 8.0f}, {10, 4096, 16.0f}, {10, 128, 2.0f}, {8, 1024, 16.0f}, {11, 1, 4.0f / 512},
    };
    for (const Margin& m : margins)
        EXPECT_FLOAT_EQ(TerrainCacheMargin(m.level, m.reference), m.margin) << m.level << " " << m.reference;
}

// ---- Console operations.

TEST(TerrainContextConsoleTest, MipViewsNeverBothOn)
{
    enum Op
    {
        Source,
        Decal
    };
    struct Case
    {
        std::vector<Op> ops;
        uint8_t flags;
    };
    const Case cases[] = {
        {{Source}, TerrainContext::kFlagSourceMips},
        {{Decal}, TerrainContext::kFlagDecalMips},
        {{Source, Decal}, TerrainContext::kFlagDecalMips},
        {{Decal, Source}, TerrainContext::kFlagSourceMips},
        {{Source, Source}, 0},
        {{Decal, Source, Source}, 0},
    };
    for (const Case& c : cases)
    {
        TerrainContext context;
        for (Op op : c.ops)
        {
            op == Source ? context.ToggleSourceMipView() : context.ToggleDecalMipView();
            const uint8_t mips =
                context.GetFlags() & (TerrainContext::kFlagSourceMips | TerrainContext::kFlagDecalMips);
            EXPECT_NE(mips, TerrainContext::kFlagSourceMips | TerrainContext::kFlagDecalMips);
        }
        EXPECT_EQ(context.GetFlags(), c.flags);
    }
    TerrainContext context;
    const int16_t modes[] = {6, 0, 2, 6};
    EXPECT_EQ(context.GetAsyncComputeMode(), 2);
    for (int16_t mode : modes)
    {
        context.CycleAsyncComputeMode();
        EXPECT_EQ(context.GetAsyncComputeMode(), mode);
    }
}

// ---- Hexes near points.

TEST(TerrainContextHexesTest, PointsGiveTheirHexAndNearNeighboursOnce)
{
    const ZhqMatrixRow identity = ZhqMatrixRow::Identity();
    auto key = [](int32_t q, int32_t r) {
        return static_cast<uint32_t>(q) | (uint64_t{static_cast<uint32_t>(r)} << 32);
    };
    uint64_t hexes[16] = {};
    // On a hex centre with a small radius: that hex alone.
    const float centre[] = {2.0f, 3.0f};
    ASSERT_EQ(TerrainContext::CollectHexesNearPoints(hexes, 16, identity, 0.7f, centre, 1, 2), 1u);
    EXPECT_EQ(hexes[0], key(2, 3));
    // Half-way towards (3, 3): the point's hex and that neighbour, the second point adding
    // nothing new; the third float of each point is skipped by the stride.
    const float between[] = {2.4f, 3.0f, 99.0f, 2.45f, 3.0f, 99.0f};
    ASSERT_EQ(TerrainContext::CollectHexesNearPoints(hexes, 16, identity, 0.7f, between, 2, 3), 2u);
    EXPECT_EQ(hexes[0], key(2, 3));
    EXPECT_EQ(hexes[1], key(3, 3));
    // Negative coordinates keep their sign bits inside each half of the key.
    const float negative[] = {-1.0f, -2.0f};
    ASSERT_EQ(TerrainContext::CollectHexesNearPoints(hexes, 16, identity, 0.1f, negative, 1, 2), 1u);
    EXPECT_EQ(hexes[0], key(-1, -2));
    // A radius past every neighbour, a capacity of 3, no points, points off every hex.
    EXPECT_EQ(TerrainContext::CollectHexesNearPoints(hexes, 16, identity, 5.0f, centre, 1, 2), 7u);
    EXPECT_EQ(TerrainContext::CollectHexesNearPoints(hexes, 3, identity, 5.0f, centre, 1, 2), 3u);
    EXPECT_EQ(TerrainContext::CollectHexesNearPoints(hexes, 16, identity, 5.0f, centre, 0, 2), 0u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float hostile[] = {nan, 1.0f, 1e30f, -1e30f};
    EXPECT_EQ(TerrainContext::CollectHexesNearPoints(hexes, 16, identity, 0.7f, hostile, 2, 2), 0u);
}

// ---- The build.

class TerrainContextBuildTest : public WorldViewRendererTest
{
protected:
    void TearDown() override
    {
        context.Release(0);
        SetArenaAllocate(nullptr);
        WorldViewRendererTest::TearDown();
    }
    static void SetArenaAllocate(::TerrainBuildTest::ArenaAllocate allocate)
    {
        ::TerrainBuildTest::SetArenaAllocate(allocate);
    }
    TerrainContext context;
    TerrainBuildMaterials materials;
};

TEST_F(TerrainContextBuildTest, ABuildWritesItsReportAndLaysOutCellsAndCaches)
{
    struct Case
    {
        int32_t width, height;
        uint32_t quality;
        int32_t columns, rows;
        bool meshes;
    };
    // Cells are 2u grid units, two plots wide; rows as the height rounds up to 2u. The first
    // build makes its cells' meshes as the game does, the second the heights alone.
    const Case cases[] = {{24, 16, 0, 12, 7, true}, {64, 40, 7, 32, 16, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::optional<ContextHeightsOnly> heightsOnly;
        if (!c.meshes)
            heightsOnly.emplace();
        FixtureMap fixture(c.width, c.height, kUnits);
        fixture.parameters.cacheQuality = c.quality;
        fixture.parameters.maxBakesPerFrame = 12;
        AnyLogCapture log;
        ASSERT_TRUE(context.Build(fixture.parameters, materials, nullptr, 0));
        EXPECT_TRUE(context.IsBuilt());
        EXPECT_EQ(context.GetMaxBakesPerFrame(), 8u);
        EXPECT_EQ(context.GetDecalLayerMask(), 1);
        EXPECT_EQ(context.GetCellGrid().GetColumns(), c.columns);
        EXPECT_EQ(context.GetCellGrid().GetRows(), c.rows);

        const std::vector<std::string> lines = SynthesisLines(log.Lines());
        // The step lines, the synthesis lines, then the report lines and the dash lines in order.
        const char* report[] = {"Total geometry memory: ",
                                "-----",
                                "-----",
                                "Terrain rendering data memory: ",
                                "Terrain fixed cache texture memory: ",
                                "Terrain view cache texture memory: ",
                                "Terrain cache TOTAL memory: ",
                                "-----",
                                "-----"};
        ASSERT_GE(lines.size(), std::size(report) + 3);
        EXPECT_TRUE(StartsWith(lines[0], "GenerateStructures: "));
        EXPECT_TRUE(StartsWith(lines[1], "BuildTerrainDatabases: "));
        EXPECT_TRUE(StartsWith(lines[2], "SetupMapPasses: "));
        const size_t first = lines.size() - std::size(report);
        EXPECT_GT(first, 3u) << "the synthesis logs its own lines";
        for (size_t i = 0; i < std::size(report); ++i)
            EXPECT_TRUE(StartsWith(lines[first + i], report[i])) << lines[first + i];

        // Quality 7 lends the sets of quality 4.
        const TerrainCacheQuality& row = GetTerrainCacheQuality(static_cast<int32_t>(std::min(c.quality, 4u)));
        for (int32_t level = 0; level < static_cast<int32_t>(kTerrainCacheLevels); ++level)
            EXPECT_EQ(context.GetViewCache().GetCapacity(level),
                      level >= kTerrainCacheMinLevel ? row.viewLevels[level].count : 0u)
                << level;
        const TerrainCell* cells = context.GetCellGrid().GetCells();
        for (uint32_t i = 0; i < context.GetCellGrid().GetCellCount(); ++i)
        {
            ASSERT_NE(cells[i].fixedSet, nullptr);
            EXPECT_EQ(cells[i].fixedSet->level, row.fixedLevel);
            EXPECT_TRUE(cells[i].flags & kTerrainCellBakeNeeded);
        }
        float bounds[4];
        context.GetWorldBounds(bounds);
        EXPECT_FLOAT_EQ(bounds[0], 0.0f);
        EXPECT_FLOAT_EQ(bounds[2], static_cast<float>(c.width));
        EXPECT_FLOAT_EQ(bounds[1], 0.0f);
        EXPECT_FLOAT_EQ(bounds[3], static_cast<float>(c.rows * 2 * kUnits) / static_cast<float>(kUnits));
        context.Release(0);
        EXPECT_FALSE(context.IsBuilt());
    }
}

TEST_F(TerrainContextBuildTest, CellQuartersListThePlotsOverThem)
{
    const ContextHeightsOnly heightsOnly;
    FixtureMap fixture(24, 16, kUnits);
    context.SetMapInfo(24, 16, 1);
    ASSERT_TRUE(context.Build(fixture.parameters, materials, nullptr, 0));
    const auto& lists = context.GetCellPlotLists();
    const auto& keys = context.GetCellPlotKeys();
    ASSERT_EQ(lists.size(), context.GetCellGrid().GetCellCount());
    // Every plot of the map lies over some quarter, and every listed key is on the map.
    std::vector<int> seen(24 * 16, 0);
    for (const auto& list : lists)
        for (int q = 0; q < 4; ++q)
            for (uint32_t i = list.start[q]; i < list.start[q] + list.count[q]; ++i)
            {
                ASSERT_LT(i, keys.size());
                const uint32_t x = static_cast<uint32_t>(keys[i]);
                const uint32_t y = static_cast<uint32_t>(keys[i] >> 32);
                ASSERT_LT(x, 24u);
                ASSERT_LT(y, 16u);
                ++seen[y * 24 + x];
            }
    for (int i = 0; i < 24 * 16; ++i)
        EXPECT_GT(seen[i], 0) << "plot " << i % 24 << "," << i / 24;
    // The first cell's first quarter: the plots round the origin, with the seam's column 23
    // brought in by the wrap.
    const auto& corner = lists[0];
    bool wrapped = false;
    for (uint32_t i = corner.start[0]; i < corner.start[0] + corner.count[0]; ++i)
        wrapped |= static_cast<uint32_t>(keys[i]) == 23u;
    EXPECT_TRUE(wrapped);
}

TEST_F(TerrainContextBuildTest, HostileMapsAreRefusedBeforeAnyAllocation)
{
    struct Case
    {
        const char* name;
        int32_t width, height;
        bool nanRect;
        bool built;
    };
    const Case cases[] = {
        {"0x0", 0, 0, false, false},          {"1x1", 1, 1, false, true},
        {"-3x8", -3, 8, false, false},        {"100000x100000", 100000, 100000, false, false},
        {"NaN rectangle", 8, 8, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FixtureMap fixture(std::min(c.width, 64), std::min(c.height, 64));
        fixture.parameters.mapSize[0] = c.width;
        fixture.parameters.mapSize[1] = c.height;
        fixture.parameters.hexMap = c.width > 64 ? nullptr : &fixture.map;
        if (c.nanRect)
            fixture.parameters.matrices[7].mRow0.x = std::numeric_limits<float>::quiet_NaN();
        AnyLogCapture log;
        EXPECT_EQ(context.Build(fixture.parameters, materials, nullptr, 0), c.built);
        EXPECT_EQ(context.IsBuilt(), c.built);
        if (!c.built)
        {
            EXPECT_EQ(context.GetCellGrid().GetCellCount(), 0u);
            const std::vector<std::string> lines = SynthesisLines(log.Lines());
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(StartsWith(lines[0], "Terrain build refused: ")) << lines[0];
        }
        context.Release(0);
    }
}

TEST_F(TerrainContextBuildTest, AFailedArenaLeavesTheContextEmptyAndTheNextBuildWorks)
{
    const ContextHeightsOnly heightsOnly;
    FixtureMap fixture(24, 16, kUnits);
    SetArenaAllocate([](uint64_t) { return false; });
    {
        AnyLogCapture log;
        EXPECT_FALSE(context.Build(fixture.parameters, materials, nullptr, 0));
        const std::vector<std::string> lines = SynthesisLines(log.Lines());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Terrain build failed: the scratch arenas cannot be allocated\n");
    }
    EXPECT_FALSE(context.IsBuilt());
    EXPECT_EQ(context.GetCellGrid().GetCellCount(), 0u);
    EXPECT_FALSE(context.GetHeightSampler().IsInitialized());
    context.MarkAllCellsForRebake(); // no cells: nothing to do
    SetArenaAllocate(nullptr);
    EXPECT_TRUE(context.Build(fixture.parameters, materials, nullptr, 0));
    // A build over a live one releases it first.
    EXPECT_TRUE(context.Build(fixture.parameters, materials, nullptr, 0));
    EXPECT_TRUE(context.IsBuilt());
}

TEST(TerrainContextLifeTest, ShutDownWithoutABuild)
{
    TerrainContext context;
    context.Release(0);
    context.ResetBakeCount();
    context.MarkAllCellsForRebake();
    EXPECT_FALSE(context.IsBuilt());
    EXPECT_EQ(context.GetBakeCount(), 0u);
}

// ---- The frame: visible cells, wanted levels and the bake choice.

namespace
{
// An orthographic view over the world box [x0, x1] x [y0, y1], every height inside.
void CoverBox(RenderView& view, float x0, float y0, float x1, float y1)
{
    ZhqMatrixRow& m = view.viewProjection;
    ZhqMatrixRow::SetIdentity(m);
    m.mRow0 = {2.0f / (x1 - x0), 0.0f, 0.0f, 0.0f};
    m.mRow1 = {0.0f, 2.0f / (y1 - y0), 0.0f, 0.0f};
    m.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    m.mRow3 = {-(x0 + x1) / (x1 - x0), -(y0 + y1) / (y1 - y0), 0.5f, 1.0f};
    view.firstCopy = view.lastCopy = 0;
    view.camera.mRow3 = {x0 - 0.5f, y0 - 0.5f, 42.5f, 1.0f};
}

using Bakes = std::vector<TerrainBakeRecord>;
TerrainBakeRecord At(int32_t x, int32_t y, int32_t level, uint32_t copies = 0)
{
    return {MakeTerrainCellKey(x, y), level, copies};
}
} // namespace

class TerrainContextFrameTest : public TerrainContextBuildTest
{
protected:
    void Build(uint32_t quality, uint32_t maxBakes)
    {
        FixtureMap fixture(24, 16, kUnits);
        fixture.parameters.cacheQuality = quality;
        fixture.parameters.maxBakesPerFrame = maxBakes;
        context.SetMapInfo(24, 16, 1);
        ASSERT_TRUE(context.Build(fixture.parameters, materials, nullptr, 0));
    }
    const ContextHeightsOnly m_HeightsOnly;
    RenderView view;
};

TEST_F(TerrainContextFrameTest, FiveFramesOfAScriptedCameraBakeInStageOrder)
{
    Build(4, 8);
    // 12 x 7 cells two world units square; the camera sees the four cells at the origin.
    CoverBox(view, 0.5f, 0.5f, 3.5f, 3.5f);
    const Bakes frames[4] = {
        // Visible and dirty first, nearest first, at the finest level; then the walk.
        {At(0, 0, 11), At(1, 0, 11), At(0, 1, 11), At(1, 1, 11), At(2, 0, 0), At(3, 0, 0), At(4, 0, 0), At(5, 0, 0)},
        // Only the walk, each row from the cursor's column.
        {At(6, 0, 0), At(7, 0, 0), At(8, 0, 0), At(9, 0, 0), At(10, 0, 0), At(11, 0, 0), At(5, 1, 0), At(6, 1, 0)},
        {At(7, 1, 0), At(8, 1, 0), At(9, 1, 0), At(10, 1, 0), At(11, 1, 0), At(2, 1, 0), At(3, 1, 0), At(4, 1, 0)},
        {At(4, 2, 0), At(5, 2, 0), At(6, 2, 0), At(7, 2, 0), At(8, 2, 0), At(9, 2, 0), At(10, 2, 0), At(11, 2, 0)},
    };
    for (int frame = 0; frame < 4; ++frame)
    {
        context.Update(0, view);
        EXPECT_EQ(context.GetLastBakes(), frames[frame]) << "frame " << frame;
        EXPECT_EQ(context.GetBakeCount(), 8u);
        EXPECT_TRUE(context.BakedThisFrame());
    }
    EXPECT_EQ(context.GetScanCursor(), MakeTerrainCellKey(11, 2));
    // The camera moves to the seam: clean cells without view sets come before the walk, and
    // the sets of the six at level 11 go first to the free ones, then to cells out of sight.
    CoverBox(view, 20.5f, 0.5f, 23.5f, 3.5f);
    context.Update(0, view);
    EXPECT_EQ(context.GetLastBakes(), (Bakes{At(10, 0, 11), At(11, 0, 11), At(10, 1, 11), At(11, 1, 11), At(0, 2, 0),
                                             At(1, 2, 0), At(2, 2, 0), At(3, 2, 0)}));
    EXPECT_EQ(context.GetViewCache().GetInUse(11), 6u);
    uint32_t oldHolders = 0;
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        oldHolders += context.GetCellGrid().GetCell(MakeTerrainCellKey(x, y))->viewSet != nullptr;
    EXPECT_EQ(oldHolders, 2u);
    EXPECT_EQ(context.GetCopyCount(), 0u);
}

TEST_F(TerrainContextFrameTest, BudgetsAsyncModeAndLevelZero)
{
    struct Case
    {
        uint32_t quality, maxBakes;
        int16_t asyncMode;
        int32_t firstLevel;
    };
    // One bake a frame carries the async mode; two do not. A quality without view sets bakes
    // visible cells into the fixed cache only.
    const Case cases[] = {{4, 1, 2, 11}, {4, 2, 0, 11}, {1, 2, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.quality) + " " + std::to_string(c.maxBakes));
        Build(c.quality, c.maxBakes);
        CoverBox(view, 0.5f, 0.5f, 3.5f, 3.5f);
        context.Update(0, view);
        ASSERT_EQ(context.GetLastBakes().size(), c.maxBakes);
        EXPECT_EQ(context.GetLastBakeAsyncMode(), c.asyncMode);
        EXPECT_EQ(context.GetLastBakes()[0], At(0, 0, c.firstLevel));
        context.Release(0);
    }
    // A cell that wants level 0 gives its view set back.
    Build(4, 8);
    CoverBox(view, 0.5f, 0.5f, 3.5f, 3.5f);
    context.Update(0, view);
    TerrainCell* held = context.GetCellGrid().GetCell(MakeTerrainCellKey(0, 0));
    ASSERT_NE(held->viewSet, nullptr);
    view.firstCopy = 1; // no map copy shown, nothing visible: the walk still runs
    held->flags |= kTerrainCellBakeNeeded;
    context.Update(0, view);
    EXPECT_EQ(context.GetVisibleCellCount(), 0u);
    EXPECT_EQ(context.GetLastBakes().size(), 8u);
    EXPECT_EQ(held->viewSet, nullptr);
    EXPECT_EQ(context.GetViewCache().GetInUse(11), 3u);
}

TEST_F(TerrainContextFrameTest, PostLoadBakesTheFixedCacheAFewCellsACall)
{
    Build(4, 1);
    uint32_t calls = 0;
    while (context.PostLoadUpdate(0))
    {
        EXPECT_LE(context.GetLastBakes().size(), 8u);
        ++calls;
    }
    EXPECT_EQ(calls, (84u + 7) / 8);
    EXPECT_EQ(context.GetScanCursor(), 0u);
    EXPECT_EQ(context.GetBakeCount(), 0u); // the frame's counters are left alone
    // Nothing dirty: false, the cursor at (0, 0).
    EXPECT_FALSE(context.PostLoadUpdate(0));
    EXPECT_EQ(context.GetScanCursor(), 0u);
}

TEST_F(TerrainContextFrameTest, HostileCamerasAndEmptyContexts)
{
    // Every per-frame call on an unbuilt context does nothing.
    CoverBox(view, 0.5f, 0.5f, 3.5f, 3.5f);
    context.Update(0, view);
    EXPECT_FALSE(context.PostLoadUpdate(0));
    EXPECT_TRUE(context.GetLastBakes().empty());
    Build(4, 8);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RenderView cameras[3];
    CoverBox(cameras[0], 0.5f, 0.5f, 3.5f, 3.5f);
    cameras[0].camera.mRow3 = {nan, nan, nan, 1.0f};
    CoverBox(cameras[1], 0.5f, 0.5f, 3.5f, 3.5f);
    cameras[1].viewProjection.mRow3.x = nan;
    CoverBox(cameras[2], 1e30f, 1e30f, 2e30f, 2e30f);
    for (const RenderView& camera : cameras)
    {
        context.Update(0, camera);
        EXPECT_EQ(context.GetLastBakes().size(), 8u);
    }
}

TEST_F(TerrainContextFrameTest, EveryFrameSubmitsItsBakesFromTheContextsStream)
{
    Build(4, 3);
    // Nothing in sight: the walk alone finds the three dirty cells.
    CoverBox(view, 500.5f, 500.5f, 503.5f, 503.5f);
    struct Frame
    {
        const char* name;
        bool postLoad;
        uint32_t bakes;
    };
    // Three bakes a frame, then, after a walk has cleaned every cell, none; a post-load call
    // finds nothing left either.
    const Frame frames[] = {{"first frame", false, 3}, {"clean map", false, 0}, {"post-load", true, 0}};
    for (uint32_t i = 0; i < context.GetCellGrid().GetCellCount(); ++i)
        context.GetCellGrid().GetCells()[i].flags = 0;
    context.GetCellGrid().GetCells()[0].flags = kTerrainCellBakeNeeded;
    context.GetCellGrid().GetCells()[5].flags = kTerrainCellBakeNeeded;
    context.GetCellGrid().GetCells()[30].flags = kTerrainCellDecalDirty;
    for (const Frame& frame : frames)
    {
        SCOPED_TRACE(frame.name);
        Graphics::EndCommandFrame();
        if (frame.postLoad)
            EXPECT_FALSE(context.PostLoadUpdate(0));
        else
            context.Update(0, view);
        const GraphicsTest::RecordedFrame recorded = GraphicsTest::RecordedFrame::Read();
        uint32_t bases = 0;
        std::vector<uint32_t> slotBits;
        for (const GraphicsTest::RecordedSet& set : recorded.sets)
        {
            EXPECT_EQ(set.stream, context.GetCommandStream()) << set.name;
            if (set.name == "TerrainCacheBake_DecalBasePass")
            {
                ++bases;
                ASSERT_EQ(set.ranges.size(), 1u);
                slotBits.push_back(set.ranges[0].range.maskB);
            }
        }
        EXPECT_EQ(bases, frame.bakes);
        EXPECT_EQ(context.GetBakeCount(), frame.postLoad ? 0u : frame.bakes);
        // Bake k draws the decals of slot k.
        for (uint32_t k = 0; k < slotBits.size(); ++k)
            EXPECT_EQ(slotBits[k], 1u << k);
    }
    // Slots for the larger maximum, the post-load one's 8.
    for (uint32_t k = 0; k < TerrainContext::kMaxBakes; ++k)
        EXPECT_NE(context.GetBakeSlot(k).heightInstance, 0) << k;
}
