#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/Scene/VisualEffectSystem/Tests/VFXTesting.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/QuadraticBSpline.h"
#include "Graphics/WorldView/Map/WaterPlotMap.h"
#include "Graphics/WorldView/Terrain/WaterPlotWaveQuery.h"
#include "Graphics/WorldView/Map/FeaturelineBlockerManager.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"
#include "Types/Math/HexMath.h"
#include "Types/Math/TinyMT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace CoastalWaveTests
{
using namespace CoastalWaves;

// Sea above y = 0, land below; optionally land again at y >= 100 over [straitMinX, straitMaxX)
// (a strait 100 units wide), and a lake everywhere when lake is set.
struct FixtureWater final : WaterQuery
{
    WaterType GetWaterTypeAt(float x, float y) const override
    {
        if (island) // land within 400 of (0, -400)
            return x * x + (y + 400.0f) * (y + 400.0f) < 160000.0f ? WaterType::None : WaterType::Coast;
        if (y < -5.0f)
            return WaterType::None;
        if (y >= 100.0f && x >= straitMinX && x < straitMaxX)
            return WaterType::None;
        return lake ? WaterType::Lake : WaterType::Coast;
    }
    float straitMinX = 0.0f, straitMaxX = 0.0f;
    bool lake = false;
    bool island = false;
};

// A straight coast along y = 0 with points every 10 units from x0: a line of 16k + 3 points
// gives exactly k waves, the sections of wave w at x = x0 + 10i + 15 for i = 16w + 1 to 16w + 16.
void AddCoast(Engine::TerrainFeaturelineDatabase& lines, float x0, uint32_t points, float y = 0.0f)
{
    lines.BeginLine(CoastalWaveSystem::kCoastlineKind, 0);
    for (uint32_t i = 0; i < points; ++i)
    {
        const float p[2] = {x0 + 10.0f * static_cast<float>(i), y};
        lines.AddPoint(p, 2);
    }
}

WaveSettingsEntry FixtureSettings()
{
    WaveSettingsEntry s;
    s.waveLength = 160.0f; // sections every 10 units
    s.waveWidth = 8.0f;
    s.startDistance = 40.0f;
    s.endDistance = 0.0f;
    s.cycleTimeMin = 3.0f;
    s.cycleTimeMax = 5.0f;
    s.restartDelayMin = 2.0f;
    s.restartDelayMax = 4.0f;
    s.crashDistance = 5.0f;
    s.minScale = 1.0f;
    s.maxScale = 2.0f;
    s.crestPagesU = 4;
    s.crestPagesV = 2;
    s.crestPagesInUse = 8;
    return s;
}

struct WaveFixture
{
    WaveFixture()
    {
        EXPECT_TRUE(lines.Initialize(4096));
        // The crash impact is not in the table: the registry's default plays.
        registry.defaultEffect = &crash.record;
        consumer.SetRegistries(&registry, nullptr);
        consumer.Load(&effects);
    }
    ~WaveFixture() { consumer.Teardown(&effects); }
    void Create(WaveMapInfo map = {-1.0e9f, 1.0e9f, 1000.0f}, const BlockerDatabase* blockers = nullptr)
    {
        waves.SetSettings({settings});
        waves.Create(&lines, &water, &effects, blockers, 0, map);
    }
    Engine::TerrainFeaturelineDatabase lines;
    FixtureWater water;
    VFXTesting::Registry registry;
    VFXTesting::Asset crash{{1}};
    Graphics::VFXArtDefConsumer consumer;
    Graphics::VisualEffectSystem effects;
    WaveSettingsEntry settings = FixtureSettings();
    CoastalWaveSystem waves;
};
} // namespace CoastalWaveTests

using namespace CoastalWaveTests;

