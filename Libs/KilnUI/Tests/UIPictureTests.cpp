// The UI in pictures: a small layout built and rendered through the real UI manager onto a
// started renderer over the software device becomes pixels where the layout puts each element.
// Pillow reads the frame on its own (check_ui_picture.py) and looks for every element. It runs on
// the staged package and on the one compiled from our shader sources.
#include "Graphics/CommandStream.h"
#include "Graphics/FrameLists.h"
#include "Graphics/ImageFiles.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Context.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Tests/PythonWithPillow.h"
#include "Texture/Texture.h"
#include "Window/Window.h"

#include "D3D12/D3D12Test.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace UIPictureTests
{
// Used for the window, the screen size and the render target, and equal to the Size of the
// layout's container. With a pixel scale of 1, one layout unit is therefore one pixel of the
// picture.
constexpr uint32_t kWidth = 256, kHeight = 128;
constexpr const char* kPictureFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A coloured box, a textured image, a label, a colour box clipped by its scroll panel and a line.
constexpr const char* kLayout = R"(<Container ID="Picture" Size="256,128">
  <ColorBox ID="Box" Offset="10,10" Size="60,30" Color="200,40,40,255"/>
  <Image ID="Img" Offset="80,10" Size="40,40" Texture="picture.dds"/>
  <Label ID="Text" Offset="10,60" String="Hello" FontSize="20" Color="255,255,255,255"/>
  <ScrollPanel ID="Clip" Offset="140,60" Size="40,30" FullClip="1">
    <ColorBox ID="Child" Size="90,60" Color="40,40,220,255"/>
  </ScrollPanel>
  <Line ID="Ray" Start="140,24" End="240,24" Width="4" Color="40,200,40,255"/>
</Container>)";
// The root element that holds the layout. BuildLayout relies on it producing a context.
constexpr const char* kContext = "<Context/>";

// Brings up window, renderer, shader package and manager for one test and takes them down again.
// The parameter is the folder of the shader package to load.
class UIPictureTest : public ::testing::TestWithParam<const char*>
{
protected:
    static constexpr uint32_t kLayerCount = 7;

