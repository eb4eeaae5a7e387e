#pragma once
// The leader screen: shows another player's leader as an animated figure before an animated
// background, or, with three-dimensional leaders off or without art, a still picture chosen
// by the requested animation (fallback mode). Reads the "Leaders", "LeaderLighting" and
// "LeaderFallback" art, reports animation changes and ends as local-machine events, and
// answers the "colorkey" and "toggle leaderao" console commands. Module-level state; the
// main thread only, except LeaderScreen_Setup on the start-up job.
#include <cstdint>

class ArtDefManager;
class AssetLibrary;
struct BloomMipChain;
struct LeaderHeadEntry;
struct LeaderLightRigEntry;
struct LeaderFallbackEntry;
struct LeaderSceneRenderer;
namespace AssetObjects
{
class ArtDefSet;
}
namespace KilnUI
{
class ControlBase;
class ImageControl;
} // namespace KilnUI

// What the UI asks of an animation request.
struct LeaderAnimationOptions
{
    bool hasBlendTime = false;
    bool hasLoop = false;
    bool loop = false;
    float blendTime = 0.0f;
};

// The frame's targets as the game view gives them.
struct LeaderScreenFrame
{
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t sampleCount = 1;
    uint16_t mainColor = 0;
    uint16_t mainDepth = 0;
    uint16_t mainDepthView = 0;
    uint16_t resolveTarget = 0;
    uint16_t singleDepth = 0;
    uint16_t singleDepthView = 0;
    uint16_t finalOutput = 0;
};

// Names longer than this, or not UTF-8, are refused as unknown names.
inline constexpr uint32_t kLeaderNameCapacity = 256;

// Camera set-up of the game view: the three registries and the "LeaderFallback" consumer.
void LeaderScreen_RegisterArt(ArtDefManager& manager);
// World-view set-up: stores the quality and loads the leader art once when it is not 0.
void LeaderScreen_SetupQuality(ArtDefManager* manager, int32_t quality);
void LeaderScreen_UpdateQuality(int32_t quality);
// True when the quality is not 0 and the leader art was never loaded.
bool LeaderScreen_QualityRequiresRestart(int32_t quality);
// Game-view set-up: handlers, the renderer and its shared resources (quality 0 leaves the
// screen disabled). options[0] is the quality.
void LeaderScreen_Setup(uint32_t worker, const int32_t* options, uint16_t shadowTexture, uint16_t shadowDepth);
void LeaderScreen_ShowLeader(bool show, bool startLeaderState, const char* leaderName);
void LeaderScreen_PlayAnimation(const char* animation, int32_t ignored, const LeaderAnimationOptions* options);
bool LeaderScreen_IsLeaderAnimated(const char* leaderName);
// In UI units; scaled to pixels here.
void LeaderScreen_SetPosition(int32_t x, int32_t y);
void LeaderScreen_SetImageControl(KilnUI::ImageControl* control);
void LeaderScreen_SetSceneControl(KilnUI::ControlBase* control);
void LeaderScreen_SetBloomEnabled(bool enabled);
void LeaderScreen_Update(float timeStep);
void LeaderScreen_Render(uint32_t worker, const LeaderScreenFrame& frame, const BloomMipChain* bloom);
// End of a game: the shown leader is unloaded.
void LeaderScreen_Shutdown();
// World-view shut-down: the handlers, the renderer and its shared resources go.
void LeaderScreen_ShutdownWorldView();

// Where the module finds and loads its entries; the defaults use the three registries and the
// leader libraries. Tests give their own.
struct LeaderScreenEntries
{
    LeaderHeadEntry* (*findLeader)(uint32_t nameHash);
    LeaderLightRigEntry* (*findLightRig)(uint32_t nameHash);
    LeaderFallbackEntry* (*findFallback)(uint32_t nameHash);
    void (*makeLeaderResident)(LeaderHeadEntry& entry, uint32_t detailLevel);
    void (*evictLeader)(LeaderHeadEntry& entry);
    void (*makeFallbackResident)(LeaderFallbackEntry& entry);
    void (*releaseFallback)(LeaderFallbackEntry& entry);
};
void LeaderScreen_SetEntries(const LeaderScreenEntries* entries);
// The registry of a class name ("Leader", "LeaderLighting", "LeaderFallback"); null for others.
AssetLibrary* LeaderScreen_GetRegistry(const char* className);

// The consumers' configure steps, as the art-definition passes run them.
void LeaderScreen_ConfigureLeaders(const AssetObjects::ArtDefSet& set);
void LeaderScreen_ConfigureFallbacks(const AssetObjects::ArtDefSet& set);
// The console handler's work on one input line.
void LeaderScreen_RunConsoleCommand(const char* text);

// A read-only view of the module for tests and the console.
struct LeaderScreenView
{
    int32_t quality;
    bool disabled;
    bool fallbackMode;
    bool artLoaded;
    bool finishedLoadingReported;
    uint32_t leaderRecords;
    uint32_t fallbackRecords;
    uint32_t fallbackLeaderHash;
    const char* fallbackLeaderName;
    const LeaderFallbackEntry* currentFallback;
    const char* currentAnimation; // "" when none
    const char* previousAnimation;
    float duration;
    float position;
    LeaderSceneRenderer* renderer;
    const KilnUI::ImageControl* imageControl;
    const KilnUI::ControlBase* sceneControl;
    // The last animation request passed on, and the last position in pixels.
    uint32_t requestTarget;
    uint32_t requestSource;
    uint8_t requestFlags;
    float requestFade;
    float screenPosition[2];
};
LeaderScreenView LeaderScreen_GetView();
// Tests: forgets every record, flag and name (the renderer must be gone).
void LeaderScreen_ResetForTests();
