// Vlq6App: the options files' glue and the options applied at run time ("ApplyGraphicsOptions",
// "RevertResolutionChanges", the user options).
#include "App/Vlq6App.h"

#include "App/AppUI.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameViewState/GameViewState.h"
#include "App/Options/AppOptions.h"
#include "Graphics/Common/GraphicsHardware.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Renderer.h"

#include <cmath>

namespace App
{
namespace
{
// Clamps and applies the master presets for the adapter handed over as the user data.
void ApplyPresets(AppHost::Config& store, void* adapter)
{
    // The cast trusts the caller: the user data must point to a SelectedGraphicsAdapter, as
    // LoadGraphicsOptions passes it.
    GraphicsOptions::ApplyPresets(&store, *static_cast<const SelectedGraphicsAdapter*>(adapter));
}

int32_t Option(const AppHost::Config& store, const char* section, const char* key)
{
    return store.GetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(key));
}
} // namespace

bool Vlq6App::SaveOptionsFile(AppHost::Config& store, const char* fileName)
{
    return App::SaveOptionsFile(store, GetProductFolder(), fileName);
}

bool Vlq6App::SaveAppOptions()
{
    return App::SaveAppOptions(m_AppOptions, GetProductFolder());
}

bool Vlq6App::SaveSoundOptions()
{
    return App::SaveSoundOptions(m_SoundOptions, GetProductFolder());
}

bool Vlq6App::LoadSoundOptions()
{
    return App::LoadSoundOptions(m_SoundOptions, GetProductFolder(), &m_machine);
}

bool Vlq6App::LoadGraphicsOptions(AppHost::Config& store, bool save)
{
    // The const_cast only fits the adapter into the validator's void* parameter; ApplyPresets
    // casts it back to const.
    return App::LoadGraphicsOptions(store, GetProductFolder(), &m_machine, save, &ApplyPresets,
                                    const_cast<SelectedGraphicsAdapter*>(&GetGraphicsAdapter()));
}

