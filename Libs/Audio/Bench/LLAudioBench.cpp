// The layer's cost over the sound engine: each call through LLAudio against the same engine
// call made directly in the same run, and with audio off against an empty function call.
// Goals: at most 1.3x the direct call when on, at most 2x an empty call when off.
#include "Audio/LLAudio.h"
#include "SoundEngine/SoundEngine.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
const int32_t kNoPlugins[] = {LLAudio::kPluginListEnd};

bool NoFiles(const char16_t*, char16_t*, uint32_t)
{
    return false;
}

// An event no bank holds: both paths do the engine's whole look-up and play nothing, so the
// voice list stays empty however long the run.
constexpr uint32_t kEvent = 0x1234567u;

struct AudioOn
{
    AudioOn() { LLAudio::Init(0xA00000, 0x400000, kNoPlugins, &NoFiles); }
    ~AudioOn() { LLAudio::Term(); }
};

void BM_LayerPostEvent(benchmark::State& state)
{
    AudioOn on;
    const uint32_t object = LLAudio::RegisterGameObject();
    for (auto _ : state)
        benchmark::DoNotOptimize(LLAudio::PostEvent(object, kEvent));
}

void BM_EnginePostEvent(benchmark::State& state)
{
    AudioOn on;
    const uint32_t object = LLAudio::RegisterGameObject();
    for (auto _ : state)
        benchmark::DoNotOptimize(AK::SoundEngine::PostEvent(kEvent, object));
}

void BM_LayerSetPosition(benchmark::State& state)
{
    AudioOn on;
    const uint32_t object = LLAudio::RegisterGameObject();
    ZhqVector3 position{1.0f, 2.0f, 3.0f};
    for (auto _ : state)
    {
        position.x += 1.0f;
        LLAudio::SetPosition(object, position);
    }
}

void BM_EngineSetPosition(benchmark::State& state)
{
    AudioOn on;
    const uint32_t object = LLAudio::RegisterGameObject();
    ZhqVector3 position{1.0f, 2.0f, 3.0f};
    for (auto _ : state)
    {
        position.x += 1.0f;
        // The same axes swap the layer makes.
        const AK::AkSoundPosition engine{{position.x, position.z, position.y}, {0.0f, 1.0f, 0.0f}};
        AK::SoundEngine::SetPosition(object, engine);
    }
}

// Registering and releasing one object: the layer's lowest-free-id table against the engine's
// own calls with ids the caller picks.
void BM_LayerRegisterGameObject(benchmark::State& state)
{
    AudioOn on;
    for (auto _ : state)
    {
        const uint32_t object = LLAudio::RegisterGameObject();
        LLAudio::UnregisterGameObject(object);
    }
}

void BM_EngineRegisterGameObject(benchmark::State& state)
{
    AudioOn on;
    for (auto _ : state)
    {
        AK::SoundEngine::RegisterGameObj(1, 1);
        AK::SoundEngine::UnregisterGameObj(1);
    }
}

void BM_LayerPostEventAudioOff(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LLAudio::PostEvent(1, kEvent));
}

[[gnu::noinline]] uint32_t EmptyCall(uint32_t object, uint32_t event)
{
    benchmark::ClobberMemory();
    return object + event;
}

void BM_EmptyFunctionCall(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(EmptyCall(1, kEvent));
}
} // namespace

BENCHMARK(BM_LayerPostEvent);
BENCHMARK(BM_EnginePostEvent);
BENCHMARK(BM_LayerSetPosition);
BENCHMARK(BM_EngineSetPosition);
BENCHMARK(BM_LayerRegisterGameObject);
BENCHMARK(BM_EngineRegisterGameObject);
BENCHMARK(BM_LayerPostEventAudioOff);
BENCHMARK(BM_EmptyFunctionCall);
