// The river pass on one 256 x 256 tile with three rivers, against a plain loop that measures,
// for every cell, its distance to the same rivers' straight segments. Both run through the
// same synthesis on one thread, after the same fill of the ID grid.

#include "../Tests/PassRunFixture.h"

#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/RiverPass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
using namespace Synthesis;
using SynthesisTest::LinesGraph;

// Compares the river pass with a brute-force distance pass on the same three winding lines. Both
// are handed to a RiverRun, which sets up one tile on one job and whose own fill pass comes first
// in the list. A new RiverRun is built in every iteration, so its set-up and the fill are part of
// each time; BM_FillOnly measures that shared part alone.
constexpr int32_t kSize = 256;
const float kFall[2] = {1.0f, 0.0f};
const RiverProfile kProfiles[3] = {
    {FLT_MAX, 0, CurveTable{kFall, 2}}, {0.0f, 1, CurveTable{kFall, 2}}, {0.0f, 0, CurveTable{kFall, 2}}};

// Three winding rivers across the tile, 24 points each, half-width 6.
std::vector<std::vector<Float2>> Rivers()
{
    std::vector<std::vector<Float2>> rivers;
    for (int k = 0; k < 3; ++k)
    {
        std::vector<Float2> line;
        for (int i = 0; i < 24; ++i)
        {
            // t goes from 0 to 1, so x runs from 8 to 248. The lines swing by 20 about y = 48, 128
            // and 208, which keeps them inside the tile and their bands 40 apart.
            const float t = static_cast<float>(i) / 23.0f;
            line.push_back({8.0f + 240.0f * t, 48.0f + 80.0f * k + 20.0f * std::sin(9.0f * t + k)});
        }
        rivers.push_back(line);
    }
    return rivers;
}

// Heights from the distance of every cell to the nearest straight segment of the rivers.
class SegmentDistancePass : public MapPass
{
public:
    explicit SegmentDistancePass(std::vector<std::vector<Float2>> lines) : m_lines(std::move(lines)) {}
    void SetupGlobal(const Input&, JobContext&, const AllocatorRef&, const AllocatorRef&) override {}
    void Release(const AllocatorRef&, LogLines*) override {}
    void ProcessTile(JobContext&, const Tile& tile, JobData& data) override
    {
        Grid& grid = data.height.grid;
        for (int32_t j = 0; j < grid.size.y; ++j)
            for (int32_t i = 0; i < grid.size.x; ++i)
            {
                const int32_t x = tile.padded.x0 + i, y = tile.padded.y0 + j;
                // Odd columns lie half a cell further along y: cell (4, 10) gives 10 - 2 + 2 = 10,
                // cell (5, 10) gives 10 - 2 + 2.5 = 10.5.
                const float px = static_cast<float>(x), py = static_cast<float>(y - (x >> 1)) + 0.5f * px;
                float best = FLT_MAX;
                // Three lines of 23 segments make 69 distance tests per cell. Writing s + 1 <
                // size() keeps an empty line from wrapping size() - 1 round.
                for (const std::vector<Float2>& line : m_lines)
                    for (size_t s = 0; s + 1 < line.size(); ++s)
                    {
                        const float ax = line[s].x, ay = line[s].y, dx = line[s + 1].x - ax, dy = line[s + 1].y - ay;
                        // The clamp keeps the nearest point on the segment rather than on its
                        // endless line. Two equal points in a row would divide by zero; Rivers()
                        // steps about 10.4 in x, so it has none.
                        const float u = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                        const float ex = ax + u * dx - px, ey = ay + u * dy - py;
                        best = std::min(best, ex * ex + ey * ey);
                    }
                grid.Cells()[static_cast<size_t>(j) * grid.pitch + i] =
                    static_cast<uint32_t>(data.height.Quantize(std::sqrt(best)));
            }
    }

private:
    std::vector<std::vector<Float2>> m_lines;
};

struct RiverRun : SynthesisTest::PassRun
{
    FillIDPass fill;
    RiverRun() : PassRun({kSize, kSize}, 8, 8, 32.0f)
    {
        settings.minHeight = 0.0f;
        settings.maxHeight = 65535.0f;
        settings.tileSize = {kSize, kSize};
        settings.minApron = {0, 0};
        settings.depth = 0;
        settings.jobCount = 1;
        settings.multithreaded = false;
        // The river pass's idMask1, 0x7000000, contains this bit, so filled cells match it.
        fill.value = 0x1000000;
    }
};

void BM_RiverPass(benchmark::State& state)
{
    const std::vector<std::vector<Float2>> rivers = Rivers();
    // Graph a has no lines; the rivers are all in b, which the pass knows as graphIdB, the 13
    // given to its slot.
    LinesGraph b(rivers, 4), a({}, 4);
    // 72 is 3 rivers of 24 points, so it must follow Rivers().
    b.Set(0, 0, 72, 6.0f);
    b.Set(3, 0, 72, 1.5f);
    RiverPass pass;
    pass.idMask1 = 0x7000000;
    pass.idMask2 = 0xFFFFFFFFu;
    pass.riverId = 20;
    pass.channels[0] = 0;
    pass.channels[1] = 1;
    pass.channels[2] = 3;
    pass.graphIdA = 12;
    pass.graphIdB = 13;
    pass.profileCount = 3;
    pass.profiles = kProfiles;
    for (auto _ : state)
    {
        RiverRun run;
        run.structures.push_back(a.Slot(12));
        run.structures.push_back(b.Slot(13));
        benchmark::DoNotOptimize(run.Go({&run.fill, &pass}, 1));
    }
}

void BM_SegmentDistanceLoop(benchmark::State& state)
{
    SegmentDistancePass pass(Rivers());
    for (auto _ : state)
    {
        RiverRun run;
        benchmark::DoNotOptimize(run.Go({&run.fill, &pass}, 1));
    }
}

void BM_FillOnly(benchmark::State& state)
{
    for (auto _ : state)
    {
        RiverRun run;
        benchmark::DoNotOptimize(run.Go({&run.fill}, 1));
    }
}
} // namespace

BENCHMARK(BM_RiverPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentDistanceLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillOnly)->Unit(benchmark::kMillisecond);