TEST(QuadraticBSpline, BlendsThreePointsAndHoldsTheEnds)
{
    // On evenly spaced points along x the curve runs at x = 10 (t + 0.5) with tangent 10.
    const float points[] = {0, 0, 10, 0, 20, 0, 30, 0, 40, 0};
    struct Case
    {
        float t, x, tangentX;
    };
    const Case cases[] = {{0.0f, 5.0f, 10.0f},
                          {1.25f, 17.5f, 10.0f},
                          {2.0f, 25.0f, 10.0f},
                          // k + 2 = n: the segment before it at u = 1.
                          {3.0f, 35.0f, 10.0f},
                          {3.5f, 35.0f, 10.0f},
                          {-2.0f, 5.0f, 10.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 5.0f, 10.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(QuadraticBSpline::Evaluate(5, points, c.t).x, c.x);
        EXPECT_FLOAT_EQ(QuadraticBSpline::Tangent(5, points, c.t).x, c.tangentX);
    }
    // A bend: the middle of segment 0 is the weighted mean 1/8, 6/8, 1/8.
    const float bend[] = {0, 0, 8, 0, 8, 8};
    EXPECT_FLOAT_EQ(QuadraticBSpline::Evaluate(3, bend, 0.5f).x, 7.0f);
    EXPECT_FLOAT_EQ(QuadraticBSpline::Evaluate(3, bend, 0.5f).y, 1.0f);
    // Fewer than three points: the first point, no tangent.
    EXPECT_FLOAT_EQ(QuadraticBSpline::Evaluate(2, points + 2, 0.7f).x, 10.0f);
    EXPECT_FLOAT_EQ(QuadraticBSpline::Tangent(2, points, 0.7f).x, 0.0f);
    EXPECT_FLOAT_EQ(QuadraticBSpline::Evaluate(0, nullptr, 0.7f).x, 0.0f);
}

TEST(CoastalWavePlacement, LongSegmentsGiveSeveralCrossSections)
{
    WaveFixture f;
    // One segment 400 units long between short ones: 40 sections inside it.
    f.lines.BeginLine(CoastalWaveSystem::kCoastlineKind, 0);
    const float points[][2] = {{0, 0}, {10, 0}, {410, 0}, {420, 0}, {430, 0}};
    for (const auto& p : points)
        f.lines.AddPoint(p, 2);
    f.Create();
    ASSERT_EQ(f.waves.GetWaveCount(), 2u);
    const CoastalWave& first = f.waves.GetWaves()[0];
    EXPECT_FLOAT_EQ(first.parameters[0], 0.0f);
    for (uint32_t i = 1; i <= 16; ++i)
        EXPECT_FLOAT_EQ(first.parameters[i], 1.0f + static_cast<float>(i - 1) / 40.0f) << i;
    // The next wave starts where this one ended.
    EXPECT_FLOAT_EQ(f.waves.GetWaves()[1].parameters[0], first.parameters[16]);
}

TEST(CoastalWavePlacement, WavesFacingNarrowWaterInHalfTheirSectionsAreDropped)
{
    struct Case
    {
        const char* name;
        int32_t narrowSections;
        bool kept;
    };
    const Case cases[] = {{"open sea", 0, true}, {"7 of 16 narrow", 7, true}, {"8 of 16 narrow", 8, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaveFixture f;
        AddCoast(f.lines, 0.0f, 2 * 16 + 3);
        // Sections of the first wave at x = 25, 35, ...
        f.water.straitMinX = 20.0f;
        f.water.straitMaxX = 20.0f + 10.0f * static_cast<float>(c.narrowSections);
        f.Create();
        ASSERT_EQ(f.waves.GetWaveCount(), c.kept ? 2u : 1u);
        EXPECT_FLOAT_EQ(f.waves.GetWaves()[0].parameters[1], c.kept ? 1.0f : 17.0f);
    }
    WaveFixture f;
    f.Create();
    EXPECT_TRUE(f.waves.FacesNarrowWater(0, -20, 0, 1)) << "land on both sides of a sample";
    EXPECT_FALSE(f.waves.FacesNarrowWater(50, 0, 0, -1)) << "the probe turns to the water side";
    EXPECT_TRUE(f.waves.FacesNarrowWater(50, -20, 0, 1));
}

TEST(CoastalWavePlacement, LakeShoresHaveNoWaves)
{
    WaveFixture f;
    AddCoast(f.lines, 0.0f, 3 * 16 + 3);
    f.water.lake = true;
    f.Create();
    EXPECT_EQ(f.waves.GetWaveCount(), 0u);
    EXPECT_EQ(f.waves.GetChunkCount(), 0u);
    EXPECT_TRUE(f.waves.IsBuilt());
}

TEST(CoastalWavePlacement, WavesPastTheWorldEdgesAreCopiedAcrossTheSeam)
{
    struct Case
    {
        const char* name;
        WaveMapInfo map;
        float firstOffset, lastOffset, chunkMinX;
    };
    // Five waves: the first's sections at x = 25..175, the last's at x = 665..815; each strip
    // starts at the section before its first (x = 15 and 655).
    const Case cases[] = {{"inside", {0.0f, 1000.0f, 1000.0f}, 0.0f, 0.0f, 15.0f},
                          {"right edge", {0.0f, 700.0f, 1000.0f}, 0.0f, -1000.0f, -345.0f},
                          {"left edge", {100.0f, 2000.0f, 1000.0f}, 1000.0f, 0.0f, 175.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaveFixture f;
        AddCoast(f.lines, 0.0f, 5 * 16 + 3);
        f.Create(c.map);
        ASSERT_EQ(f.waves.GetWaveCount(), 5u);
        EXPECT_FLOAT_EQ(f.waves.GetWaves()[0].xOffset, c.firstOffset);
        EXPECT_FLOAT_EQ(f.waves.GetWaves()[4].xOffset, c.lastOffset);
        // The strip itself is moved.
        const WaveVertex& v = f.waves.GetLastChunkVertices()[4 * CoastalWaveSystem::kVerticesPerWave];
        EXPECT_FLOAT_EQ(v.x, 655.0f + c.lastOffset);
        EXPECT_FLOAT_EQ(v.y, -8.0f) << "the strip is the wave width to either side";
        EXPECT_FLOAT_EQ(f.waves.GetChunks()[0].minX, c.chunkMinX);
    }
}

TEST(CoastalWavePlacement, WavesFillChunksOf64UpToTheLimits)
{
    struct Case
    {
        uint32_t fullLines, lastLineWaves;
        uint32_t waves, chunks, lastChunkWaves;
    };
    // Lines of 243 points hold 15 waves each (longer ones would be cut by the database).
    const Case cases[] = {{4, 4, 64, 1, 64}, {4, 5, 65, 2, 1}, {207, 0, 3072, 47, 64}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.waves);
        WaveFixture f;
        for (uint32_t i = 0; i < c.fullLines; ++i)
            AddCoast(f.lines, 3000.0f * static_cast<float>(i), 15 * 16 + 3);
        if (c.lastLineWaves)
            AddCoast(f.lines, -5000.0f, c.lastLineWaves * 16 + 3);
        f.Create();
        EXPECT_EQ(f.waves.GetWaveCount(), c.waves);
        ASSERT_EQ(f.waves.GetChunkCount(), c.chunks);
        const WaveChunk& last = f.waves.GetChunks().back();
        EXPECT_EQ(last.waveCount, c.lastChunkWaves);
        EXPECT_EQ(last.firstWave, (c.chunks - 1) * 64);
    }
}

TEST(CoastalWavePlacement, StripsAreIndexedPerSlotAndRebuildsRepeat)
{
    WaveFixture f;
    AddCoast(f.lines, 0.0f, 3 * 16 + 3);
    // A cliff line off the coast at y = 10 over x 290..300 (its kind's value named by the
    // settings), and one of a kind the settings do not name.
    f.settings.splineTypes = {77};
    f.lines.BeginLine(CoastalWaveSystem::kCliffKind, 78);
    const float other[][2] = {{100, 10}, {110, 10}};
    for (const auto& p : other)
        f.lines.AddPoint(p, 2);
    f.lines.BeginLine(CoastalWaveSystem::kCliffKind, 77);
    const float cliff[][2] = {{290, 10}, {300, 10}};
    for (const auto& p : cliff)
        f.lines.AddPoint(p, 2);
    f.Create();
    ASSERT_EQ(f.waves.GetWaveCount(), 3u);
    ASSERT_EQ(f.waves.GetCrashSplines().size(), 1u);
    const std::vector<uint16_t>& indices = f.waves.GetLastChunkIndices();
    const uint16_t slot2[6] = {68, 70, 69, 70, 71, 69};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[2 * CoastalWaveSystem::kIndicesPerWave + i], slot2[i]);
    EXPECT_FLOAT_EQ(f.waves.GetLastChunkVertices()[2 * 34 + 3].slot, 2.0f);
    EXPECT_FLOAT_EQ(f.waves.GetLastChunkVertices()[2 * 34 + 3].across, 1.0f);

    // Only samples whose 16-unit probe toward the sea crosses the cliff crash: x in [290, 300].
    std::vector<float> crashX;
    for (const WaveCrashList& list : f.waves.GetCrashLists())
        for (uint32_t k = 0; k < list.count; ++k)
            crashX.push_back(list.points[k].x);
    EXPECT_EQ(crashX, (std::vector<float>{295.0f})) << "the second wave's section at x = 295";
    EXPECT_FLOAT_EQ(f.waves.GetCrashLists()[1].points[0].y, 5.0f) << "crash distance along the normal";

    std::vector<WaveState> states(f.waves.GetStates());
    f.waves.Release();
    f.waves.Build();
    ASSERT_EQ(f.waves.GetStates().size(), states.size());
    for (size_t j = 0; j < states.size(); ++j)
    {
        EXPECT_EQ(f.waves.GetStates()[j].elapsed, states[j].elapsed);
        EXPECT_EQ(f.waves.GetStates()[j].atlasU, states[j].atlasU);
        EXPECT_EQ(f.waves.GetStates()[j].inverseCycle, states[j].inverseCycle);
        EXPECT_GE(states[j].elapsed, 0.0f);
        EXPECT_LE(states[j].elapsed, 5.0f);
    }
}

TEST(CoastalWaveAnimation, CrashTimesFollowTheCrestDelaysOfThePage)
{
    // 35 samples per page: a point at along 0.5 reads samples 16 and 17 (lo 16, hi 18).
    struct Case
    {
        const char* name;
        float samples[2];
        uint32_t page;
        bool crashes;
    };
    const Case cases[] = {{"both crests", {0.5f, 0.5f}, 0, true},
                          {"one of two is no crash", {0.5f, kNoCrash}, 0, false},
                          {"none", {kNoCrash, kNoCrash}, 0, false},
                          {"page past the table", {0.5f, 0.5f}, 3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaveSettingsEntry s = FixtureSettings();
        std::vector<float> delays(2 * 35, 0.25f);
        delays[16] = c.samples[0];
        delays[17] = c.samples[1];
        s.crestDelays = delays.data();
        s.crestDelayCount = static_cast<uint32_t>(delays.size());
        s.delaysPerPage = 35;
        WaveCrashList list{};
        list.count = 1;
        list.points[0].along = 0.5f;
        const WaveState state{0.0f, 0.0f, 0.0f, 0.25f}; // a 4-second cycle
        CoastalWaveSystem::ComputeCrashTimes(list, s, state, c.page);
        if (!c.crashes)
        {
            EXPECT_EQ(list.points[0].crashTime, kNoCrash);
            continue;
        }
        // h = 0.5 * 2 * 8; a = 40 - 8 + 8 - 5 = 35, b = 0 - 8 + 8 - 5 = -5: 35/40 of 4 s.
        EXPECT_FLOAT_EQ(list.points[0].crashTime, 3.5f);
    }
}

TEST(CoastalWaveAnimation, CyclesRestartAfterARandomDelayWithANewPage)
{
    WaveFixture f;
    AddCoast(f.lines, 0.0f, 15 * 16 + 3);
    f.Create();
    std::vector<WaveState>& states = f.waves.GetStates();
    ASSERT_EQ(states.size(), 15u);
    // Every wave 0.3 s before its cycle's end; a 0.5-second frame runs 0.2 s past it.
    for (WaveState& s : states)
    {
        s.elapsed = 1.0f / s.inverseCycle - 0.3f;
        s.atlasU = s.atlasV = -1.0f;
    }
    f.waves.Update(0.5f);
    for (const WaveState& s : states)
    {
        EXPECT_GT(s.elapsed, -4.0f + 0.2f - 1e-4f);
        EXPECT_LE(s.elapsed, -2.0f + 0.2f + 1e-4f);
        const float cycle = 1.0f / s.inverseCycle;
        EXPECT_GE(cycle, 3.0f);
        EXPECT_LE(cycle, 5.0f);
        // A page of the 4 x 2 atlas.
        EXPECT_GE(s.atlasU, 0.0f);
        EXPECT_EQ(std::fmod(s.atlasU * 4.0f, 1.0f), 0.0f);
        EXPECT_TRUE(s.atlasV == 0.0f || s.atlasV == 0.5f);
    }
}

TEST(CoastalWaveAnimation, CrashPointsTriggerOncePerCycleUnlessBlocked)
{
    // The blocker over the crash point, by its kinds (0: none). The coast's and rivers' own
    // feature-line strips lie along every shore: they leave the crash points alone.
    struct Case
    {
        const char* name;
        uint32_t kinds;
        bool blocked;
    };
    const Case cases[] = {{"open coast", 0, false},
                          {"a building on the coast", 4, true},
                          {"the coastline's own strip", FeaturelineBlockerManager::kCoastKinds, false},
                          {"a river's strip", FeaturelineBlockerManager::kRiverKinds, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t spawns = c.blocked ? 0u : 1u;
        BlockerDatabase blockers;
        blockers.Init({{-100, -100, 1000, 1000}, 50});
        const ZhqVector2 corners[] = {{290, 0}, {300, 0}, {300, 10}, {290, 10}};
        const uint16_t square[] = {0, 1, 2, 0, 2, 3};
        if (c.kinds)
        {
            ASSERT_NE(blockers.AddTriangleBlocker(corners, 4, square, 2, c.kinds, nullptr), nullptr);
        }
        blockers.Update();

        WaveFixture f;
        AddCoast(f.lines, 0.0f, 3 * 16 + 3);
        f.settings.splineTypes = {77};
        f.lines.BeginLine(CoastalWaveSystem::kCliffKind, 77);
        const float cliff[][2] = {{290, 10}, {300, 10}};
        for (const auto& p : cliff)
            f.lines.AddPoint(p, 2);
        f.Create({-1.0e9f, 1.0e9f, 1000.0f}, &blockers);
        ASSERT_EQ(f.waves.GetCrashLists()[1].count, 1u);
        EXPECT_TRUE(f.waves.IsCrashCullingPending());
        // The crest reaches the line 0.1 s into the frame, well inside the cycle.
        WaveState& state = f.waves.GetStates()[1];
        state.elapsed = 0.0f;
        state.inverseCycle = 0.25f;
        f.waves.GetCrashLists()[1].points[0].crashTime = 0.1f;
        f.waves.RefreshCrashTimes();
        f.waves.Update(0.2f);
        f.waves.Update(0.2f);
        EXPECT_FALSE(f.waves.IsCrashCullingPending());
        EXPECT_EQ(f.waves.GetCrashLists()[1].count, c.blocked ? 0u : 1u);
        // The crash reaches the effect system as an anonymous, fog-tested request.
        const std::vector<Graphics::VFXRequest> posted = f.effects.PeekRequests();
        EXPECT_EQ(posted.size(), spawns);
        if (spawns)
        {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_FLOAT_EQ(posted[0].position[0], 295.0f);
            EXPECT_FLOAT_EQ(posted[0].position[1], 5.0f);
            EXPECT_EQ(posted[0].flags, Graphics::VFXRequestFlags::kEffect | Graphics::VFXRequestFlags::kAnonymous |
                                           Graphics::VFXRequestFlags::kFogTested);
        }
    }
}

TEST(CoastalWaveRendering, OnlyChunksOverlappingAViewCopyAreDrawn)
{
    WaveFixture f;
    // Four waves near the origin, then a long coast the database cuts into records of 256
    // points: its first 60 waves join chunk 0, the rest lie past x = 15,000 in chunk 1.
    AddCoast(f.lines, 0.0f, 4 * 16 + 3);
    AddCoast(f.lines, 5000.0f, 80 * 16 + 3);
    f.Create();
    ASSERT_EQ(f.waves.GetChunkCount(), 2u);
    const WaveChunk& far = f.waves.GetChunks()[1];
    ASSERT_GT(far.minX, 15000.0f);
    ASSERT_LT(f.waves.GetChunks()[0].maxX, 15500.0f);
    std::vector<CoastalWaveSystem::VisibleChunk> visible;
    const float region[4] = {0, -50, 600, 50};
    const float copies[2][2] = {{0, 0}, {-2000, 0}};
    EXPECT_EQ(f.waves.CollectVisibleChunks(region, copies, 1, visible), 1u);
    EXPECT_EQ(visible[0].chunk, 0u);
    // A copy moved far enough reaches the far chunk; a region off the coast draws nothing.
    const float moved[2][2] = {{0, 0}, {-15500, 0}};
    EXPECT_EQ(f.waves.CollectVisibleChunks(region, moved, 2, visible), 2u);
    EXPECT_EQ(visible[1].copy, 1u);
    EXPECT_EQ(visible[1].chunk, 1u);
    const float sea[4] = {0, 500, 600, 900};
    EXPECT_EQ(f.waves.CollectVisibleChunks(sea, copies, 2, visible), 0u);
    f.waves.SetEnabled(false);
    EXPECT_EQ(f.waves.GetChunkCount(), 0u);
    f.waves.SetEnabled(true);
    EXPECT_EQ(f.waves.GetChunkCount(), 2u);
}

TEST(CoastalWaveHostileInput, OddLinesAndArtNeverLoopOrCrash)
{
    struct Case
    {
        const char* name;
        uint32_t points;
        float waveLength;
        float cycle;
    };
    const Case cases[] = {{"no points", 0, 160.0f, 4.0f},      {"two points", 2, 160.0f, 4.0f},
                          {"three points", 3, 160.0f, 4.0f},   {"100,000 points", 100000, 160.0f, 4.0f},
                          {"zero length", 50, 0.0f, 4.0f},     {"NaN length", 50, std::nanf(""), 4.0f},
                          {"tiny spacing", 50, 1.0e-3f, 4.0f}, {"zero cycle", 50, 160.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaveFixture f;
        f.settings.waveLength = c.waveLength;
        f.settings.cycleTimeMin = f.settings.cycleTimeMax = c.cycle;
        f.settings.restartDelayMin = f.settings.restartDelayMax = 0.0f;
        f.settings.crestPagesInUse = 0;
        AddCoast(f.lines, 0.0f, c.points);
        f.Create();
        EXPECT_LE(f.waves.GetWaveCount(), CoastalWaveSystem::kMaxWaves);
        for (int i = 0; i < 3; ++i)
            f.waves.Update(1.0f);
    }
    // No settings: nothing placed, nothing updated.
    WaveFixture f;
    AddCoast(f.lines, 0.0f, 40);
    f.waves.Create(&f.lines, &f.water, &f.effects, nullptr, 0, {});
    EXPECT_TRUE(f.waves.IsBuilt());
    EXPECT_EQ(f.waves.GetWaveCount(), 0u);
    f.waves.Update(1.0f);
}

namespace CoastalWaveTests
{
// Recorded from this placement; any change to the walk, the spline or the order of random draws
// shows here.
const char* const kGolden =
    "5\n"
    "0.7500 0.0000 1.4240 0.2980 | 363.03 -244.37 0.882 | 359.02 -235.34 0.941\n"
    "0.0000 0.0000 3.7416 0.2017 | 359.02 -235.34 0.000 | 354.79 -226.42 0.059 | 350.34 -217.60 0.118 | 345.67 -208.90 0.176 | 340.79 -200.32 0.235 | 335.69 -191.86 0.294 | 330.38 -183.54 0.353\n"
    "0.0000 0.0000 0.0500 0.2059\n"
    "0.0000 0.0000 3.8269 0.2297\n"
    "0.5000 0.5000 4.5978 0.2044\n"
    "407.72 -386.85 355.96 -235.74\n"
    "370.41 -229.11 263.90 -110.09\n"
    "274.62 -98.36 130.16 -30.21\n"
    "135.48 -15.22 -24.12 -8.71\n"
    "-25.06 7.16 -174.59 -48.99\n";
} // namespace CoastalWaveTests

TEST(CoastalWavePlacement, AFixedCoastGivesTheRecordedWaves)
{
    // The shore of a round island with a cliff line: the count, the first strips' ends, the states drawn from
    // the generator seeded with 1 and the crash points, against values recorded once.
    WaveFixture f;
    f.settings.splineTypes = {5};
    f.lines.BeginLine(CoastalWaveSystem::kCoastlineKind, 0);
    for (int i = 0; i < 120; ++i)
    {
        const float a = 0.02f * static_cast<float>(i);
        const float p[2] = {400.0f * std::cos(a), 400.0f * std::sin(a) - 400.0f};
        f.lines.AddPoint(p, 2);
    }
    // A cliff just inland of the coast over a part of it: the probes cross it.
    f.lines.BeginLine(CoastalWaveSystem::kCliffKind, 5);
    for (int i = 0; i <= 10; ++i)
    {
        const float a = 0.4f + 0.02f * static_cast<float>(i);
        const float p[2] = {390.0f * std::cos(a), 390.0f * std::sin(a) - 400.0f};
        f.lines.AddPoint(p, 2);
    }
    f.water.island = true;
    f.Create();
    std::string dump = std::to_string(f.waves.GetWaveCount()) + "\n";
    char line[160];
    for (uint32_t j = 0; j < f.waves.GetWaveCount(); ++j)
    {
        const WaveState& s = f.waves.GetStates()[j];
        std::snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f", s.atlasU, s.atlasV, s.elapsed, s.inverseCycle);
        dump += line;
        for (uint32_t k = 0; k < f.waves.GetCrashLists()[j].count; ++k)
        {
            const WaveCrashPoint& c = f.waves.GetCrashLists()[j].points[k];
            std::snprintf(line, sizeof line, " | %.2f %.2f %.3f", c.x, c.y, c.along);
            dump += line;
        }
        dump += "\n";
    }
    const WaveVertex* v = f.waves.GetLastChunkVertices().data();
    for (uint32_t j = 0; j < f.waves.GetWaveCount(); ++j)
    {
        const WaveVertex& a = v[j * CoastalWaveSystem::kVerticesPerWave];
        const WaveVertex& b = v[j * CoastalWaveSystem::kVerticesPerWave + CoastalWaveSystem::kVerticesPerWave - 1];
        std::snprintf(line, sizeof line, "%.2f %.2f %.2f %.2f\n", a.x, a.y, b.x, b.y);
        dump += line;
    }
    EXPECT_EQ(dump, kGolden);
}

TEST(CoastalWavePlacement, ThePlotWaterAnswersARayAsItsProbesWould)
{
    // Plots 64 units apart, rows 48 apart, classes at random with land and lakes among the
    // sea; rays from all over the map and past its edges, on wrapping and bounded maps. The
    // ray answer (a plot at a time) must equal the probes' one at a time, and each point's
    // water the plot of its hex as the map's own cube rounding finds it.
    constexpr int32_t kHeight = 8;
    int32_t width = 12;
    WaterPlotMap plots;
    Math::TinyMT random;
    random.Seed(7);
    // Classes at random (5: no known class), or open sea with a few islands, where a probe's
    // hex can be far from land and clear much of the ray behind it.
    const auto fill = [&](bool openSea) {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < width; ++x)
                plots.SetWaterClass(x, y,
                                    openSea ? (random.NextUInt() % 23 == 0 ? kWaterNone : kWaterOcean)
                                            : static_cast<int32_t>(random.NextUInt() % 6));
    };
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    worldToHex.mRow0 = {1.0f / 64.0f, 0.0f, -1.0f / 64.0f, 0.0f};
    worldToHex.mRow1 = {-1.0f / 96.0f, 1.0f / 48.0f, -1.0f / 96.0f, 0.0f};
    worldToHex.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    const auto reference = [&](float x, float y, bool wrap) {
        if (!std::isfinite(x) || !std::isfinite(y))
            return WaterType::None;
        const ZhqVector4 cube{x * worldToHex.mRow0.x + y * worldToHex.mRow1.x + worldToHex.mRow3.x,
                              x * worldToHex.mRow0.y + y * worldToHex.mRow1.y + worldToHex.mRow3.y,
                              x * worldToHex.mRow0.z + y * worldToHex.mRow1.z + worldToHex.mRow3.z, 1.0f};
        ZhqVector4 hex;
        HexMath::RoundCubeCoords(&hex, &cube, 1);
        if (!(std::fabs(hex.x) < 1.0e6f && std::fabs(hex.y) < 1.0e6f))
            return WaterType::None;
        const int32_t r = static_cast<int32_t>(hex.y);
        int32_t column = static_cast<int32_t>(hex.x) + (r >> 1);
        if (wrap)
            column = ((column % width) + width) % width;
        const WaterPlot* plot = plots.At(column, r);
        return !plot || plot->waterClass < 0 || plot->waterClass > 4 ? WaterType::None
                                                                     : static_cast<WaterType>(plot->waterClass);
    };
    // 70 plots: rows of more than one 64-bit word, the last one part full.
    struct Case
    {
        bool wrap, openSea;
        int32_t width;
    };
    for (const Case& c : {Case{true, false, 12}, Case{false, false, 12}, Case{true, true, 12}, Case{false, true, 12},
                          Case{true, true, 70}, Case{false, true, 70}})
    {
        const bool wrap = c.wrap;
        width = c.width;
        plots.Create(width, kHeight, true);
        WaterPlotWaveQuery water;
        water.Set(&plots, worldToHex, width, wrap);
        fill(c.openSea); // after Set: what the query worked out from the old classes must not stay
        // Hex corners and edge middles (cube halves and thirds) are where rounding ties.
        for (int32_t i = -8; i < 3 * width + 8; ++i)
            for (int32_t j = -4; j < 3 * kHeight + 4; ++j)
            {
                const float q = static_cast<float>(i) / 3.0f, r = static_cast<float>(j) / 2.0f;
                const float x = 64.0f * q + 32.0f * r, y = 48.0f * r;
                ASSERT_EQ(water.GetWaterTypeAt(x, y), reference(x, y, wrap)) << x << "," << y;
            }
        uint32_t land = 0, clear = 0;
        for (int32_t n = 0; n < 4000; ++n)
        {
            const float x = random.NextFloat() * (64.0f * static_cast<float>(width) + 200.0f) - 100.0f,
                        y = random.NextFloat() * 500.0f - 60.0f;
            const float angle = random.NextFloat() * 6.2831853f;
            float dx = std::cos(angle), dy = std::sin(angle);
            if (n % 100 == 0)
                dx = dy = 0.0f;
            if (n % 101 == 0)
                dx = std::numeric_limits<float>::quiet_NaN();
            const int32_t first = static_cast<int32_t>(random.NextUInt() % 3),
                          last = first + static_cast<int32_t>(random.NextUInt() % 20) - 2;
            const int32_t probed = water.WaterQuery::FirstLandAlong(x, y, dx, dy, 10.0f, first, last);
            ASSERT_EQ(water.FirstLandAlong(x, y, dx, dy, 10.0f, first, last), probed) << x << "," << y << " " << angle;
            for (int32_t k = first; k <= last; ++k)
                ASSERT_EQ(
                    water.GetWaterTypeAt(x + 10.0f * static_cast<float>(k) * dx,
                                         y + 10.0f * static_cast<float>(k) * dy),
                    reference(x + 10.0f * static_cast<float>(k) * dx, y + 10.0f * static_cast<float>(k) * dy, wrap));
            (probed >= 0 ? land : clear) += 1;
        }
        EXPECT_GT(land, 300u);
        EXPECT_GT(clear, 500u) << "both answers are met";
    }
    WaterPlotWaveQuery none;
    EXPECT_EQ(none.FirstLandAlong(0.0f, 0.0f, 1.0f, 0.0f, 10.0f, 2, 14), 2) << "no plots: no water anywhere";
    EXPECT_EQ(none.FirstLandAlong(0.0f, 0.0f, 1.0f, 0.0f, 10.0f, 3, 2), -1) << "no points: nothing to find";
}

TEST(CoastalWavePlacement, RaysAskedTogetherAnswerAsEachAlone)
{
    // The plot water's four- and eight-ray answers (eight lanes where the processor has them,
    // and four and four) against its one-ray answer (itself checked against the probes above),
    // and the wave system's four and eight sections against one: rays from all over open sea
    // with islands and over random classes, the placement's steps and others, lanes with no or
    // broken directions and short counts.
    constexpr int32_t kWidth = 70, kHeight = 8;
    WaterPlotMap plots;
    Math::TinyMT random;
    random.Seed(11);
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    worldToHex.mRow0 = {1.0f / 64.0f, 0.0f, -1.0f / 64.0f, 0.0f};
    worldToHex.mRow1 = {-1.0f / 96.0f, 1.0f / 48.0f, -1.0f / 96.0f, 0.0f};
    worldToHex.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    Engine::TerrainFeaturelineDatabase lines;
    ASSERT_TRUE(lines.Initialize(4096));
    for (const bool openSea : {true, false})
        for (const bool wrap : {true, false})
            for (const bool wide : {true, false})
            {
                plots.Create(kWidth, kHeight, true);
                for (int32_t y = 0; y < kHeight; ++y)
                    for (int32_t x = 0; x < kWidth; ++x)
                        plots.SetWaterClass(x, y,
                                            openSea ? (random.NextUInt() % 23 == 0 ? kWaterNone : kWaterOcean)
                                                    : static_cast<int32_t>(random.NextUInt() % 6));
                WaterPlotWaveQuery water;
                water.Set(&plots, worldToHex, kWidth, wrap);
                water.SetWideLanes(wide);
                CoastalWaveSystem waves;
                waves.Create(&lines, &water, nullptr, nullptr, 0, {-1.0e9f, 1.0e9f, 1000.0f});
                uint32_t answered[3] = {0, 0, 0}; // land at the first step, land further on, none
                for (int32_t n = 0; n < 1000; ++n)
                {
                    float x[8], y[8], dx[8], dy[8];
                    for (int32_t i = 0; i < 8; ++i)
                    {
                        x[i] = random.NextFloat() * (64.0f * kWidth + 200.0f) - 100.0f;
                        y[i] = random.NextFloat() * 500.0f - 60.0f;
                        const float angle = random.NextFloat() * 6.2831853f;
                        dx[i] = std::cos(angle);
                        dy[i] = std::sin(angle);
                    }
                    if (n % 7 == 0)
                        dx[n % 8] = dy[n % 8] = 0.0f;
                    if (n % 11 == 0)
                        dy[(n + 1) % 8] = std::numeric_limits<float>::quiet_NaN();
                    if (n % 13 == 0)
                        x[(n + 2) % 8] = std::numeric_limits<float>::infinity();
                    if (n % 17 == 0)
                        x[(n + 3) % 8] +=
                            64.0f * kWidth * static_cast<float>(n % 5); // past the seam, further each time
                    const uint32_t count = n % 5 == 4 ? 1 + static_cast<uint32_t>(n) % 7 : 8;
                    int32_t first = 1, last = 14; // the placement's
                    if (n % 3 == 0)
                    {
                        first = static_cast<int32_t>(random.NextUInt() % 3);
                        last = first + static_cast<int32_t>(random.NextUInt() % 20) - 2;
                    }
                    int32_t four[4] = {-7, -7, -7, -7}, eight[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
                    water.FirstLandAlong4(x, y, dx, dy, std::min(count, 4u), 10.0f, first, last, four);
                    water.FirstLandAlong8(x, y, dx, dy, count, 10.0f, first, last, eight);
                    bool narrowFour[4] = {}, narrowEight[8] = {};
                    waves.FacesNarrowWater4(x, y, dx, dy, std::min(count, 4u), narrowFour);
                    waves.FacesNarrowWater8(x, y, dx, dy, count, narrowEight);
                    for (uint32_t i = 0; i < 8; ++i)
                    {
                        if (i >= count)
                        {
                            EXPECT_EQ(eight[i], -7) << "lanes past the count are not answered";
                            continue;
                        }
                        const int32_t alone = water.FirstLandAlong(x[i], y[i], dx[i], dy[i], 10.0f, first, last);
                        ASSERT_EQ(eight[i], alone)
                            << x[i] << "," << y[i] << " " << dx[i] << "," << dy[i] << " " << first << "-" << last;
                        const bool narrow = waves.FacesNarrowWater(x[i], y[i], dx[i], dy[i]);
                        ASSERT_EQ(narrowEight[i], narrow) << x[i] << "," << y[i];
                        if (i < 4)
                        {
                            ASSERT_EQ(four[i], alone) << x[i] << "," << y[i] << " " << dx[i] << "," << dy[i];
                            ASSERT_EQ(narrowFour[i], narrow) << x[i] << "," << y[i];
                        }
                        answered[alone == first ? 0 : alone >= 0 ? 1 : 2] += 1;
                    }
                }
                EXPECT_GT(answered[0], 100u);
                EXPECT_GT(answered[1], 100u);
                EXPECT_GT(answered[2], 100u);
            }
    // The probing answer of any water query, four rays at a time, is its one-ray answer too.
    FixtureWater strait;
    strait.straitMinX = -50.0f;
    strait.straitMaxX = 50.0f;
    const float x[4] = {0.0f, 0.0f, 200.0f, 0.0f}, y[4] = {5.0f, -20.0f, 5.0f, 5.0f};
    const float dx[4] = {0.0f, 0.0f, 0.0f, 1.0f}, dy[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    int32_t out[4] = {};
    strait.FirstLandAlong4(x, y, dx, dy, 4, 10.0f, 1, 14, out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], -1);
    EXPECT_EQ(out[3], -1);
    const float x8[8] = {0.0f, 0.0f, 200.0f, 0.0f, 0.0f, 0.0f, 200.0f, 0.0f};
    const float y8[8] = {5.0f, -20.0f, 5.0f, 5.0f, 5.0f, -20.0f, 5.0f, 5.0f};
    const float dx8[8] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
                dy8[8] = {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    int32_t out8[8] = {};
    strait.FirstLandAlong8(x8, y8, dx8, dy8, 8, 10.0f, 1, 14, out8);
    EXPECT_EQ(std::vector<int32_t>(out8, out8 + 8), (std::vector<int32_t>{10, 1, -1, -1, 10, 1, -1, -1}));
}

TEST(CoastalWavePlacement, EightRaysFromHexTiesAnswerAsTheirProbes)
{
    // Rays starting on hex corners and edge middles, where the cube rounding ties, eight at a
    // time in both lane widths against the probes one at a time; some rays stay on their tie.
    constexpr int32_t kWidth = 12, kHeight = 8;
    WaterPlotMap plots;
    plots.Create(kWidth, kHeight, true);
    Math::TinyMT random;
    random.Seed(5);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            plots.SetWaterClass(x, y, random.NextUInt() % 3 == 0 ? kWaterNone : kWaterOcean);
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    worldToHex.mRow0 = {1.0f / 64.0f, 0.0f, -1.0f / 64.0f, 0.0f};
    worldToHex.mRow1 = {-1.0f / 96.0f, 1.0f / 48.0f, -1.0f / 96.0f, 0.0f};
    worldToHex.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const bool wrap : {true, false})
        for (const bool wide : {true, false})
        {
            WaterPlotWaveQuery water;
            water.Set(&plots, worldToHex, kWidth, wrap);
            water.SetWideLanes(wide);
            float x[8], y[8], dx[8], dy[8];
            uint32_t count = 0, landFirst = 0;
            const auto ask = [&]() {
                int32_t out[8];
                water.FirstLandAlong8(x, y, dx, dy, 8, 10.0f, 0, 14, out);
                for (uint32_t i = 0; i < 8; ++i)
                {
                    const int32_t probed = water.WaterQuery::FirstLandAlong(x[i], y[i], dx[i], dy[i], 10.0f, 0, 14);
                    ASSERT_EQ(out[i], probed) << x[i] << "," << y[i] << " " << dx[i] << "," << dy[i];
                    landFirst += probed == 0;
                }
            };
            for (int32_t i = -6; i < 3 * kWidth + 6; ++i)
                for (int32_t j = -3; j < 2 * kHeight + 3; ++j)
                {
                    const float q = static_cast<float>(i) / 3.0f, r = static_cast<float>(j) / 2.0f;
                    x[count] = 64.0f * q + 32.0f * r;
                    y[count] = 48.0f * r;
                    const float angle = random.NextFloat() * 6.2831853f;
                    const bool still = random.NextUInt() % 4 == 0;
                    dx[count] = still ? 0.0f : std::cos(angle);
                    dy[count] = still ? 0.0f : std::sin(angle);
                    if (++count == 8)
                    {
                        ask();
                        count = 0;
                    }
                }
            EXPECT_GT(landFirst, 100u);
        }
}

TEST(CoastalWavePlacement, CoastlinesWalkedTogetherGiveTheWavesEachGivesAlone)
{
    // Each coastline as straight points every 10 units (count), or with one long middle
    // segment of `gap` units: lines walked four at a time, those left over one by one, a line
    // whose sections outgrow the first records, and one walked again as it is placed.
    struct Shape
    {
        uint32_t count;
        float gap;
    };
    struct Case
    {
        const char* name;
        std::vector<Shape> lines;
    };
    const Case cases[] = {
        {"one line", {{5 * 16 + 3, 0.0f}}},
        {"three lines", {{2 * 16 + 3, 0.0f}, {7 * 16 + 3, 0.0f}, {16 + 3, 0.0f}}},
        {"lines of many lengths",
         {{5 * 16 + 3, 0.0f},
          {16 + 3, 0.0f},
          {15 * 16 + 3, 0.0f},
          {3 * 16 + 3, 0.0f},
          {7 * 16 + 3, 0.0f},
          {2 * 16 + 3, 0.0f},
          {4, 0.0f},
          {11 * 16 + 3, 0.0f},
          {9 * 16 + 7, 0.0f}}},
        {"a line of many sections",
         {{3 * 16 + 3, 0.0f}, {6, 25003.0f}, {4 * 16 + 3, 0.0f}, {2 * 16 + 3, 0.0f}, {5 * 16 + 3, 0.0f}}},
        {"a line past the walk's cap",
         {{3 * 16 + 3, 0.0f}, {6, 700001.0f}, {4 * 16 + 3, 0.0f}, {2 * 16 + 3, 0.0f}, {5 * 16 + 3, 0.0f}}},
    };
    const auto add = [](WaveFixture& f, const Shape& shape, float y) {
        f.lines.BeginLine(CoastalWaveSystem::kCoastlineKind, 0);
        float x = 0.0f;
        for (uint32_t i = 0; i < shape.count; ++i)
        {
            const float p[2] = {x, y};
            f.lines.AddPoint(p, 2);
            x += i == shape.count / 2 && shape.gap > 0.0f ? shape.gap : 10.0f;
        }
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaveFixture together;
        for (size_t j = 0; j < c.lines.size(); ++j)
            add(together, c.lines[j], 1000.0f * static_cast<float>(j));
        together.Create();
        std::vector<CoastalWave> expected;
        for (size_t j = 0; j < c.lines.size(); ++j)
        {
            WaveFixture alone;
            add(alone, c.lines[j], 1000.0f * static_cast<float>(j));
            alone.Create();
            for (CoastalWave wave : alone.waves.GetWaves())
            {
                wave.spline = static_cast<uint32_t>(j);
                if (expected.size() < CoastalWaveSystem::kMaxWaves)
                    expected.push_back(wave);
            }
        }
        const std::vector<CoastalWave>& waves = together.waves.GetWaves();
        ASSERT_EQ(waves.size(), expected.size());
        EXPECT_GT(waves.size(), 0u);
        for (size_t w = 0; w < waves.size(); ++w)
        {
            EXPECT_EQ(waves[w].spline, expected[w].spline) << w;
            EXPECT_EQ(std::memcmp(waves[w].parameters, expected[w].parameters, sizeof waves[w].parameters), 0) << w;
            EXPECT_EQ(waves[w].xOffset, expected[w].xOffset) << w;
        }
    }
}
