// The corner grid's update on an 84 x 54 map (4,620 cells) with every cell dirty, against a
// plain loop that reads the three slots of every cell and writes a cell-sized record, in the
// same run; and the update after one plot's owner changes, which rebuilds six cells. No goal:
// the ratios are reported.
#include "../Tests/StrategicViewGridFixture.h"

#include "Types/Math/TinyMT.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace
{
using namespace SvGridTest;

constexpr int32_t kWidth = 84;
constexpr int32_t kHeight = 54;

struct Map
{
    TinyArt art;
    StrategicViewCellGrid grid;
    Map()
    {
        grid.Resize(kWidth, kHeight);
        std::mt19937 random(11);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const uint64_t plot = MakePlotKey(x, y);
                // Land with hills and a sea in the west, a few owners, scattered rivers.
                SetCategory(grid, art, x, y,
                            x < 12   ? kCellCategoryOcean
                            : x < 14 ? kCellCategoryCoast
                                     : int32_t(random() % 3));
                grid.SetPlotOwner(plot, (x / 12 + y / 9) % 7 - 1, {0.5f, 0.2f, 0.1f, 1}, {1, 1, 1, 1});
                grid.SetPlotVisibility(plot, int32_t(random() % 3));
                if (random() % 8 == 0)
                    grid.TogglePlotRivers(plot, random() & 0x3F);
            }
        grid.FillEdgeRows();
        Math::TinyMT tiny;
        grid.AssignCellArt(art.blends, art.cornerList, tiny, 42);
        grid.Update(0);
    }
};

Map& GetMap()
{
    static Map map;
    return map;
}

void BM_GridUpdateAllDirty(benchmark::State& state)
{
    StrategicViewCellGrid& grid = GetMap().grid;
    for (auto _ : state)
    {
        grid.MarkAllDirty();
        grid.Update(0);
        benchmark::DoNotOptimize(grid.GetCell(0, 0)->m_uBorderCode);
    }
    state.counters["cells"] = double(grid.GetWidth()) * grid.GetHeight();
}
BENCHMARK(BM_GridUpdateAllDirty);

void BM_ReadSlotsWriteRecords(benchmark::State& state)
{
    StrategicViewCellGrid& grid = GetMap().grid;
    const size_t count = size_t(grid.GetWidth()) * grid.GetHeight();
    auto out = std::make_unique<StrategicViewCell[]>(count);
    for (auto _ : state)
    {
        const StrategicViewCell* cells = grid.GetCell(0, 0);
        for (size_t i = 0; i < count; ++i)
        {
            const StrategicViewCell& in = cells[i];
            StrategicViewCell& record = out[i];
            record = StrategicViewCell{};
            for (int slot = 0; slot < 3; ++slot)
            {
                record.m_nOwner[slot] = in.m_nOwner[slot];
                record.m_nVisibility[slot] = in.m_nVisibility[slot];
                record.m_nTerrainCategory[slot] = in.m_nTerrainCategory[slot];
                record.m_uRoutes[slot] = in.m_uRoutes[slot];
            }
            record.m_uRivers = in.m_uRivers;
        }
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadSlotsWriteRecords);

void BM_GridUpdateOnePlot(benchmark::State& state)
{
    StrategicViewCellGrid& grid = GetMap().grid;
    int32_t owner = 0;
    for (auto _ : state)
    {
        owner ^= 1;
        grid.SetPlotOwner(MakePlotKey(40, 27), owner, {1, 0, 0, 1}, {1, 1, 1, 1});
        grid.Update(0);
        benchmark::DoNotOptimize(grid.GetCell(40, 27)->m_uBorderCode);
    }
}
BENCHMARK(BM_GridUpdateOnePlot);
} // namespace
