// Vlq6App: the render targets, resizing, the UI resolution, MSAA validation, resolution
// changes with their fallback and the full-screen toggle.
#include "App/Vlq6App.h"
#include "App/AppJobs.h"

#include "App/AppUI.h"
#include "App/Options/AppOptions.h"
#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Renderer.h"
#include "Platform/Log.h"

namespace App
{
namespace
{
// Builds both IDs from the names on each call, so a value written through SetOption is found again
// only under the same section and key spelling.
int32_t Option(const AppHost::Config& store, const char* section, const char* key)
{
    return store.GetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key));
}

void SetOption(AppHost::Config& store, const char* section, const char* key, int32_t value)
{
    store.SetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key), value);
}
} // namespace

void Vlq6App::CreateRenderTargets()
{
    RenderTargetBlock& t = m_Targets;
    // A working copy, because the validation calls below may write another level into it.
    int32_t quality = t.msaaQuality;
    // A level counts as supported only if the call succeeds and leaves it unchanged. Colour and
    // depth must both accept it, otherwise the stored quality drops to 0. The textures made here
    // don't use the result, but PrepareScreenshotTargets reads it from m_Targets.
    if (!Graphics::Renderer::ValidateMSAAQualityLevel(static_cast<uint32_t>(t.colorFormat), t.msaaSamples, quality) ||
        quality != t.msaaQuality ||
        !Graphics::Renderer::ValidateMSAAQualityLevel(static_cast<uint32_t>(t.depthFormat), t.msaaSamples, quality) ||
        quality != t.msaaQuality)
        t.msaaQuality = 0;

    Graphics::RenderTextureDesc color;
    color.width = t.width;
    color.height = t.height;
    color.format = static_cast<uint32_t>(t.colorFormat);
    // The frame stays single-sampled whatever the MSAA option says: the UI's and the final
    // pass's pipelines are single-sampled, and a multisampled frame would present black.
    color.samples = 1;
    color.quality = 0;
    t.primaryColor = Graphics::Renderer::CreateRenderTexture(color, "PrimaryColor", 0);
    Graphics::DepthTargetDesc depth;
    depth.width = t.width;
    depth.height = t.height;
    depth.format = static_cast<uint32_t>(t.depthFormat);
    // Depth takes its sample settings from the colour target because the two are handed to the
    // world as a pair and have to match.
    depth.samples = color.samples;
    depth.quality = color.quality;
    t.primaryDepthBuffer = Graphics::Renderer::CreateDepthTarget(depth, 1);

    // AuxColor is what the scene resolves into, so it is single-sampled by its own assignment and
    // doesn't depend on what the primary target uses.
    color.samples = 1;
    color.quality = 0;
    t.auxColor = Graphics::Renderer::CreateRenderTexture(color, "AuxColor", 0);
    // Made only with exactly two GPU nodes. Otherwise the handle stays 0, which
    // ReleaseRenderTargets skips.
    if (Graphics::Renderer::GetCapabilities().gpuNodeCount == 2)
        t.splitScreenStaging = Graphics::Renderer::CreateRenderTexture(color, "SplitScreenStaging", 8);
    depth.samples = 1;
    depth.quality = 0;
    t.auxDepthBuffer = Graphics::Renderer::CreateDepthTarget(depth, 1);
    // These textures are views of the depth targets, so both depth targets have to exist by now.
    t.primaryDepth = Graphics::Renderer::CreateTextureFromDepthTarget(t.primaryDepthBuffer, "PrimaryDepth");
    t.auxDepth = Graphics::Renderer::CreateTextureFromDepthTarget(t.auxDepthBuffer, "AuxDepth");
    // The world draws its scene into these, resolving into "AuxColor".
    RenderGlobals::SetFrameTargets(t.primaryColor, t.primaryDepthBuffer, t.auxColor);
}

void Vlq6App::ReleaseRenderTargets()
{
    // The shared frame targets are cleared first, so that RenderGlobals doesn't go on naming
    // handles that are released below.
    RenderGlobals::SetFrameTargets(0, 0, 0);
    RenderTargetBlock& t = m_Targets;
    // The loop walks pointers to the members, so writing 0 reaches m_Targets itself and a second
    // call finds nothing to release. The depth views go here, ahead of the depth targets they were
    // made from.
    for (uint16_t* texture : {&t.primaryColor, &t.auxColor, &t.splitScreenStaging, &t.auxDepth, &t.primaryDepth})
    {
        if (*texture)
            Graphics::Renderer::ReleaseTexture(*texture);
        *texture = 0;
    }
    for (uint16_t* buffer : {&t.primaryDepthBuffer, &t.auxDepthBuffer})
    {
        if (*buffer)
            Graphics::Renderer::ReleaseDepthTarget(*buffer);
        *buffer = 0;
    }
}

