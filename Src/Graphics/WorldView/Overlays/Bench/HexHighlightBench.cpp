// The hex highlights' rebuild: 2,000 highlighted plots turned into one batch of hexagons in the
// dynamic buffers, against a loop that writes as many hexagons' vertices and indices into an
// array made once.
#include "Graphics/WorldView/Overlays/HexHighlightOverlay.h"

#include "Graphics/Common/Tests/BenchRenderer.h"
#include "Graphics/NodePageSource.h"
#include "Graphics/Renderer.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kColumns = 50;
constexpr int32_t kRows = 40; // 2,000 plots
constexpr uint32_t kLayer = 53;

// Start must succeed before Rebuild or Stop is called. The plots are stored flat as x, y pairs, so
// a plot's index is doubled to find its place in the vector.
struct Highlights
{
    HexHighlightOverlay overlay;
    std::vector<int32_t> plots;

    bool Start()
    {
        if (!StartBenchRenderer("HexHighlightBench"))
            return false;
        overlay.Init();
        overlay.Load();
        // One step in q moves 10 units in x; one row moves 5 in x and 8 in y. The plain loop below
        // uses the same spacing, so both write the same layout.
        overlay.Create({kColumns, kRows, false,
                        ZhqMatrixRow({10.0f, 0.0f, 0.0f, 0.0f}, {5.0f, 8.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                                     {0.0f, 0.0f, 0.0f, 1.0f})});
        overlay.SetLayerEnabled(kLayer, true);
        for (int32_t y = 0; y < kRows; ++y)
            for (int32_t x = 0; x < kColumns; ++x)
                plots.insert(plots.end(), {x, y});
        // A coloured record: one entry a plot, 64 plots a record.
        for (size_t first = 0; first < plots.size() / 2; first += 64)
        {
            // 2,000 plots make 31 full records of 64 and a last one of 16.
            const uint32_t count = static_cast<uint32_t>(std::min<size_t>(64, plots.size() / 2 - first));
            overlay.AddPlotsColoured({0, kLayer, count, plots.data() + first * 2, 0x336699});
        }
        return true;
    }
    // The overlay is reset while the renderer is still up, then the frame's lists and pages are
    // turned over, and the renderer goes last.
    void Stop()
    {
        overlay.Init();
        Graphics::SubmissionList::EndFrame();
        Graphics::NodePageSource::BeginFrame();
        StopBenchRenderer();
    }
    void Rebuild()
    {
        // A record whose style nothing matches only asks for the rebuild.
        overlay.AddPlotsStyled({1, kLayer, 0, nullptr, 0});
        OverlayRenderContext context;
        overlay.Render(context);
    }
};

void HexHighlight_Rebuild(benchmark::State& state)
{
    Highlights highlights;
    if (!highlights.Start())
    {
        state.SkipWithError("no renderer");
        return;
    }
    for (auto _ : state)
    {
        highlights.Rebuild();
        benchmark::DoNotOptimize(highlights.overlay.GetGeometry().GetDrawCount());
    }
    // Read before Stop resets the overlay. A count of zero here would mean the timed loop had
    // drawn nothing.
    state.counters["draws"] = highlights.overlay.GetGeometry().GetDrawCount();
    highlights.Stop();
}
BENCHMARK(HexHighlight_Rebuild)->Unit(benchmark::kMicrosecond);

// The same hexagons: six 12-byte vertices and twelve indices each, into arrays made once.
void HexHighlight_PlainHexagonWrites(benchmark::State& state)
{
    constexpr size_t kHexes = size_t(kColumns) * kRows;
    std::vector<HexHighlightOverlay::Vertex> vertices(kHexes * 6);
    std::vector<uint16_t> indices(kHexes * 12);
    // Four triangles cover the hexagon's six corners, three indices each.
    const uint16_t pattern[12] = {1, 3, 2, 1, 4, 3, 1, 0, 4, 0, 5, 4};
    // Corner offsets from the centre as x, y pairs. The hexagon is 10 wide, the same as the column
    // step, so neighbours in a row touch.
    const float corners[12] = {5.0f, -2.7f, 5.0f, 2.7f, 0.0f, 5.3f, -5.0f, 2.7f, -5.0f, -2.7f, 0.0f, -5.3f};
    for (auto _ : state)
    {
        for (size_t h = 0; h < kHexes; ++h)
        {
            const int32_t x = int32_t(h % kColumns), y = int32_t(h / kColumns);
            // The column is made axial before the spacing is applied: plot (3, 2) has q = 2, so
            // its centre is at x = 20 + 10 = 30 and y = 16.
            const float cx = 10.0f * float(x - (y >> 1)) + 5.0f * float(y), cy = 8.0f * float(y);
            for (int k = 0; k < 6; ++k)
                vertices[h * 6 + k] = {cx + corners[2 * k], cy + corners[2 * k + 1], 0x80336699u};
            // The remainder keeps base at 65529 or less, so adding the largest pattern index, 5,
            // still fits 16 bits. With 2,000 hexagons the largest base is 1999 * 6 = 11994, so it
            // never wraps here.
            const uint16_t base = static_cast<uint16_t>((h * 6) % 65530);
            for (int i = 0; i < 12; ++i)
                indices[h * 12 + i] = static_cast<uint16_t>(pattern[i] + base);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        // Forces the writes to count as visible in memory, so an iteration's stores can't be left
        // out because the next one overwrites them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(HexHighlight_PlainHexagonWrites)->Unit(benchmark::kMicrosecond);
} // namespace
