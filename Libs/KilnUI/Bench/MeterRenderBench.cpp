// Rendering 1,000 meters with shadows at 0.75 (four sweep quads each) against 1,000 plain image
// quads, both into a recording stream. The goal: the meters cost at most four times the quads.
// 4,000 plain quads, as many draws as the meters make, show the cost per draw.
#include "Graphics/CommandStream.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Meter/MeterControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Manager/UITextureLoader.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Texture/Texture.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Renders a flat list of either meters or image controls into a recording stream, so that the cost
// per control and the cost per draw can be told apart. MeterScene fills one texture record, lends
// it to the manager through OneTextureLoader and adds the controls to a single root. RenderScene
// then times whole command frames, and the three small benchmarks differ only in the kind and
// number of controls they ask for. The scene owns the texture; the loader and the controls just
// point to it.
constexpr int kMeterCount = 1000;

// Every path is the one 64 x 64 bench texture.
class OneTextureLoader : public KilnUI::IUITextureLoader
{
public:
    explicit OneTextureLoader(KilnUI::UITextureInfo* texture) : m_pTexture(texture) {}
    // Hands out the scene's record for any path without counting uses, which is why Unload and
    // Reload can be empty.
    KilnUI::UITextureInfo* Load(const char16_t*) override { return m_pTexture; }
    void Reload(KilnUI::UITextureInfo*, const char16_t*) override {}
    void Unload(KilnUI::UITextureInfo*) override {}
    void Shutdown() override {}
    // Copies the path unchanged and cuts it to fit: with size 4, "meter" becomes "met" plus the
    // terminator. The terminator is written in every case, so size must be at least 1.
    void RedirectPath(const char16_t* path, char16_t* out, size_t size) override
    {
        size_t i = 0;
        for (; path[i] && i + 1 < size; ++i)
            out[i] = path[i];
        out[i] = 0;
    }

private:
    KilnUI::UITextureInfo* m_pTexture;
};

struct MeterScene
{
    // Order matters here: loader takes the address of texture, and manager, declared after both,
    // is destroyed before them.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 64 * 4, 0x40);
    KilnUI::UITextureInfo texture;
    OneTextureLoader loader{&texture};
    KilnUI::KilnUI_UIManager manager;
    KilnUI::ControlBase* root = nullptr;
    Graphics::CommandStream* stream = nullptr;

    MeterScene(bool meters, int count)
    {
        Texture::ImageDesc image;
        image.Init(pixels.data(), 0, 28, 64, 64, 1, 1);
        // The record is complete before the manager receives the loader, because Load returns it
        // as it stands.
        texture.width = texture.height = 64;
        texture.ownHandle = texture.drawHandle = Graphics::Renderer::CreateTextureFromImage(image, "meter bench");
        texture.path[0] = u'm';
        KilnUI::KilnUI_UIManager::SetGlobal(&manager);
        KilnUI::StartupDesc desc;
        desc.screenWidth = 1280;
        desc.screenHeight = 720;
        desc.textureLoader = &loader;
        manager.Initialize(desc);
        Graphics::CommandStreamDesc streamDesc{};
        // Holds four draws for each of 1,000 meters, which is also just enough for the run with
        // 4,000 plain quads. A larger count passed to RenderScene needs more room here.
        streamDesc.nodeDraws = 4 * kMeterCount + 16;
        streamDesc.nodeConstantBudget = 4 * 1024 * 1024;
        streamDesc.commandSets = 4;
        streamDesc.stateRecords = 4 * kMeterCount + 16;
        stream = Graphics::CommandStream::Create(streamDesc, 0);
        root = KilnUI::ControlBase::Create();
        root->SetSizeVal(1280, 720);
        for (int i = 0; i < count; ++i)
        {
            // One layer is 40 columns by 25 rows, or 1,000 controls. Control 1000 wraps back to 0,
            // 0, so 4,000 quads lie in four layers on the same spots.
            const float x = float(i % 40) * 32, y = float((i / 40) % 25) * 28;
            if (meters)
            {
                KilnUI::MeterControl* meter = KilnUI::MeterControl::Create();
                meter->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT | KilnUI::MeterControl::kHasShadow);
                root->AddChild(meter);
                meter->SetSizeVal(32, 32);
                meter->SetOffsetVal(x, y);
                meter->Initialize();
                meter->SetTexture("meter");
                meter->SetPercents(0.75f, 0.9f);
            }
            else
            {
                KilnUI::ImageControl* quad = KilnUI::ImageControl::Create();
                quad->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
                root->AddChild(quad);
                quad->SetSizeVal(32, 32);
                quad->SetOffsetVal(x, y);
                quad->SetTexture(&texture, false);
            }
        }
    }
    ~MeterScene()
    {
        // Controls go first, then the manager shuts down while its loader and the texture record
        // still exist, and only then is the handle released.
        root->DestroyControl();
        manager.Shutdown();
        Graphics::Renderer::ReleaseTexture(texture.ownHandle);
        Graphics::EndCommandFrame();
        Graphics::CommandStream::Destroy(stream);
        Graphics::EndCommandFrame();
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    }
};

// Count is the number of controls, not of draws. Items per second therefore means meters in one
// run and quads in the others.
void RenderScene(benchmark::State& state, bool meters, int count)
{
    MeterScene scene(meters, count);
    const float one = 1.0f, zero = 0.0f;
    const uint16_t view = 1;
    for (auto _ : state)
    {
        const uint32_t set = scene.stream->BeginCommandSet(73, 1, &view, 0, nullptr, 0, "UI", 0);
        scene.root->Render(scene.stream, KilnUI::ControlBase::NO_OFFSET, one, one, zero);
        // Shows whether a run made the draws expected of it: the meters and the 4,000 quads should
        // agree here for their times to be comparable per draw.
        state.counters["draws"] = double(scene.stream->GetDrawCount());
        scene.stream->EndCommandSet();
        scene.stream->Submit(set);
        Graphics::EndCommandFrame();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void MeterBenchMeters(benchmark::State& state)
{
    RenderScene(state, true, kMeterCount);
}

void MeterBenchPlainQuads(benchmark::State& state)
{
    RenderScene(state, false, kMeterCount);
}

void MeterBenchPlainQuadsSameDraws(benchmark::State& state)
{
    // Four quads for each meter, to match the four sweep quads a shadowed meter draws.
    RenderScene(state, false, 4 * kMeterCount);
}

BENCHMARK(MeterBenchMeters)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeterBenchPlainQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeterBenchPlainQuadsSameDraws)->Unit(benchmark::kMicrosecond);
} // namespace
