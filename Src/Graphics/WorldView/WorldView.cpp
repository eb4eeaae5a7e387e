/*
 * Answers the world view's entry points without drawing a map. Create keeps its own copy of the
 * creation data and starts a short countdown that PostLoadUpdate uses up, so a caller's wait for
 * pending work comes to an end. Init, Load, Render and the art consumers' registration pass on to
 * the unit previewer, while most other calls that would change something just leave a named entry
 * in the trace. The ambient time of day lives apart from the creation data, so neither Create nor
 * Shutdown resets it.
 */
#include "Graphics/WorldView/WorldView.h"

#include "Graphics/Scene/RenderView.h"
#include "Graphics/UnitPreview/UnitPreview.h"
#include "Platform/StandInTrace.h"

#include <atomic>
#include <string>
#include <vector>

namespace
{
// Calls of WorldView_PostLoadUpdate that still report pending work. It starts at 2, so calls
// before the first Create also see the countdown.
std::atomic<int32_t> g_iPostLoadFramesLeft{2};

// The last creation data, with the colours held in a vector because the caller's array may be gone
// by the time they are read.
struct LastCreate
{
    WorldViewCreateInfo info;
    std::vector<float> colors;
};

LastCreate& GetLastCreate()
{
    // Built on the first call, so it doesn't depend on the order in which other files' globals are
    // set up.
    static LastCreate last;
    return last;
}
} // namespace

void WorldView_Create(const WorldViewCreateInfo& info)
{
    LastCreate& last = GetLastCreate();
    last.info = info;
    // The struct copy also took the caller's pointer. It is dropped here so that no reader of the
    // stored info can follow it later; the colours are read from the vector instead.
    last.info.colors = nullptr;
    // Cleared first, so a create without colours doesn't report those of the game before.
    last.colors.clear();
    // Four floats make one colour: a colorCount of 3 copies 12 floats. With a null pointer the
    // count is ignored and the vector stays empty.
    if (info.colors)
        last.colors.assign(info.colors, info.colors + static_cast<size_t>(info.colorCount) * 4);
    g_iPostLoadFramesLeft = 2;
    Platform::StandInTrace::Record("WorldView", "Create");
}

// The reference stays valid for the whole run, but the next Create changes what it shows. Its
// colors pointer is null even when colours were given; WorldView_GetLastCreateColors has them.
const WorldViewCreateInfo& WorldView_GetLastCreateInfo()
{
    return GetLastCreate().info;
}

const float* WorldView_GetLastCreateColors(uint32_t& count)
{
    LastCreate& last = GetLastCreate();
    // Back from floats to colours: 12 floats give 3. With none the count is 0 and the returned
    // pointer must not be read. The pointer holds until the next Create, which may move the
    // vector's storage.
    count = static_cast<uint32_t>(last.colors.size() / 4);
    return last.colors.data();
}

void WorldView_Update(uint32_t worker, const RenderView& view)
{
    (void)worker;
    (void)view;
    Platform::StandInTrace::Record("WorldView", "Update");
}

int32_t WorldView_GetTerrainState()
{
    return 0;
}

void WorldView_Render(uint32_t worker, const RenderView& view, const WorldGrid& grid)
{
    (void)worker;
    (void)grid;
    // Of the frame's lighting constants this world view has only its sun, which goes where the
    // previewer reads it (the fourth to sixth floats). It has no frame targets of its own.
    Graphics::UnitPreviewLighting lighting;
    const ZhqVector3 sun = WorldView_GetSunDirection();
    // Indexes from here count single floats, not whole vectors.
    float* lightingFloats = &lighting.vectors[0][0];
    lightingFloats[3] = sun.x;
    lightingFloats[4] = sun.y;
    lightingFloats[5] = sun.z;
    Graphics::UnitPreview_CaptureFrame(view.frameTime, Graphics::UnitPreviewFrameTargets{}, lighting);
    Platform::StandInTrace::Record("WorldView", "Render");
}

ZhqVector3 WorldView_GetSunDirection()
{
    // Straight up and of unit length. WorldView_Render hands the same value to the previewer.
    return {0.0f, 0.0f, 1.0f};
}

