// Vlq6App: the renderer glue of the frame (render, present, advance, sync), the screenshot
// targets and their encoding, the debug dumps and the telemetry of graphics failures.
#include "App/Vlq6App.h"

#include "App/AppUI.h"
#include "App/GameViewState/GameViewState.h"
#include "App/ScreenshotEncoding.h"
#include "App/StartupState.h"
#include "AppHost/AppHost.h"
#include "AppHost/Config.h"
#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/Blitter.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/WorldViewRender.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/NumberConversion.h"
#include "Platform/StandInTrace.h"
#include "Platform/Telemetry/EventRecord.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Texture/Texture.h"
#include "Window/Display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace App
{
namespace
{
constexpr uint32_t kColorFormat = 24;
constexpr uint32_t kDepthFormat = 45;

// The screenshot's textures, alive only between preparation and capture.
struct ScreenshotTargets
{
    Graphics::DepthTargetHandle depth = 0;
    Graphics::TextureHandle color = 0;
    Graphics::TextureHandle colorAux = 0;
    Graphics::TextureHandle readBack = 0;
    Graphics::DepthTargetHandle depthAux = 0;
    Graphics::TextureHandle auxDepthView = 0;
    Graphics::TextureHandle primaryDepthView = 0;
    int32_t width = 0;
    int32_t height = 0;
};
ScreenshotTargets g_shot;

// The window's side of the renderer: the host's mode changes, resizes and activation changes
// go to the renderer while it runs.
class RendererDisplayHooks final : public AppHost::IDisplayHooks
{
public:
    int32_t SetScreenMode(int32_t& width, int32_t& height, int32_t& sampleCount, int32_t& qualityLevel,
                          int32_t& refreshRate, bool fullScreen, Window::Handle window) override
    {
        uint32_t w = static_cast<uint32_t>(std::max(width, 0));
        uint32_t h = static_cast<uint32_t>(std::max(height, 0));
        uint32_t refresh = static_cast<uint32_t>(std::max(refreshRate, 0));
        return Graphics::Renderer::SetScreenMode(&w, &h, &sampleCount, &qualityLevel, &refresh, fullScreen, window);
    }
    void ViewResized(int32_t width, int32_t height) override
    {
        Graphics::Renderer::ViewResized(static_cast<uint32_t>(std::max(width, 0)),
                                        static_cast<uint32_t>(std::max(height, 0)));
        // The resize let go of the back buffer the app's targets name, and the UI keeps its
        // old resolution: both follow the buffers, or every frame's draws are skipped.
        Vlq6App* app = Vlq6App::Get();
        const int32_t bufferWidth = static_cast<int32_t>(Graphics::Renderer::GetBackBufferWidth());
        const int32_t bufferHeight = static_cast<int32_t>(Graphics::Renderer::GetBackBufferHeight());
        if (app && app->GetRenderTargets().backBuffer && bufferWidth > 0 && bufferHeight > 0)
            app->OnResize(bufferWidth, bufferHeight);
    }
    void OnAppActivated() override { Graphics::Renderer::OnAppActivated(); }
    void OnAppDeactivated() override { Graphics::Renderer::OnAppDeactivated(); }
};

RendererDisplayHooks& DisplayHooks()
{
    static RendererDisplayHooks hooks;
    return hooks;
}

// The world view composites its frame onto the back buffer, the strategic view's colour target
// reaches it through the final sRGB blit. The frame's primary colour (the UI) is blended over it (over a cleared back
// buffer in frames without the world) through the full-screen quad's set, and a screenshot's read-back texture copies
// the back buffer: presented frames and screenshots show what was drawn. The software device draws the UI's pass pixel
// by pixel over the whole frame, so that pass runs only for frames someone looks at: in a window, while presented
// frames are kept as pictures
// ("AUREVANT_PRESENT_PNG") or for a screenshot.
struct FinalPass
{
    Graphics::CommandStream* stream = nullptr;
    uint16_t shaderSet = 0;
    uint32_t state = 0;
    Graphics::TextureHandle source = 0;
    // The set's pipeline takes a depth view, which the device holds to the back buffer's size:
    // a depth of its own when the frame's targets have another size (a window of another size
    // than the render options'), else the frame's own.
    Graphics::DepthTargetHandle depth = 0;
    uint32_t depthWidth = 0;
    uint32_t depthHeight = 0;
    Blitter blitter;
    bool blitterMade = false;
};
FinalPass g_final;

// The scene target's image at its own brightness.
constexpr float kFinalExposure = 1.0f;

bool PresentedFramesKept()
{
    const char* folder = std::getenv("AUREVANT_PRESENT_PNG");
    return (folder && folder[0]) || Window::GetDisplayKind() != Window::DisplayKind::Headless;
}

// The UI's clear colour: what a frame without the world shows behind the UI.
constexpr float kFrameClear[4] = {0.2f, 0.2f, 0.2f, 1.0f};
constexpr uint32_t kClearColorTarget = 4;

// The world view composites its frame onto the back buffer itself, graded; true when it did
// this frame.
bool WorldComposited()
{
    return WorldView_IsCreated() && WorldView_GetLastRenderInfo().submitted &&
           WorldView_GetLastRenderInfo().frame == Graphics::Renderer::GetFrameCounter();
}

// The frame's resolve target ("AuxColor") once the strategic view (which draws into it in place
// of the world) or the world view (which resolves its scene into it) has drawn it, else 0. The
// main colour target is the UI's by then.
Graphics::TextureHandle SceneColor(bool strategic)
{
    const bool drawn = strategic || (WorldView_IsCreated() && WorldView_GetLastRenderInfo().submitted);
    return drawn ? RenderGlobals::AcquireTargets().mainResolve : 0;
}

void ReleaseFinalPassDepth()
{
    if (g_final.depth)
        Graphics::Renderer::ReleaseDepthTarget(g_final.depth);
    g_final.depth = 0;
    g_final.depthWidth = g_final.depthHeight = 0;
}

// The depth the final pass binds with the back buffer: one of the back buffer's size.
Graphics::DepthTargetHandle FinalPassDepth(const RenderTargetBlock& targets)
{
    const uint32_t width = Graphics::Renderer::GetBackBufferWidth();
    const uint32_t height = Graphics::Renderer::GetBackBufferHeight();
    if (int64_t(width) == targets.width && int64_t(height) == targets.height)
    {
        ReleaseFinalPassDepth();
        return targets.primaryDepthBuffer;
    }
    if (!g_final.depth || g_final.depthWidth != width || g_final.depthHeight != height)
    {
        ReleaseFinalPassDepth();
        Graphics::DepthTargetDesc depth;
        depth.width = width;
        depth.height = height;
        depth.format = static_cast<uint32_t>(targets.depthFormat);
        g_final.depth = Graphics::Renderer::CreateDepthTarget(depth, 1);
        g_final.depthWidth = g_final.depth ? width : 0;
        g_final.depthHeight = g_final.depth ? height : 0;
    }
    return g_final.depth;
}

void ReleaseFinalPassState()
{
    if (g_final.state)
        Graphics::Renderer::ReleaseStateBlock(g_final.state);
    g_final.state = 0;
    g_final.source = 0;
}

// The stream, the quad set's instance and a state reading `source`; false when one is missing.
bool PrepareFinalPass(Graphics::TextureHandle source)
{
    if (!g_final.stream)
    {
        Graphics::CommandStreamDesc desc{};
        desc.nodeDraws = 16;
        desc.nodeConstantBudget = 4096;
        desc.commandSets = 8;
        desc.stateRecords = 8;
        g_final.stream = Graphics::CommandStream::Create(desc, 0);
    }
    if (!g_final.shaderSet)
        g_final.shaderSet = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, 0);

    if (g_final.source != source)
    {
        ReleaseFinalPassState();
        Graphics::DrawState state{};
        state.shaderPackage = 0;
        state.primitiveType = 0; // indexed triangle list
        state.primitiveCount = 2;
        state.indexBuffer = 1; // the full-screen quad's buffers
        state.vertexBuffer = 1;
        state.textureCount = 1;
        state.textures[0] = source;
        g_final.state = Graphics::Renderer::CreateStateBlock(state);
        g_final.source = g_final.state ? source : 0;
    }
    return g_final.stream && g_final.shaderSet && g_final.state;
}

void ReleaseFinalPass()
{
    ReleaseFinalPassState();
    ReleaseFinalPassDepth();
    if (g_final.shaderSet)
        Graphics::Renderer::ReleaseShaderPackageInstance(g_final.shaderSet);
    g_final.shaderSet = 0;
    g_final.blitter.Destroy();
    g_final.blitterMade = false;
    // The frame step lets go of the stream's submitted sets before it goes.
    if (g_final.stream)
    {
        Graphics::Renderer::IncFrame();
        Graphics::CommandStream::Destroy(g_final.stream);
    }
    g_final.stream = nullptr;
}
} // namespace

