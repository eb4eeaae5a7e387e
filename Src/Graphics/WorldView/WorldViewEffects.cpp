// The world view's visual effect system: its limits from the graphics options, the map, the
// lights and the sound switches it reaches through the host, and its figures in the log.
#include "Graphics/Scene/VisualEffectSystem/VFXLibraryRegistry.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/Log.h"

namespace WorldViewInternal
{
namespace
{
int64_t SwitchFlagsOfHost(uint32_t soundId)
{
    return WorldView_GetHost().FindSoundSwitchFlags(soundId);
}
} // namespace

void AttachEffectRegistries(WorldViewState& state)
{
    static Graphics::VFXLibraryRegistry effects(VFXLibrary::Get());
    // No light registry is kept by the program yet: light requests find no asset.
    state.effectArt.SetRegistries(&effects, nullptr);
}

void ConfigureEffects(WorldViewState& state)
{
    const Graphics::VFXSettings settings = EffectSettings(state.options.vfxDetailLevel != 0);
    state.effects.Configure(settings);
    state.effectArt.Teardown(&state.effects);
    state.effectArt.Load(&state.effects);
    state.effects.SetSwitchFlagsLookup(&SwitchFlagsOfHost);
    state.effects.SetDynamicLights(&state.dynLights);
    state.effects.SetLightsOn(state.options.dynamicLightingEnabled);
    Platform::LogLinePrintf(u"Renderer.log",
                            "Visual effects: limits %u effects, %u emitters, %u particles, %u effect models\r\n",
                            settings.maxEffects, settings.maxEmitters, settings.maxParticles, settings.maxEffectModels);
}

void LogEffectFigures(const WorldViewState& state, const char* when)
{
    const Graphics::VisualEffectStats& stats = state.effects.GetStats();
    Platform::LogLinePrintf(u"Renderer.log",
                            "Visual effects %s: %u requests applied, %u refused, %u non-finite dropped, %d live\r\n",
                            when, stats.requestsApplied, stats.requestsRefused, stats.requestsNonFinite,
                            stats.allocatedVFXs);
}
} // namespace WorldViewInternal