// Rebuilds all size-dependent targets, then passes the new size to the UI, at once or through
// ApplyPendingUIResolution while the init job is still running.
void Vlq6App::OnResize(int32_t width, int32_t height)
{
    ReleaseRenderTargets();
    // The display hooks forward a window resize to this method only when this handle is non-zero,
    // so it also marks the targets as set up.
    m_Targets.backBuffer = Graphics::Renderer::GetBackBuffer();
    m_Targets.uiScale = m_settings.windowScale;
    // The size must be stored before CreateRenderTargets, which takes its dimensions from
    // m_Targets.
    m_Targets.width = width;
    m_Targets.height = height;
    CreateRenderTargets();
    // While the init job runs, the UI is left alone and the request is parked. A further resize
    // overwrites it, so only the last size is applied.
    if (m_pJobs && m_pJobs->initSpawned && !m_pJobs->initDone.load(std::memory_order_acquire))
    {
        m_pJobs->pendingUIResolution = {true, Graphics::Renderer::GetFullscreenFlag(), width, height};
        return;
    }
    ApplyUIResolution(Graphics::Renderer::GetFullscreenFlag(), width, height);
}

void Vlq6App::ApplyPendingUIResolution()
{
    AppJobs::PendingUIResolution& pending = m_pJobs->pendingUIResolution;
    // Needs m_pJobs to exist. The acquire load makes what the init job wrote before setting the
    // flag visible here.
    if (!pending.pending || !m_pJobs->initDone.load(std::memory_order_acquire))
        return;
    // Cleared before applying, so each parked request is used once.
    pending.pending = false;
    ApplyUIResolution(pending.fullScreen, pending.width, pending.height);
}

void Vlq6App::ApplyUIResolution(bool fullScreen, int32_t width, int32_t height)
{
    float scale = GetUIScaleOfWindow(m_AppOptions);
    // A scale that leaves the UI too little room falls back to 1. At 1920x1080 a scale of 1.5
    // gives 1280x720, which is under 768 lines, so 1.0 is used.
    if (!IsUIResolutionSupported(width, height, scale))
        scale = 1.0f;
    SetUIResolution(width, height, scale);
    LocalMachineEvent::ResolutionChangedData data{};
    // Despite its name, this field carries the full-screen flag to the listeners.
    data.m_uUnused = fullScreen ? 1u : 0u;
    data.m_iWidth = width;
    data.m_iHeight = height;
    Events::Raise<LocalMachineEvent::ResolutionChanged>(data);
}

bool Vlq6App::IsUIResolutionSupported(int32_t width, int32_t height, float scale) const
{
    // A scale of 0 or below never passes (it used to pass by dividing by zero).
    if (!(scale > 0.0f))
        return false;
    // The limits apply to the size after scaling and are inclusive: 2048x1536 at 2.0 gives exactly
    // 1024x768 and passes.
    return width / scale >= 1024.0f && height / scale >= 768.0f;
}

// Accepts a pair only if the renderer takes it exactly as given for both formats; a value it
// adjusts counts as a refusal.
bool Vlq6App::ValidateMSAA(int32_t samples, int32_t quality) const
{
    if (samples == -1 || quality == -1)
        return false;
    int32_t count = samples;
    if (!Graphics::Renderer::ValidateMSAASampleCount(static_cast<uint32_t>(m_Targets.colorFormat), count) ||
        count != samples)
        return false;
    // Separate copies, so that a level changed by the colour check can't affect the depth check.
    int32_t colorQuality = quality;
    int32_t depthQuality = quality;
    return Graphics::Renderer::ValidateMSAAQualityLevel(static_cast<uint32_t>(m_Targets.colorFormat), samples,
                                                        colorQuality) &&
           colorQuality == quality &&
           Graphics::Renderer::ValidateMSAAQualityLevel(static_cast<uint32_t>(m_Targets.depthFormat), samples,
                                                        depthQuality) &&
           depthQuality == quality;
}

