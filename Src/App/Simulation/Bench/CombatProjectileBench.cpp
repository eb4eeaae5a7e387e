// Updating 256 ballistic combat projectiles for one step each (flight clock, closed-form
// position, orientation from the velocity, impact check), against a plain loop that evaluates the
// same closed-form positions p0 + v t + a t^2 / 2 for the same flights, in the same run. The
// ratio says what a projectile's step costs beyond its arithmetic; there is no goal. A third
// run gives the shots a model in an effect system: each step also posts the model's transform,
// and the effect system's frame step applies the 256 moves.
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/Simulation_CombatProjectile.h"
#include "App/Simulation/Simulation_PhasedCombat.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int32_t kProjectiles = 256;
constexpr float kStep = 1.0f / 1024.0f;

struct Volley
{
    Simulation::PhasedCombatScene scene;
    AppSimulation::MemberCombatDef art;
    std::vector<std::unique_ptr<Simulation::CombatProjectile>> shots;

    explicit Volley(Graphics::VisualEffectSystem* effects = nullptr)
    {
        art.CombatAttacks[0].IsDefined = true;
        art.CombatAttacks[0].ProjectileSpeed = 150.0f;
        const GameCore::ComponentRef archers{0, 1, 10};
        const GameCore::ComponentRef targets{1, 1, 20};
        Simulation::CombatSide* own = scene.CreateSide(archers, archers, 0);
        Simulation::CombatSide* their = scene.CreateSide(targets, targets, 1);
        auto* archer = own->AdoptParticipant(std::make_unique<Simulation::CombatParticipant>(
            &scene, archers, 0, 0, 0, Simulation::ParticipantKind::kFoot));
        archer->m_Movement.ApplyMemberCombat(art);
        for (int32_t i = 0; i < kProjectiles; ++i)
        {
            auto* target = their->AdoptParticipant(std::make_unique<Simulation::CombatParticipant>(
                &scene, targets, 1, i, i, Simulation::ParticipantKind::kFoot));
            target->m_Position = {300.0f + static_cast<float>(i % 16) * 4.0f, static_cast<float>(i / 16) * 4.0f, 0.0f};
            target->SetGoal(target->m_Position, 0.0f);
            ZhqMatrixRow muzzle = ZhqMatrixRow::Identity();
            muzzle.mRow3 = ZhqVector4(0.0f, static_cast<float>(i) * 0.25f, 2.0f, 1.0f);
            std::unique_ptr<Simulation::CombatProjectile> shot;
            Simulation::CombatProjectile::Create(shot, &scene, {0, i, i + 1}, archer->m_Ref, target->m_Ref, 0, effects,
                                                 Simulation::ProjectileModel{1, 0, 0}, 0, muzzle);
            shots.push_back(std::move(shot));
        }
    }
};

void ProjectileUpdate(benchmark::State& state)
{
    Volley volley;
    for (auto _ : state)
    {
        for (auto& shot : volley.shots)
        {
            // Keep every flight in the air: the step's work, not its end.
            if (shot->m_fElapsed > shot->m_fDuration * 0.5f)
                shot->m_fElapsed = 0.0f;
            benchmark::DoNotOptimize(shot->Update(0.0f, kStep));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kProjectiles);
}
BENCHMARK(ProjectileUpdate);

void ProjectileUpdateWithModels(benchmark::State& state)
{
    Graphics::VisualEffectSystem effects;
    Volley volley(&effects);
    const RenderView view;
    effects.VFX_Update(0, view);
    for (auto _ : state)
    {
        for (auto& shot : volley.shots)
        {
            if (shot->m_fElapsed > shot->m_fDuration * 0.5f)
                shot->m_fElapsed = 0.0f;
            benchmark::DoNotOptimize(shot->Update(0.0f, kStep));
        }
        effects.VFX_Update(0, view);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kProjectiles);
}
BENCHMARK(ProjectileUpdateWithModels);

void ClosedFormPositions(benchmark::State& state)
{
    Volley volley;
    std::vector<float> clocks(kProjectiles, 0.0f);
    for (auto _ : state)
    {
        for (size_t i = 0; i < volley.shots.size(); ++i)
        {
            const Simulation::CombatProjectile& shot = *volley.shots[i];
            float& t = clocks[i];
            t += kStep;
            if (t > shot.m_fDuration * 0.5f)
                t = 0.0f;
            const ZhqVector3 p{shot.m_LaunchPos.x + shot.m_Velocity.x * t + shot.m_Acceleration.x * t * t * 0.5f,
                               shot.m_LaunchPos.y + shot.m_Velocity.y * t + shot.m_Acceleration.y * t * t * 0.5f,
                               shot.m_LaunchPos.z + shot.m_Velocity.z * t + shot.m_Acceleration.z * t * t * 0.5f};
            benchmark::DoNotOptimize(p);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kProjectiles);
}
BENCHMARK(ClosedFormPositions);
} // namespace