    void SetUp() override
    {
        // Drops errors left by earlier tests, so that the check at the end of TearDown reports
        // only those of this one.
        D3D12Test::TakeDeviceErrors();
        Window::ResetForTests();
        ASSERT_TRUE(Window::RegisterClass("UIPictureTest", &Window::DefWindowProc));
        Window::Handle window =
            Window::CreateWindowEx(0, "UIPictureTest", u"t", Window::WS_POPUP, 0, 0, int32_t(kWidth), int32_t(kHeight));
        Graphics::Renderer::StartupParams params;
        params.windowed = 1;
        params.window = window;
        ASSERT_EQ(Graphics::Renderer::Startup(params), 0);
        // Set only after a successful start, so TearDown does not shut down a renderer that never
        // ran.
        m_started = true;
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(GetParam()));
        // The label in the layout names no font and gets the default one, so that is set before
        // anything is built. The old value is kept in a string of the fixture and restored in
        // TearDown.
        m_savedFont = KilnUI::TextControl::GetDefaultFont();
        KilnUI::TextControl::SetDefaultFont(kPictureFont);
        Graphics::EndCommandFrame();
        // These caches are held by the control classes, not by a manager, so they are cleared
        // before this manager is made and again after it is gone.
        KilnUI::ResetClassCachesForTests();
        m_manager = std::make_unique<KilnUI::KilnUI_UIManager>();
        KilnUI::KilnUI_UIManager::SetGlobal(m_manager.get());
        KilnUI::StartupDesc desc;
        const char* const names[kLayerCount] = {"WorldAnchor", "Default", "Modal", "Tutorial",
                                                "Drag",        "Touch",   "Debug"};
        // Each layer gets a command stream of its own. The fixture keeps the pointers because it
        // has to destroy the streams itself, after the manager has shut down.
        for (uint32_t i = 0; i < kLayerCount; ++i)
        {
            Graphics::CommandStreamDesc stream{};
            stream.nodeDraws = 4096;
            stream.nodeConstantBudget = 1024 * 1024;
            stream.commandSets = 8;
            stream.stateRecords = 64;
            m_streams.push_back(Graphics::CommandStream::Create(stream, 0));
            desc.layers[i].name = names[i];
            desc.layers[i].stream = m_streams.back();
        }
        desc.screenWidth = kWidth;
        desc.screenHeight = kHeight;
        desc.pixelScale = 1.0f;
        // These indices must match the order of the names above: 1 is "Default", 2 "Modal", and so
        // on to 6 for "Debug". Layer 0, "WorldAnchor", is assigned no role.
        desc.defaultLayer = 1;
        desc.modalLayer = 2;
        desc.tutorialLayer = 3;
        desc.dragLayer = 4;
        desc.numpadLayer = 5;
        desc.debugLayer = 6;
        desc.textureLoader = &m_loader;
        ASSERT_TRUE(m_manager->Initialize(desc));
        // The picture check compares the background with the manager's clear colour, so the target
        // has to be cleared before the layout is drawn.
        m_manager->flags |= KilnUI::KilnUI_UIManager::kFlagClearPrimaryTarget;
        // The format number is repeated where RenderFrame describes the pixels it read back, so
        // the two must change together. Both rely on four bytes per pixel.
        m_target =
            Graphics::Renderer::CreateRenderTexture({.width = kWidth, .height = kHeight, .format = 28}, "UIPicture", 0);
        ASSERT_NE(m_target, 0);
    }
    void TearDown() override
    {
        // Google Test runs TearDown even when SetUp stopped at a failed assertion, so each step
        // here checks what really exists. The context leaves the manager's list before it is
        // destroyed.
        if (m_context)
        {
            m_manager->RemoveRootContext(m_context);
            m_context->DestroyControl();
        }
        // The parsed documents were read from the buffers in m_documents, so they go before the
        // buffers do.
        m_parsed.clear();
        m_documents.clear();
        if (m_manager)
        {
            // Shutdown runs while this manager is still the global one. The global pointer is
            // cleared next, and only then is the object deleted.
            m_manager->Shutdown();
            KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
            m_manager.reset();
        }
        // The manager's Shutdown also shuts down the loader it was given. This call covers a SetUp
        // that stopped before Initialize.
        m_loader.Shutdown();
        if (m_target)
            Graphics::Renderer::ReleaseTexture(m_target);
        Graphics::EndCommandFrame();
        for (Graphics::CommandStream* stream : m_streams)
            Graphics::CommandStream::Destroy(stream);
        Graphics::EndCommandFrame();
        KilnUI::ResetClassCachesForTests();
        KilnUI::TextControl::SetDefaultFont(m_savedFont.c_str());
        if (m_started)
            Graphics::Renderer::Shutdown();
        Graphics::Renderer::FlushResources();
        Window::ResetForTests();
        // Read last, so that errors raised while things were being released fail the test as well.
        for (const std::string& error : D3D12Test::TakeDeviceErrors())
            ADD_FAILURE() << "device error: " << error;
    }

    // The layout inside a root context of the manager.
    bool BuildLayout()
    {
        KilnUI::ControlBase* context = Build(kContext);
        KilnUI::ControlBase* layout = Build(kLayout);
        if (!context || !layout)
            return false;
        // Set only when both trees were built, so a non-null m_context tells TearDown that there
        // is something to remove. The cast holds because the root of kContext is a Context
        // element.
        m_context = static_cast<KilnUI::ContextBase*>(context);
        m_layout = layout;
        // The context is initialised before it takes the layout, and the layout only once it has
        // its parent. The manager gets the context last, when the tree is complete.
        m_context->Initialize();
        m_context->AddChild(layout);
        layout->Initialize();
        m_manager->AddRootContext(m_context);
        return true;
    }
    KilnUI::ControlBase* Build(const char* xml)
    {
        // Parse takes a writable buffer, so the text is copied, with 1 added for the terminating
        // zero: "<Context/>" is 10 characters and takes 11 bytes. When m_documents grows, the
        // inner vectors are moved and their buffers stay where they are, so documents parsed
        // earlier keep valid text.
        m_documents.emplace_back(xml, xml + std::char_traits<char>::length(xml) + 1);
        m_parsed.push_back(std::make_unique<XMLSerialization::Document>());
        XML::Element root;
        if (!m_parsed.back()->Parse(m_documents.back().data()) || !m_parsed.back()->GetRootElement(root))
            return nullptr;
        return m_manager->BuildControl(root, nullptr);
    }
    // One frame of the UI into the target, read back as RGBA bytes.
    std::vector<uint8_t> RenderFrame()
    {
        // The order matters: Update prepares the controls, Render records them into the layer
        // streams, SubmitCommandSets hands the streams over, and SubmitFrame has to come before
        // the target is read back.
        m_manager->Update(0.016f);
        m_manager->Render(m_target);
        m_manager->SubmitCommandSets();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        Texture::ImageDesc image{};
        Platform::MemoryBuffer pixels(Platform::GetDefaultAllocator(), 0);
        if (!Graphics::Renderer::ReadbackTexture(image, pixels, m_target))
        {
            ADD_FAILURE() << "the target could not be read back";
            return {};
        }
        const uint8_t* data = image.GetData(0, 0);
        // An unexpected size gives an empty result, which the size assertion in the test turns
        // into a failure.
        if (!data || image.mips[0].width != kWidth || image.mips[0].height != kHeight)
            return {};
        // Takes the rows as packed, 256 * 4 = 1024 bytes each and 131072 bytes in all.
        m_lastPixels.assign(data, data + size_t(kWidth) * kHeight * 4);
        // Set up on the member copy and not on pixels, which is gone when this function returns.
        // The image written to disk later is therefore the last frame rendered.
        m_lastImage.Init(m_lastPixels.data(), 0, 28, kWidth, kHeight, 1, 1);
        return m_lastPixels;
    }
    // "x": .., "y": .., "w": .., "h": .. of a control where the manager put it: a child of the
    // layout, in layout order, or (with `inner`) that child's first child.
    std::string Place(uint32_t index, bool inner = false)
    {
        const KilnUI::ControlBase* control = m_layout->GetChildAt(index);
        if (control && inner)
            control = control->GetChildAt(0);
        if (!control)
            return "{}";
        // The position is relative to the screen, not to the parent, as the picture needs it.
        // Fractions are cut off by the conversion to int.
        const ZhqVector2 at = m_manager->GetPositionRelativeToScreen(control);
        const ZhqVector2& size = control->GetSize();
        // Four ints of at most 11 characters and 26 characters of fixed text make 70, so the
        // buffer cannot overflow.
        char text[128];
        std::snprintf(text, sizeof text, "\"x\": %d, \"y\": %d, \"w\": %d, \"h\": %d", int(at.x), int(at.y),
                      int(size.x), int(size.y));
        return text;
    }

    KilnUITest::SizedTextureLoader m_loader;
    std::unique_ptr<KilnUI::KilnUI_UIManager> m_manager;
    std::vector<Graphics::CommandStream*> m_streams;
    std::vector<std::vector<char>> m_documents;
    std::vector<std::unique_ptr<XMLSerialization::Document>> m_parsed;
    // Null until BuildLayout succeeds. TearDown destroys it through DestroyControl, and m_layout,
    // its child, is not released separately.
    KilnUI::ContextBase* m_context = nullptr;
    KilnUI::ControlBase* m_layout = nullptr;
    uint16_t m_target = 0;
    bool m_started = false;
    std::string m_savedFont;
    Texture::ImageDesc m_lastImage;
    std::vector<uint8_t> m_lastPixels;
};