// Tries the new mode, then the old one. True means that some mode is in effect, which includes a
// successful fallback; false means both failed and the app was asked to quit.
bool Vlq6App::ApplyResolutionChange(AppHost::Config& currentOptions, AppHost::Config& newOptions,
                                    AppHost::Config& currentGraphics, AppHost::Config& newGraphics)
{
    const int32_t oldWidth = Option(currentOptions, "Video", "RenderWidth");
    const int32_t oldHeight = Option(currentOptions, "Video", "RenderHeight");
    const int32_t oldMode = Option(currentOptions, "Video", "FullScreen");
    const int32_t oldRate = Option(currentGraphics, "Video", "RefreshRateInHz");
    const int32_t newWidth = Option(newOptions, "Video", "RenderWidth");
    const int32_t newHeight = Option(newOptions, "Video", "RenderHeight");
    const int32_t newMode = Option(newOptions, "Video", "FullScreen");
    const int32_t newRate = Option(newGraphics, "Video", "RefreshRateInHz");
    // The refresh rate matters only in mode 1, so changing it alone in another mode is no change.
    if (oldWidth == newWidth && oldHeight == newHeight && oldMode == newMode && (newMode != 1 || oldRate == newRate))
        return true;

    auto attempt = [](int32_t width, int32_t height, int32_t rate, int32_t mode, int32_t& outWidth,
                      int32_t& outHeight) {
        int32_t samples = 1;
        int32_t quality = 0;
        outWidth = width;
        outHeight = height;
        // Modes other than 1 and 2 are treated as 0, the same mapping StoreResolution applies.
        const int32_t windowMode = (mode == 1 || mode == 2) ? mode : 0;
        return AppHost::ChangeResolution(&outWidth, &outHeight, &samples, &quality, &rate, windowMode) == 0;
    };
    int32_t width = 0;
    int32_t height = 0;
    int32_t rate = newRate;
    int32_t mode = newMode;
    if (!attempt(newWidth, newHeight, newRate, newMode, width, height))
    {
        // Rate and mode follow the attempt that succeeded, so the values stored below describe the
        // mode really in effect.
        rate = oldRate;
        mode = oldMode;
        if (!attempt(oldWidth, oldHeight, oldRate, oldMode, width, height))
        {
            StoreResolution(oldWidth, oldHeight, oldRate, oldMode, oldWidth, oldHeight, currentOptions,
                            currentGraphics);
            AppHost::ShowErrorMessage(u"After a failed resolution change the game also failed to change to the old "
                                      u"resolution. Exiting.");
            AppHost::RequestQuit(1);
            return false;
        }
    }
    OnResize(width, height);
    StoreResolution(width, height, rate, mode, newWidth, newHeight, newOptions, newGraphics);
    return true;
}

void Vlq6App::StoreResolution(int32_t width, int32_t height, int32_t refreshRate, int32_t windowMode,
                              int32_t currentWidth, int32_t currentHeight, AppHost::Config& options,
                              AppHost::Config& graphics)
{
    const int32_t mode = (windowMode == 1 || windowMode == 2) ? windowMode : 0;
    m_settings.renderWidth = width;
    m_settings.renderHeight = height;
    m_settings.windowMode = mode;
    m_iCurrentWidth = width;
    m_iCurrentHeight = height;
    SetRefreshRateSetting(refreshRate);
    // Mode 1 stores the size the host granted, other modes the size the caller passes as current.
    // If a 1920x1080 window is granted as 1920x1040, the options keep 1080 while m_settings gets
    // 1040.
    SetOption(options, "Video", "RenderWidth", mode == 1 ? width : currentWidth);
    SetOption(options, "Video", "RenderHeight", mode == 1 ? height : currentHeight);
    // A UI scale that no longer fits the new size is reset in the options: 1.25 at 1600x900 would
    // leave only 1280x720.
    if (!IsUIResolutionSupported(width, height, GetUIScaleOption(options)))
        options.SetFloat(AppHost::Config::SectionId("Video"), AppHost::Config::KeyId("UIUpscale"), 0.0);
    SetOption(options, "Video", "FullScreen", mode);
    SetOption(graphics, "Video", "RefreshRateInHz", refreshRate);
}

void Vlq6App::ToggleFullScreen()
{
    const int32_t mode = m_settings.windowMode;
    // m_AppOptions is edited in place below, so the old values are copied first; without them
    // ApplyResolutionChange would see no difference and do nothing.
    AppHost::Config before;
    RegisterAppOptions(before, &m_machine);
    for (const char* key : {"RenderWidth", "RenderHeight", "FullScreen"})
        SetOption(before, "Video", key, Option(m_AppOptions, "Video", key));
    // Modes 0 and 2 both switch to 1, and the one left is remembered for the way back.
    if (mode != 1)
    {
        // Back to the window it was, not to the desktop's size.
        m_windowedBeforeFullScreen = {mode, m_settings.renderWidth, m_settings.renderHeight};
        SetOption(m_AppOptions, "Video", "RenderWidth", m_machine.screenWidth);
        SetOption(m_AppOptions, "Video", "RenderHeight", m_machine.screenHeight);
        SetOption(m_AppOptions, "Video", "FullScreen", 1);
    }
    else
    {
        // Started full screen: a window the desktop's size, which the work area then fits.
        const WindowedMode& back = m_windowedBeforeFullScreen;
        // A remembered size of 0 means that no window was recorded in this run, so the screen size
        // stands in.
        SetOption(m_AppOptions, "Video", "RenderWidth", back.width > 0 ? back.width : m_machine.screenWidth);
        SetOption(m_AppOptions, "Video", "RenderHeight", back.height > 0 ? back.height : m_machine.screenHeight);
        SetOption(m_AppOptions, "Video", "FullScreen", m_windowedBeforeFullScreen.mode);
    }
    Platform::LogLinePrintf(u"Renderer.log", "Vlq6App::ToggleFullScreen(): window mode %d to %d.\r\n", mode,
                            Option(m_AppOptions, "Video", "FullScreen"));
    // The same graphics options serve as old and new, so the refresh rate never counts as a change
    // here. Saving is skipped when the app is about to quit.
    if (ApplyResolutionChange(before, m_AppOptions, m_GraphicsOptions, m_GraphicsOptions))
        SaveAppOptions();
}
} // namespace App