void Vlq6App::InstallDisplayHooks(bool installed)
{
    AppHost::SetDisplayHooks(installed ? &DisplayHooks() : nullptr);
}

void Vlq6App::RendererSyncStep()
{
    // Loading steps replace resources that queued frames may still read.
    Platform::StandInTrace::Record("Vlq6App", "WaitForGPUIdle");
    Graphics::Renderer::WaitForGPUIdle();
}

// The UI over the back buffer (over the clear colour when nothing drew it), then the screenshot's copy.
static void ComposeUIAndCapture(Graphics::TextureHandle backBuffer, bool clear, const RenderTargetBlock& targets)
{
    Graphics::CommandSetDesc desc{};
    desc.targetCount = 1;
    desc.targets = &backBuffer;
    desc.depthTarget = FinalPassDepth(targets);
    const uint32_t set = g_final.stream->BeginCommandSet(desc, "FinalPass");
    if (clear)
        g_final.stream->SetClearValues(kClearColorTarget, kFrameClear, 0.0f, 0);
    g_final.stream->Draw(g_final.state, g_final.shaderSet, 0);
    g_final.stream->EndCommandSet();
    g_final.stream->Submit(set);
    // A screenshot of another size than the presented frame waits for a final pass that scales.
    if (g_shot.readBack && int64_t(g_shot.width) == Graphics::Renderer::GetBackBufferWidth() &&
        int64_t(g_shot.height) == Graphics::Renderer::GetBackBufferHeight())
    {
        Graphics::CopyResourceDesc copy{};
        copy.destination = g_shot.readBack;
        copy.source = backBuffer;
        g_final.stream->CopyResource(copy);
        g_final.stream->Submit(g_final.stream->GetSetCount() - 1);
    }
}

