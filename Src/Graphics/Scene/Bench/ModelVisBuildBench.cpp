// Building 2,000 model vises of four instances each (a root and three attached), on one slot
// (every job on the calling thread) against four worker slots, and beside it the apply of
// one frame's messages to the same vises (an opacity per instance). The lists are emptied
// after each round, as the renderer's frame end does.
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/StateSort.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace Graphics;

constexpr uint32_t kVises = 2000;
constexpr uint32_t kInstances = 4;
constexpr uint32_t kBone = Platform::HashStringConstexpr("Hand");

// One model with two submeshes, shared by every instance. The model and the binding point at
// arrays in this same object, so it has to stay where it was built.
struct BenchModel
{
    ModelDrawTemplate templates[2] = {{11, 1, 0, 3, 5, 0}, {12, 2, 0, 4, 6, 0}};
    ModelSubmeshDesc submeshes[2] = {{0x1, 0, 0, 1, 0, 0, 0, 0, 3, 0}, {0x2, 0, 1, 1, 1, 0, 0, 1, 3, 0}};
    // The one bound name is the hash that World gives its attached instances; it maps to 2, within
    // the model's 8 bones.
    ModelBindingEntry names[1] = {{kBone, 2}};
    ModelVisModel model;
    ModelVisBinding binding;
    BenchModel()
    {
        model.submeshes = submeshes;
        model.submeshCount = 2;
        model.templates = templates;
        model.templateCount = 2;
        model.boneCount = 8;
        model.vectorCount = 2;
        binding = {&model, names, 1};
    }
};

void Place(uint32_t, ModelVis&, uint32_t id, uint32_t, float matrix[16])
{
    // Only element 12 is written, so the instance with id 3 gets 3.0 there and the rest of the
    // matrix stays as it was passed in.
    matrix[12] = static_cast<float>(id);
}

void EmptyLists(StateSort& sort)
{
    // The merge comes before the resets. Then the free lists are reset, and last each slot's head,
    // which may be null. Without this, draws would pile up from round to round.
    sort.MergeThreadLists();
    for (DrawList* list = sort.GetFreeList(); list; list = list->m_next)
        list->Reset();
    for (uint32_t slot = 0; slot < sort.GetSlotCount(); ++slot)
        if (DrawList* head = sort.GetThreadList(slot).head)
            head->Reset();
}

// The vises refer to the model and the definition, so both are declared before the system and are
// destroyed after it.
struct World
{
    BenchModel model;
    ModelVisDefinition definition = ModelVisDefinition::Default();
    ModelVisSystem system;
    std::vector<VisHandle*> vises;

    explicit World(uint32_t slots)
    {
        definition.transform = &Place;
        const ModelVisSystemDesc desc = {{128, 4096, 1048576, slots, 1, 0, 524288, 256}};
        system.Init(nullptr, nullptr, &desc);
        for (uint32_t v = 0; v < kVises; ++v)
        {
            VisHandle* vis = system.CreateVis(0, 0, nullptr, {}, &definition);
            ModelVisAttachedInput* inputs = system.AddAttachedInstances(0, vis, kInstances, VIS_SOURCE_LOCATION);
            // Instance 0 is the root and names no bone; instances 1 to 3 attach at kBone.
            for (uint32_t i = 0; i < kInstances; ++i)
                inputs[i] = {{&model.model, &model.binding, i, 0x3, 0, 0}, 0u, i == 0 ? 0u : kBone};
            vises.push_back(vis);
        }
        // Applies the queued creation here, so the timed rounds start with complete vises.
        system.UpdateVises();
    }
};

void ModelVisBuild(benchmark::State& state)
{
    const uint32_t slots = static_cast<uint32_t>(state.range(0));
    Platform::JobManager::Init(static_cast<int32_t>(slots));
    {
        World world(slots);
        RenderView view;
        double time = 0.0;
        for (auto _ : state)
        {
            world.system.BuildCommandStreams(0, time += 0.016, view, 0);
            // Emptying the lists is kept out of the measured time.
            state.PauseTiming();
            EmptyLists(*world.system.GetSort());
            state.ResumeTiming();
        }
        // Items are vises, not instances: one round counts 2000 items for 8000 instances.
        state.SetItemsProcessed(state.iterations() * kVises);
        uint32_t items = 0;
        // One more build after the timed rounds, whose lists were emptied, so the counter holds
        // the draws of a single frame, summed over every slot's chain of lists.
        world.system.BuildCommandStreams(0, time += 0.016, view, 0);
        const StateSort& sort = *world.system.GetSort();
        for (uint32_t slot = 0; slot < sort.GetSlotCount(); ++slot)
            for (const DrawList* list = sort.GetSlot(slot).head; list; list = list->m_next)
                items += list->GetDrawCount();
        state.counters["draws"] = items;
        EmptyLists(*world.system.GetSort());
    }
    Platform::JobManager::Shutdown();
}
// Real time is used because the calling thread's CPU time would leave out work done on other
// threads.
BENCHMARK(ModelVisBuild)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void ModelVisApply(benchmark::State& state)
{
    const uint32_t slots = static_cast<uint32_t>(state.range(0));
    Platform::JobManager::Init(static_cast<int32_t>(slots));
    {
        World world(slots);
        for (auto _ : state)
        {
            // Queuing the 8000 opacity messages is not timed; only the UpdateVises call that
            // applies them is.
            state.PauseTiming();
            for (VisHandle* vis : world.vises)
                for (uint32_t i = 0; i < kInstances; ++i)
                    world.system.SetInstanceOpacity(0, vis, i, 0.5f, VIS_SOURCE_LOCATION);
            state.ResumeTiming();
            world.system.UpdateVises();
        }
        state.SetItemsProcessed(state.iterations() * kVises);
    }
    Platform::JobManager::Shutdown();
}
BENCHMARK(ModelVisApply)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
