// One frame of the five grid builders (terrain rows, water, routes, clutter, overlay) on an
// 84 x 54 map with two map copies, recorded and flushed; against a loop that copies the same
// constant blocks (count and sizes taken from a recorded frame) into memory made once, in the
// same run. No goal: the ratio is reported.
#include "Graphics/Common/Tests/BenchRenderer.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
using namespace StrategicView;

// Measures one recorded frame of the strategic view's five builders and compares it with bare
// memory copies. Frame holds the grid, art, context and builders: Start must succeed before Run,
// and Stop ends the renderer again. The first benchmark times Run, while the second runs a single
// frame beforehand, reads the constant block sizes out of the recording and then times memcpy over
// blocks of those sizes.
constexpr int32_t kWidth = 84;
constexpr int32_t kHeight = 54;

// The cells keep pointers to the blend, sprite and route members here, so a Frame must stay where
// it is after Start.
struct Frame
{
    StrategicViewRenderContext context;
    StrategicViewCellGrid grid;
    StrategicViewTerrain terrain;
    StrategicViewWater water;
    StrategicViewRoutes routes;
    StrategicViewClutter clutter;
    StrategicViewOverlay overlay;
    uint32_t blendTextures[8] = {40, 41, 42, 43, 44, 45, 46, 47};
    BlendEntry blend;
    BlendCornersEntry corners;
    StrategicViewXLPEntry sprites[4];
    RouteEntry road;
    RouteEntry bridge;
    RenderView view;
    // Holds the count of the latest frame, not a running total.
    uint32_t draws = 0;

    // Returns false when a step fails; both callers then leave without calling Run or Stop.
    bool Start()
    {
        if (!StartBenchRenderer("StrategicViewDrawBench"))
            return false;
        Platform::JobManager::Init(1);
        // Start runs more than once in a process, so the stride is registered only while the
        // format has none.
        if (Graphics::GetVertexFormatStride(26) == 0)
            Graphics::RegisterVertexFormatStride(26, 16);
        if (!context.Create(0) || !grid.Resize(kWidth, kHeight) || !terrain.Create(0) || !water.Create(0) ||
            !routes.Create(0) || !clutter.Create(0) || !overlay.Create(0))
            return false;
        blend.m_pTextures = blendTextures;
        blend.m_nCount = blend.m_nCapacity = 8;
        for (uint32_t i = 0; i < 4; ++i)
            sprites[i].texture = 50 + i;
        road.m_hVisible = 70;
        bridge.m_hVisible = 80;
        // A land map with a sea in the west, coasts, roads on every fifth row, owner borders
        // and the hex grid everywhere, fog on a third of the slots.
        for (int32_t y = 0; y < grid.GetHeight(); ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                StrategicViewCell& cell = *grid.GetCell(x, y);
                for (int s = 0; s < 3; ++s)
                {
                    cell.m_fRevealed[s] = 1.0f;
                    // The slots of a cell take three consecutive sums, so exactly one of them
                    // divides by 3 and is hidden. For x = 1, y = 0 it is slot 2.
                    cell.m_bNotVisible[s] = (x + y + s) % 3 == 0;
                    cell.m_nVisibility[s] = cell.m_bNotVisible[s] ? 1 : 2;
                    // Sprites change every seven columns and differ between slots, so the map
                    // isn't one long run of a single texture. Column 20, slot 1 gives 20 / 7 + 1 =
                    // 3, so sprite 3 when visible and sprite 0 when revealed.
                    cell.m_pVisibleSprite[s] = &sprites[(x / 7 + s) % 4];
                    cell.m_pRevealedSprite[s] = &sprites[(x / 7 + s + 1) % 4];
                }
                cell.m_pTerrainBlend = &blend;
                cell.m_pTerrainBlendCorners = &corners;
                cell.m_uLayers =
                    kLayerMode | ((x + y) % 6 == 0 ? kLayerOwnerBorder : 0u) | ((x % 10) == 3 ? kLayerVisibility : 0u);
                // The sea is a single column, with its piece texture cycling through 100, 101 and
                // 102 down the rows.
                if (x == 12)
                {
                    cell.m_uWaterShape = 1;
                    cell.m_anPieceTexture[0] = 100 + y % 3;
                }
                if (y % 5 == 0)
                {
                    cell.m_uRoutes[0] = 1;
                    cell.m_pRouteArt[0] = &road;
                    cell.m_nRoutePieceCount = 2;
                    // Bridges sit where a road row meets a ninth column, so there are far fewer of
                    // them than road cells.
                    if (x % 9 == 0)
                    {
                        cell.m_pBridgeArt = &bridge;
                        cell.m_nBridgeCount = 1;
                    }
                }
            }
        // Both ends count: copies 0 and 1 are drawn, which is why Run gives the terrain a
        // rectangle two maps wide.
        view.firstCopy = 0;
        view.lastCopy = 1;
        view.wrapWidth = float(kWidth);
        return true;
    }
    // Closes the command frame first, then destroys the builders before the context they draw
    // with, and ends the jobs and the renderer last.
    void Stop()
    {
        Graphics::EndCommandFrame();
        terrain.Destroy();
        water.Destroy();
        routes.Destroy();
        clutter.Destroy();
        overlay.Destroy();
        context.Destroy();
        Platform::JobManager::Shutdown();
        StopBenchRenderer();
    }
    void Run()
    {
        // The renderer's frame end: streams, nodes and the constant pages used again.
        Graphics::Renderer::IncFrame();
        // Comes before the builders, as they are handed this context and draw with the view's
        // constants for both copies.
        context.UpdateConstants(view, {0.1f, 0, 0, -0.1f}, {1, 0, 0, 0});
        // Assigns where the later builders add, which starts the count anew for the frame. The
        // rectangle is 2 * 84 = 168 columns wide.
        draws = terrain.Render(grid, {0, 0, 2 * kWidth, grid.GetHeight()}, 0, context, true);
        draws += water.Render(grid, view, context, true);
        draws += routes.Render(grid, view, context, true);
        draws += clutter.Build(grid, view, context, true);
        draws += overlay.Render(grid, view, context, true);
    }
};

