// Border builds of an 84 x 54 map split among 12 owners (Voronoi regions of seeds from a fixed
// random seed): the full build, the rebuild after one plot changes owner, and, for scale, a
// plain pass that lists every owner's boundary edges of the same grid.
#include "Graphics/WorldView/Overlays/Tests/BorderFixture.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
using BorderTestFixture::Map;

constexpr int32_t kWidth = 84;
constexpr int32_t kHeight = 54;
constexpr uint32_t kOwners = 12;

// Gives each plot the nearest of the twelve seeds, measured in plain columns and rows. The
// generator starts from the same number on each call, so all the benchmarks here work on the same
// map.
std::vector<std::string> VoronoiRows()
{
    std::mt19937 random(20261231u);
    std::uniform_int_distribution<int32_t> column(0, kWidth - 1), row(0, kHeight - 1);
    int32_t seeds[kOwners][2];
    for (auto& seed : seeds)
        seed[0] = column(random), seed[1] = row(random);
    std::vector<std::string> rows(kHeight, std::string(kWidth, '.'));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            uint32_t best = 0;
            int64_t bestDistance = INT64_MAX;
            for (uint32_t i = 0; i < kOwners; ++i)
            {
                const int64_t dx = x - seeds[i][0], dy = y - seeds[i][1];
                // The strict comparison gives a tie to the seed with the lower index.
                if (dx * dx + dy * dy < bestDistance)
                    bestDistance = dx * dx + dy * dy, best = i;
            }
            // Owners 0 to 9 become digits, and 10 and 11 become 'A' and 'B'.
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] =
                static_cast<char>(best < 10 ? '0' + best : 'A' + best - 10);
        }
    return rows;
}

// The first update and flush happen before the timed loop, so the loop measures rebuilding an
// overlay that has already been built once.
void FullBuild(benchmark::State& run)
{
    Map map(VoronoiRows(), true);
    CultureBordersOverlay overlay;
    map.CreateOn(overlay);
    overlay.Update(0);
    overlay.Flush(0);
    for (auto _ : run)
    {
        overlay.MarkAllDirty();
        overlay.Update(0);
        overlay.Flush(0);
    }
}
BENCHMARK(FullBuild)->Unit(benchmark::kMillisecond);

void OnePlotChange(benchmark::State& run)
{
    const std::vector<std::string> rows = VoronoiRows();
    Map map(rows, true);
    CultureBordersOverlay overlay;
    map.CreateOn(overlay);
    overlay.Update(0);
    overlay.Flush(0);
    // The first plot whose east neighbour has another owner flips back and forth.
    int32_t px = 0, py = 0;
    // The last column is left out because its east neighbour would lie past the end of the row.
    for (int32_t y = 0; y < kHeight && px == 0; ++y)
        for (int32_t x = 0; x + 1 < kWidth; ++x)
            if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] !=
                rows[static_cast<size_t>(y)][static_cast<size_t>(x + 1)])
            {
                px = x, py = y;
                break;
            }
    // Entry 0 is the plot's own owner and entry 1 its east neighbour's, so the flipped plot moves
    // the border between two existing regions and brings in no new owner.
    const uint32_t owners[2] = {BorderTestFixture::OwnerOf(rows[static_cast<size_t>(py)][static_cast<size_t>(px)]),
                                BorderTestFixture::OwnerOf(rows[static_cast<size_t>(py)][static_cast<size_t>(px + 1)])};
    // The plot already holds owners[0], so starting at 1 makes the first iteration a real change.
    // The XOR below then alternates 0 and 1, so no iteration sets the owner the plot already has.
    int flip = 1;
    for (auto _ : run)
    {
        overlay.SetPlotOwner(Map::Key(px, py), owners[flip]);
        flip ^= 1;
        overlay.Update(0);
        overlay.Flush(0);
    }
}
BENCHMARK(OnePlotChange)->Unit(benchmark::kMillisecond);

// Every edge between two plots of different owners, as its two corners.
void BoundaryEdgesOnly(benchmark::State& run)
{
    const std::vector<std::string> rows = VoronoiRows();
    std::vector<float> corners;
    for (auto _ : run)
    {
        // Clearing keeps the vector's capacity, so after the first pass the loop no longer pays
        // for growth.
        corners.clear();
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                // The direction steps are axial, so the plot is converted to axial, stepped, and
                // converted back to an offset column for the row lookup.
                const int32_t q = Borders::AxialQ(x, y);
                for (const auto& d : Borders::kDirections)
                {
                    const int32_t ny = y + d[1];
                    // The map has no rows beyond the top and bottom, while columns wrap round, so
                    // an edge between the last and first columns is counted too.
                    if (ny < 0 || ny >= kHeight)
                        continue;
                    const int64_t nx = Borders::WrapColumn(Borders::OffsetX(q + d[0], ny), kWidth);
                    if (rows[static_cast<size_t>(ny)][static_cast<size_t>(nx)] ==
                        rows[static_cast<size_t>(y)][static_cast<size_t>(x)])
                        continue;
                    // Half a step towards the neighbour is the midpoint between the two plots.
                    // From q = 4, y = 3 with d = {1, 0} it is (4.5, 3), and the corners written
                    // are (4.25, 3.25) and (4.75, 2.75).
                    const float cx = static_cast<float>(q) + 0.5f * static_cast<float>(d[0]);
                    const float cy = static_cast<float>(y) + 0.5f * static_cast<float>(d[1]);
                    corners.insert(corners.end(), {cx - 0.25f, cy + 0.25f, cx + 0.25f, cy - 0.25f});
                }
            }
        // Makes the list count as used, so the compiler can't drop the work that fills it.
        benchmark::DoNotOptimize(corners.data());
    }
}
BENCHMARK(BoundaryEdgesOnly)->Unit(benchmark::kMillisecond);
} // namespace