// Finds what changed by comparing the options in memory (new) with the files (old), then applies
// the differences. Call it before the options in memory are saved: afterwards both sides would be
// equal and nothing would be applied.
bool Vlq6App::ApplyOptionChanges()
{
    AppHost::Config diskOptions;
    // The entries are registered first, so a file that does not load leaves the defaults as the
    // old values.
    RegisterAppOptions(diskOptions, &m_machine);
    LoadOptionsFile(diskOptions, GetProductFolder(), "AppOptions.txt", &m_machine);

    if (!m_pRenderSettings)
        m_pRenderSettings = std::make_unique<GraphicsOptions>();
    // A copy, because *m_pRenderSettings is overwritten at the end while the game view still needs
    // the old values.
    const GraphicsOptions oldSettings = *m_pRenderSettings;
    const SelectedGraphicsAdapter& adapter = GetGraphicsAdapter();
    GraphicsOptions diskSettings;
    diskSettings.SetDefaults();
    // The adapter's level is set before Register, so the entries start from it and the file is
    // loaded over them.
    diskSettings.ApplyPerformanceLevel(adapter);
    AppHost::Config diskGraphics;
    diskSettings.Register(&diskGraphics);
    // Not saved: this store serves only for the comparison.
    LoadGraphicsOptions(diskGraphics, false);
    GraphicsOptions newSettings = oldSettings;
    newSettings.Read(m_GraphicsOptions, adapter);

    // The old pair comes before the new one; ReloadOptions passes them the other way round.
    const bool result = ApplyResolutionChange(diskOptions, m_AppOptions, diskGraphics, m_GraphicsOptions);

    const uint32_t video = AppHost::Config::SectionId("Video");
    const uint32_t upscale = AppHost::Config::KeyId("UIUpscale");
    const double oldUpscale = diskOptions.GetFloat(video, upscale);
    const double newUpscale = m_AppOptions.GetFloat(video, upscale);
    if (!(oldUpscale == newUpscale))
    {
        float scale = GetUIScaleOfWindow(m_AppOptions);
        // A scale that does not fit the render size falls back to 1.
        if (!IsUIResolutionSupported(m_settings.renderWidth, m_settings.renderHeight, scale))
            scale = 1.0f;
        if (scale != GetUIPixelScale())
            SetUIPixelScale(scale);
    }

    const int32_t oldVSync = Option(diskGraphics, "Video", "VSync");
    const int32_t newVSync = Option(m_GraphicsOptions, "Video", "VSync");
    // Only the value 1 turns VSync on; a change from 0 to 2 still gets here but passes false.
    if (oldVSync != newVSync)
    {
        newSettings.vsync = newVSync == 1;
        Graphics::Renderer::SetVSync(newVSync == 1);
    }

    const int32_t oldTick = Option(diskOptions, "Performance", "TickIntervalInMS");
    const int32_t newTick = Option(m_AppOptions, "Performance", "TickIntervalInMS");
    if (oldTick != newTick)
    {
        // The interval is stored in every case but takes effect at once only in the game view. The
        // null test keeps two null states from comparing equal.
        m_settings.tickInterval = newTick;
        if (m_pCurrentState && m_pCurrentState == m_pGameViewState)
            AppHost::SetTickInterval(newTick);
    }

    const int32_t oldSamples = Option(diskGraphics, "Video", "MSAA");
    const int32_t oldQuality = Option(diskGraphics, "Video", "MSAAQuality");
    int32_t samples = Option(m_GraphicsOptions, "Video", "MSAA");
    // The request is kept because validation may change the value. If 8 comes back as 4, that
    // counts as a refusal, and the old count is restored both here and in the store.
    const int32_t requestedSamples = samples;
    if (!Graphics::Renderer::ValidateMSAASampleCount(GraphicsOptions::kColorFormat, samples) ||
        samples != requestedSamples)
    {
        samples = oldSamples;
        m_GraphicsOptions.SetInt(video, AppHost::Config::KeyId("MSAA"), oldSamples);
    }
    // Checked after the sample count is settled, since the validator judges the quality for that
    // count.
    int32_t quality = Option(m_GraphicsOptions, "Video", "MSAAQuality");
    const int32_t requestedQuality = quality;
    if (!Graphics::Renderer::ValidateMSAAQualityLevel(GraphicsOptions::kColorFormat, samples, quality) ||
        quality != requestedQuality)
    {
        quality = oldQuality;
        m_GraphicsOptions.SetInt(video, AppHost::Config::KeyId("MSAAQuality"), oldQuality);
    }
    newSettings.msaaSamples = samples;
    newSettings.msaaQuality = quality;
    if (samples != oldSamples || quality != oldQuality)
    {
        // The targets are released before their sample settings change and then created again with
        // the new ones.
        ReleaseRenderTargets();
        m_Targets.msaaSamples = samples;
        m_Targets.msaaQuality = quality;
        CreateRenderTargets();
    }

    if (m_pGameViewState)
        m_pGameViewState->OnGraphicsOptionsChanged(&oldSettings, &newSettings);
    *m_pRenderSettings = newSettings;
    // Reports the resolution change only; a refused MSAA value does not turn it false.
    return result;
}

// Here the memory is the old side and the files are the new one, so the resolution goes back to
// what is on disk. The other options are not applied here.
void Vlq6App::ReloadOptions()
{
    AppHost::Config diskOptions;
    RegisterAppOptions(diskOptions, &m_machine);
    LoadOptionsFile(diskOptions, GetProductFolder(), "AppOptions.txt", &m_machine);
    GraphicsOptions diskSettings;
    diskSettings.SetDefaults();
    diskSettings.ApplyPerformanceLevel(GetGraphicsAdapter());
    AppHost::Config diskGraphics;
    diskSettings.Register(&diskGraphics);
    LoadGraphicsOptions(diskGraphics, false);
    ApplyResolutionChange(m_AppOptions, diskOptions, m_GraphicsOptions, diskGraphics);
}

void Vlq6App::ApplyUserOptions()
{
    UserConfiguration* configuration = UserConfiguration::Get();
    configuration->Initialize();
    configuration->LoadOptions(m_UserOptions);
}
} // namespace App
