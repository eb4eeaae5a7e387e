// The wave placement's eight-lane walk, section frames and strips against its four-lane ones
// (the same waves, states, crash lists, chunks and strips, byte for byte), and its crest pages
// against the draws they come from.
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Types/Math/TinyMT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace CoastalWaves;

// Land inside circles of the given centres and radii, coast water elsewhere.
struct CircleWater final : WaterQuery
{
    WaterType GetWaterTypeAt(float x, float y) const override
    {
        for (const Circle& c : circles)
            if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) < c.r * c.r)
                return WaterType::None;
        return WaterType::Coast;
    }
    struct Circle
    {
        float x, y, r;
    };
    std::vector<Circle> circles;
};

WaveSettingsEntry Settings(float waveLength)
{
    WaveSettingsEntry s;
    s.waveLength = waveLength;
    s.waveWidth = 8.0f;
    s.cycleTimeMin = 3.0f;
    s.cycleTimeMax = 5.0f;
    s.restartDelayMin = 2.0f;
    s.restartDelayMax = 4.0f;
    s.crestPagesU = 4;
    s.crestPagesV = 2;
    s.crestPagesInUse = 8;
    return s;
}

template <typename T> bool SameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
} // namespace

TEST(CoastalWavePlacement, EightLanesPlaceTheWavesFourLanesPlace)
{
    // Straight lines of many lengths (lanes ending at different steps, refilled, the last
    // lines finishing alone), lines with one long segment (records outgrown, a line past the
    // walk's cap), and closed coasts of islands facing each other across narrow water, on a
    // map whose seam cuts through some of them.
    struct Case
    {
        const char* name;
        float waveLength;
        bool islands;
        std::vector<uint32_t> counts; // straight lines: their point counts
        std::vector<float> gaps;      // and their middle segment's length (0: 10 units)
    };
    const Case cases[] = {
        {"lines of many lengths",
         160.0f,
         false,
         {5 * 16 + 3, 16 + 3, 15 * 16 + 3, 3 * 16 + 3, 7 * 16 + 3, 2 * 16 + 3, 4, 11 * 16 + 3, 9 * 16 + 7, 40,
          6 * 16 + 3, 13 * 16 + 1, 2 * 16 + 3, 8 * 16 + 3, 100, 17, 5 * 16 + 3, 3 * 16 + 9, 23 * 16 + 3},
         {}},
        {"long segments",
         160.0f,
         false,
         {3 * 16 + 3, 6, 4 * 16 + 3, 2 * 16 + 3, 5 * 16 + 3, 6, 7 * 16 + 3, 16 + 3, 9 * 16 + 3, 4 * 16 + 3},
         {0.0f, 25003.0f, 0.0f, 0.0f, 0.0f, 700001.0f, 0.0f, 0.0f, 3000.5f, 0.0f}},
        {"islands", 128.0f, true, {}, {}},
        {"islands, short waves", 37.0f, true, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Engine::TerrainFeaturelineDatabase lines;
        ASSERT_TRUE(lines.Initialize(1 << 16));
        CircleWater water;
        WaveMapInfo map{-1.0e9f, 1.0e9f, 1000.0f};
        if (c.islands)
        {
            // Eleven islands of growing radius in a row, 60 units of water between neighbours;
            // the seam at x = 0 and 2,400 crosses the first and a middle one.
            float x = 0.0f;
            for (int32_t k = 0; k < 11; ++k)
            {
                const float r = 100.0f + 23.0f * static_cast<float>(k);
                x += r;
                water.circles.push_back({x, 500.0f + 7.0f * static_cast<float>(k), r - 30.0f});
                lines.BeginLine(CoastalWaveSystem::kCoastlineKind, 0);
                const int32_t points = static_cast<int32_t>(6.2831853f * r / (6.0f + static_cast<float>(k % 4)));
                for (int32_t i = 0; i < points + 4; ++i)
                {
                    const float a = 6.2831853f * static_cast<float>(i % points) / static_cast<float>(points);
                    const float p[2] = {x + r * std::cos(a), water.circles.back().y - r * std::sin(a)};
                    lines.AddPoint(p, 2);
                }
                x += r + 60.0f;
            }
            map = {0.0f, 2400.0f, 2400.0f};
        }
        for (size_t j = 0; j < c.counts.size(); ++j)
        {
            lines.BeginLine(CoastalWaveSystem::kCoastlineKind, 0);
            float x = 0.0f;
            const float gap = j < c.gaps.size() ? c.gaps[j] : 0.0f;
            for (uint32_t i = 0; i < c.counts[j]; ++i)
            {
                const float p[2] = {x, 1000.0f * static_cast<float>(j)};
                lines.AddPoint(p, 2);
                x += i == c.counts[j] / 2 && gap > 0.0f ? gap : 10.0f;
            }
        }
        CoastalWaveSystem narrow, wide;
        narrow.SetWideLanes(false);
        wide.SetWideLanes(true);
        EXPECT_FALSE(narrow.GetWideLanes());
        EXPECT_EQ(wide.GetWideLanes(), CoastalWaveSystem::WideLanesSupported());
        for (CoastalWaveSystem* waves : {&narrow, &wide})
        {
            waves->SetSettings({Settings(c.waveLength)});
            waves->Create(&lines, &water, nullptr, nullptr, 0, map);
        }
        ASSERT_EQ(wide.GetWaveCount(), narrow.GetWaveCount());
        EXPECT_GT(narrow.GetWaveCount(), 16u);
        const std::vector<CoastalWave>& a = narrow.GetWaves();
        const std::vector<CoastalWave>& b = wide.GetWaves();
        for (size_t w = 0; w < a.size(); ++w)
        {
            EXPECT_EQ(a[w].spline, b[w].spline) << w;
            EXPECT_EQ(std::memcmp(&a[w].xOffset, &b[w].xOffset, sizeof a[w].xOffset), 0) << w;
            EXPECT_EQ(std::memcmp(a[w].parameters, b[w].parameters, sizeof a[w].parameters), 0) << w;
        }
        EXPECT_TRUE(SameBytes(narrow.GetStates(), wide.GetStates()));
        EXPECT_TRUE(SameBytes(narrow.GetCrashLists(), wide.GetCrashLists()));
        EXPECT_TRUE(SameBytes(narrow.GetChunks(), wide.GetChunks()));
        EXPECT_TRUE(SameBytes(narrow.GetLastChunkVertices(), wide.GetLastChunkVertices()));
        EXPECT_TRUE(SameBytes(narrow.GetLastChunkIndices(), wide.GetLastChunkIndices()));
    }
}

TEST(CoastalWavePlacement, CrestPagesAreTheDrawsRemainders)
{
    // Each wave's page is its draw's remainder by the pages in use, its atlas place the
    // page's (u, v) cell: few pages and many (past the build's table), powers of two or not.
    struct Case
    {
        uint32_t pagesU, pagesV, inUse;
    };
    const Case cases[] = {{2, 2, 4},
                          {7, 1, 7},
                          {3, 5, 13},
                          {16, 16, 255},
                          {20, 20, 397},
                          {1, 1, 1},
                          {0x10000u, 0x10000u, 0xFFFFFFFFu},
                          {3, 3, 0x80000001u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inUse);
        Engine::TerrainFeaturelineDatabase lines;
        ASSERT_TRUE(lines.Initialize(1 << 16));
        for (int32_t j = 0; j < 30; ++j)
        {
            lines.BeginLine(CoastalWaveSystem::kCoastlineKind, 0);
            for (int32_t i = 0; i < 5 * 16 + 3; ++i)
            {
                const float p[2] = {10.0f * static_cast<float>(i), 100.0f * static_cast<float>(j)};
                lines.AddPoint(p, 2);
            }
        }
        WaveSettingsEntry s = Settings(160.0f);
        s.crestPagesU = c.pagesU;
        s.crestPagesV = c.pagesV;
        s.crestPagesInUse = c.inUse;
        CoastalWaveSystem waves;
        waves.SetSettings({s});
        waves.Create(&lines, nullptr, nullptr, nullptr, 0, {-1.0e9f, 1.0e9f, 1000.0f});
        ASSERT_EQ(waves.GetWaveCount(), 150u);
        Math::TinyMT random;
        random.Seed(1);
        for (uint32_t w = 0; w < waves.GetWaveCount(); ++w)
        {
            (void)random.NextFloat();
            (void)random.NextFloat();
            const uint32_t page = random.NextUInt() % c.inUse;
            (void)random.NextFloat();
            const WaveState& state = waves.GetStates()[w];
            EXPECT_EQ(state.atlasU, static_cast<float>(page % c.pagesU) / static_cast<float>(c.pagesU)) << w;
            EXPECT_EQ(state.atlasV, static_cast<float>(page / c.pagesU) / static_cast<float>(c.pagesV)) << w;
        }
    }
}
