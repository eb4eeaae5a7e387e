#pragma once
// The render globals: what the scene's renderers share for a frame. Their lighting half is the
// game lighting (the scene's "GameLighting" art consumer, one object for the program), which
// holds the shadow map, the opacity shadow map and the two specular lookups and installs
// itself here as RenderGlobalsLighting; the render globals hand its handles and its shadow
// switch to the world view and list its keyframes as the time-of-day configurations. They also
// keep the graphics settings in effect and report them, publish the frame's shadow cascades
// and hold the shared textures the water binds.
#include "Graphics/Common/RenderDebugSettings.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AppHost
{
class Config;
}
struct GraphicsOptions;
struct SelectedGraphicsAdapter;

// The five handles the terrain renderer and the model draws take from the render globals.
struct RenderGlobalsLightingHandles
{
    uint16_t shadowMap = 0; // the shadow depth target's texture "ShadowMap"
    uint16_t opacityShadowMap = 0;
    uint16_t beckmanLUT = 0; // "BeckmanPowerLUT"
    uint16_t ggxLUT = 0;     // "GGXPowerLUT"
    uint16_t shadowDepthTarget = 0;
};

// What the game lighting answers; it installs itself with RenderGlobals::SetLighting.
class RenderGlobalsLighting
{
public:
    virtual RenderGlobalsLightingHandles GetLightingHandles() const = 0;
    virtual bool AreShadowsEnabled() const = 0;
    // Changes each time the keyframes are rebuilt (an art load or reload).
    virtual uint32_t GetKeyframeGeneration() const = 0;
    // The keyframes' names and name hashes, in their art's order.
    virtual std::vector<RenderDebugSettings::TimeOfDayConfig> ListKeyframes() const = 0;

protected:
    ~RenderGlobalsLighting() = default;
};

// The frame's shadow cascades as the game view publishes them: one per horizontal map copy the
// view sees (at most four), each with its split record {s, 0, 0} and Translation(s, 0, 0) x the
// view's view matrix, and a copy of the view's projection.
struct RenderGlobalsShadowCascades
{
    static constexpr uint32_t kMaxCascades = 4;
    struct Split
    {
        float distance = 0.0f;
        float zero = 0.0f;
        uint32_t zeroWord = 0;
    };
    uint32_t count = 0;
    ZhqMatrixRow projection = ZhqMatrixRow::Identity();
    Split splits[kMaxCascades];
    ZhqMatrixRow matrices[kMaxCascades] = {ZhqMatrixRow::Identity(), ZhqMatrixRow::Identity(), ZhqMatrixRow::Identity(),
                                           ZhqMatrixRow::Identity()};
};

class RenderGlobals
{
public:
    // The program's lighting (null: none, every handle 0 and shadows off).
    static void SetLighting(RenderGlobalsLighting* lighting);
    static RenderGlobalsLighting* GetLighting();
    static RenderGlobalsLightingHandles GetLightingHandles();

    // Derives the renderer's detailed settings from the graphics options' store after a change
    // (an option set or the options reset): the "PerformanceImpact" and "MemoryImpact" presets
    // over the detail options (a master key of -1 leaves them as set), then the record is read
    // into settings and kept as the settings in effect. Null store: nothing.
    static void ApplyGraphicsOptions(AppHost::Config* store, const SelectedGraphicsAdapter& adapter,
                                     GraphicsOptions& settings);
    static const GraphicsOptions& GetSettings();
    // Main thread, once a frame: the time-of-day configurations follow the keyframes after
    // each load or reload of them.
    static void PerFrame();
    // Fills the console's time-of-day configurations from the lighting's keyframes (main
    // thread).
    static void RefreshTimeOfDayConfigs();
    static void ReleaseRenderResources();
    // Keeps the settings as the ones in effect and writes them as one "Renderer.log" line
    // (DescribeSettings).
    static void ReportSettings(const GraphicsOptions& settings);
    static std::string DescribeSettings(const GraphicsOptions& settings);

    // The shared textures the world view takes views of ("WaterSharedSlices", an array of five
    // slices with four mips; "WaterEnvironment"; "LightingFallback"), made on first use (main
    // thread) and released with the render resources, and the frame's main colour, depth and
    // resolve targets: the application's "PrimaryColor", the depth buffer behind "PrimaryDepth"
    // and "AuxColor", 0 while it has none. Handles are 0 while the renderer does not run.
    struct Targets
    {
        uint16_t shared[3] = {};
        uint16_t mainColor = 0;
        uint16_t mainDepth = 0; // a depth target
        uint16_t mainResolve = 0;
    };
    static const Targets& AcquireTargets();
    static void ReleaseTargets();
    // The application hands its frame targets over when it makes them and 0s before it
    // releases them; the render globals never make or release these.
    static void SetFrameTargets(uint16_t color, uint16_t depth, uint16_t resolve);
    // Whether the frame draws shadows: the game lighting's shadow switch.
    static bool AreShadowsOn();

    // The game view publishes the frame's cascades before the UI update; the UI and the
    // render read them (any thread). Clear: none (count 0), as when no game view runs.
    static void PublishShadowCascades(const RenderGlobalsShadowCascades& cascades);
    static RenderGlobalsShadowCascades GetShadowCascades();
    static void ClearShadowCascades();
};
