/*
 * Records leader screen calls as trace text and keeps the little state that the UI queries read
 * back. Load and SetQuality set the quality, which gates the animation query, while Load alone can
 * mark the art as loaded. The position and control accessors touch only the shared state and leave
 * no trace. That state lives in one function-local static, so it lasts until the program ends or
 * the test reset replaces it.
 */
#include "Graphics/Scene/LeaderScreen.h"

#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"

#include <cstdio>
#include <set>
#include <string>

namespace
{
struct LeaderState
{
    int32_t quality = 0;
    // Set by a Load with nonzero quality; Unload and SetQuality leave it as it is.
    bool artLoaded = false;
    int32_t x = 0;
    int32_t y = 0;
    void* imageControl = nullptr;
    void* sceneControl = nullptr;
    // Name hashes, not names: two names with the same hash would count as one leader.
    std::set<uint32_t> animated;
};

// Built on first use, not at load.
LeaderState& State()
{
    static LeaderState state;
    return state;
}
} // namespace

void LeaderScreen_Show(bool show, bool flag, const char* leaderName)
{
    (void)flag;
    (void)leaderName;
    Platform::StandInTrace::Record("LeaderScreen", show ? "Show" : "Hide");
}

void LeaderScreen_Update(float totalTime, float frameTime)
{
    (void)totalTime;
    (void)frameTime;
    Platform::StandInTrace::Record("LeaderScreen", "Update");
}

void LeaderScreen_Render(uint32_t worker)
{
    (void)worker;
    Platform::StandInTrace::Record("LeaderScreen", "Render");
}

void LeaderScreen_ReleaseLeaders()
{
    Platform::StandInTrace::Record("LeaderScreen", "ReleaseLeaders");
}

void LeaderScreen_Load(uint32_t worker, int32_t quality, uint16_t firstLightingHandle,
                       uint16_t secondLightingHandle)
{
    (void)worker;
    State().quality = quality;
    // A later Load at quality 0 does not clear the flag, since the art counts as loaded for the
    // whole run.
    if (quality != 0)
        State().artLoaded = true;
    char what[96];
    std::snprintf(what, sizeof what, "Load quality=%d lighting=%u,%u", quality, unsigned(firstLightingHandle),
                  unsigned(secondLightingHandle));
    Platform::StandInTrace::Record("LeaderScreen", what);
}

void LeaderScreen_Unload()
{
    Platform::StandInTrace::Record("LeaderScreen", "Unload");
}

void LeaderScreen_SetQuality(int32_t quality)
{
    State().quality = quality;
    char what[48];
    std::snprintf(what, sizeof what, "SetQuality %d", quality);
    Platform::StandInTrace::Record("LeaderScreen", what);
}

void LeaderScreen_RegisterArtDefConsumers()
{
    Platform::StandInTrace::Record("LeaderScreen", "RegisterArtDefConsumers");
}

void LeaderScreen_PlayAnimation(const char* animation, const LeaderAnimationOptions& options)
{
    char what[320];
    // The name is cut at 200 characters so that the options after it still fit in the buffer. A
    // null name is traced as empty.
    std::snprintf(what, sizeof what, "PlayAnimation %.200s blend=%d:%g loop=%d:%d", animation ? animation : "",
                  int(options.hasBlendTime), double(options.blendTime), int(options.hasLoop), int(options.loop));
    Platform::StandInTrace::Record("LeaderScreen", what);
}

bool LeaderScreen_IsLeaderAnimated(const char* leaderTypeName)
{
    // The quality test hides the table without emptying it, so marked leaders count as animated
    // again once the quality is nonzero.
    if (!leaderTypeName || State().quality == 0)
        return false;
    return State().animated.count(Platform::HashString(leaderTypeName)) != 0;
}

bool LeaderScreen_QualityRequiresRestart(int32_t quality)
{
    // After Load with quality 0, asking about 2 gives true, even once SetQuality(2) has run. After
    // Load with quality 1 it gives false.
    return quality != 0 && !State().artLoaded;
}

void LeaderScreen_SetPosition(int32_t x, int32_t y)
{
    State().x = x;
    State().y = y;
}

void LeaderScreen_GetPosition(int32_t& x, int32_t& y)
{
    x = State().x;
    y = State().y;
}

void LeaderScreen_SetAnimatedForTests(const char* leaderTypeName)
{
    State().animated.insert(Platform::HashString(leaderTypeName));
}

void LeaderScreen_ResetForTests()
{
    // Assigning a fresh state also clears the two control pointers and the art-loaded flag.
    State() = LeaderState{};
}

void LeaderScreen_SetImageControl(void* control)
{
    State().imageControl = control;
}

void LeaderScreen_SetSceneControl(void* control)
{
    State().sceneControl = control;
}

void* LeaderScreen_GetImageControl()
{
    return State().imageControl;
}

void* LeaderScreen_GetSceneControl()
{
    return State().sceneControl;
}
