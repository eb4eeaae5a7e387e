// Creation and release of the world view's render targets, and the resolution handler.
#include "Graphics/WorldView/WorldViewRenderTargets.h"

#include "Graphics/WorldView/WorldViewRender.h"

#include "Events/Events_Base.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/SceneConstants.h"
#include "Graphics/WorldView/WorldViewComposite.h"
#include "Graphics/WorldView/WorldView.h"

#include <algorithm>

namespace
{
// Every pass of a frame lands in the main stream: room for the fixed order of steps, with the
// model passes' sets per row and map copy.
constexpr Graphics::CommandStreamDesc kMainStreamDesc = {20, 0, 0, 64u << 10, 256, 0, 0, 0, 0};
// Slots times slices must fill exactly the entries of `derived` before kEnvironmentView: 4 x 5 =
// 20. Changing either count moves the environment and lighting views away from their named
// indices.
constexpr uint32_t kSlotsOfFive = 4;
constexpr uint32_t kSlices = 5;
constexpr uint32_t kShadowDepthDisplaysPerFrame = 2;

// Turns a signed size into a texture side of at least 1, so no target is asked for with an empty
// or negative side: 0 and -5 give 1, 1024 stays 1024.
uint32_t Side(int32_t size)
{
    return size < 2 ? 1u : static_cast<uint32_t>(size);
}

uint16_t MakeTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t mips, const char* name)
{
    Graphics::RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.mipCount = mips;
    desc.arraySize = 1;
    desc.samples = 1;
    return Graphics::Renderer::CreateRenderTexture(desc, name, 0);
}

// Zeroing the caller's handle through the reference makes a second release of it do nothing.
void Release(uint16_t& texture)
{
    if (texture)
        Graphics::Renderer::ReleaseTexture(texture);
    texture = 0;
}
} // namespace

WorldViewRenderTargets& WorldView_GetRenderTargets()
{
    static WorldViewRenderTargets targets;
    return targets;
}

// Fills the one shared instance and overwrites its handles without releasing them, so
// WorldView_ReleaseRenderTargets has to run before a second call.
bool WorldView_CreateRenderTargets(const WorldViewTargetSetup& setup)
{
    WorldViewRenderTargets& t = WorldView_GetRenderTargets();
    const uint32_t overlay = Side(setup.overlaySize), mask = Side(setup.maskSize);
    t.primaryOverlay = MakeTarget(overlay, overlay, WorldViewRenderTargets::kOverlayFormat, 0, "PrimaryOverlay");
    t.fowMask = MakeTarget(mask, mask, WorldViewRenderTargets::kMaskFormat, 1, "FOWMask");
    t.terrainHeightMask = MakeTarget(mask, mask, WorldViewRenderTargets::kHeightMaskFormat, 1, "TerrainHeightMask");
    const bool screen = setup.screenSpaceOverlay;
    // With the flag off the texture is still made, at 1 x 1, so the handle is not left at 0, which
    // the result below would count as a failure.
    t.screenSpaceOverlay = MakeTarget(screen ? Side(setup.width) : 1, screen ? Side(setup.height) : 1,
                                      WorldViewRenderTargets::kScreenSpaceFormat, 1, "ScreenSpaceOverlay");

    const RenderGlobals::Targets& globals = RenderGlobals::AcquireTargets();
    uint32_t next = 0;
    for (uint32_t slot = 0; slot < kSlotsOfFive; ++slot)
        for (uint32_t slice = 0; slice < kSlices; ++slice)
        {
            Graphics::TextureViewDesc view;
            view.firstSlice = slice;
            view.sliceCount = 1;
            view.firstMip = slot;
            view.mipCount = 1;
            // `next` advances even when the shared texture is absent and 0 is stored, which keeps
            // the indices fixed: slot 2, slice 3 is always entry 2 x 5 + 3 = 13, a view of mip 2
            // of slice 3.
            t.derived[next++] = globals.shared[0] ? Graphics::Renderer::CreateTextureView(globals.shared[0], view) : 0;
        }
    // `next` is 20 on entry, so shared texture 1 lands at kEnvironmentView and shared texture 2 at
    // kLightingView.
    for (uint32_t single = 1; single <= 2; ++single)
        t.derived[next++] =
            globals.shared[single] ? Graphics::Renderer::CreateTextureView(globals.shared[single], {}) : 0;

    t.mainStream = Graphics::CommandStream::Create(kMainStreamDesc, 0);
    for (uint16_t& set : t.cascadeConstants)
        set = Graphics::Renderer::CreateConstantSet(3, 112);
    t.sceneConstants = Graphics::Renderer::CreateConstantSet(3, sizeof(SceneConstants));
    t.viewConstants = Graphics::Renderer::CreateConstantSet(3, sizeof(WorldViewViewRecord));
    for (uint32_t i = 0; i < 2; ++i)
        t.objects[i] = Graphics::Renderer::CreateCommandStreamNode({i == 0 ? 20u : 1u, 0, 0});
    t.depthResolver.Create(1);
    t.shadowDepthDisplay.Create(kShadowDepthDisplaysPerFrame);
    // Only the four own targets and the main stream decide the result; a derived view, constant
    // set or stream node left at 0 does not make it false. On false, whatever was made stays held
    // until the release.
    return t.primaryOverlay && t.fowMask && t.terrainHeightMask && t.screenSpaceOverlay && t.mainStream;
}

