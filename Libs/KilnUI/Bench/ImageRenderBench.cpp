// Rendering 10,000 images in Uniform mode against drawing the same 10,000 quads as plain
// UIQuads (no control around them), same run. The goal: at most 1.5 times the plain quads.
#include "Graphics/CommandStream.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/UIQuad.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Texture/Texture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Draws the same grid of textured rectangles in two ways, through a tree of image controls and
// through bare quads, and reports the time of a whole command frame for each. ImageScene builds
// both sets up front, so either benchmark carries the same memory and differs only in what it
// renders. Each iteration opens a command set with Begin, renders into the shared stream, reads
// the draw count and closes with End. Controls and quads point at the scene's one texture record,
// which therefore has to outlive them.
constexpr int kImageCount = 10000;

struct ImageScene
{
    KilnUI::KilnUI_UIManager manager;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 32 * 4, 0x40);
    KilnUI::UITextureInfo texture;
    KilnUI::ControlBase* root = nullptr;
    std::vector<std::unique_ptr<KilnUI::UIQuad>> quads;
    Graphics::CommandStream* stream = nullptr;

    ImageScene()
    {
        KilnUI::KilnUI_UIManager::SetGlobal(&manager);
        KilnUI::StartupDesc desc;
        desc.screenWidth = 1280;
        desc.screenHeight = 720;
        manager.Initialize(desc);
        Graphics::CommandStreamDesc streamDesc{};
        // Room for one draw and one state record per image with 16 spare. Raising kImageCount also
        // eats into the constant budget, which now leaves about 419 bytes per image.
        streamDesc.nodeDraws = kImageCount + 16;
        streamDesc.nodeConstantBudget = 4 * 1024 * 1024;
        streamDesc.commandSets = 4;
        streamDesc.stateRecords = kImageCount + 16;
        stream = Graphics::CommandStream::Create(streamDesc, 0);
        Texture::ImageDesc image;
        // A 2:1 texture in the square 24 x 24 controls below, so the proportions differ and the
        // Uniform mode has fitting to do. The pixel buffer is sized for exactly 64 x 32 at four
        // bytes each.
        image.Init(pixels.data(), 0, 28, 64, 32, 1, 1);
        texture.width = 64;
        texture.height = 32;
        texture.ownHandle = texture.drawHandle = Graphics::Renderer::CreateTextureFromImage(image, "bench");
        root = KilnUI::ControlBase::Create();
        root->SetSizeVal(1280, 720);
        for (int i = 0; i < kImageCount; ++i)
        {
            KilnUI::ImageControl* control = KilnUI::ImageControl::Create();
            control->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
            root->AddChild(control);
            control->SetStretchMode(KilnUI::ImageStretchMode::Uniform);
            // A grid of 100 columns and 100 rows. The last image, 9999, starts at 1188, 693 and
            // ends at 1212, 717, still inside the 1280 x 720 root.
            control->SetOffsetVal(float(i % 100) * 12, float(i / 100) * 7);
            control->SetSizeVal(24, 24);
            control->SetTexture(&texture, false);
            control->Initialize();

            auto quad = std::make_unique<KilnUI::UIQuad>();
            quad->SetTexture(&texture, false);
            // The size is read back after the control has its mode, size and texture and is
            // initialized, so the plain quad matches what the control settled on and not the raw
            // 24 x 24.
            quad->SetSize(control->GetQuad()->GetSize());
            quads.push_back(std::move(quad));
        }
    }
    ~ImageScene()
    {
        // Controls and quads hold the address of texture, so they go before its handle is
        // released. The global manager pointer is cleared last because manager is a member and
        // dies right after this body.
        root->DestroyControl();
        quads.clear();
        Graphics::Renderer::ReleaseTexture(texture.ownHandle);
        manager.Shutdown();
        Graphics::EndCommandFrame();
        Graphics::CommandStream::Destroy(stream);
        Graphics::EndCommandFrame();
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    }
    // Returns the set's number, which End needs for Submit. Rendering belongs between the two
    // calls.
    uint32_t Begin()
    {
        const uint16_t view = 1;
        return stream->BeginCommandSet(73, 1, &view, 0, nullptr, 0, "UI", 0);
    }
    void End(uint32_t set)
    {
        stream->EndCommandSet();
        stream->Submit(set);
        // Ending the frame falls inside the timed loop, so both benchmarks pay for it equally.
        Graphics::EndCommandFrame();
    }
};

void RenderUniformImages(benchmark::State& state)
{
    ImageScene scene;
    const float one = 1.0f, zero = 0.0f;
    for (auto _ : state)
    {
        const uint32_t set = scene.Begin();
        scene.root->Render(scene.stream, KilnUI::ControlBase::NO_OFFSET, one, one, zero);
        // Read before End closes the set. The counter is overwritten on each pass, so it shows the
        // draws of the last frame, not a sum.
        state.counters["draws"] = double(scene.stream->GetDrawCount());
        scene.End(set);
    }
    state.SetItemsProcessed(state.iterations() * kImageCount);
}

void RenderPlainQuads(benchmark::State& state)
{
    ImageScene scene;
    for (auto _ : state)
    {
        const uint32_t set = scene.Begin();
        // The positions repeat the formula used for the controls' offsets in ImageScene; change
        // both together.
        for (int i = 0; i < kImageCount; ++i)
            scene.quads[size_t(i)]->Render(scene.stream, ZhqVector2(float(i % 100) * 12, float(i / 100) * 7), 1.0f,
                                           1.0f, 0.0f);
        state.counters["draws"] = double(scene.stream->GetDrawCount());
        scene.End(set);
    }
    state.SetItemsProcessed(state.iterations() * kImageCount);
}

BENCHMARK(RenderUniformImages)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderPlainQuads)->Unit(benchmark::kMicrosecond);
} // namespace
