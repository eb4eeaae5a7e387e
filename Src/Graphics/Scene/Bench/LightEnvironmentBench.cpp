// One light-environment blend of two time-of-day keyframes, each with eight probes and two
// colour keys and curves of eight points, against one sample of an eight-point curve (the
// camera benchmark's BM_ValueCurveSample8, same binary). The blend should cost at most forty
// samples.
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "Graphics/Scene/Lighting/TimeOfDay.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// The curve has the same value at 0 and 24, so the day wraps without a jump.
constexpr ValueCurve::Point kDay[] = {{0.0f, 0.2f},  {3.0f, 0.4f},  {6.0f, 0.9f},  {9.0f, 1.2f},
                                      {12.0f, 1.5f}, {15.0f, 1.1f}, {18.0f, 0.7f}, {24.0f, 0.2f}};
constexpr Lighting::TimeOfDayKeyframe::ColorKey kSun[] = {
    {0.0f, 0.1f, 0.1f, 0.2f}, {6.0f, 0.9f, 0.6f, 0.4f}, {12.0f, 1.0f, 1.0f, 0.9f}, {18.0f, 0.9f, 0.5f, 0.4f}};

// The keyframes point into this object's own arrays and vector, so it must not be copied: a copy's
// frames would still point at the original's cubes and keys.
struct Keyframes
{
    Keyframes()
    {
        // Sized before any address is taken; growing the vector later would leave the cube lights
        // with dangling pointers.
        probes.resize(16);
        for (uint32_t i = 0; i < 16; ++i)
        {
            probes[i].m_hCube = static_cast<uint16_t>(20 + i);
            probes[i].m_kSHCoeffs.DC[0] = 0.5f;
        }
        for (uint32_t k = 0; k < 2; ++k)
        {
            Lighting::TimeOfDayKeyframe& keyframe = frames[k];
            // Keyframe 0 takes probes 0 to 7 and keyframe 1 takes 8 to 15, so the two sides of the
            // blend share no probe.
            for (uint32_t i = 0; i < 8; ++i)
                cubes[k][i] = {&probes[8 * k + i], {8, kDay}};
            // The ids are 100 and 101 for the first keyframe, 102 and 103 for the second, so none
            // match across the blend.
            for (uint32_t i = 0; i < 2; ++i)
                keys[k][i] = {100u + 2 * k + i, {8, kDay}};
            keyframe.cubeLights = cubes[k];
            keyframe.cubeLightCount = 8;
            keyframe.colorKeys = keys[k];
            keyframe.colorKeyCount = 2;
            // The field takes a non-const pointer but kSun is constant, so the keys may only be
            // read through it; writing would be undefined behaviour.
            keyframe.sunColorKeys = const_cast<Lighting::TimeOfDayKeyframe::ColorKey*>(kSun);
            keyframe.sunColorKeyCount = 4;
            keyframe.fowTintKeys = keyframe.sunColorKeys;
            keyframe.fowTintKeyCount = 4;
            keyframe.zenith = keyframe.azimuth = keyframe.tilt = {8, kDay};
            keyframe.lightMapWeight = keyframe.exposure = {8, kDay};
        }
    }
    std::vector<GameEnvironmentEntry> probes;
    Lighting::CubeLightWeight cubes[2][8];
    Lighting::ColorKeyWeight keys[2][2];
    Lighting::TimeOfDayKeyframe frames[2];
};

void BM_LightEnvironmentBlend(benchmark::State& state)
{
    const Keyframes keyframes;
    Lighting::LightEnvironmentEvaluator evaluator;
    Lighting::LightEnvironment environment;
    float hour = 0.0f, t = 0.0f;
    for (auto _ : state)
    {
        evaluator.EvaluateBlend(environment, &keyframes.frames[0], hour, &keyframes.frames[1], hour, t);
        benchmark::DoNotOptimize(environment);
        // The hour restarts after about 64 steps and t after about 101, so the two drift against
        // each other and the blend sees many different pairs.
        hour = hour < 23.0f ? hour + 0.37f : 0.0f;
        t = t < 1.0f ? t + 0.01f : 0.0f;
    }
}
BENCHMARK(BM_LightEnvironmentBlend);
} // namespace
