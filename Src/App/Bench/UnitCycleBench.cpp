// The unit cycle's rebuild against a plain nearest-neighbour chain over an array of the same
// plots with the same distance function. Run by hand in a Release build:
// App_Bench --benchmark_filter=UnitCycle
//   UnitCycle_Rebuild (200 units, plain ordering) should cost at most 3x UnitCycle_PlainChain.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/Tests/MapOnlyGame.h"
#include "App/GameCoreSupport/UI/UnitCycleList.h"
#include "GameCore/GameContext.h"

namespace
{
using namespace GameCore;

// Sizes the unit array, bounds the id lookup and drives the fill loop. It must stay at least 1,
// since the plain chain starts from the first plot without checking for one.
constexpr int32_t kBenchUnits = 200;

class BenchUnit final : public GameCoreStubs::Uncounted<IUnit>
{
public:
    // Player 0 is the one player that BenchPlayers returns and the owner the rebuild sets.
    ComponentRef GetComponentRef() override { return {0, kComponentUnit, id}; }
    PlotCoordinates GetPlotCoordinates() override { return plot; }
    void PushToLua(lua_State*) override {}
    int32_t id = 0;
    PlotCoordinates plot{0, 0};
};

class BenchUnits final : public GameCoreStubs::Uncounted<ICollection>
{
public:
    // An id doubles as the index into the array, which holds because BenchGame numbers the units
    // from 0 in order.
    IObject* Find(int32_t id) override { return id >= 0 && id < kBenchUnits ? &units[size_t(id)] : nullptr; }
    int32_t GetCount() override { return kBenchUnits; }
    const void* Begin() override { return units.data(); }
    // Cursors are plain pointers into the vector, so it must not be resized during a walk. The
    // cast goes back to BenchUnit, the type Begin started from, so that the step has the right
    // size.
    const void* Next(const void* cursor) override { return static_cast<const BenchUnit*>(cursor) + 1; }
    const void* End() override { return units.data() + units.size(); }
    IObject* GetAt(const void* cursor) override
    {
        return const_cast<BenchUnit*>(static_cast<const BenchUnit*>(cursor));
    }
    std::vector<BenchUnit> units{size_t(kBenchUnits)};
};

class BenchPlayer final : public GameCoreStubs::Uncounted<IPlayer>
{
public:
    ICollection* GetUnits() override { return &units; }
    ICollection* GetCities() override { return nullptr; }
    ICollection* GetDistricts() override { return nullptr; }
    BenchUnits units;
};

class BenchPlayers final : public GameCoreStubs::Uncounted<IPlayers>
{
public:
    void Prepare(bool) override {}
    void RefreshCaches(bool, bool) override {}
    IPlayer* GetPlayer(int32_t id) override { return id == 0 ? &player : nullptr; }
    uint32_t GetCacheVersion() override { return 0; }
    bool HasPlayer(int32_t id) override { return id == 0; }
    BenchPlayer player;
};

class BenchMap final : public GameCoreStubs::Uncounted<IMap>
{
public:
    IObject* GetPlotByIndex(int32_t) override { return nullptr; }
    IObject* GetPlot(int32_t, int32_t) override { return nullptr; }
    IObject* GetAdjacentPlot(int32_t, int32_t, int32_t) override { return nullptr; }
    int32_t GetPlotDistance(PlotCoordinates from, PlotCoordinates to) override
    {
        // The larger of the two axis differences, with no wrap at the map edge: from (2, 3) to (7,
        // 1) it is max(5, 2) = 5.
        return std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    }
    IOpaque* GetPathInterface() override { return nullptr; }
    IOpaque* GetAuxiliaryInterface() override { return nullptr; }
    void GetMapRecord(MapRecord* record) override { *record = MapRecord{}; }
};

class BenchGame final : public GameCoreStubs::MapOnlyGame
{
public:
    // The base is constructed before the two members it is given; the units are filled in the
    // body, when both exist.
    BenchGame() : MapOnlyGame(players, map, 0)
    {
        // The fixed seed gives both benchmarks the same plots. Units may share a plot, which makes
        // their distance 0.
        std::mt19937 random(200);
        std::uniform_int_distribution<int32_t> coordinate(0, 99);
        for (int32_t i = 0; i < kBenchUnits; ++i)
        {
            BenchUnit& unit = players.player.units.units[size_t(i)];
            unit.id = i;
            unit.plot = {coordinate(random), coordinate(random)};
        }
    }

    BenchPlayers players;
    BenchMap map;
};

void UnitCycle_Rebuild(benchmark::State& state)
{
    BenchGame game;
    SetGameInterfaces(&game);
    App::UnitCycleList list;
    list.SetOwner(0);
    for (auto _ : state)
    {
        // Unit 0 is also where the plain chain starts.
        ComponentRef start{0, kComponentUnit, 0};
        list.Rebuild(start);
        benchmark::DoNotOptimize(list.GetCount());
    }
    // Emptied while the interfaces are still set, because the list itself is destroyed only after
    // they are cleared.
    list.Clear();
    ClearGameInterfaces();
}
BENCHMARK(UnitCycle_Rebuild);

// Each step scans all plots left, so one iteration makes 199 + 198 + ... + 1 = 19,900 distance
// calls.
void UnitCycle_PlainChain(benchmark::State& state)
{
    BenchGame game;
    IMap* map = &game.map;
    std::vector<PlotCoordinates> plots;
    for (BenchUnit& unit : game.players.player.units.units)
        plots.push_back(unit.plot);
    std::vector<int32_t> order;
    for (auto _ : state)
    {
        // The chain erases from this list, so each iteration needs a new copy, and the copy is
        // part of the measured time.
        std::vector<PlotCoordinates> left(plots.begin() + 1, plots.end());
        PlotCoordinates cur = plots[0];
        order.clear();
        while (!left.empty())
        {
            size_t nearest = 0;
            int32_t best = map->GetPlotDistance(cur, left[0]);
            for (size_t i = 1; i < left.size(); ++i)
            {
                const int32_t distance = map->GetPlotDistance(cur, left[i]);
                // Strictly less, so the earliest of equal plots wins: distances 4, 2, 2 pick index
                // 1.
                if (distance < best)
                {
                    best = distance;
                    nearest = i;
                }
            }
            cur = left[nearest];
            // This is the position in the shrinking list, not a unit id.
            order.push_back(int32_t(nearest));
            left.erase(left.begin() + std::ptrdiff_t(nearest));
        }
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(UnitCycle_PlainChain);
} // namespace
