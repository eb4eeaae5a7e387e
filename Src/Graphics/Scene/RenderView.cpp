#include "Graphics/Scene/RenderView.h"

#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/WorldGrid.h"

#include "Platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
constexpr char16_t kLog[] = u"Renderer.log";

enum ViewFault : uint32_t
{
    kFaultCamera = 1u << 0,
    kFaultTarget = 1u << 1,
    kFaultNoGround = 1u << 2,
};

// One line per cause and run: a broken camera would otherwise log every frame.
void LogViewFaultOnce(ViewFault fault, const char* text)
{
    static std::atomic<uint32_t> logged{0};
    if ((logged.fetch_or(fault) & fault) == 0)
        Platform::LogLinePrintf(kLog, " World view: %s\r\n", text);
}
} // namespace

bool RenderView::Build(RenderView& out, int32_t width, int32_t height, const CameraInputs& camera,
                       double totalTime, float frameTime, const WorldGrid& grid,
                       const ZhqVector3& sunDirection, uint32_t flags)
{
    (void)grid;
    out.view = camera.view;
    out.projection = camera.projection;
    out.zoom = camera.zoom;
    out.cameraTransition = camera.transition;
    out.cameraSpansMap = camera.spansMap;
    out.nearValue = camera.nearValue;
    out.farValue = camera.farValue;
    out.totalTime = totalTime;
    out.frameTime = frameTime;
    out.sunDirection = sunDirection;
    out.flags = flags;
    out.width = width;
    out.height = height;
    // The eye is where the view's inverse takes the origin: its last row. A view without an
    // inverse (not a camera) leaves the eye at the origin.
    float determinant = 0.0f;
    ZhqMatrixRow cameraToWorld;
    ZhqMatrixRow::Inverse(cameraToWorld, &determinant, camera.view);
    out.eyePosition = determinant != 0.0f && std::isfinite(determinant)
                          ? ZhqVector3{cameraToWorld.mRow3.x, cameraToWorld.mRow3.y, cameraToWorld.mRow3.z}
                          : ZhqVector3{0.0f, 0.0f, 0.0f};
    const ZhqMatrixRow viewProjection = ZhqMatrixRow::Multiply(camera.view, camera.projection);
    for (ZhqMatrixRow& cascade : out.cascadeProjections)
        cascade = viewProjection;
    ++out.builds;

    out.wrapWidth = WorldWrapWidth(grid);
    out.firstCopy = out.lastCopy = 0;
    out.visibleRegion = {};
    if (!IsFiniteMatrix(viewProjection))
    {
        LogViewFaultOnce(kFaultCamera, "camera matrix not finite, the last frame's view is kept");
        return false;
    }
    // A run without targets (headless) still has a camera; it just has no pixels to show.
    if (width <= 0 || height <= 0)
    {
        LogViewFaultOnce(kFaultTarget, "zero-sized target, no ground is drawn");
        return true;
    }
    out.visibleRegion = ComputeVisibleRegion(viewProjection, grid);
    if (out.visibleRegion.IsEmpty())
    {
        LogViewFaultOnce(kFaultNoGround, "the camera sees no part of the map");
        return true;
    }
    if ((flags & kFlagNoWrap) == 0)
    {
        const WrapCopies copies = FindWrapCopies(out.visibleRegion, out.wrapWidth, grid.boundsMax.x);
        out.firstCopy = copies.first;
        out.lastCopy = copies.last;
    }
    return true;
}

uint32_t RenderView::GetWrapCopyCount() const
{
    return WrapCopyCount({firstCopy, lastCopy});
}

void RenderView::GetWrapCopyOffset(float out[2], uint32_t i) const
{
    out[0] = static_cast<float>(firstCopy + static_cast<int32_t>(i)) * wrapWidth;
    out[1] = 0.0f;
}

void RenderView::GetWrapTranslation(ZhqMatrixRow& out, uint32_t i) const
{
    float offset[2];
    GetWrapCopyOffset(offset, i);
    ZhqMatrixRow::Translation(out, offset[0], 0.0f, 0.0f);
}

float RenderView::GetCascadeSplitDistance(int32_t i) const
{
    constexpr float kSplits[kMaxShadowCascades] = {500.0f, 1200.0f, 2500.0f, 5000.0f};
    return i >= 0 && i < kMaxShadowCascades ? kSplits[i] : 0.0f;
}

int32_t RenderView::GetShadowCascadeCount() const
{
    return std::clamp(shadowCascadeCount, 0, kMaxShadowCascades);
}

const ZhqMatrixRow& RenderView::GetCascadeProjection(int32_t i) const
{
    return cascadeProjections[std::clamp(i, 0, kMaxShadowCascades - 1)];
}

bool RenderView::BuildCullingVolumes(CullingVolumeSet& volumes, bool includeShadowCasters, float splitOverlap,
                                     bool splitRequested) const
{
    (void)splitOverlap;
    (void)splitRequested;
    volumes.Reset();
    for (int32_t i = 0, n = GetShadowCascadeCount(); i < n; ++i)
    {
        volumes.SetFromMatrix(static_cast<uint32_t>(4 * i), cascadeProjections[i]);
        if (includeShadowCasters && (shadowVolumeMask >> i & 1u) != 0)
            volumes.SetFromMatrix(static_cast<uint32_t>(4 * i + 2), shadowProjections[i]);
    }
    return false;
}