void Vlq6App::RenderFrame()
{
    // The start-up state's movie draws onto the back buffer itself.
    const RenderTargetBlock& targets = m_Targets;
    if (m_bRendering.load() && m_pCurrentState != m_pStartupState && targets.primaryColor &&
        targets.primaryDepthBuffer && PrepareFinalPass(targets.primaryColor))
    {
        const Graphics::TextureHandle backBuffer = Graphics::Renderer::GetBackBuffer();
        const bool gameView = m_pGameViewState != nullptr && GetCurrentState() == m_pGameViewState;
        // The leader screen draws the back buffer itself in place of the world, whose target
        // still holds the last frame the world drew.
        const bool leaderScreen = gameView && m_pGameViewState->IsLeaderScreenShown();
        const bool strategic = gameView && m_pGameViewState->GetRenderViewSelection() == GameViewState::kStrategicView;
        // A frame the world view composited is on the back buffer already. Otherwise the scene's
        // colour target is copied there: the strategic view's frame, or the last one drawn in a
        // frame that drew none (the one switching back from the strategic view).
        const bool world = gameView && !leaderScreen && WorldComposited();
        Graphics::TextureHandle scene = gameView && !leaderScreen && !world ? SceneColor(strategic) : 0;
        // Made with the view's first frame: its shader set's package is loaded by then.
        if (scene && !g_final.blitterMade)
            g_final.blitterMade = g_final.blitter.Create(2);
        if (scene && g_final.blitterMade)
            g_final.blitter.ApplyColorKeys(backBuffer, scene, 0, nullptr, nullptr, kFinalExposure);
        else
            scene = 0;
        if (g_shot.readBack || PresentedFramesKept())
            ComposeUIAndCapture(backBuffer, !world && !scene && !leaderScreen, targets);
    }
    Graphics::Renderer::SubmitFrame();
}

bool Vlq6App::PresentFrame()
{
    return Graphics::Renderer::Present();
}

void Vlq6App::AdvanceRendererFrame()
{
    Graphics::Renderer::IncFrame();
}

bool Vlq6App::IsRendererFullScreen() const
{
    return Graphics::Renderer::GetFullscreenFlag();
}

