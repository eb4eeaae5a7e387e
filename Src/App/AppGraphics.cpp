// Vlq6App: graphics device selection and the graphics start-up.
#include "App/Vlq6App.h"

#include "App/Options/AppOptions.h"
#include "Graphics/Common/GraphicsHardware.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Renderer.h"
#include "OmbrelLive/Client/IOmbrelLive.h"
#include "Graphics/ShaderRegistry.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Graphics/RendererLog.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace App
{
namespace
{
// Chooses a graphics adapter, then starts the renderer on it and builds the render targets.
// DoGraphicsDeviceSelection matches the stored device id against the detected adapters and keeps
// the result in m_Adapter and m_pGraphicsAdapter. SetupGraphics reads both, so selection has to
// run first for the chosen device to be used. Between them they keep two records of the video
// settings in step: m_settings, used in this run, and the option stores, which are saved.
// m_bRendering is raised only once the whole start-up has succeeded.
int32_t Option(const AppHost::Config& store, const char* section, const char* key)
{
    return store.GetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key));
}

void SetOption(AppHost::Config& store, const char* section, const char* key, int32_t value)
{
    store.SetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key), value);
}

// Goes through SetDefaultInt instead of SetInt, which keeps a fallback apart from a value that was
// actually chosen. The device selection uses both, sometimes for the same key.
void SetDefault(AppHost::Config& store, const char* section, const char* key, int32_t value)
{
    store.SetDefaultInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key), value);
}

void StartupLine(const char* text)
{
    Platform::LogLinePrintf(u"Startup.log", "%s", text);
}

// One try of the renderer, traced so whole-program tests see each try and its answer.
int32_t StartRenderer(const Graphics::Renderer::StartupParams& params)
{
    // Room to spare: with three ten-digit numbers the longest line is 55 characters plus the
    // terminator.
    char line[96];
    std::snprintf(line, sizeof(line), "StartRenderer %ux%u windowed=%u", params.width, params.height,
                  unsigned(params.windowed));
    Platform::StandInTrace::Record("Vlq6App", line);
    // Zero means the renderer started. Any other value is traced and returned unchanged for
    // SetupGraphics to act on.
    const int32_t started = Graphics::Renderer::Startup(params);
    if (started != 0)
    {
        std::snprintf(line, sizeof(line), "StartRenderer failed %d", started);
        Platform::StandInTrace::Record("Vlq6App", line);
    }
    return started;
}
} // namespace

