// The UI manager's start-up and shut-down: Initialize, InitializeRenderer, Shutdown, the game
// start and end, application focus and the screen size.
#include "KilnUI/Manager/UIManager.h"

#include "KilnUI/Contexts/ContextBase.h"

#include "KilnUI/Context.h"
#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Controls/Grid/GridMesh.h"
#include "KilnUI/Controls/WorldAnchor/WorldAnchorControl.h"
#include "KilnUI/Managers/DebugContext.h"
#include "KilnUI/Manager/TreeWalks.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "KilnUI/Managers/TutorialManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "KilnUI/Textures/UITextureFileLoader.h"
#include "Font/FontSystem.h"
#include "Font/TextRenderer.h"
#include "Graphics/Renderer.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/NumberConversion.h"
#include "Platform/StandInTrace.h"
#include "Platform/Time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace KilnUI
{
namespace
{
void Trace(const char* what)
{
    Platform::StandInTrace::Record("UIManager", what);
}

// One step of the shut-down whose subsystem is not here yet; the order is checked from the trace.
void ShutdownStep(const char* what)
{
    Platform::StandInTrace::Record("UIManagerShutdown", what);
}
} // namespace

bool KilnUI_UIManager::Initialize(const StartupDesc& desc)
{
    if (flags & kFlagInitialized)
        return true;
    char line[96];
    std::snprintf(line, sizeof(line), "Initialize %ux%u scale %g", desc.screenWidth, desc.screenHeight,
                  double(desc.pixelScale));
    Trace(line);

    // The text control statics are prepared by the text work; nothing to do yet.
    m_pTextureLoader = desc.textureLoader;
    if (!m_pTextureLoader)
    {
        m_pTextureLoader = new UITextureFileLoader();
        flags |= kFlagOwnsTextureLoader;
    }

    TZhqInt2 window = m_Screen.GetWindowSize();
    if (desc.screenWidth != 0 && desc.screenHeight != 0)
        window = TZhqInt2{Platform::ClampToInt32(double(desc.screenWidth)),
                          Platform::ClampToInt32(double(desc.screenHeight))};
    SetScreenSize(window, desc.pixelScale);

    if (desc.cursor3D)
        flags |= kFlagWorldCursor;
    if (!InitializeRenderer())
        return false;

    for (uint32_t i = 0; i < StartupDesc::kNumLayers; ++i)
    {
        const StartupDesc::Layer& layer = desc.layers[i];
        // Until the renderer hands out layer streams the application names its layers only.
        if (!layer.stream && !layer.name)
            continue;
        m_Layers[i].stream = layer.stream;
        std::snprintf(m_Layers[i].name, sizeof(m_Layers[i].name), "%s", layer.name ? layer.name : "");
    }

    auto index = [](uint32_t value) { return int32_t(std::min<uint32_t>(value, 0x7FFFFFFF)); };
    m_iLayerIndex[kDebugLayer] = index(desc.debugLayer);
    m_iLayerIndex[kNumpadLayer] = index(desc.numpadLayer);
    m_iLayerIndex[kDragLayer] = index(desc.dragLayer);
    m_iLayerIndex[kTutorialLayer] = index(desc.tutorialLayer);
    m_iLayerIndex[kModalLayer] = index(desc.modalLayer);
    m_iLayerIndex[kDefaultLayer] = index(desc.defaultLayer);
    ContextBase::SetDefaultUILayer(desc.defaultLayer);
    CreateToolTipManager(desc.modalLayer);
    // The debug colour box comes with the debug drawing.

    if (desc.debugLayer >= StartupDesc::kNumLayers)
        m_iLayerIndex[kDebugLayer] = m_iLayerIndex[kDefaultLayer];
    m_pDebugContext->Initialize(m_iLayerIndex[kDebugLayer]);

    if (desc.touchPoints <= 1)
    {
        flags |= kFlagMouseInput;
        flags &= ~kFlagTouch;
    }
    else
    {
        flags &= ~kFlagMouseInput;
        flags |= kFlagTouch;
        // An external pen only gets no number pad.
        if ((desc.digitizerFlags & 0xC) != 0x8)
            BuildNumpadControl();
    }

    flags |= kFlagInitialized;
    PublishEvents();
    return true;
}

TutorialManager& KilnUI_UIManager::GetTutorialManager()
{
    if (!m_tutorial)
        m_tutorial = new TutorialManager();
    return *m_tutorial;
}

void KilnUI_UIManager::LoadTutorialOverlay(const char16_t* path)
{
    GetTutorialManager().LoadOverlay(path);
}

void KilnUI_UIManager::CreateToolTipManager(uint32_t layer)
{
    if (m_pToolTips)
        return;
    // Installed before its layout loads: "ToolTipType" elements read while it builds find it.
    m_pToolTips = new ToolTipManager();
    m_pToolTips->Initialize(layer);
}

bool KilnUI_UIManager::InitializeRenderer()
{
    if (flags & kFlagRendererReady)
        return true;
    m_Screen.UpdateScreenMatrix();
    // The frame constants, the screen-matrix buffer and the unit quad. The grid's render data
    // and the fonts come with their controls.
    if (m_uFrameConstants == 0)
        m_uFrameConstants = Graphics::Renderer::CreateConstantSet(2, 240);
    if (m_uScreenMatrixConstants == 0)
        m_uScreenMatrixConstants = Graphics::Renderer::CreateConstantSet(2, 64);
    if (m_uFrameConstants == 0 || m_uScreenMatrixConstants == 0 || !BuildUIQuad())
        return false;
    // The grids' shared mesh; without it grids draw nothing, the rest of the UI still does.
    GridMesh::InitializeRenderResources();
    InitializeFonts();
    InitializeStyles();
    flags |= kFlagRendererReady;
    return true;
}

void KilnUI_UIManager::InitializeStyles()
{
    // Relative to the executable's folder, where the run tree stages the assets.
    LoadStyleDoc(u"../../Assets/KilnUI_Assets/CoreStyles.xml");
    LoadColorAtlas(u"../../Assets/KilnUI_Assets/ColorAtlas.xml");
}

void KilnUI_UIManager::Shutdown()
{
    Trace("Shutdown");
    GetLock();
    WriteReportHeader("SHUTDOWN");
    WriteAllocationReport();
    WriteControlReport();
    ShutdownStep("DebugConsole");
    m_pDebugContext->Shutdown();
    m_DebugLabels.clear(); // the console destroyed them
    ShutdownStep("NumberPad");
    if (m_pNumpadContext)
    {
        m_pNumpadContext->Shutdown();
        m_pNumpadContext->DestroyControl();
        m_pNumpadContext = nullptr;
    }
    ShutdownStep("ShaderSets");
    ShutdownStep("ToolTipManager");
    if (m_pToolTips)
    {
        m_pToolTips->Shutdown();
        delete m_pToolTips;
        m_pToolTips = nullptr;
    }
    ShutdownStep("TouchManager");
    if (m_pTouch)
    {
        m_pTouch->Shutdown();
        delete m_pTouch;
        m_pTouch = nullptr;
    }
    ShutdownStep("TutorialManager");
    if (m_tutorial)
        m_tutorial->Clear();
    delete m_tutorial;
    m_tutorial = nullptr;
    ShutdownStep("QuadBuffers");
    ReleaseRenderResources();
    ShutdownStep("Layers");
    for (LayerEntry& layer : m_Layers)
        layer = LayerEntry{};
    m_iLayerIndex[kDebugLayer] = -2;
    ShutdownStep("IconQuads");
    TextControl::UninitStaticData();
    ShutdownStep("TextureLoader");
    if (m_pTextureLoader)
    {
        m_pTextureLoader->Shutdown();
        if (flags & kFlagOwnsTextureLoader)
            delete m_pTextureLoader;
    }
    flags &= ~kFlagOwnsTextureLoader;
    m_pTextureLoader = nullptr;
    ShutdownStep("Textures");
    m_Textures.clear();
    m_Colors.ClearColorSets();
    ShutdownStep("Fonts");
    ShutdownFonts();
    ReleaseLock();
}

void KilnUI_UIManager::StartupGame()
{
    if (!(flags & kFlagWorldCursor))
        return;
    Trace("StartupGame WorldCursor");
    if (!m_pWorldCursor)
        m_pWorldCursor = WorldAnchorControl::Create();
    if (!m_pWorldCursor)
        return;
    Set3DCursorCurrentAnim();
    m_pWorldCursor->Initialize();
}

void KilnUI_UIManager::ShutdownGame()
{
    if (!(flags & kFlagWorldCursor))
        return;
    Trace("ShutdownGame WorldCursor");
    if (m_pWorldCursor)
        m_pWorldCursor->DestroyControl(); // its animation child goes with it
    m_pWorldCursor = nullptr;
    m_pWorldCursorAnim = nullptr;
    m_bWorldCursorShown = false;
}

void KilnUI_UIManager::SetAppFocus(bool focus)
{
    if (m_pTouch)
        m_pTouch->SetAppFocus(focus);
    // Every context in the trees of the root contexts, then of the modal controls.
    std::vector<const ControlBase*> trees(m_roots.begin(), m_roots.end());
    trees.insert(trees.end(), m_ModalStack.begin(), m_ModalStack.end());
    AppFocusVisitor visitor(focus);
    TreeWalks::WalkList(trees.data(), trees.size(), visitor);
    visitor.Deliver();
}

void KilnUI_UIManager::SetScreenSize(TZhqInt2 size, float pixelScale)
{
    char line[64];
    std::snprintf(line, sizeof(line), "SetScreenSize %dx%d scale %g", size.i, size.j, double(pixelScale));
    Trace(line);
    const float previous = m_Screen.GetScreenPixelMultiplier();
    m_Screen.SetScreenSize(size, pixelScale);
    if (m_Screen.GetScreenPixelMultiplier() != previous)
        PurgeFontsForScale();
}

void KilnUI_UIManager::SetResolution(int32_t width, int32_t height, float scale)
{
    SetScreenSize(TZhqInt2{width, height}, scale);
}

void KilnUI_UIManager::SetPixelScale(float scale)
{
    char line[48];
    std::snprintf(line, sizeof(line), "SetPixelScale %g", double(scale));
    Trace(line);
    const float previous = m_Screen.GetScreenPixelMultiplier();
    m_Screen.SetPixelScale(scale);
    if (m_Screen.GetScreenPixelMultiplier() != previous)
        PurgeFontsForScale();
}

void KilnUI_UIManager::InitializeFonts()
{
    if (!m_pFonts)
        m_pFonts = std::make_unique<Font::FontSystem>();
    if (!m_pTextRenderer)
        m_pTextRenderer = std::make_unique<Font::TextRenderer>();
    // Without fonts the UI still runs; its text draws nothing.
    if (!m_pFonts->Initialize())
        Platform::LogWrite(u"UserInterface.log", "Font system could not start: text will not be drawn.\r\n");
    if (!m_pTextRenderer->Initialize(m_pFonts.get()))
        Platform::LogWrite(u"UserInterface.log", "Text renderer could not start: text will not be drawn.\r\n");
}

void KilnUI_UIManager::ShutdownFonts()
{
    if (m_pTextRenderer)
        m_pTextRenderer->Shutdown();
    if (m_pFonts)
        m_pFonts->Shutdown();
    m_pTextRenderer.reset();
    m_pFonts.reset();
}

void KilnUI_UIManager::PurgeFontsForScale()
{
    // Every glyph was rasterised for the old scale.
    if (!m_pFonts)
        return;
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    const uint32_t slot = worker > 0 ? uint32_t(worker) : 0u;
    m_pFonts->Lock(slot);
    m_pFonts->PurgeAll();
    m_pFonts->Unlock(slot);
}

bool KilnUI_UIManager::BuildNumpadControl()
{
    LuaContext* numpad = LuaContext::Create();
    if (!numpad)
        return false;
    m_pNumpadContext = numpad;
    if (numpad->GetBaseFileName()[0] == 0)
        numpad->SetBaseFileName(u"../../Assets/KilnUI_Assets/NumberPadContext");
    numpad->SetFlags(ContextBase::DEFERRED); // the layout loads when first shown
    numpad->Initialize();
    // The "NumberPad" control is not kept: it does not exist before the first show, and a
    // reload of the context frees it. The render pass looks it up while the pad is shown.
    return true;
}
} // namespace KilnUI
