/*
 * Runs the UI manager against command streams and turns what they recorded back into plain values
 * a test can compare. SetUp creates the streams and passes them with the loader to Initialize,
 * Build makes controls from layout text, and Draws joins each draw record with copies of its
 * constants and state, which SeenDraw reads by word index. The submission list, the class caches
 * and the global manager pointer are shared by the whole process, so they are reset around each
 * test. TearDown goes from users to what they use: controls, layouts, manager, textures and
 * finally streams.
 */
#pragma once
// A started UI manager whose seven named layers have recording streams, a loader that hands
// out textures of a given size without files, and readers for what a stream recorded.
#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Texture/Texture.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KilnUITest
{
// A renderer texture of w x h in format 28 (one byte pattern), or 0.
inline uint16_t MakeRendererTexture(uint32_t width, uint32_t height)
{
    // Four bytes a pixel, multiplied as size_t so that large sizes do not wrap in 32 bits: 256 x
    // 128 takes 131072 bytes. The buffer is gone when the function returns.
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0x7F);
    Texture::ImageDesc image;
    if (!Texture::CanDescribe(0, 28, width, height, 1, 1))
        return 0;
    image.Init(pixels.data(), 0, 28, width, height, 1, 1);
    return Graphics::Renderer::CreateTextureFromImage(image, "test texture");
}

// Every path gives a record of 256 x 128 (or the size set for its text) with its own handle.
class SizedTextureLoader : public KilnUI::IUITextureLoader
{
public:
    // Also runs after an explicit Shutdown, as in TearDown. That is harmless, since the first call
    // empties the list.
    ~SizedTextureLoader() override { Shutdown(); }
    KilnUI::UITextureInfo* Load(const char16_t* path) override
    {
        ++loads;
        auto record = std::make_unique<KilnUI::UITextureInfo>();
        const std::u16string name(path);
        // Looked up by the exact text of the path, so a test has to fill the map before the layout
        // that names the path is built.
        auto size = sizes.find(name);
        record->width = size != sizes.end() ? size->second.first : 256;
        record->height = size != sizes.end() ? size->second.second : 128;
        // Both fields share one handle, which is why Unload and Shutdown release ownHandle alone.
        record->ownHandle = record->drawHandle = MakeRendererTexture(record->width, record->height);
        // Copies at most kPathCapacity - 1 characters, cuts longer paths and leaves the last
        // element as it was.
        for (size_t i = 0; i < name.size() && i + 1 < KilnUI::UITextureInfo::kPathCapacity; ++i)
            record->path[i] = name[i];
        // The loader owns the record. Held by unique_ptr, it keeps its address while the vector
        // grows, so returned pointers stay good until Shutdown. Loading one path twice gives two
        // records.
        records.push_back(std::move(record));
        return records.back().get();
    }
    void Reload(KilnUI::UITextureInfo*, const char16_t*) override { ++reloads; }
    void Unload(KilnUI::UITextureInfo* texture) override
    {
        ++unloads;
        Graphics::Renderer::ReleaseTexture(texture->ownHandle);
        // The record stays in the list with zeroed handles. Pointers to it remain valid, and
        // Shutdown cannot release the old handle a second time.
        texture->ownHandle = texture->drawHandle = 0;
    }
    void Shutdown() override
    {
        for (auto& record : records)
            Graphics::Renderer::ReleaseTexture(record->ownHandle);
        records.clear();
    }
    void RedirectPath(const char16_t* path, char16_t* out, size_t size) override
    {
        // Declared outside the loop because it marks where the terminator goes. The size must be
        // at least 1, since the terminator is written in any case; with size 4, "A.dds" becomes
        // "A.d".
        size_t i = 0;
        for (; path[i] && i + 1 < size; ++i)
            out[i] = path[i];
        out[i] = 0;
    }

    std::map<std::u16string, std::pair<uint32_t, uint32_t>> sizes;
    std::vector<std::unique_ptr<KilnUI::UITextureInfo>> records;
    int loads = 0;
    int reloads = 0;
    int unloads = 0;
};

// One draw as a test sees it. The constants and state are copies, while the pointers inside the
// record still lead into the stream.
struct SeenDraw
{
    Graphics::DrawRecord record;
    std::vector<uint8_t> constants;
    Graphics::DrawState state;

    float F(uint32_t word) const
    {
        float value = 0;
        // The index counts 4-byte words, and one past the end gives 0 instead of reading beyond
        // the data. With 64 bytes, word 15 is the last real one, so a 0 can also mean that the
        // constant is absent.
        if ((word + 1) * 4 <= constants.size())
            std::memcpy(&value, constants.data() + word * 4, 4);
        return value;
    }
    // The same word as raw bits, for values that are not floats.
    uint32_t U(uint32_t word) const
    {
        uint32_t value = 0;
        if ((word + 1) * 4 <= constants.size())
            std::memcpy(&value, constants.data() + word * 4, 4);
        return value;
    }
};

class RenderFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kLayerCount = 7;

    void SetUp() override
    {
        Graphics::EndCommandFrame();
        KilnUI::ResetClassCachesForTests();
        m_Manager = std::make_unique<KilnUI::KilnUI_UIManager>();
        // Set before Initialize and cleared after Shutdown, so code that looks the manager up
        // during either finds this one.
        KilnUI::KilnUI_UIManager::SetGlobal(m_Manager.get());
        KilnUI::StartupDesc desc;
        const char* const names[kLayerCount] = {"WorldAnchor", "Default", "Modal", "Tutorial",
                                                "Drag",        "Touch",   "Debug"};
        for (uint32_t i = 0; i < kLayerCount; ++i)
        {
            desc.layers[i].name = names[i];
            desc.layers[i].stream = MakeStream();
        }
        desc.screenWidth = 1280;
        desc.screenHeight = 720;
        desc.pixelScale = 1.0f;
        // The roles are indices into the name list above; the numpad role falls on the layer named
        // "Touch".
        desc.defaultLayer = 1;
        desc.modalLayer = 2;
        desc.tutorialLayer = 3;
        desc.dragLayer = 4;
        desc.numpadLayer = 5;
        desc.debugLayer = 6;
        // A virtual call that works because SetUp runs on the complete object; from the
        // constructor an override would not be reached.
        desc.textureLoader = Loader();
        // If this fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(m_Manager->Initialize(desc));
        // Counted after startup, so the manager's own handles are part of the base that tests
        // compare against.
        m_BaseLiveHandles = Graphics::Renderer::GetLiveHandleCount();
    }
    void TearDown() override
    {
        // Controls go while the manager and the layouts they were built from still exist.
        for (KilnUI::ControlBase* control : m_Built)
            control->DestroyControl();
        m_Built.clear();
        m_Documents.clear();
        m_Manager->Shutdown();
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        m_Manager.reset();
        m_Loader.Shutdown();
        for (uint16_t texture : m_Textures)
            Graphics::Renderer::ReleaseTexture(texture);
        // Submitted sets may still point into the streams, so the frame ends before they are
        // destroyed.
        Graphics::EndCommandFrame();
        for (Graphics::CommandStream* stream : m_Streams)
            Graphics::CommandStream::Destroy(stream);
        Graphics::EndCommandFrame();
        KilnUI::ResetClassCachesForTests();
    }

    // The loader the manager is given.
    virtual KilnUI::IUITextureLoader* Loader() { return &m_Loader; }

    // The fixture owns the stream and destroys it in TearDown, after the manager has gone.
    Graphics::CommandStream* MakeStream()
    {
        Graphics::CommandStreamDesc desc{};
        desc.nodeDraws = 4096;
        desc.nodeConstantBudget = 1024 * 1024;
        desc.commandSets = 8;
        desc.stateRecords = 64;
        Graphics::CommandStream* stream = Graphics::CommandStream::Create(desc, 0);
        m_Streams.push_back(stream);
        return stream;
    }
    uint16_t Texture(uint32_t width, uint32_t height)
    {
        const uint16_t handle = MakeRendererTexture(width, height);
        // Kept for release in TearDown; a 0 from a failed creation is stored as well.
        m_Textures.push_back(handle);
        return handle;
    }
    Graphics::CommandStream* Layer(uint32_t index) { return m_Manager->GetLayerStream(index); }

    // The draws recorded into the stream's own node, with their constants and states.
    static std::vector<SeenDraw> Draws(Graphics::CommandStream* stream)
    {
        std::vector<SeenDraw> draws;
        const Graphics::CommandStreamNode* node = stream->GetNode();
        auto* device = static_cast<Graphics::CommandStreamD3D12*>(stream);
        for (uint32_t i = 0; node && i < node->GetDrawCount(); ++i)
        {
            SeenDraw draw{node->GetDraws()[i], {}, {}};
            // A draw without constants keeps an empty vector, and F and U then give 0 for it.
            if (draw.record.constants)
                draw.constants.assign(draw.record.constants, draw.record.constants + draw.record.constantSize);
            // The state id has two forms. With the stream bit set, the rest is an index into this
            // stream's own state records; without it, the id names a block the renderer keeps and
            // copies out.
            if (draw.record.state & Graphics::kStreamStateBit)
                draw.state = device->GetStateRecords()[draw.record.state & ~Graphics::kStreamStateBit];
            else
                Graphics::Renderer::CopyStateBlock(draw.record.state, draw.state);
            draws.push_back(std::move(draw));
        }
        return draws;
    }
    // The last constant record the stream allocated (a record is written even without a draw).
    static std::vector<uint8_t> LastConstants(Graphics::CommandStream* stream)
    {
        const uint8_t* data = stream->GetLastConstants();
        return data ? std::vector<uint8_t>(data, data + stream->GetLastConstantSize()) : std::vector<uint8_t>();
    }

    // Builds the layout's root element and initialises it; destroyed at the end.
    KilnUI::ControlBase* Build(const std::string& xml)
    {
        // Allocated on the heap so that text and document keep their addresses when m_Documents
        // grows.
        auto held = std::make_unique<HeldLayout>();
        held->text.assign(xml.begin(), xml.end());
        // Parse gets a bare pointer to mutable text and no length, so the terminator has to be
        // there.
        held->text.push_back('\0');
        XML::Element root;
        // On bad text the layout is dropped and null returned, which is why callers assert on the
        // result.
        if (!held->document.Parse(held->text.data()) || !held->document.GetRootElement(root))
            return nullptr;
        KilnUI::ControlBase* control = m_Manager->BuildControl(root, nullptr);
        // Kept even when no control came out of it, since the root element belongs to this
        // document.
        m_Documents.push_back(std::move(held));
        if (control)
        {
            control->Initialize();
            m_Built.push_back(control);
        }
        return control;
    }

    // Members are destroyed in reverse order, so the document goes before the text it was parsed
    // from.
    struct HeldLayout
    {
        std::vector<char> text;
        XMLSerialization::Document document;
    };

    // Declared before the manager and so destroyed after it, matching the order in TearDown.
    SizedTextureLoader m_Loader;
    std::unique_ptr<KilnUI::KilnUI_UIManager> m_Manager;
    std::vector<Graphics::CommandStream*> m_Streams;
    std::vector<uint16_t> m_Textures;
    std::vector<KilnUI::ControlBase*> m_Built;
    std::vector<std::unique_ptr<HeldLayout>> m_Documents;
    uint32_t m_BaseLiveHandles = 0;
};
} // namespace KilnUITest
