// The lens models' frame: a ground window of 40 x 25 plots with 3 shown instances each turned
// into instance records, against a loop that writes as many 112-byte records into an array.
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelInstanceData.h"

#include "Graphics/CommandStreamNode.h"
#include "Graphics/Common/Tests/BenchRenderer.h"
#include "Graphics/D3D12/TransientPool.h"
#include "Graphics/NodePageSource.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/SubmissionList.h"
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
using namespace LensModels;

constexpr int32_t kColumns = 40;
constexpr int32_t kRows = 25;
constexpr int32_t kPerPlot = 3;

// The instances hold addresses of the geometry array and the context is loaded with the system's
// address, so a Frame must stay where it is after Start. The system is declared before the context
// so that it is destroyed after it.
struct Frame
{
    LensMapLayout layout;
    LensModelSystem system;
    LensModelContext context;
    RenderView view;
    uint32_t geometry[kPerPlot] = {101, 102, 103};

    bool Start()
    {
        if (!StartBenchRenderer("LensModelBench"))
            return false;
        Platform::JobManager::Init(1);
        // Four extra columns and rows leave a border of two plots on each side of the window, so
        // the context has instances to leave out as well as to draw.
        layout.width = kColumns + 4;
        layout.height = kRows + 4;
        layout.hexToWorld[0][0] = 10.0f;
        layout.hexToWorld[1][0] = 5.0f;
        layout.hexToWorld[1][1] = 8.0f;
        // The inverse of hexToWorld. Plot q = 2, r = 2 lies at x = 20 + 10 = 30, y = 16, and comes
        // back as q = 3 - 1 = 2 and r = 2. Change both matrices together.
        layout.worldToHex[0][0] = 0.1f;
        layout.worldToHex[1][0] = -1.0f / 16.0f;
        layout.worldToHex[1][1] = 1.0f / 8.0f;
        system.Create(layout);
        if (!context.Load(&system))
            return false;
        // The draw parts are made from the entry's name hash alone, so the benchmark needs no
        // model assets.
        context.SetDrawParts(
            [](const LensModelEntry& model, void*) {
                return LensModelDrawParts{1, model.nameHash};
            },
            nullptr);
        // Every cell of the 44 x 29 layout is filled, 3,828 instances in all, of which the 40 x 25
        // window holds 3,000.
        for (int32_t y = 0; y < layout.height; ++y)
            for (int32_t x = 0; x < layout.width; ++x)
                for (int32_t i = 0; i < kPerPlot; ++i)
                {
                    LensModelInstance instance;
                    instance.layer = 4;
                    instance.hexModel = {&geometry[i], geometry[i]};
                    instance.hexModelFOW = instance.hexModel;
                    instance.target[0] = x;
                    instance.target[1] = y;
                    instance.flags = 2 | (1 << kPassShift);
                    system.Append(*system.CellOf(x, y), instance);
                }
        // The layer has to match the one given to the instances above.
        system.SetLayer(4, true);
        // Plots (2, 2) .. (41, 26): the window's columns and rows.
        view.visibleRegion = {2 * 10.0f + 2 * 5.0f / 2.0f + 1.0f, 2 * 8.0f + 1.0f, 42 * 10.0f,
                              (kRows + 1) * 8.0f + 1.0f};
        view.frameTime = 1.0f / 60.0f;
        return true;
    }
    // Takes things down in the reverse order of Start: the context first, then the jobs, and the
    // renderer last.
    void Stop()
    {
        context.Init();
        Platform::JobManager::Shutdown();
        Graphics::SubmissionList::EndFrame();
        Graphics::NodePageSource::BeginFrame();
        StopBenchRenderer();
    }
    void Run()
    {
        // What the renderer's frame end does: the node pages, the upload memory they are cut
        // from and the lists are used again (without the rewind every frame would fault in
        // fresh pages until the pool ran out and nothing was drawn).
        Graphics::SubmissionList::EndFrame();
        Graphics::NodePageSource::BeginFrame();
        Graphics::TransientPool::BeginFrame();
        // Slot 0 can hold a chain of lists, so each is reset, and an iteration begins without the
        // items of the one before.
        for (const Graphics::DrawList* list = context.Sort()->GetSlot(0).head; list; list = list->m_next)
            const_cast<Graphics::DrawList*>(list)->Reset();
        context.RenderInstances(0, view);
        // Waiting puts the sort's work inside the timed iteration and keeps the next one from
        // resetting lists that are still in use.
        context.Sort()->Wait();
    }
};

void LensModels_RenderInstances(benchmark::State& state)
{
    Frame frame;
    if (!frame.Start())
    {
        state.SkipWithError("no renderer");
        return;
    }
    for (auto _ : state)
    {
        frame.Run();
        benchmark::DoNotOptimize(frame.context.LastDrawCount());
    }
    // The counters are read before Stop tears the context down. They show whether the timed frames
    // did the full work: dropped items or a low draw count would make the time look better than it
    // is.
    state.counters["draws"] = frame.context.LastDrawCount();
    state.counters["dropped"] = frame.context.Sort()->GetDroppedItems();
    state.counters["pages"] = static_cast<double>(Graphics::NodePageSource::GetPagesTaken());
    frame.Stop();
}
BENCHMARK(LensModels_RenderInstances)->Unit(benchmark::kMicrosecond);

// The same number of records written into an array made once.
void LensModels_PlainRecordWrites(benchmark::State& state)
{
    // 40 * 25 * 3 = 3,000 records, the number of instances in the window, or 336,000 bytes.
    const size_t count = static_cast<size_t>(kColumns) * kRows * kPerPlot;
    std::vector<LensModelInstanceData> records(count);
    float x = 0.0f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
        {
            // Each record is built on the stack and then copied whole, so every iteration writes
            // all of its bytes, zeros included.
            LensModelInstanceData data{};
            data.world[0][0] = data.world[1][1] = data.world[2][2] = data.world[3][3] = 1.0f;
            data.world[3][0] = x + static_cast<float>(i);
            data.colour[3] = 1.0f;
            std::memcpy(&records[i], &data, sizeof data);
        }
        // Moving x on each pass gives every iteration different values to write.
        x += 1.0f;
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(LensModels_PlainRecordWrites)->Unit(benchmark::kMicrosecond);
} // namespace
