// One frame of the sprite builder with 5,000 clean records (update and draw, one map copy),
// the same with 5% of them dirty, and a loop that writes the same cached sprites into constant
// memory made once, in the same run. Goals: the clean frame at most 4 times the loop, the
// dirty frame at most 2 times the clean one.
#include "Graphics/Common/Tests/BenchRenderer.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Graphics/WorldView/StrategicView/Sprites/Tests/StrategicViewSpriteBuilderFixture.h"
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
using namespace SvSpriteTest;

constexpr uint32_t kRecords = 5000;
constexpr int32_t kColumns = 100;
// kRecords has to stay a multiple of kColumns: 5000 / 100 gives 50 full rows, while 5050 would
// still give 50 and put its last records on a row outside the map.
constexpr int32_t kRows = int32_t(kRecords) / kColumns;

// A district on a 100 x 50 map, textures changing every fourth plot.
SpriteRecord District(const SpriteArt& art, uint32_t i)
{
    // Record 4321 lands on column 21, row 43, and 4321 / 4 = 1080 is even, so it uses art A. No
    // two records share a plot.
    const int32_t x = int32_t(i % kColumns), y = int32_t(i / kColumns);
    SpriteRecord record = Placed(art.District((i / 4) % 2 ? "B" : "A"), x, y, kLayerDistrict, 1, i);
    record.sortKey = StrategicView_SpriteSortKey(x, y, kRows, kLayerDistrict, 1);
    return record;
}

// What a timed frame needs, shared by the clean and the dirty benchmark. Start has to succeed
// before Run, and Stop comes last, outside the timed loop.
struct Frame
{
    StrategicViewRenderContext context;
    SpriteArt art;
    SpriteBuilder builder;
    RenderView view;
    uint32_t draws = 0;

    bool Start()
    {
        if (!StartBenchRenderer("StrategicViewSpriteBench"))
            return false;
        Platform::JobManager::Init(1);
        if (Graphics::GetVertexFormatStride(26) == 0)
            Graphics::RegisterVertexFormatStride(26, 16);
        if (!art.Load() || !context.Create(0) || !builder.Create(0))
            return false;
        builder.SetScale(2.0f, 256.0f);
        for (uint32_t i = 0; i < kRecords; ++i)
            builder.List(kListDistrict).Append(District(art, i));
        // Builds the cache entries and clears the dirty flags before timing starts, so the first
        // measured frame is already a clean one.
        builder.Update(art.consumer, 0.0f, 0);
        // Equal first and last copy give a single map copy, so the recorded draws are replayed
        // once a frame.
        view.firstCopy = 0;
        view.lastCopy = 0;
        view.wrapWidth = float(kColumns);
        return true;
    }
    void Stop()
    {
        // The open command frame is ended before the builder and context release their handles,
        // and the renderer goes last because those releases need it.
        Graphics::EndCommandFrame();
        builder.Destroy();
        context.Destroy();
        Platform::JobManager::Shutdown();
        StopBenchRenderer();
    }
    void Run()
    {
        // The view constants are refreshed in each new frame before Render binds them.
        Graphics::Renderer::IncFrame();
        context.UpdateConstants(view, {1, 0, 0, -1}, {1, 0, 0, 0});
        draws = builder.Render(view, context, art.consumer);
    }
};

void StrategicView_SpriteFrameClean(benchmark::State& state)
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
        // Keeps the result in use, so the compiler cannot discard the work that produced it.
        benchmark::DoNotOptimize(frame.draws);
    }
    state.counters["draws"] = frame.draws;
    state.counters["entries"] = double(frame.builder.Cache().Size());
    frame.Stop();
}
BENCHMARK(StrategicView_SpriteFrameClean)->Unit(benchmark::kMicrosecond);

void StrategicView_SpriteFrameFivePercentDirty(benchmark::State& state)
{
    Frame frame;
    if (!frame.Start())
    {
        state.SkipWithError("no renderer");
        return;
    }
    SpriteList& list = frame.builder.List(kListDistrict);
    for (auto _ : state)
    {
        // Every 20th record is 250 of 5000, the 5%. The marking sits inside the timed loop because
        // Update clears the flags again each frame.
        for (size_t i = 0; i < list.Size(); i += 20)
            list[i].flags |= kSpriteDirty;
        frame.Run();
        benchmark::DoNotOptimize(frame.draws);
    }
    frame.Stop();
}
BENCHMARK(StrategicView_SpriteFrameFivePercentDirty)->Unit(benchmark::kMicrosecond);

// The floor: the cached sprites written into blocks of 32 made once, with no runs or states.
void StrategicView_SpriteCopyFloor(benchmark::State& state)
{
    SpriteArt art;
    if (!art.Load())
    {
        state.SkipWithError("no art");
        return;
    }
    // Neither Create nor a renderer is needed: Update fills the cache on the CPU, and nothing is
    // drawn.
    SpriteBuilder builder;
    builder.SetScale(2.0f, 256.0f);
    for (uint32_t i = 0; i < kRecords; ++i)
        builder.List(kListDistrict).Append(District(art, i));
    builder.Update(art.consumer, 0.0f, 0);
    const SpriteInstanceCache& cache = builder.Cache();
    // Rounded up so that a part-filled last block has room: 5000 entries give (5000 + 31) / 32 =
    // 157 blocks.
    std::vector<StrategicViewSpriteConstants> blocks((cache.Size() + kSpritesPerDraw - 1) / kSpritesPerDraw);
    for (auto _ : state)
    {
        // Counts sprites across all entries: sprite 70 goes to block 2, place 6.
        uint32_t k = 0;
        for (size_t e = 0; e < cache.Size(); ++e)
        {
            const SpriteInstanceEntry& entry = cache[e];
            for (uint32_t s = 0; s < entry.count; ++s, ++k)
            {
                StrategicViewSpriteConstants& block = blocks[k / kSpritesPerDraw];
                const uint32_t i = k % kSpritesPerDraw;
                std::memcpy(block.matrix[i], &entry.matrix[s], sizeof block.matrix[i]);
                std::memcpy(block.region[i], entry.uv[s], sizeof block.region[i]);
                std::memcpy(block.colour[i], entry.tint, sizeof block.colour[i]);
                // The upper 16 bits of the packed texture value are its slice, to which the sprite
                // adds its own offset.
                block.slices[i][0] = (entry.texture0[s] >> 16) + entry.sliceOffset[s];
                block.slices[i][1] = entry.texture1[s] >> 16;
                block.anim[i][0] = entry.anim;
                // A constant here and the plain tint above stand in for
                // StrategicView_SpriteShading, so the cost of choosing by mode is not part of the
                // floor.
                block.anim[i][1] = 1.0f;
            }
        }
        benchmark::DoNotOptimize(blocks.data());
        // Makes the compiler treat the blocks as read, so the writes of one turn cannot be dropped
        // in favour of the next.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(StrategicView_SpriteCopyFloor)->Unit(benchmark::kMicrosecond);
} // namespace
