// Rendering a tree of 10,000 textured image quads (100 panels of 100 images) into a recording
// stream, against a plain loop that fills the same 10,000 208-byte records, state records and
// draws. The goal: at most three times the plain loop.
#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/UIQuad.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Texture/Texture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Compares walking a two-level control tree that draws images with writing equivalent constant
// records, state records and draws by hand. Scene supplies the manager, texture, tree and stream
// for both, though PlainRecordLoop uses only the texture handle and the stream. In both, an
// iteration runs BeginSet, 10,000 draws and EndFrame, so the cost of the frame itself is the same
// on either side. The set number returned by BeginSet has to reach EndFrame.
constexpr int kPanels = 100;
constexpr int kImages = 100;

// Sized for 10,000 draws with 16 spare. At 208 bytes a record the plain loop needs 2,080,000 bytes
// of the 4,194,304 in the constant budget, so doubling the image count would nearly fill it.
Graphics::CommandStream* MakeStream()
{
    Graphics::CommandStreamDesc desc{};
    desc.nodeDraws = kPanels * kImages + 16;
    desc.nodeConstantBudget = 4 * 1024 * 1024;
    desc.commandSets = 4;
    desc.stateRecords = kPanels * kImages + 16;
    return Graphics::CommandStream::Create(desc, 0);
}

// The stream is made by its member initializer, before the constructor body starts the manager.
// Panels get a size but no offset of their own, so their image grids are laid over each other. The
// images get no texture here; RenderQuadTree assigns it before timing.
struct Scene
{
    KilnUI::KilnUI_UIManager manager;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 64 * 4, 0x40);
    KilnUI::UITextureInfo texture;
    KilnUI::ControlBase* root = nullptr;
    Graphics::CommandStream* stream = MakeStream();

    Scene()
    {
        KilnUI::KilnUI_UIManager::SetGlobal(&manager);
        KilnUI::StartupDesc desc;
        desc.screenWidth = 1280;
        desc.screenHeight = 720;
        manager.Initialize(desc);
        Texture::ImageDesc image;
        image.Init(pixels.data(), 0, 28, 64, 64, 1, 1);
        texture.width = texture.height = 64;
        texture.ownHandle = texture.drawHandle = Graphics::Renderer::CreateTextureFromImage(image, "bench");
        root = KilnUI::ControlBase::Create();
        root->SetSizeVal(1280, 720);
        for (int p = 0; p < kPanels; ++p)
        {
            KilnUI::ControlBase* panel = KilnUI::ControlBase::Create();
            panel->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
            root->AddChild(panel);
            panel->SetSizeVal(400, 300);
            for (int i = 0; i < kImages; ++i)
            {
                KilnUI::ImageControl* imageControl = KilnUI::ImageControl::Create();
                imageControl->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
                panel->AddChild(imageControl);
                imageControl->SetSizeVal(16, 16);
                // Ten columns and ten rows of 16 pixels: image 37 sits at 112, 48.
                imageControl->SetOffsetVal(float(i % 10) * 16, float(i / 10) * 16);
            }
        }
    }
    ~Scene()
    {
        // The images may point at texture, so the tree goes before the handle is released. The
        // stream is destroyed between two frame ends, and the global pointer is cleared before the
        // manager member dies.
        root->DestroyControl();
        Graphics::Renderer::ReleaseTexture(texture.ownHandle);
        manager.Shutdown();
        Graphics::EndCommandFrame();
        Graphics::CommandStream::Destroy(stream);
        Graphics::EndCommandFrame();
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    }
};

// Frame end for the stream: a set around the draws, submitted, then reset.
void EndFrame(Graphics::CommandStream* stream, uint32_t set)
{
    stream->EndCommandSet();
    stream->Submit(set);
    Graphics::EndCommandFrame();
}

uint32_t BeginSet(Graphics::CommandStream* stream)
{
    const uint16_t view = 1;
    return stream->BeginCommandSet(73, 1, &view, 0, nullptr, 0, "UI", 0);
}

void RenderQuadTree(benchmark::State& state)
{
    Scene scene;
    // The images have no texture path: give each quad the texture record directly.
    for (int32_t p = 0; p < scene.root->GetNumChildren(); ++p)
    {
        KilnUI::ControlBase* panel = scene.root->GetChildAt(p);
        for (int32_t i = 0; i < panel->GetNumChildren(); ++i)
        {
            // The cast is unchecked and holds because Scene puts nothing but ImageControls into
            // the panels. Another kind of child there would break it.
            auto* image = static_cast<KilnUI::ImageControl*>(panel->GetChildAt(i));
            if (!image->HasTexture())
                image->SetTexture(&scene.texture, false);
        }
    }
    const float one = 1.0f, zero = 0.0f;
    for (auto _ : state)
    {
        const uint32_t set = BeginSet(scene.stream);
        scene.root->Render(scene.stream, KilnUI::ControlBase::NO_OFFSET, one, one, zero);
        state.counters["draws"] = double(scene.stream->GetDrawCount());
        EndFrame(scene.stream, set);
    }
    state.SetItemsProcessed(state.iterations() * kPanels * kImages);
}

void PlainRecordLoop(benchmark::State& state)
{
    Scene scene;
    // Looked up once, outside the timed loop and after Scene has started the manager. The result
    // is dereferenced at once, so the shader set must be registered by this point.
    const uint16_t shaders = Graphics::ShaderSet::Find("MenuShader")->instance;
    for (auto _ : state)
    {
        const uint32_t set = BeginSet(scene.stream);
        for (int n = 0; n < kPanels * kImages; ++n)
        {
            uint8_t* record = scene.stream->AllocateConstantData(208);
            // 52 floats are exactly the 208 bytes allocated above; change the two numbers
            // together. The array is cleared for each record, so the words not set below are zero.
            float words[52] = {};
            words[0] = words[1] = 16.0f;
            words[2] = float(n % 10) * 16;
            words[31] = 1.0f;
            std::memcpy(record, words, sizeof(words));
            Graphics::DrawState drawState;
            // Clears the whole struct, padding included, so no stray stack bytes get into the
            // state record.
            std::memset(&drawState, 0, sizeof(drawState));
            drawState.shaderPackage = 73;
            // Four slots are declared but only the first gets a handle; the other three keep the
            // zero from the memset.
            drawState.textureCount = 4;
            drawState.textures[0] = scene.texture.ownHandle;
            // Each pass adds its own state record and makes one draw, so the "draws" counter
            // should read 10,000.
            scene.stream->Draw(scene.stream->AddStateRecord(drawState), shaders, 1);
        }
        state.counters["draws"] = double(scene.stream->GetDrawCount());
        EndFrame(scene.stream, set);
    }
    state.SetItemsProcessed(state.iterations() * kPanels * kImages);
}

BENCHMARK(RenderQuadTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainRecordLoop)->Unit(benchmark::kMicrosecond);
} // namespace
