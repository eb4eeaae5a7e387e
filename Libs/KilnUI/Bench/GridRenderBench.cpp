// Rendering 10,000 grids (nine pieces, one draw each) against drawing 10,000 single textured
// quads, same run. The goal: at most 2 times the quads.
#include "Graphics/CommandStream.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/Grid/GridMesh.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/UIQuad.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Texture/Texture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kGridCount = 10000;

// Holds the grids and the quads together, so both benchmarks run with the same objects alive and
// differ just in which ones they draw.
struct GridScene
{
    KilnUI::KilnUI_UIManager manager;
    // 32 x 32 pixels of four bytes, 4096 in all, with one value throughout.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(32 * 32 * 4, 0x40);
    KilnUI::UITextureInfo texture;
    std::vector<KilnUI::GridControl*> grids;
    std::vector<std::unique_ptr<KilnUI::UIQuad>> quads;
    Graphics::CommandStream* stream = nullptr;

    GridScene()
    {
        KilnUI::KilnUI_UIManager::SetGlobal(&manager);
        KilnUI::StartupDesc desc;
        desc.screenWidth = 1280;
        desc.screenHeight = 720;
        manager.Initialize(desc);
        KilnUI::GridMesh::InitializeRenderResources();
        Graphics::CommandStreamDesc streamDesc{};
        // Room for one draw per control plus 16 spare, 10,016; the state records below are sized
        // the same way.
        streamDesc.nodeDraws = kGridCount + 16;
        streamDesc.nodeConstantBudget = 8 * 1024 * 1024;
        streamDesc.commandSets = 4;
        streamDesc.stateRecords = kGridCount + 16;
        stream = Graphics::CommandStream::Create(streamDesc, 0);
        Texture::ImageDesc image;
        image.Init(pixels.data(), 0, 28, 32, 32, 1, 1);
        texture.width = 32;
        texture.height = 32;
        // Both handles name the same texture, so the destructor releases it once, through
        // ownHandle.
        texture.ownHandle = texture.drawHandle = Graphics::Renderer::CreateTextureFromImage(image, "bench");
        for (int i = 0; i < kGridCount; ++i)
        {
            KilnUI::GridControl* grid = KilnUI::GridControl::Create();
            grid->SetSlices(ZhqVector2(0, 0), ZhqVector2(8, 8), ZhqVector2(16, 16), ZhqVector2(0, 0));
            grid->SetTexturePointer(&texture);
            grid->SetSizeVal(48, 24);
            grid->Initialize();
            grids.push_back(grid);

            auto quad = std::make_unique<KilnUI::UIQuad>();
            quad->SetTexture(&texture, false);
            quad->SetSizeVal(48, 24);
            quads.push_back(std::move(quad));
        }
    }
    ~GridScene()
    {
        // The grids are raw pointers that the scene must destroy itself. They and the quads were
        // given the address of the scene's texture, so they go before its handle is released.
        for (KilnUI::GridControl* grid : grids)
            grid->DestroyControl();
        quads.clear();
        Graphics::Renderer::ReleaseTexture(texture.ownHandle);
        manager.Shutdown();
        Graphics::EndCommandFrame();
        Graphics::CommandStream::Destroy(stream);
        Graphics::EndCommandFrame();
        // The manager is a member and is destroyed after this body ends, so the global pointer is
        // cleared while it still exists.
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    }
    // Opens a command set on the stream. The returned value must be passed to End, which closes
    // and submits the set and ends the frame, so one Begin and End pair makes one whole frame.
    uint32_t Begin()
    {
        const uint16_t view = 1;
        return stream->BeginCommandSet(73, 1, &view, 0, nullptr, 0, "UI", 0);
    }
    void End(uint32_t set)
    {
        stream->EndCommandSet();
        stream->Submit(set);
        Graphics::EndCommandFrame();
    }
};

ZhqVector2 GridBenchPosition(int i)
{
    // Lays the controls out 100 to a row, 12 apart across and 7 down: i = 250 is column 50 of row
    // 2, at (600, 14). The last one starts at (1188, 693), so at 48 x 24 it ends at (1236, 717),
    // still inside the 1280 x 720 screen. Neighbours overlap.
    return ZhqVector2(float(i % 100) * 12, float(i / 100) * 7);
}

void RenderGrids(benchmark::State& state)
{
    GridScene scene;
    const float one = 1.0f, zero = 0.0f;
    for (auto _ : state)
    {
        const uint32_t set = scene.Begin();
        for (int i = 0; i < kGridCount; ++i)
            scene.grids[size_t(i)]->Render(scene.stream, GridBenchPosition(i), one, one, zero);
        // Read while the set is still open, before End submits it. The counter is overwritten on
        // each pass, so the report shows the last frame's draws and not a sum.
        state.counters["draws"] = double(scene.stream->GetDrawCount());
        scene.End(set);
    }
    // Counts grids rather than draws or pieces, so the rate compares directly with the one for
    // quads.
    state.SetItemsProcessed(state.iterations() * kGridCount);
}

// Uses the same scene, positions and frame calls as RenderGrids, so the difference in time comes
// from what the controls' Render does. Begin and End are timed in both.
void RenderSingleQuads(benchmark::State& state)
{
    GridScene scene;
    for (auto _ : state)
    {
        const uint32_t set = scene.Begin();
        for (int i = 0; i < kGridCount; ++i)
            scene.quads[size_t(i)]->Render(scene.stream, GridBenchPosition(i), 1.0f, 1.0f, 0.0f);
        state.counters["draws"] = double(scene.stream->GetDrawCount());
        scene.End(set);
    }
    state.SetItemsProcessed(state.iterations() * kGridCount);
}

BENCHMARK(RenderGrids)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderSingleQuads)->Unit(benchmark::kMicrosecond);
} // namespace
