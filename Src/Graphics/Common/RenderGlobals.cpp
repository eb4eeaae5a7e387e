/*
 * Holds three pieces of process-wide state for the scene's renderers: an atomic pointer to the
 * lighting, the settings in effect with the bookkeeping of the console's table, and the shadow
 * cascades behind a mutex. The lighting queries load the pointer once and answer zeros or false
 * while it is null. PerFrame compares the lighting and its keyframe generation with those of the
 * last fill and refreshes the table when either differs. Settings arrive through
 * ApplyGraphicsOptions or ReportSettings, and the later call wins.
 */
#include "Graphics/Common/RenderGlobals.h"

#include "Graphics/Common/GraphicsOptions.h"
#include "Platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace
{
// Not owned: the lighting has to stay alive for as long as it is installed.
std::atomic<RenderGlobalsLighting*> g_lighting{nullptr};

struct SettingsState
{
    GraphicsOptions settings = GraphicsOptions::LowProfile();
    // The keyframe generation the console's table was filled from (none yet).
    bool configsFilled = false;
    uint32_t configsGeneration = 0;
    // Used for comparison only, as a different lighting may report the same generation number.
    const RenderGlobalsLighting* configsLighting = nullptr;
};

SettingsState& State()
{
    static SettingsState state;
    return state;
}

struct PublishedCascades
{
    std::mutex lock;
    RenderGlobalsShadowCascades cascades;
};

PublishedCascades& Cascades()
{
    static PublishedCascades published;
    return published;
}
} // namespace

void RenderGlobals::PublishShadowCascades(const RenderGlobalsShadowCascades& cascades)
{
    PublishedCascades& published = Cascades();
    std::lock_guard<std::mutex> guard(published.lock);
    published.cascades = cascades;
    // Readers can index the four-entry arrays by the count, so a published 6 is stored as 4.
    published.cascades.count = std::min(cascades.count, RenderGlobalsShadowCascades::kMaxCascades);
}

RenderGlobalsShadowCascades RenderGlobals::GetShadowCascades()
{
    PublishedCascades& published = Cascades();
    std::lock_guard<std::mutex> guard(published.lock);
    // The copy is made before the guard unlocks, so a caller never gets a mix of two publications.
    return published.cascades;
}

void RenderGlobals::ClearShadowCascades()
{
    PublishShadowCascades(RenderGlobalsShadowCascades{});
}

void RenderGlobals::SetLighting(RenderGlobalsLighting* lighting)
{
    // Pairs with the acquire load in GetLighting: a thread that sees the pointer also sees what
    // was written to the object before it was installed.
    g_lighting.store(lighting, std::memory_order_release);
}

RenderGlobalsLighting* RenderGlobals::GetLighting()
{
    return g_lighting.load(std::memory_order_acquire);
}

RenderGlobalsLightingHandles RenderGlobals::GetLightingHandles()
{
    const RenderGlobalsLighting* lighting = GetLighting();
    return lighting ? lighting->GetLightingHandles() : RenderGlobalsLightingHandles{};
}

bool RenderGlobals::AreShadowsOn()
{
    const RenderGlobalsLighting* lighting = GetLighting();
    return lighting && lighting->AreShadowsEnabled();
}

void RenderGlobals::ApplyGraphicsOptions(AppHost::Config* store, const SelectedGraphicsAdapter& adapter,
                                         GraphicsOptions& settings)
{
    if (!store)
        return;
    // The presets go into the store first, because Read takes its values from there.
    GraphicsOptions::ApplyPresets(store, adapter);
    settings.Read(*store, adapter);
    State().settings = settings;
}

const GraphicsOptions& RenderGlobals::GetSettings()
{
    return State().settings;
}

void RenderGlobals::PerFrame()
{
    // Once after each load or reload of the keyframes.
    const SettingsState& state = State();
    const RenderGlobalsLighting* lighting = GetLighting();
    const uint32_t generation = lighting ? lighting->GetKeyframeGeneration() : 0;
    // After a fill at generation 3, frames do nothing until the number changes or the lighting is
    // replaced. The configsFilled test forces the first fill even without lighting, when null and
    // 0 already match the initial values.
    if (!state.configsFilled || state.configsLighting != lighting || state.configsGeneration != generation)
        RefreshTimeOfDayConfigs();
}

void RenderGlobals::RefreshTimeOfDayConfigs()
{
    SettingsState& state = State();
    const RenderGlobalsLighting* lighting = GetLighting();
    state.configsFilled = true;
    state.configsLighting = lighting;
    state.configsGeneration = lighting ? lighting->GetKeyframeGeneration() : 0;
    // The whole table is replaced, so a pointer from FindTimeOfDayConfig must not be kept across a
    // refresh.
    GetRenderDebugSettings().timeOfDayConfigs =
        lighting ? lighting->ListKeyframes() : std::vector<RenderDebugSettings::TimeOfDayConfig>{};
}

void RenderGlobals::ReleaseRenderResources()
{
    ReleaseTargets();
}

std::string RenderGlobals::DescribeSettings(const GraphicsOptions& s)
{
    char line[512];
    // A longer line is cut at 511 characters and still terminated. The arguments must keep the
    // order of the format.
    std::snprintf(line, sizeof line,
                  "Render settings: PerformanceImpact %d, MemoryImpact %d, MSAA %d/%d, shadows %d at %d, "
                  "overlay %d, fog mask %d, AO %d at %d/%d, bloom %d, screen-space overlay %d, dynamic lights %d, "
                  "effects %d, clutter %d, terrain quality %d, synthesis %d, terrain shading %s, water shading %s, "
                  "reflections %d, reduced textures %d, leaders %d",
                  s.performanceImpact, s.memoryImpact, s.msaaSamples, s.msaaQuality, s.shadowsEnabled ? 1 : 0,
                  s.shadowmapResolution, s.overlayResolution, s.fowMaskResolution, s.aoEnabled ? 1 : 0,
                  s.aoDepthResolution, s.aoRenderResolution, s.bloomEnabled ? 1 : 0,
                  s.screenSpaceOverlayEnabled ? 1 : 0, s.dynamicLightingEnabled ? 1 : 0, s.vfxDetailLevel,
                  s.clutterDetailLevel, s.terrainQuality, s.terrainSynthesisDetailLevel,
                  s.lowQualityTerrainShading ? "low" : "high", s.lowQualityWaterShading ? "low" : "high",
                  s.ssReflectPasses, s.reducedAssetTextures ? 1 : 0, s.leaderQuality);
    return line;
}

void RenderGlobals::ReportSettings(const GraphicsOptions& settings)
{
    State().settings = settings;
    Platform::LogLinePrintf(u"Renderer.log", " %s\r\n", DescribeSettings(settings).c_str());
}