// Returns false only when no adapter is detected, after telling the user. A stored id that matches
// nothing is not an error: the first adapter takes its place.
bool Vlq6App::DoGraphicsDeviceSelection()
{
    DetectGraphicsAdapters(Option(m_AppOptions, "Video", "AllowSWRenderer") != 0);
    const GraphicsAdapterInfo* list = nullptr;
    uint32_t count = 0;
    GetGraphicsAdapters(list, count);
    // A local copy of the detected list. The pointer named selected refers into it, so whatever
    // must last is copied out before the method returns. A count of zero gives an empty vector.
    const std::vector<GraphicsAdapterInfo> adapters(list, list + count);
    if (adapters.empty())
    {
        StartupLine(" No compatible graphics device found. Please ensure that your system has a correctly "
                    "configured, compatible graphics device.\r\n");
        AppHost::ShowErrorMessage(u"No compatible graphics device found. Please ensure that your system has a "
                                  u"correctly configured, compatible graphics device.");
        return false;
    }
    // The first adapter's id is registered as the default just before the option is read.
    SetDefault(m_AppOptions, "Video", "DeviceID", static_cast<int32_t>(adapters[0].deviceId));
    // The store holds signed integers, so the id is cast on the way in and back again here. An id
    // of 4294967295 is stored as -1 and reads back as 4294967295.
    const uint32_t stored = static_cast<uint32_t>(Option(m_AppOptions, "Video", "DeviceID"));
    const GraphicsAdapterInfo* selected = nullptr;
    for (const GraphicsAdapterInfo& adapter : adapters)
    {
        // The first match wins, so of two adapters with the same device id the one earlier in the
        // list is taken.
        if (adapter.deviceId == stored)
        {
            selected = &adapter;
            break;
        }
    }
    // Decides how far the rest may go. Without a match the stored video settings belong to some
    // other device, so the blocks below replace them; with a match they mostly register defaults
    // and leave the user's choices alone.
    const bool found = selected != nullptr;
    if (!found)
    {
        Platform::LogLinePrintf(u"Startup.log",
                                " Graphics device with ID: %u not found.  Defaulting to device index: %u.\r\n", stored,
                                static_cast<uint32_t>(adapters[0].adapterIndex));
        SetOption(m_AppOptions, "Video", "DeviceID", static_cast<int32_t>(adapters[0].deviceId));
        selected = &adapters[0];
    }
    const int32_t screenWidth = m_machine.screenWidth;
    const int32_t screenHeight = m_machine.screenHeight;
    // Applies to an adapter other than index 0. Window mode 2 is the borderless mode named in the
    // log line, at the size of the screen.
    if (selected->adapterIndex != 0)
    {
        StartupLine(" Graphics device is not the primary.  Defaulting to borderless\r\n");
        if (!found)
        {
            m_settings.renderWidth = screenWidth;
            m_settings.renderHeight = screenHeight;
            m_settings.windowMode = 2;
            SetOption(m_AppOptions, "Video", "RenderWidth", screenWidth);
            SetOption(m_AppOptions, "Video", "RenderHeight", screenHeight);
            SetOption(m_AppOptions, "Video", "FullScreen", 2);
        }
        SetDefault(m_AppOptions, "Video", "FullScreen", 2);
        // Written with or without a match, unlike the window mode, which for a matched device is
        // only given a default.
        SetOption(m_AppOptions, "Video", "RenderWidth", screenWidth);
        SetOption(m_AppOptions, "Video", "RenderHeight", screenHeight);
    }
    // Runs after the block for a non-primary adapter and so overrides it. With no match on a
    // 1920x1080 screen, such an adapter is first given 1920x1080 in mode 2 and then ends at
    // 1024x768 in mode 0 if this flag is set.
    if (selected->flags & 0x80)
    {
        if (!found)
        {
            // A screen 768 lines high or less has no room for a 1024x768 window with its frame, so
            // 1366x768 gives a borderless 1366x768. A 1080-line screen gets the window.
            if (screenHeight <= 768)
            {
                m_settings.renderWidth = screenWidth;
                m_settings.renderHeight = screenHeight;
                m_settings.windowMode = 2;
            }
            else
            {
                m_settings.renderWidth = 1024;
                m_settings.renderHeight = 768;
                m_settings.windowMode = 0;
            }
            SetOption(m_AppOptions, "Video", "RenderWidth", m_settings.renderWidth);
            SetOption(m_AppOptions, "Video", "RenderHeight", m_settings.renderHeight);
            SetOption(m_AppOptions, "Video", "FullScreen", m_settings.windowMode);
        }
        // These defaults come from m_settings, which holds the values just chosen when there was
        // no match and the existing ones otherwise.
        SetDefault(m_AppOptions, "Video", "RenderWidth", m_settings.renderWidth);
        SetDefault(m_AppOptions, "Video", "RenderHeight", m_settings.renderHeight);
        SetDefault(m_AppOptions, "Video", "FullScreen", m_settings.windowMode);
    }
    if (selected->flags & 0x100)
    {
        if (!found)
        {
            // An interval of 49 ms allows about 20 ticks a second. The options and m_settings are
            // changed together so that the saved value and the one in use agree.
            SetOption(m_AppOptions, "Performance", "TickIntervalInMS", 49);
            SetOption(m_AppOptions, "Performance", "InactiveTickIntervalInMS", 49);
            m_settings.tickInterval = 49;
            m_settings.inactiveTickInterval = 49;
        }
        SetDefault(m_AppOptions, "Performance", "TickIntervalInMS", 49);
        SetDefault(m_AppOptions, "Performance", "InactiveTickIntervalInMS", 49);
    }
    // With a match nothing is saved at this point; SetupGraphics saves the options later, once the
    // renderer is running.
    if (!found)
        SaveAppOptions();

    m_Adapter.description = selected->name;
    m_Adapter.vendorId = selected->vendorId;
    m_Adapter.deviceId = selected->deviceId;
    m_Adapter.flags = selected->flags;
    m_Adapter.index = selected->adapterIndex;
    m_pGraphicsAdapter = std::make_unique<SelectedGraphicsAdapter>();
    // Copies the whole record, because selected points into the local vector.
    m_pGraphicsAdapter->info = *selected;
    Platform::LogLinePrintf(u"Startup.log", " Selected graphics device is: %s.  Device ID: %u.  Index: %u\r\n",
                            m_Adapter.description.c_str(), m_Adapter.deviceId, static_cast<uint32_t>(m_Adapter.index));
    return true;
}