bool WorldView_PostLoadUpdate(uint32_t worker, float frameTime)
{
    (void)worker;
    (void)frameTime;
    // Recorded before the countdown is tested, so the trace also has the calls that return false.
    Platform::StandInTrace::Record("WorldView", "PostLoadUpdate");
    // After a Create the calls return true, true, then false until the next Create. The test keeps
    // the count from going below 0.
    if (g_iPostLoadFramesLeft <= 0)
        return false;
    --g_iPostLoadFramesLeft;
    return true;
}

void WorldView_Shutdown()
{
    Platform::StandInTrace::Record("WorldView", "Shutdown");
}

void WorldView_OnDebugConsoleCommand(const char* line)
{
    // A null line is recorded as an empty one. The joined string is a temporary that lives until
    // Record returns, so its pointer is good for the call only.
    Platform::StandInTrace::Record("WorldView", (std::string("Console ") + (line ? line : "")).c_str());
}

void WorldView_CompleteRenderView(RenderView& view)
{
    (void)view;
}

void WorldView_Load(uint32_t worker, const RenderSettings* settings, const WorldViewSystems& systems)
{
    (void)worker;
    (void)settings;
    (void)systems;
    // No effect system, unit context or shadow targets yet: the previewer gets an empty setup.
    Graphics::UnitPreview_Load(Graphics::UnitPreviewSetup{});
    Platform::StandInTrace::Record("WorldView", "Load");
}

void WorldView_Init()
{
    Graphics::UnitPreview_Reset();
    Platform::StandInTrace::Record("WorldView", "Init");
}

void WorldView_RegisterArtDefConsumers(ArtDefManager& manager)
{
    Graphics::UnitPreview_RegisterArtDefConsumers(manager);
    Platform::StandInTrace::Record("WorldView", "RegisterArtDefConsumers");
}

void WorldView_UpdateGraphicsOptions(const RenderSettings* oldSettings, const RenderSettings* newSettings,
                                     const WorldGrid& grid)
{
    (void)oldSettings;
    (void)newSettings;
    (void)grid;
    Platform::StandInTrace::Record("WorldView", "UpdateGraphicsOptions");
}

void WorldView_OnBeginContentHotload(uint32_t worker)
{
    (void)worker;
    Platform::StandInTrace::Record("WorldView", "OnBeginContentHotload");
}

void WorldView_OnEndContentHotload(uint32_t worker)
{
    (void)worker;
    Platform::StandInTrace::Record("WorldView", "OnEndContentHotload");
}

namespace
{
// Main thread only, like the UI that sets it.
struct AmbientTimeOfDay
{
    float value = 0.0f;
    float speed = 0.0f;
    bool animating = false;
};

// One state for the process. The setters store what they are given without a range check, and
// nothing here advances the value, whatever speed and animating say.
AmbientTimeOfDay& TimeOfDay()
{
    static AmbientTimeOfDay state;
    return state;
}
} // namespace

float WorldView_GetAmbientTimeOfDay()
{
    return TimeOfDay().value;
}

float WorldView_GetAmbientTimeOfDaySpeed()
{
    return TimeOfDay().speed;
}

bool WorldView_IsAmbientTimeOfDayAnimating()
{
    return TimeOfDay().animating;
}

void WorldView_SetAmbientTimeOfDay(float value)
{
    TimeOfDay().value = value;
    Platform::StandInTrace::Record("WorldView", "SetAmbientTimeOfDay");
}

void WorldView_SetAmbientTimeOfDaySpeed(float speed)
{
    TimeOfDay().speed = speed;
    Platform::StandInTrace::Record("WorldView", "SetAmbientTimeOfDaySpeed");
}

void WorldView_SetAmbientTimeOfDayAnimating(bool animating)
{
    TimeOfDay().animating = animating;
    Platform::StandInTrace::Record("WorldView", "SetAmbientTimeOfDayAnimating");
}

float WorldView_GetRenderedTimeOfDay()
{
    // The stand-in renders the ambient time at once.
    return TimeOfDay().value;
}

void WorldView_GetTerrainCounters(uint32_t& bakes, uint32_t& copies)
{
    bakes = 0;
    copies = 0;
}

const WorldViewVFXStatistics& WorldView_GetVFXStatistics()
{
    // Static, so the returned reference outlives the call; it is const and keeps its defaults.
    static const WorldViewVFXStatistics statistics;
    return statistics;
}