void Vlq6App::ShutdownRenderer()
{
    Platform::StandInTrace::Record("Vlq6App", "ShutdownRenderer");
    ReleaseFinalPass();
    InstallDisplayHooks(false);
    Graphics::Renderer::Shutdown();
}

void Vlq6App::DumpCommandSets()
{
    constexpr uint32_t kCapacity = 64;
    const char* names[kCapacity] = {};
    uint32_t counts[kCapacity] = {};
    const uint32_t distinct = Graphics::Renderer::CountSubmittedSetNames(names, counts, kCapacity);
    char line[320];
    std::snprintf(line, sizeof line, "***** %u submitted commandset names *****\n", distinct);
    PostUILogLine(line);
    for (uint32_t i = 0; i < distinct && i < kCapacity; ++i)
    {
        std::snprintf(line, sizeof line, "   [%s] (%u sets)", names[i] ? names[i] : "", counts[i]);
        PostUILogLine(line);
    }
    if (distinct > kCapacity)
        PostUILogLine("*****EXCESS NAMES DISCARDED. RECOMPILE TO SEE MORE*****");
}

void Vlq6App::RunRendererDebugAction()
{
    Graphics::Renderer::LogCurrentFrame();
}

void Vlq6App::PrepareScreenshotTargets()
{
    ReleaseScreenshotTargets();
    // The console's overrides; 0 keeps the presented frame's size, which the read-back copies.
    const int32_t* overrides = m_iScreenshotOverrides;
    const int32_t bufferWidth = static_cast<int32_t>(Graphics::Renderer::GetBackBufferWidth());
    const int32_t bufferHeight = static_cast<int32_t>(Graphics::Renderer::GetBackBufferHeight());
    const int32_t width = overrides[0] ? overrides[0] : (bufferWidth > 0 ? bufferWidth : m_Targets.width);
    const int32_t height = overrides[1] ? overrides[1] : (bufferHeight > 0 ? bufferHeight : m_Targets.height);
    const int32_t samples = overrides[2] ? overrides[2] : m_Targets.msaaSamples;
    Graphics::DepthTargetDesc depth;
    depth.width = width;
    depth.height = height;
    depth.format = kDepthFormat;
    depth.samples = samples > 0 ? samples : 1;
    depth.quality = overrides[3] ? overrides[3] : m_Targets.msaaQuality;
    g_shot.depth = Graphics::Renderer::CreateDepthTarget(depth, 1);
    Graphics::RenderTextureDesc color;
    color.width = width;
    color.height = height;
    color.format = kColorFormat;
    color.samples = depth.samples;
    color.quality = depth.quality;
    g_shot.color = Graphics::Renderer::CreateRenderTexture(color, "ScreenShotColor", 0);
    color.samples = 1;
    color.quality = 0;
    g_shot.colorAux = Graphics::Renderer::CreateRenderTexture(color, "ScreenshotColorAux", 0);
    // The read-back copies the presented back buffer.
    Graphics::Renderer::GetBackBufferInfo(&color.format, nullptr, nullptr);
    g_shot.readBack = Graphics::Renderer::CreateRenderTexture(color, "Screenshot", 0);
    depth.samples = 1;
    depth.quality = 0;
    g_shot.depthAux = Graphics::Renderer::CreateDepthTarget(depth, 1);
    g_shot.auxDepthView = Graphics::Renderer::CreateTextureFromDepthTarget(g_shot.depthAux, "Aux Depth Screenshot");
    g_shot.primaryDepthView = Graphics::Renderer::CreateTextureFromDepthTarget(g_shot.depth, "PrimaryDepth Screenshot");
    g_shot.width = width;
    g_shot.height = height;
}

void Vlq6App::ReleaseScreenshotTargets()
{
    for (Graphics::TextureHandle texture :
         {g_shot.color, g_shot.colorAux, g_shot.readBack, g_shot.auxDepthView, g_shot.primaryDepthView})
    {
        if (texture)
            Graphics::Renderer::ReleaseTexture(texture);
    }
    for (Graphics::DepthTargetHandle buffer : {g_shot.depth, g_shot.depthAux})
    {
        if (buffer)
            Graphics::Renderer::ReleaseDepthTarget(buffer);
    }
    g_shot = ScreenshotTargets{};
}