// Each failure shows the user a message and returns false with m_bRendering not raised, and
// GUIInit then gives up. A failed shader setup also shuts the renderer down, as it was already
// started by then.
bool Vlq6App::SetupGraphics()
{
    m_Targets = RenderTargetBlock{};
    if (m_pGraphicsAdapter)
    {
        // The same record is passed as both arguments and completed in place. The driver version
        // can only be copied after this call.
        CompleteAdapterInfo(m_pGraphicsAdapter.get(), m_pGraphicsAdapter.get(), GraphicsOptions::kColorFormat);
        m_Adapter.driverVersion = m_pGraphicsAdapter->driver.driverVersion;
    }
    // Settings left from an earlier call are reused as an object, but the next line puts their
    // values back to the defaults.
    if (!m_pRenderSettings)
        m_pRenderSettings = std::make_unique<GraphicsOptions>();
    const SelectedGraphicsAdapter& adapter = GetGraphicsAdapter();
    // The order sets the precedence: built-in defaults, then adjustments for the adapter's
    // performance level, then the stored options, which are read last. Registration has to come
    // before the file is loaded into the store.
    m_pRenderSettings->SetDefaults();
    m_pRenderSettings->ApplyPerformanceLevel(adapter);
    m_pRenderSettings->Register(&m_GraphicsOptions);
    LoadGraphicsOptions(m_GraphicsOptions, true);
    m_pRenderSettings->Read(m_GraphicsOptions, adapter);
    Graphics::RendererLog::Info("Graphics adapter: %s (device %u, level %d, flags 0x%x); graphics options: "
                                "PerformanceImpact %d, MemoryImpact %d",
                                adapter.info.name, adapter.info.deviceId, adapter.info.performanceLevel,
                                adapter.info.flags, m_pRenderSettings->performanceImpact,
                                m_pRenderSettings->memoryImpact);

    // The application's start-up record: its defaults, then the chosen adapter, size and modes.
    Graphics::Renderer::StartupParams params;
    params.window = m_machine.mainWindow;
    params.adapterSelection.adapterIndex[0] = static_cast<int32_t>(m_Adapter.index);
    // Only mode 1 asks for exclusive full screen. Modes 0 and 2 are both windowed as far as the
    // renderer is concerned.
    params.windowed = m_settings.windowMode != 1 ? 1 : 0;
    // Negative values are raised to 0 before the cast, since -1 would otherwise turn into
    // 4294967295.
    params.width = static_cast<uint32_t>(std::max(m_settings.renderWidth, 0));
    params.height = static_cast<uint32_t>(std::max(m_settings.renderHeight, 0));
    params.refreshRate = static_cast<uint32_t>(std::max(m_pRenderSettings->refreshRateInHz, 0));
    params.vsync = m_pRenderSettings->vsync ? 1 : 0;
    params.depthFormat = 1000;

    int32_t started = StartRenderer(params);
    // Only a full-screen start gets a second try, in a window of the same size. The change is made
    // in params itself, so the log lines below show the values of the last try.
    if (started != 0 && !params.windowed)
    {
        params.windowed = 1;
        started = StartRenderer(params);
    }
    if (started != 0)
    {
        StartupLine(" Renderer failed to start up.\r\n");
        Platform::LogLinePrintf(u"Startup.log", " BackBufferFormat = %d.\r\n",
                                static_cast<int>(params.backBufferFormat));
        Platform::LogLinePrintf(u"Startup.log", " Width = %d.\r\n", static_cast<int>(params.width));
        Platform::LogLinePrintf(u"Startup.log", " Height = %d.\r\n", static_cast<int>(params.height));
        Platform::LogLinePrintf(u"Startup.log", " Windowed = %d.\r\n", params.windowed ? 1 : 0);
        Platform::LogLinePrintf(u"Startup.log", " MSAASamples = %d.\r\n", static_cast<int>(params.msaaSampleCount));
        Platform::LogLinePrintf(u"Startup.log", " RefreshRateInHz = %d.\r\n", static_cast<int>(params.refreshRate));
        Platform::LogLinePrintf(u"Startup.log", " VSync = %d.\r\n", params.vsync ? 1 : 0);
        Platform::LogLinePrintf(u"Startup.log", " ThreadingMode = %d.\r\n", static_cast<int>(params.threadMode));
        AppHost::ShowErrorMessage(u"Graphics setup has failed. Please ensure that your system has a correctly "
                                  u"configured, compatible graphics device.");
        return false;
    }
    if (!Graphics::ShaderRegistry::initVextral_ShaderAutoGen(Graphics::ShaderRegistry::MakeInitParams(u".")))
    {
        AppHost::ShowErrorMessage(u"Shader setup has failed. You may need to re-install the game.");
        Graphics::Renderer::Shutdown();
        return false;
    }

    // Records what was achieved, not what was asked for. Real full screen gives 1. If mode 1 was
    // asked for but the renderer fell back to a window, 2 is stored, so the next start does not
    // ask for full screen again. Modes 0 and 2 are kept.
    const int32_t mode =
        Graphics::Renderer::GetFullscreenFlag() ? 1 : (m_settings.windowMode == 1 ? 2 : m_settings.windowMode);
    StoreResolution(m_settings.renderWidth, m_settings.renderHeight, m_pRenderSettings->refreshRateInHz, mode,
                    Option(m_AppOptions, "Video", "RenderWidth"), Option(m_AppOptions, "Video", "RenderHeight"),
                    m_AppOptions, m_GraphicsOptions);
    // Saved only after the renderer and shaders have started, so a failed start does not write its
    // settings here.
    SaveAppOptions();
    // The account service's device report names the render size.
    OmbrelLive::SetDeviceScreenSize(int32_t(m_settings.renderWidth), int32_t(m_settings.renderHeight));

    InstallDisplayHooks(true);
    // The back buffer belongs to the renderer and can be asked for only after a successful start.
    // The fields of m_Targets are filled in before CreateRenderTargets, which takes no arguments.
    // SetupUI later reads the width and height from here.
    m_Targets.backBuffer = Graphics::Renderer::GetBackBuffer();
    m_Targets.msaaSamples = m_pRenderSettings->msaaSamples;
    if (adapter.maxMSAASampleCount <= 1)
        Graphics::RendererLog::Info("The graphics device draws single-sampled targets only: MSAA %d",
                                    m_pRenderSettings->msaaSamples);
    m_Targets.msaaQuality = m_pRenderSettings->msaaQuality;
    m_Targets.width = m_settings.renderWidth;
    m_Targets.height = m_settings.renderHeight;
    m_Targets.uiScale = m_settings.windowScale;
    m_Targets.window = m_machine.mainWindow;
    m_Targets.colorFormat = 24;
    m_Targets.depthFormat = 45;
    CreateRenderTargets();
    RenderGlobals::ReportSettings(*m_pRenderSettings);
    // Comes last, so another thread that sees true also sees the finished targets.
    m_bRendering.store(true);
    return true;
}

// Never fails: before a device is selected it returns an empty record. That record is static, so
// the reference stays valid; a reference to the real one lasts until the next device selection
// replaces it.
const SelectedGraphicsAdapter& Vlq6App::GetGraphicsAdapter() const
{
    static const SelectedGraphicsAdapter none{};
    return m_pGraphicsAdapter ? *m_pGraphicsAdapter : none;
}

// Does nothing until SetupGraphics has created the settings. It changes the stored number only and
// does not touch the running renderer.
void Vlq6App::SetRefreshRateSetting(int32_t refreshRate)
{
    if (m_pRenderSettings)
        m_pRenderSettings->refreshRateInHz = refreshRate;
}

void Vlq6App::SceneSupportFrameStep()
{
    RenderGlobals::PerFrame();
}

// Passes straight on to RenderGlobals. The application's own m_Targets and m_bRendering are left
// as they are.
void Vlq6App::ReleaseSceneResources()
{
    RenderGlobals::ReleaseRenderResources();
}
} // namespace App
