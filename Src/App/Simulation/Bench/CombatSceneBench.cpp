// Stepping a phased combat scene of 5 sides of 16 participants for 1,000 ticks (every side
// changing phase each step: moves, melee, volleys), against a plain loop that applies the same
// number of Math::StepToward updates, in the same run. The ratio says what a participant's
// step costs beyond the arithmetic of moving it; there is no goal.
#include "App/Simulation/CombatPhases.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Simulation_PhasedCombat.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int32_t kSides = 5;
constexpr int32_t kParticipants = 16;
constexpr int32_t kTicks = 1000;

// Plans that change phase every step, per side slot.
constexpr int32_t kPlans[kSides][2] = {
    {Simulation::kPhaseApproach, Simulation::kPhaseMelee},
    {Simulation::kPhaseFaceOff, Simulation::kPhaseMeleeWait},
    {Simulation::kPhaseApproach, Simulation::kPhaseVolley},
    {Simulation::kPhaseFaceOff, Simulation::kPhaseInterceptVolley},
    {Simulation::kPhaseRegroup, Simulation::kPhaseSupportVolley},
};

std::unique_ptr<Simulation::PhasedCombatScene> MakeScene()
{
    auto scene = std::make_unique<Simulation::PhasedCombatScene>();
    for (int32_t slot = 0; slot < kSides; ++slot)
    {
        const GameCore::ComponentRef unit{static_cast<int16_t>(slot % 2), 1, 100 + slot};
        AppSimulation::SimUnitSystem::AddUnit(0, Simulation::ToUnitKey(unit),
                                              AppSimulation::SimUnitSystem::MakePlotKey(slot, 0), 0);
        AppSimulation::SimUnitSystem::SetUnitVisible(0, Simulation::ToUnitKey(unit), true);
        Simulation::CombatSide* side = scene->CreateSide(unit, unit, slot);
        for (int32_t i = 0; i < kParticipants; ++i)
        {
            auto participant = std::make_unique<Simulation::CombatParticipant>(scene.get(), unit, slot, i, i,
                                                                               Simulation::ParticipantKind::kFoot);
            participant->m_Position = {static_cast<float>(slot * 100 + i), static_cast<float>(i), 0.0f};
            side->AdoptParticipant(std::move(participant));
        }
        for (int32_t step = 0; step < kTicks; ++step)
            side->AddPhase(kPlans[slot][step % 2]);
        // Damage enough that the fights have work through the run.
        side->m_nDamageToTake = kParticipants * 100;
        side->m_nMaxDamage = kParticipants * 100;
    }
    scene->m_nStepCount = kTicks;
    return scene;
}

void BM_CombatSceneSteps(benchmark::State& state)
{
    AppSimulation::SimUnitSystem::Shutdown();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = MakeScene();
        state.ResumeTiming();
        double now = 10.0;
        for (int32_t tick = 0; tick < kTicks; ++tick)
        {
            benchmark::DoNotOptimize(scene->Tick({now, 0.05f}));
            now += 0.05;
        }
        state.PauseTiming();
        scene.reset();
        AppSimulation::SimUnitSystem::Shutdown();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSides * kParticipants * kTicks);
}
BENCHMARK(BM_CombatSceneSteps)->Unit(benchmark::kMillisecond);

void BM_PlainStepToward(benchmark::State& state)
{
    std::vector<float> values(kSides * kParticipants, 0.0f);
    for (auto _ : state)
    {
        for (int32_t tick = 0; tick < kTicks; ++tick)
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = Math::StepToward(values[i], static_cast<float>(i), 50.0f, 0.05f);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSides * kParticipants * kTicks);
}
BENCHMARK(BM_PlainStepToward)->Unit(benchmark::kMillisecond);
} // namespace
