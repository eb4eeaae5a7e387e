// The world view's visual effect system: its limits from the graphics options, the map, the
// lights and the sound switches it reaches through the host, and its figures in the log.
#include "Graphics/Scene/VisualEffectSystem/VFXLibraryRegistry.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/WorldViewRenderTargets.h"
#include "Graphics/Scene/Lighting/TimeOfDay.h"
#include "Graphics/Scene/WorldViewLights.h"
#include "Graphics/Scene/VisualEffectSystem/VFXModelVis.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/Log.h"

#include <cmath>

namespace WorldViewInternal
{
namespace
{
int64_t SwitchFlagsOfHost(uint32_t soundId)
{
    return WorldView_GetHost().FindSoundSwitchFlags(soundId);
}

// The terrain an impact effect plays on: the name hash of the plot's terrain type.
uint32_t TerrainHashOfHost(int32_t column, int32_t row)
{
    uint32_t terrain = 0, feature = 0, improvement = 0;
    WorldView_GetHost().GetPlotTypeHashes(column, row, terrain, feature, improvement);
    return terrain;
}

std::vector<Graphics::VFXDefinitionBlob> LoadedDefinitions(void*)
{
    return Graphics::CollectLibraryDefinitions(VFXLibrary::Get());
}

// Model j of an effect asset of the program's effect library.
const Graphics::ModelVisDrawDataModel* EffectModelOf(void* object, const VFXEffectRecord& asset, uint32_t index)
{
    BLP::PackageEntryRef* reference = VFXLibrary::Get().FindEntryByHash(asset.nAssetNameHash);
    const VFXEntry* entry = reference ? VFXEntry::FromHeader(reference) : nullptr;
    if (!entry || &entry->m_Effect != &asset || !entry->m_pDrawData || index >= entry->m_nModelCount)
        return nullptr;
    return static_cast<WorldViewState*>(object)->effectModelData.Find(&entry->m_pDrawData[index]);
}
} // namespace

void AttachEffectRegistries(WorldViewState& state)
{
    static Graphics::VFXLibraryRegistry effects(VFXLibrary::Get());
    static LightLibrary lightLibrary;
    static Graphics::LightLibraryRegistry lights(lightLibrary);
    state.effectArt.SetRegistries(&effects, &lights);
}

void ConfigureEffects(WorldViewState& state)
{
    const Graphics::VFXSettings settings = Graphics::VFXSettingsForDetailLevel(state.options.vfxDetailLevel);
    state.particleEffects.SetStartSource(nullptr, &LoadedDefinitions);
    state.particleEffects.SetRender(&state.effectRender);
    // The particles' draws read a view block: each view's own, as the frame's is for the models.
    state.particleEffects.SetViewConstants(WorldView_GetRenderTargets().viewConstants);
    state.effectRender.SetParticleSystem(&state.particles);
    state.effectRender.SetEffectModels(&state.effectModels);
    state.effectModels.SetResolver(&state, &EffectModelOf);
    state.effects.SetParticles(&state.particleEffects);
    state.effects.SetEffectModels(&state.effectModels);
    state.effects.Configure(settings);
    state.effectArt.Teardown(&state.effects);
    state.effectArt.Load(&state.effects);
    state.effects.SetSwitchFlagsLookup(&SwitchFlagsOfHost);
    state.effects.SetTerrainHashLookup(&TerrainHashOfHost);
    state.effects.SetDynamicLights(&state.dynLights.System());
    state.effects.SetLightsOn(state.options.dynamicLightingEnabled);
    const bool particles = (state.effects.GetFlags() & Graphics::VisualEffectSystem::kParticlesReady) != 0;
    Platform::LogLinePrintf(u"Renderer.log",
                            "Visual effects: limits %u effects, %u emitters, %u particles, %u effect models; %s\r\n",
                            settings.maxEffects, settings.maxEmitters, settings.maxParticles, settings.maxEffectModels,
                            particles ? "particles started" : "no particles (effects show their models alone)");
}

void UpdateEffects(WorldViewState& state, uint32_t worker, const RenderView& view)
{
    // Day and night switch where the light environment says night begins; a threshold that
    // is not a number keeps the last one.
    Lighting::LightEnvironment environment;
    state.timeOfDay.EvaluateLighting(environment);
    if (std::isfinite(environment.nightThreshold))
        state.effects.SetNightThreshold(environment.nightThreshold);
    state.effects.VFX_Update(worker, view);
}

void LogEffectFigures(const WorldViewState& state, const char* when)
{
    const Graphics::VisualEffectStats& stats = state.effects.GetStats();
    Platform::LogLinePrintf(u"Renderer.log",
                            "Visual effects %s: %u requests applied, %u refused, %u non-finite dropped, %d live, "
                            "%d effect models, %d particle definitions, %d particles simulated, %u spawned for mesh "
                            "particles, %u with a model\r\n",
                            when, stats.requestsApplied, stats.requestsRefused, stats.requestsNonFinite,
                            stats.allocatedVFXs, stats.allocatedVFXModels, stats.maxPSBs, stats.simulatedParticles,
                            state.effects.GetSpawnedCount(), state.effectModels.GetSpawnedWithModelCount());
}
} // namespace WorldViewInternal