namespace
{
// Drops both textures before the depth target that one of them was made from. The main depth
// itself is not released here, only the texture made of it. Clearing `resolvedFor` and the size
// makes the next prepare build everything again.
void ReleaseResolvedDepth(WorldViewRenderTargets& t)
{
    for (uint16_t* texture : {&t.resolvedDepthTexture, &t.mainDepthTexture})
    {
        if (*texture)
            Graphics::Renderer::ReleaseTexture(*texture);
        *texture = 0;
    }
    if (t.resolvedDepth)
        Graphics::Renderer::ReleaseDepthTarget(t.resolvedDepth);
    t.resolvedDepth = t.resolvedFor = 0;
    t.resolvedSize[0] = t.resolvedSize[1] = 0;
}
} // namespace

bool WorldView_PrepareResolvedDepth(uint16_t mainDepth, uint32_t width, uint32_t height)
{
    WorldViewRenderTargets& t = WorldView_GetRenderTargets();
    // Nothing is rebuilt while depth handle and size are unchanged. The test of `resolvedDepth`
    // matters after a release: the stored handle and size are then 0, and a call with 0, 0, 0
    // would otherwise match and report success.
    if (t.resolvedFor == mainDepth && t.resolvedSize[0] == width && t.resolvedSize[1] == height && t.resolvedDepth)
        return true;
    // The old targets go before the arguments are checked, so a call with a zero depth or size
    // also leaves nothing behind from the former depth.
    ReleaseResolvedDepth(t);
    if (mainDepth == 0 || width == 0 || height == 0)
        return false;
    Graphics::DepthTargetDesc desc;
    desc.width = width;
    desc.height = height;
    t.resolvedDepth = Graphics::Renderer::CreateDepthTarget(desc, 0);
    t.resolvedDepthTexture =
        t.resolvedDepth ? Graphics::Renderer::CreateTextureFromDepthTarget(t.resolvedDepth, "Resolved Depth") : 0;
    t.mainDepthTexture = Graphics::Renderer::CreateTextureFromDepthTarget(mainDepth, "Main Depth Source");
    // One failure gives up all three, so the set is either complete or empty; the stored handle
    // and size stay 0 and the next call tries again.
    if (!t.resolvedDepth || !t.resolvedDepthTexture || !t.mainDepthTexture)
    {
        ReleaseResolvedDepth(t);
        return false;
    }
    t.resolvedFor = mainDepth;
    t.resolvedSize[0] = width;
    t.resolvedSize[1] = height;
    return true;
}

// Each handle is tested and cleared, so targets that a failed creation left at 0 are passed over.
void WorldView_ReleaseRenderTargets()
{
    WorldViewRenderTargets& t = WorldView_GetRenderTargets();
    Release(t.primaryOverlay);
    Release(t.terrainHeightMask);
    Release(t.fowMask);
    Release(t.screenSpaceOverlay);
    for (uint16_t& handle : t.derived)
        Release(handle);
    for (Graphics::CommandStreamNode*& object : t.objects)
    {
        if (object)
            Graphics::Renderer::ReleaseCommandStreamNode(object);
        object = nullptr;
    }
    if (t.mainStream)
        Graphics::CommandStream::Destroy(t.mainStream);
    t.mainStream = nullptr;
    t.depthResolver.Destroy();
    t.shadowDepthDisplay.Destroy();
    ReleaseResolvedDepth(t);
    WorldView_ReleaseComposite();
    // The four cascade sets are named one by one, so a longer `cascadeConstants` needs its new
    // entries added here.
    for (uint16_t* set : {&t.cascadeConstants[0], &t.cascadeConstants[1], &t.cascadeConstants[2],
                          &t.cascadeConstants[3], &t.sceneConstants, &t.viewConstants})
    {
        if (*set)
            Graphics::Renderer::ReleaseConstantSet(*set);
        *set = 0;
    }
}

void WorldView_ResizePrimaryOverlay(int32_t size)
{
    WorldViewRenderTargets& t = WorldView_GetRenderTargets();
    // A size that arrives before creation is dropped, since creation takes its own from the
    // set-up.
    if (!t.primaryOverlay)
        return;
    Graphics::RenderTextureDesc desc;
    desc.width = desc.height = Side(size);
    desc.format = WorldViewRenderTargets::kOverlayFormat;
    desc.mipCount = 0;
    Graphics::Renderer::RecreateRenderTexture(t.primaryOverlay, desc, "PrimaryOverlay", 0);
}

void WorldView_ResizeScreenSpaceOverlay(int32_t width, int32_t height)
{
    WorldViewRenderTargets& t = WorldView_GetRenderTargets();
    if (!t.screenSpaceOverlay)
        return;
    Graphics::RenderTextureDesc desc;
    desc.width = Side(width);
    desc.height = Side(height);
    desc.format = WorldViewRenderTargets::kScreenSpaceFormat;
    desc.mipCount = 1;
    Graphics::Renderer::RecreateRenderTexture(t.screenSpaceOverlay, desc, "ScreenSpaceOverlay", 0);
}

void WorldView_OnResolutionChanged(const void* payload)
{
    if (!payload)
        return;
    // The payload is untyped and the cast unchecked, so this handler may be subscribed to the
    // ResolutionChanged event only.
    const auto& record = *static_cast<const LocalMachineEvent::ResolutionChanged::Data*>(payload);
    // The resolved depth needs no call here: WorldView_PrepareResolvedDepth compares the size it
    // is given and rebuilds by itself.
    WorldView_ResizeScreenSpaceOverlay(record.m_iWidth, record.m_iHeight);
}
