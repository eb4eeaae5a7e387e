// The unit simulation's per-tick update with 500 units on the move, against a plain loop that
// evaluates the same curves at the same points, in the same run. Each step of the update also
// samples the heading twice and posts a 128-byte position record; the queue is emptied between
// iterations, outside the timing.
#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitSystem.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_Serial.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace AppSimulation;

constexpr uint32_t kMovers = 500;
constexpr float kStep = 0.0001f;

MapGridLayout Layout()
{
    MapGridLayout layout;
    layout.PlotSpacing = 64.0f;
    layout.AxisQ = {64.0f, 0.0f, 0.0f};
    layout.AxisR = {32.0f, 55.4f, 0.0f};
    layout.Width = 80;
    return layout;
}

uint64_t Key(uint32_t i)
{
    return uint64_t(i % 8) | (uint64_t{1} << 16) | (uint64_t(i) << 32);
}

// Every unit three plots into a move so long that it never arrives while measured.
bool Movement(void*, uint64_t, int32_t, SimMemberMovement* out)
{
    *out = SimMemberMovement{};
    out->TimePerPlot = 1.0e6f;
    return true;
}

void StartMovers()
{
    SimUnitSystem::Shutdown();
    SimUnitSystem::SetMapLayout(Layout());
    for (uint32_t i = 0; i < kMovers; ++i)
    {
        const int32_t x = static_cast<int32_t>(i % 40), y = static_cast<int32_t>(i / 40);
        SimUnitSystem::AddUnit(0, Key(i), SimUnitSystem::MakePlotKey(x, y), 0);
        for (int32_t step = 1; step <= 3; ++step)
            SimUnitSystem::MoveToPlot(0, Key(i), SimUnitSystem::MakePlotKey(x + step, y), true, false);
        SimUnitSystem::StartPath(0, Key(i), 0.0f, true, 0, 0);
    }
}

void BM_SimUnitUpdate(benchmark::State& state)
{
    SerialEventSystem::RegisterEvents();
    SimUnitHandlers handlers;
    handlers.MemberMovement.function = &Movement;
    SimUnitSystem::AddHandlers(&handlers);
    StartMovers();
    for (auto _ : state)
    {
        SimUnitSystem::Update(kStep);
        state.PauseTiming();
        EventSystem_Serial::Publish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMovers);
    SimUnitSystem::RemoveHandlers(&handlers);
    SimUnitSystem::Shutdown();
    Events::DestroySystems();
}
BENCHMARK(BM_SimUnitUpdate);

void BM_PlainCurveLoop(benchmark::State& state)
{
    SimUnitHandlers handlers;
    handlers.MemberMovement.function = &Movement;
    SimUnitSystem::AddHandlers(&handlers);
    StartMovers();
    // The same curves, copied out of the started paths.
    std::vector<Spline> curves;
    for (const SimUnit& unit : SimUnitSystem::Units())
        curves.push_back(unit.GetFirstPath()->Members[0].Points);
    SimUnitSystem::RemoveHandlers(&handlers);
    SimUnitSystem::Shutdown();
    float t = 0.0f;
    for (auto _ : state)
    {
        t += kStep / 3.0e6f;
        for (const Spline& curve : curves)
            benchmark::DoNotOptimize(SplineDatabase::SamplePosition(curve, t));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMovers);
}
BENCHMARK(BM_PlainCurveLoop);
} // namespace
