#pragma once
// The world view's own render targets ("PrimaryOverlay", "FOWMask", "TerrainHeightMask",
// "ScreenSpaceOverlay"), the handles it derives from the render globals' shared textures, its
// two prepared render objects and the main command stream every pass of a frame goes into.
// Created at load and released at unload, never while a frame renders.
#include "Graphics/Scene/Blitter.h"
#include "Graphics/Scene/Lighting/DepthResolver.h"

#include <cstdint>

namespace Graphics
{
class CommandStream;
class CommandStreamNode;
} // namespace Graphics

struct WorldViewRenderTargets
{
    static constexpr uint32_t kOverlayFormat = 29;
    static constexpr uint32_t kMaskFormat = 28;
    static constexpr uint32_t kHeightMaskFormat = 49;
    static constexpr uint32_t kScreenSpaceFormat = 29;
    static constexpr uint32_t kDerivedHandles = 22;

    uint16_t primaryOverlay = 0;
    uint16_t fowMask = 0;
    uint16_t terrainHeightMask = 0;
    uint16_t screenSpaceOverlay = 0;
    // Four slots of five views of the first shared texture, then one of each of the others
    // (the environment, then the lighting texture).
    static constexpr uint32_t kEnvironmentView = 20, kLightingView = 21;
    uint16_t derived[kDerivedHandles] = {};
    Graphics::CommandStreamNode* objects[2] = {nullptr, nullptr};
    Graphics::CommandStream* mainStream = nullptr;
    // The frame's constant records: one AO light record per shadow cascade, the main view's
    // scene and view records.
    uint16_t cascadeConstants[4] = {};
    uint16_t sceneConstants = 0;
    uint16_t viewConstants = 0;
    // The frame's one linear depth resolve after the opaque passes, on a stream of its own. It
    // reads the main depth through a texture of it and writes a single-sample target of its own
    // (the main depth stays the depth the later passes test against); the water reads the
    // resolved depth's texture. Made for the main depth and size named, again when they change.
    Lighting::DepthResolver depthResolver;
    // The console's shadow-depth display: the shadow map copied into a corner of the frame.
    Blitter shadowDepthDisplay;
    uint16_t resolvedDepth = 0;
    uint16_t resolvedDepthTexture = 0;
    uint16_t mainDepthTexture = 0;
    uint16_t resolvedFor = 0;
    uint32_t resolvedSize[2] = {};
};

// The resolve's targets for this main depth at this size; false when one cannot be made.
bool WorldView_PrepareResolvedDepth(uint16_t mainDepth, uint32_t width, uint32_t height);

// What the targets are sized from: the set-up's overlay and mask sizes (below 2 give 1), the
// screen-space overlay flag and the back buffer.
struct WorldViewTargetSetup
{
    int32_t overlaySize = 0;
    int32_t maskSize = 0;
    bool screenSpaceOverlay = false;
    int32_t width = 1;
    int32_t height = 1;
};

WorldViewRenderTargets& WorldView_GetRenderTargets();
bool WorldView_CreateRenderTargets(const WorldViewTargetSetup& setup);
void WorldView_ReleaseRenderTargets();
// "PrimaryOverlay" again at size x size (below 2: 1), with its full mip chain.
void WorldView_ResizePrimaryOverlay(int32_t size);
