// Fog-of-war mesh vis messages: posting and applying 100,000 opacity messages against writing
// the same values into the vis records directly and against a memcpy of the bytes the queue
// holds for them (the floor the 192-byte message layout sets), in the same run; and the
// culling of 5,000 vises against four view copies, per vis.
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"

#include "Graphics/Scene/VisManager/VisMessageQueue.h"
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// 100,000 messages over 1,000 vises give each vis 100 messages a pass.
constexpr uint32_t kVises = 1000;
constexpr uint32_t kMessages = 100000;

// Vises of two instances each, both at the same spot, set out 100 to a row and 10 units apart: vis
// 250 stands at x = 500, y = 20.
struct Scene
{
    explicit Scene(uint32_t vises)
    {
        system.Load();
        for (uint32_t i = 0; i < vises; ++i)
        {
            Graphics::VisHandle* vis = system.CreateVis(0);
            Graphics::FOWMeshInstance* room = system.SetInstances(0, vis, 2, VIS_SOURCE_LOCATION);
            // Cleared first, so every field not set below is zero.
            std::memset(room, 0, 2 * sizeof(Graphics::FOWMeshInstance));
            for (int r = 0; r < 2; ++r)
            {
                room[r].matrix[0] = room[r].matrix[5] = room[r].matrix[10] = room[r].matrix[15] = 1.0f;
                room[r].matrix[12] = static_cast<float>(i % 100) * 10.0f;
                room[r].matrix[13] = static_cast<float>(i / 100) * 10.0f;
                room[r].batchCount = 1;
            }
            handles.push_back(vis);
        }
        // The instance data must be filled in by now, as this update applies what was posted
        // above; the timed loops then start from a settled scene.
        system.UpdateVises(0);
    }
    ~Scene() { system.Release(); }
    Graphics::FOWMeshVisSystem system;
    std::vector<Graphics::VisHandle*> handles;
};

void PostAndApplyScalars(benchmark::State& state)
{
    Scene scene(kVises);
    float value = 0.0f;
    for (auto _ : state)
    {
        for (uint32_t m = 0; m < kMessages; ++m)
            scene.system.SetInstanceScalar(0, scene.handles[m % kVises], value, VIS_SOURCE_LOCATION);
        // Applied within the timed pass, so a pass covers both halves of the work and its messages
        // do not pile up into the next.
        scene.system.UpdateVises(0);
        // The step is a power of two, so it adds without rounding and each pass writes a new
        // value.
        value += 1.0f / 1024.0f;
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(PostAndApplyScalars)->Unit(benchmark::kMicrosecond);

void WriteScalarsDirectly(benchmark::State& state)
{
    Scene scene(kVises);
    std::vector<Graphics::FOWMeshVis*> vises;
    // FindVis hands out const records; the cast allows writing them. The lookup stays outside the
    // timed loop, which leaves only the stores to measure.
    for (Graphics::VisHandle* handle : scene.handles)
        vises.push_back(const_cast<Graphics::FOWMeshVis*>(Graphics::FOWMeshVisSystem::FindVis(handle)));
    float value = 0.0f;
    for (auto _ : state)
    {
        // One item is a write to all instances of one vis, the same unit as one posted message, so
        // the two rates compare directly.
        for (uint32_t m = 0; m < kMessages; ++m)
            for (Graphics::FOWMeshVisInstance& instance : vises[m % kVises]->instances)
                instance.opacity = value;
        // Makes the stores count as observed; otherwise the compiler could drop those that the
        // next pass overwrites.
        benchmark::ClobberMemory();
        value += 1.0f / 1024.0f;
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(WriteScalarsDirectly)->Unit(benchmark::kMicrosecond);

void CopyQueuedBytes(benchmark::State& state)
{
    const size_t bytes = size_t(kMessages) * Graphics::VisMessageBytes(sizeof(float));
    // Both buffers are filled on construction, so the first copy does not pay for touching fresh
    // memory.
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(CopyQueuedBytes)->Unit(benchmark::kMicrosecond);

// The draw job's box test against four view copies, each a box 2,000 units wide.
void CullAgainstFourCopies(benchmark::State& state)
{
    constexpr uint32_t kCulled = 5000;
    Scene scene(kCulled);
    CullingVolumeSet frustums;
    frustums.Reset();
    for (uint32_t c = 0; c < 4; ++c)
    {
        const float left = static_cast<float>(c) * 2000.0f - 1000.0f;
        // With the inside where n·p + d >= 0, the planes bound x from left to left + 600, y from 0
        // to 300 and z from -100 to 100. Copy 1 has left = 1000 and so spans x 1000 to 1600.
        const ZhqPlane planes[6] = {{1, 0, 0, -left},   {-1, 0, 0, left + 600.0f}, {0, 1, 0, 0},
                                    {0, -1, 0, 300.0f}, {0, 0, 1, 100.0f},         {0, 0, -1, 100.0f}};
        // Copies start four volumes apart: 0, 4, 8 and 12.
        frustums.SetPlanes(4 * c, planes, 6);
    }
    std::vector<const Graphics::FOWMeshVis*> vises;
    for (Graphics::VisHandle* handle : scene.handles)
        vises.push_back(Graphics::FOWMeshVisSystem::FindVis(handle));
    uint32_t seen = 0;
    // A vis adds 1 however many copies its box touches, since the result is only compared with 0.
    for (auto _ : state)
        for (const Graphics::FOWMeshVis* vis : vises)
            seen += frustums.TestBox({vis->worldBox[0], vis->worldBox[1], vis->worldBox[2]},
                                     {vis->worldBox[3], vis->worldBox[4], vis->worldBox[5]}) != 0;
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(state.iterations() * kCulled);
}
BENCHMARK(CullAgainstFourCopies)->Unit(benchmark::kMicrosecond);
} // namespace
