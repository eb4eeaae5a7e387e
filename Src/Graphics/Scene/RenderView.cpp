#include "Graphics/Scene/RenderView.h"

#include "Graphics/Scene/CullingVolumeSet.h"

#include <algorithm>
#include <cmath>

void RenderView::Build(RenderView& out, int32_t width, int32_t height, const CameraInputs& camera,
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