bool Vlq6App::EncodeScreenshot(std::string& tga, bool gradingTable)
{
    if (!g_shot.readBack)
        return false;
    Platform::MemoryBuffer pixels(Platform::GetDefaultAllocator(), 0);
    Texture::ImageDesc image{};
    return Graphics::Renderer::ReadbackTexture(image, pixels, g_shot.readBack) &&
           EncodeScreenshotImage(image, gradingTable, tga);
}

void Vlq6App::SendPresentFailTelemetry()
{
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, 0);
    Telemetry::EventRecord::SetCategory(record, "Error");
    Telemetry::EventRecord::SetName(record, "PresentFail");
    Telemetry::EventRecord::AddUInt64(record, "DeviceID", m_Adapter.deviceId);
    Telemetry::EventRecord::AddUInt64(record, "VendorID", m_Adapter.vendorId);
    Telemetry::EventRecord::AddUInt64(record, "Session", Telemetry::GetSessionHash());
    Telemetry::EventRecord::AddString(record, "DriverVersion", m_Adapter.driverVersion.c_str());
    uint64_t api = 0;
    std::memcpy(&api, "DX12", 4);
    Telemetry::EventRecord::AddUInt64(record, "API", api);
    Telemetry::QueueEvent(record);
}

void Vlq6App::SendGraphicsOptionsTelemetry()
{
    const GraphicsOptions defaults = GraphicsOptions::LowProfile();
    const GraphicsOptions& render = m_pRenderSettings ? *m_pRenderSettings : defaults;
    const AppHost::Config& options = m_AppOptions;
    const int64_t windowMode =
        options.GetInt(AppHost::Config::SectionId("Video"), AppHost::Config::KeyId("FullScreen"));
    // The online services read these by name and in this order.
    const struct
    {
        const char* name;
        int64_t value;
    } values[] = {
        {"RenderWidth", m_Targets.width},
        {"RenderHeight", m_Targets.height},
        {"PixelScale", Platform::ClampToInt64(GetUIPixelScale())},
        {"WindowMode", windowMode},
        {"RefreshRateInHz", render.refreshRateInHz},
        {"AnimatedTimeOfDay", render.animatedTimeOfDay},
        {"PerformanceImpact", render.performanceImpact},
        {"MemoryImpact", render.memoryImpact},
        {"VSync", render.vsync},
        {"TickIntervalInMS", AppHost::GetTickInterval()},
        {"MSAASamples", render.msaaSamples},
        {"MSAAQuality", render.msaaQuality},
        {"ReducedAssetTextures", render.reducedAssetTextures},
        {"VFXDetailLevel", render.vfxDetailLevel},
        {"AOEnabled", render.aoEnabled},
        {"AODepthResolution", render.aoDepthResolution},
        {"AORenderResolution", render.aoRenderResolution},
        {"BloomEnabled", render.bloomEnabled},
        {"DynamicLightingEnabled", render.dynamicLightingEnabled},
        {"ShadowsEnabled", render.shadowsEnabled},
        {"ShadowmapResolution", render.shadowmapResolution},
        {"OverlayResolution", render.overlayResolution},
        {"ScreenSpaceOverlayEnabled", render.screenSpaceOverlayEnabled},
        {"FOWMaskResolution", render.fowMaskResolution},
        {"TerrainQuality", render.terrainQuality},
        {"TerrainSynthesisDetailLevel", render.terrainSynthesisDetailLevel},
        {"ReducedTerrainMaterials", render.reducedTerrainMaterials},
        {"LowQualityTerrainShading", render.lowQualityTerrainShading},
        {"ClutterDetailLevel", render.clutterDetailLevel},
        {"UseLowResWater", render.useLowResWater},
        {"LowQualityWaterShading", render.lowQualityWaterShading},
        {"SSReflectPasses", render.ssReflectPasses},
        {"Leaders.quality", render.leaderQuality},
    };
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, 4);
    Telemetry::EventRecord::SetName(record, "GraphicsOptions");
    Telemetry::EventRecord::SetCategory(record, "Options");
    Telemetry::EventRecord::AddUInt64(record, "Session", EXP_GetTelemetrySessionHash());
    Telemetry::EventRecord::AddString(record, "Device", m_Adapter.description.c_str());
    for (const auto& value : values)
        Telemetry::EventRecord::AddInt64(record, value.name, value.value);
    Telemetry::QueueEvent(record);
}
} // namespace App