void StrategicView_AllBuildersTwoCopies(benchmark::State& state)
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
        benchmark::DoNotOptimize(frame.draws);
    }
    // The number belongs to the last frame; the scene doesn't change between passes.
    state.counters["draws"] = frame.draws;
    frame.Stop();
}
BENCHMARK(StrategicView_AllBuildersTwoCopies)->Unit(benchmark::kMicrosecond);

// The sizes of the constant blocks one frame records (each once, though replayed per copy).
std::vector<uint16_t> RecordedBlockSizes()
{
    Frame frame;
    std::vector<uint16_t> sizes;
    // An empty list stands for a failed start, and the caller turns it into a skipped benchmark.
    if (!frame.Start())
        return sizes;
    frame.Run();
    // Read before Stop, which ends the command frame and shuts the renderer down.
    for (const auto& set : GraphicsTest::RecordedFrame::Read().sets)
    {
        // Replays of copy 1 repeat copy 0's blocks.
        bool repeat = false;
        // A set belongs to copy 1 when its view slot is bound to that copy's constants. Counting
        // those too would list the blocks twice, although they are written once.
        for (const auto& [slot, handle] : set.bindings)
            repeat = repeat || (slot == kConstantSetView && handle == frame.context.m_ahCopyConstants[kCopyView][1]);
        if (repeat)
            continue;
        for (const auto& range : set.ranges)
            for (const auto& draw : range.draws)
                sizes.push_back(draw.record.constantSize);
    }
    frame.Stop();
    return sizes;
}

void StrategicView_PlainBlockCopies(benchmark::State& state)
{
    // Runs a whole frame with its own renderer start and stop, so it has to stay outside the timed
    // loop.
    const std::vector<uint16_t> sizes = RecordedBlockSizes();
    if (sizes.empty())
    {
        state.SkipWithError("no renderer");
        return;
    }
    size_t total = 0;
    for (uint16_t size : sizes)
        total += size;
    // Allocated once at the exact sum of the sizes, so the loop measures copying and no
    // allocation.
    std::vector<uint8_t> node(total);
    // Every block is copied from the start of this buffer, so no block may be larger than 4096
    // bytes.
    std::vector<uint8_t> source(4096, 7);
    for (auto _ : state)
    {
        size_t offset = 0;
        for (uint16_t size : sizes)
        {
            std::memcpy(node.data() + offset, source.data(), size);
            // Blocks are laid end to end: sizes 64 and 128 would go to offsets 0 and 64 and fill
            // 192 bytes.
            offset += size;
        }
        // Changes the source between passes, so the copies can't be taken as repeats of the same
        // work. The byte wraps from 255 to 0.
        source[0] = static_cast<uint8_t>(source[0] + 1);
        benchmark::DoNotOptimize(node.data());
        // Together with the line above it makes the compiler treat the copied bytes as read;
        // otherwise it could drop the copies.
        benchmark::ClobberMemory();
    }
    state.counters["blocks"] = static_cast<double>(sizes.size());
    state.counters["bytes"] = static_cast<double>(total);
}
BENCHMARK(StrategicView_PlainBlockCopies)->Unit(benchmark::kMicrosecond);
} // namespace
