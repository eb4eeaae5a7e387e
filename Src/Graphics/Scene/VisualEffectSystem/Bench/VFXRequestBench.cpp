// Posting and applying keyed effect requests.
// - Posting 10,000 keyed requests from one thread against pushing the same records into a
//   std::vector under a std::mutex (goal: at most 2x). Both clear their queue after each batch.
// - Applying 10,000 keyed requests that update live instances in place, over 100, 1,000 and
//   10,000 live instances: every lookup is a linear search of the live list (no goal).
#include "Graphics/Scene/VisualEffectSystem/Tests/VFXTesting.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

namespace
{
using namespace VFXTesting;

constexpr uint32_t kRequests = 10000;
constexpr uint32_t kAssetHash = 7;

// Model-only effects: each instance is one fake model, so no particle system is needed.
struct Scene
{
    Asset asset{{}, 1};
    Registry registry;
    FakeModels models;
    Graphics::VFXArtDefConsumer consumer;
    Graphics::VisualEffectSystem effects;

    Scene()
    {
        registry.effects[kAssetHash] = &asset.record;
        consumer.SetRegistries(&registry, nullptr);
        consumer.Load(&effects);
        effects.SetEffectModels(&models);
        effects.Configure(Graphics::VFXSettings{512, 1024, 17500, kRequests + 1});
    }
    ~Scene()
    {
        effects.Release();
        consumer.Teardown(&effects);
    }
};

void Transform(float out[16], uint32_t i)
{
    Place(out, float(i % 100) * 10.0f, float(i / 100) * 10.0f, 0.0f);
}

std::vector<Graphics::VFXRequest> KeyedRecords(const VFXEffectRecord& asset)
{
    std::vector<Graphics::VFXRequest> records(kRequests);
    for (uint32_t i = 0; i < kRequests; ++i)
    {
        float m[16];
        Transform(m, i);
        records[i] = Graphics::VFXRequest::Build(Graphics::VFXKey(1, i, 0, 0), &asset, 1.0f, m, true, false, false);
        records[i].flags |= Graphics::VFXRequestFlags::kEffect;
    }
    return records;
}

// The baseline: the same records into a vector behind a mutex, one lock a record.
void BM_PostBaselineVectorMutex(benchmark::State& state)
{
    Asset asset{{}, 1};
    const std::vector<Graphics::VFXRequest> records = KeyedRecords(asset.record);
    std::mutex lock;
    std::vector<Graphics::VFXRequest> queue;
    for (auto _ : state)
    {
        for (const Graphics::VFXRequest& record : records)
        {
            std::lock_guard<std::mutex> guard(lock);
            queue.push_back(record);
        }
        benchmark::DoNotOptimize(queue.data());
        queue.clear();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
}

// The same built records through the system's spin-locked block list.
void BM_PostBuiltRecords(benchmark::State& state)
{
    Scene scene;
    const std::vector<Graphics::VFXRequest> records = KeyedRecords(scene.asset.record);
    for (auto _ : state)
    {
        for (const Graphics::VFXRequest& record : records)
            scene.effects.Post(record);
        benchmark::DoNotOptimize(scene.effects.GetPendingRequests());
        scene.effects.DestroyAll(0); // clears the queue; nothing is live
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
}

// The whole posting operation: registry lookup, building the record (axes checked), posting.
void BM_PostPlayVFX(benchmark::State& state)
{
    Scene scene;
    std::vector<float> transforms(size_t(kRequests) * 16);
    for (uint32_t i = 0; i < kRequests; ++i)
        Transform(&transforms[size_t(i) * 16], i);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kRequests; ++i)
            scene.effects.PlayVFX(Graphics::VFXKey(1, i, 0, 0), kAssetHash, &transforms[size_t(i) * 16], 1.0f, false);
        benchmark::DoNotOptimize(scene.effects.GetPendingRequests());
        scene.effects.DestroyAll(0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
}

// One frame step applying 10,000 requests, each updating one of the live instances in place
// (keys spread over the list, so a search walks half of it on average). Posting is not timed.
void BM_ApplyKeyedRequests(benchmark::State& state)
{
    const uint32_t live = uint32_t(state.range(0));
    Scene scene;
    const RenderView view = View(0.0f); // dt 0: instances stay without being posted again
    float m[16];
    for (uint32_t i = 0; i < live; ++i)
    {
        Transform(m, i);
        scene.effects.PlayVFX(Graphics::VFXKey(1, i, 0, 0), kAssetHash, m, 1.0f, false);
    }
    scene.effects.VFX_Update(0, view);
    if (scene.effects.GetLiveCount() != live)
    {
        state.SkipWithError("the live instances were not all admitted");
        return;
    }
    std::vector<Graphics::VFXRequest> records = KeyedRecords(scene.asset.record);
    for (uint32_t i = 0; i < kRequests; ++i)
        records[i].key.id = uint32_t((uint64_t(i) * 7919u) % live);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (const Graphics::VFXRequest& record : records)
            scene.effects.Post(record);
        state.ResumeTiming();
        scene.effects.VFX_Update(0, view);
    }
    if (scene.effects.GetLiveCount() != live)
        state.SkipWithError("requests changed the number of live instances");
    state.SetItemsProcessed(int64_t(state.iterations()) * kRequests);
    state.counters["live"] = double(live);
}
} // namespace

BENCHMARK(BM_PostBaselineVectorMutex);
BENCHMARK(BM_PostBuiltRecords);
BENCHMARK(BM_PostPlayVFX);
BENCHMARK(BM_ApplyKeyedRequests)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