TEST_P(UIPictureTest, EveryElementOfALayoutIsDrawnWhereTheLayoutPutsIt)
{
    ASSERT_TRUE(BuildLayout());
    const std::vector<uint8_t> first = RenderFrame();
    ASSERT_EQ(first.size(), size_t(kWidth) * kHeight * 4);
    // Rendering the same tree again shows that nothing left over from the first frame, such as
    // cached glyphs or buffers, changes the picture.
    const std::vector<uint8_t> second = RenderFrame();
    EXPECT_TRUE(first == second) << "the same frame twice gives the same bytes";
    EXPECT_EQ(D3D12Test::GetUndrawnReferenceCount(), 0u);
    EXPECT_EQ(D3D12Test::GetEmptyDrawCount(), 0u) << "every draw of the layout has its primitives";

    const std::string python = PlatformTest::PythonWithPillow();
    ASSERT_FALSE(python.empty()) << "no python3 with Pillow (scripts/setup installs python3-pil)";
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ui-picture-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    Platform::MemoryBuffer tga(Platform::GetDefaultAllocator(), 0);
    ASSERT_TRUE(Graphics::WriteTGA(m_lastImage, tga));
    {
        // The inner block closes the file, so all its bytes are written before the script opens
        // it.
        std::ofstream file(folder / "frame.tga", std::ios::binary);
        file.write(reinterpret_cast<const char*>(tga.Data()), std::streamsize(tga.Size()));
    }
    // The loader's textures are 0x7F in every byte; the background is the manager's clear colour.
    const std::string layout =
        std::string("{\"background\": [51, 51, 51, 255],\n") + " \"box\": {" + Place(0) +
        ", \"color\": [200, 40, 40, 255]},\n \"image\": {" + Place(1) +
        ", \"texel\": [127, 127, 127, 127], \"tint\": [255, 255, 255, 255]},\n \"label\": {" + Place(2) +
        "},\n \"clip\": {" + Place(3) + ", \"child\": {" + Place(3, true) +
        "}, \"color\": [40, 40, 220, 255]},\n"
        " \"line\": {\"x0\": 140, \"y0\": 24, \"x1\": 240, \"y1\": 24, \"width\": 4, \"color\": [40, 200, "
        "40, 255]}}\n";
    {
        std::ofstream file(folder / "layout.json");
        file << layout;
    }
    const std::string script = (std::filesystem::path(__FILE__).parent_path() / "check_ui_picture.py").string();
    const std::string command = python + " '" + script + "' '" + (folder / "frame.tga").string() + "' '" +
                                (folder / "layout.json").string() + "'";
    // The script's exit status is the verdict, and 0 means every element was found. On failure the
    // layout is printed to compare with the picture.
    EXPECT_EQ(std::system(command.c_str()), 0) << layout;
    // If the variable is set, the frame is copied to that path before the folder is removed, so
    // that it can be looked at afterwards.
    if (const char* keep = std::getenv("AUREVANT_UI_PICTURE"))
        std::filesystem::copy_file(folder / "frame.tga", keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(folder);
}
// The name generator returns the same name for every parameter, which works for a single package.
// A second value would need its own name, because Google Test requires them to be unique.
INSTANTIATE_TEST_SUITE_P(Packages, UIPictureTest, ::testing::Values(KILNUI_SHADER_PACKAGE_DIR),
                         [](const ::testing::TestParamInfo<const char*>&) { return std::string("Staged"); });
} // namespace UIPictureTests
