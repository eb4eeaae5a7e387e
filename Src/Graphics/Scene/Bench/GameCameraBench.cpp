// One game camera update during a look-at move (the move's step, the settling of the orbit,
// the world matrices and the queued Camera_Updated) against one sample of an eight-point
// curve, in the same run. The update should cost at most thirty samples.
#include "Events/Events_Base.h"
#include "Graphics/Scene/GameCamera.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr ValueCurve::Point kEight[] = {{0.0f, 60.0f},  {10.0f, 58.0f}, {25.0f, 55.0f}, {40.0f, 50.0f},
                                        {55.0f, 48.0f}, {70.0f, 45.0f}, {85.0f, 42.0f}, {100.0f, 40.0f}};

void BM_ValueCurveSample8(benchmark::State& state)
{
    const ValueCurve curve{8, kEight};
    float x = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Sample(x));
        x = x < 100.0f ? x + 0.37f : 0.0f;
    }
}
BENCHMARK(BM_ValueCurveSample8);

void BM_GameCameraUpdateDuringTransition(benchmark::State& state)
{
    LocalMachineEventSystem::RegisterEvents();
    CameraSettings settings;
    settings.fov = {8, kEight};
    settings.tilt = {8, kEight};
    WorldGrid grid;
    WorldGrid::Init(grid, {80, 50}, true, 64);
    GameCamera camera;
    camera.Setup(&settings, grid, 16.0f / 9.0f);
    LocalMachineEvent::CameraSetPositionData lookAt{};
    lookAt.m_uFlags =
        LocalMachineEvent::CameraSetPositionData::POSITION | LocalMachineEvent::CameraSetPositionData::WORLD_POSITION;
    float side = 1.0f;
    uint32_t updates = 0;
    for (auto _ : state)
    {
        if (!(camera.GetMotionFlags() & GameCamera::kMotionTransition))
        {
            side = -side;
            lookAt.m_fWorldX = 1000.0f * side;
            camera.OnSetPosition(&lookAt);
        }
        camera.Update(16.0f / 9.0f, 0.0001f, false);
        // Each update queues its Camera_Updated: empty the queue before it fills.
        if (++updates % 4096 == 0)
            EventSystem_LocalMachine::Discard();
    }
    EventSystem_LocalMachine::Discard();
    Events::DestroySystems();
}
BENCHMARK(BM_GameCameraUpdateDuringTransition);
} // namespace
