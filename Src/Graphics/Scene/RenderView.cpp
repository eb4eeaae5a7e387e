/*
 * Builds a complete view record from a camera, a target and a light, then serves it to the passes
 * as matrices, map copy offsets and shader constants. Both builders share the camera matrices,
 * then choose their regions and derive the overlay and light matrices from those. Matrices are
 * chained, so each product must exist before the ones built from it, and the scene box must be set
 * before the light is fitted. Bloom, exposure, fog and lighting are reset by the builders, in part
 * or whole, so their real values have to be written afterwards. UpdateLightView may later refit
 * the light, before the constants are filled.
 */
#include "Graphics/Scene/RenderView.h"

#include "Graphics/Scene/WorldGrid.h"

#include "Platform/Log.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
constexpr char16_t kLog[] = u"Renderer.log";

// One bit per cause, so a single atomic word can remember which have been logged.
enum ViewFault : uint32_t
{
    kFaultCamera = 1u << 0,
    kFaultTarget = 1u << 1,
    kFaultNoGround = 1u << 2,
    kFaultLight = 1u << 3,
};

// One line per cause and run: a broken camera would otherwise log every frame.
void LogViewFaultOnce(ViewFault fault, const char* text)
{
    static std::atomic<uint32_t> logged{0};
    // fetch_or returns the word as it was before, so when two threads report the same fault at
    // once, only one finds the bit clear and logs.
    if ((logged.fetch_or(fault) & fault) == 0)
        Platform::LogLinePrintf(kLog, " Render view: %s\r\n", text);
}

// The shadow fit divides by the light's z: a light that does not shine down (or is not a
// number) is taken as straight overhead.
ZhqVector3 ShiningDown(const ZhqVector3& d)
{
    // A NaN z already fails the comparison with 0; isfinite is still needed for an infinite z and
    // for x and y. A good direction is returned as it came, without normalising.
    if (d.z > 0.0f && std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z))
        return d;
    LogViewFaultOnce(kFaultLight, "light direction does not point up, lit from straight above");
    return {0.0f, 0.0f, 1.0f};
}

void CopyVector(float* out, const ZhqVector3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// What both builders set the same way: step 1 but the flags, id and light view, and step 2.
void InitCommon(RenderView& out, const ViewTargetDesc& target, const RenderViewCamera& camera, double time,
                float frameTime)
{
    out.totalTime = time;
    out.frameTime = frameTime;
    out.strategicTiltScale = 1.0f;
    out.zoom = camera.zoom;
    out.nearValue = camera.nearValue;
    out.farValue = camera.farValue;
    std::memset(out.reserved, 0, sizeof out.reserved);
    std::memset(out.fogParams, 0, sizeof out.fogParams);
    out.lightDirection = {};
    out.bloomWidth = out.bloomStrength = out.bloomThreshold = 0.0f;
    out.exposureScale = 1.0f;
    out.target = target;
    // Only these four vectors are cleared. The shadow map size, radiance, scene exposure and
    // colour keys keep what the record held until the lighting is copied in.
    out.lighting.sunColor = out.lighting.lightDirection = out.lighting.skyColor = out.lighting.fogOfWarTint = {};

    out.view = camera.view;
    out.projection = camera.projection;
    // Row-vector order: a point goes through the view first, then the projection. The inverses and
    // the texture and pixel matrices below all start from this product or from the view.
    ZhqMatrixRow::Multiply(out.viewProjection, out.view, out.projection);
    ZhqMatrixRow::InverseRigid(out.camera, out.view);
    ZhqMatrixRow::Inverse(out.inverseViewProjection, out.viewProjection);
    const ZhqMatrixRow toTexture = ZhqMatrixRow::Multiply(out.viewProjection, ClipToTextureMatrix());
    ZhqMatrixRow pixels;
    ZhqMatrixRow::Scaling(pixels, static_cast<float>(target.width), static_cast<float>(target.height), 1.0f);
    // Scaling by the target size turns texture coordinates into pixels: u 0.5 on a target 1920
    // wide lands at 960. The inverse below is taken without this scale, so textureToWorld expects
    // texture coordinates, not pixels.
    ZhqMatrixRow::Multiply(out.screen, toTexture, pixels);
    ZhqMatrixRow::Inverse(out.textureToWorld, toTexture);
}

// Overlay translation, view-projection and sampling of the overlay region.
void BuildOverlayMatrices(RenderView& out)
{
    const ViewRegion& r = out.overlayRegion;
    // Moves the region's centre to the origin, as the projection below is given only a width and a
    // height. A region from x 100 to 300 shifts by -200 and spans -100 to 100, matching the width
    // of 200.
    ZhqMatrixRow::Translation(out.overlayTranslation, -(r.minX + r.maxX) * 0.5f, -(r.minY + r.maxY) * 0.5f, -2.0f);
    ZhqMatrixRow ortho;
    ZhqMatrixRow::Ortho(ortho, r.maxX - r.minX, r.maxY - r.minY, 1.0f, 5000.0f);
    ZhqMatrixRow::Multiply(out.overlayViewProjection, out.overlayTranslation, ortho);
    ZhqMatrixRow::Multiply(out.overlaySampling, out.overlayViewProjection, ClipToTextureMatrix());
}

// Light matrix, shadow sampling and light look-at over the light fit region.
void BuildLightMatrices(RenderView& out, const ZhqVector3& direction)
{
    // The fit takes its height range from sceneMin.z and sceneMax.z, so a builder must set the
    // scene box before it calls this.
    out.FitLightProjection(out.lightMatrix, direction, out.lightFitRegion, 1.0f);
    ZhqMatrixRow::Multiply(out.shadowSampling, out.lightMatrix, ClipToTextureMatrix());
    out.BuildLightLookAt(out.lightLookAt, direction, out.lightFitRegion);
    ZhqMatrixRow::Inverse(out.inverseShadowSampling, out.shadowSampling);
}

// The world centre of the hex a world point lies in.
ZhqVector2 HexCentreAt(const WorldGrid& grid, float x, float y)
{
    ZhqVector4 cube = ZhqMatrixRow::TransformVector4(ZhqVector3{x, y, 0.0f}, grid.worldToHex);
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    const ZhqMatrixRow& m = grid.hexToWorld;
    // The third cube coordinate is rebuilt as -(q + r), which keeps the sum at zero. For q 2, r 3
    // the centre is 2 * row0 + 3 * row1 - 5 * row2 + row3.
    const float q = cube.x, r = cube.y;
    return {q * m.mRow0.x + r * m.mRow1.x - (q + r) * m.mRow2.x + m.mRow3.x,
            q * m.mRow0.y + r * m.mRow1.y - (q + r) * m.mRow2.y + m.mRow3.y};
}
} // namespace

void ViewTargetDesc::GetDimensions(float out[4]) const
{
    // Both sides must be non-zero for the reciprocals to be finite.
    out[0] = static_cast<float>(width);
    out[1] = static_cast<float>(height);
    out[2] = 1.0f / out[0];
    out[3] = 1.0f / out[1];
}

void RenderView::InitFromCamera(RenderView& out, const ViewTargetDesc& target, const RenderViewCamera& camera,
                                double time, float frameTime, const ViewRegion& sceneRect,
                                const ZhqVector3& lightDirection)
{
    // viewId and creatorValue are not written here, so a reused record keeps its old ones.
    out.flags = 0;
    // With the light view off, UpdateLightView returns at once and the light matrices built below
    // stay as they are.
    out.lightViewEnabled = 0;
    InitCommon(out, target, camera, time, frameTime);
    out.firstCopy = out.lastCopy = 0;
    out.visibleRegion = out.clampedVisibleRegion = out.overlayRegion = out.shadowRegion = out.lightFitRegion =
        sceneRect;
    out.sceneMin = {sceneRect.minX, sceneRect.minY, 0.0f};
    out.sceneMax = {sceneRect.maxX, sceneRect.maxY, 128.0f};
    // Together with the copy range 0..0 this makes the view's one copy offset zero.
    out.wrapWidth = 0.0f;
    BuildOverlayMatrices(out);
    // The quantised direction fits the light but is not kept by this builder.
    BuildLightMatrices(out, QuantiseLightDirection(ShiningDown(lightDirection)));
}

// Faults do not end the build early: each matrix and region is still written, and only a
// view-projection that is not finite makes the result false. The ground region comes first, since
// the copy range, the overlay region and the light fit all follow from it.
bool RenderView::InitWorldView(RenderView& out, const RenderView* previousShadowState, const ViewTargetDesc& target,
                               const RenderViewCamera& camera, double time, float frameTime, const WorldGrid& grid,
                               const ZhqVector3& lightDirection, uint32_t flags)
{
    // Every shadow field is recomputed below.
    (void)previousShadowState;
    out.viewId = kWorldViewId;
    out.flags = flags;
    out.lightViewEnabled = 1;
    InitCommon(out, target, camera, time, frameTime);
    out.sceneMin = grid.boundsMin;
    out.sceneMax = grid.boundsMax;
    out.wrapWidth = WorldWrapWidth(grid);

    const bool usable = IsFiniteMatrix(out.viewProjection);
    // These defaults stand for a bad camera, an empty target or a view that sees no ground. With
    // kFlagNoWrap the region is computed but the copy range stays 0..0.
    out.firstCopy = out.lastCopy = 0;
    out.visibleRegion = {};
    if (!usable)
        LogViewFaultOnce(kFaultCamera, "camera matrix not finite, the last frame's view is kept");
    else if (target.width == 0 || target.height == 0)
        LogViewFaultOnce(kFaultTarget, "zero-sized target, no ground is drawn");
    else
    {
        out.visibleRegion = ComputeVisibleRegion(out.viewProjection, grid);
        if (out.visibleRegion.IsEmpty())
            LogViewFaultOnce(kFaultNoGround, "the camera sees no part of the map");
        else if ((flags & kFlagNoWrap) == 0)
        {
            const WrapCopies copies = FindWrapCopies(out.visibleRegion, out.wrapWidth, grid.boundsMax.x);
            out.firstCopy = copies.first;
            out.lastCopy = copies.last;
        }
    }

    const ViewRegion& v = out.visibleRegion;
    // Kept apart from visibleRegion, which stays unclamped because the copy range and the overlay
    // region are derived from it. A visible x range of -200 to 900 on a map from 0 to 800 is
    // clamped to 0 to 800.
    out.clampedVisibleRegion = {std::max(v.minX, grid.boundsMin.x), std::max(v.minY, grid.boundsMin.y),
                                std::min(v.maxX, grid.boundsMax.x), std::min(v.maxY, grid.boundsMax.y)};
    const float s = static_cast<float>(grid.hexSize);
    // The corners snap to hex centres and are then padded by one hex size. The overlay and light
    // regions therefore hold still while the camera moves within the same corner hexes, and change
    // only when a corner enters another hex.
    const ZhqVector2 low = HexCentreAt(grid, v.minX, v.minY);
    const ZhqVector2 high = HexCentreAt(grid, v.maxX, v.maxY);
    out.overlayRegion = {low.x - s, low.y - s, high.x + s, high.y + s};
    out.lightFitRegion = out.shadowRegion = out.overlayRegion;
    BuildOverlayMatrices(out);
    // The quantised direction is kept and is the same one the light matrices are fitted with;
    // shading reads lighting.lightDirection instead.
    out.lightDirection = QuantiseLightDirection(ShiningDown(lightDirection));
    BuildLightMatrices(out, out.lightDirection);
    return usable;
}

float RenderView::GetSplitScreenOverlap() const
{
    // A target without pixels has no halves to overlap.
    return target.width == 0 ? 0.0f : 2.0f * static_cast<float>(viewId) / static_cast<float>(target.width);
}

uint32_t RenderView::GetWrapCopyCount() const
{
    return WrapCopyCount({firstCopy, lastCopy});
}

void RenderView::GetWrapCopyOffset(float out[2], uint32_t i) const
{
    // i counts from firstCopy and is not the copy's own number. With firstCopy -1 and a wrap width
    // of 1000, i = 0 gives -1000 and i = 1 gives 0. The cast to signed keeps the negative copies
    // right.
    out[0] = static_cast<float>(firstCopy + static_cast<int32_t>(i)) * wrapWidth;
    out[1] = 0.0f;
}

void RenderView::GetWrapTranslation(ZhqMatrixRow& out, uint32_t i) const
{
    float offset[2];
    GetWrapCopyOffset(offset, i);
    ZhqMatrixRow::Translation(out, offset[0], 0.0f, 0.0f);
}

RenderGlobalsShadowCascades RenderView::GetShadowCascades() const
{
    RenderGlobalsShadowCascades cascades;
    // Capped to the cascade array's length, so the loop cannot write past it.
    cascades.count = std::min(GetWrapCopyCount(), RenderGlobalsShadowCascades::kMaxCascades);
    cascades.projection = projection;
    for (uint32_t i = 0; i < cascades.count; ++i)
    {
        float offset[2];
        GetWrapCopyOffset(offset, i);
        // The distance field carries the copy's horizontal offset, which can be negative, not a
        // depth.
        cascades.splits[i].distance = offset[0];
        ZhqMatrixRow translation;
        ZhqMatrixRow::Translation(translation, offset[0], 0.0f, 0.0f);
        // The translation comes first so that it moves the copy in world space; after the view it
        // would shift along the camera's axes.
        cascades.matrices[i] = translation * view;
    }
    return cascades;
}

ZhqMatrixRow RenderView::GetCopyViewProjection(uint32_t i) const
{
    ZhqMatrixRow translation;
    GetWrapTranslation(translation, i);
    return ZhqMatrixRow::Multiply(translation, viewProjection);
}

float RenderView::SetBloomAndExposure(float strength, float width, float threshold, float extraExposureRange)
{
    bloomStrength = strength;
    bloomWidth = width;
    bloomThreshold = threshold;
    // The scale set here is never below 1: a range of 2 gives 4, while -1 gives 1.
    // FillViewConstants divides by it.
    exposureScale = std::exp2(std::max(0.0f, extraExposureRange));
    return exposureScale;
}

void RenderView::FitLightProjection(ZhqMatrixRow& out, const ZhqVector3& direction, const ViewRegion& region,
                                    float heightScale) const
{
    // The leading :: is needed because this member hides the free function of the same name.
    out = ::FitLightProjection(direction, region, sceneMin.z, sceneMax.z, heightScale);
}

void RenderView::BuildLightLookAt(ZhqMatrixRow& out, const ZhqVector3& direction, const ViewRegion& region) const
{
    out = ::BuildLightLookAt(direction, region, sceneMin.z, sceneMax.z);
}

void RenderView::SnapLightRegion(ViewRegion& out, const ViewRegion& region, const ZhqMatrixRow& lightMatrix,
                                 uint32_t shadowMapSize)
{
    out = ::SnapLightRegion(region, lightMatrix, shadowMapSize);
}

void RenderView::UpdateLightView(const ZhqVector3& direction, uint32_t shadowMapSize)
{
    if (!lightViewEnabled)
        return;
    const ZhqVector3 d = ShiningDown(direction);
    ViewRegion snapped;
    // Snapping reads the current lightMatrix, so it must run before the refit below overwrites it.
    // lightFitRegion and lightDirection are left unchanged, so a later call snaps the same region
    // again.
    SnapLightRegion(snapped, lightFitRegion, lightMatrix, shadowMapSize);
    FitLightProjection(lightMatrix, d, snapped, 1.0f);
    // The sampling matrix and its inverse derive from lightMatrix and would disagree with the new
    // fit if they were not rebuilt.
    ZhqMatrixRow::Multiply(shadowSampling, lightMatrix, ClipToTextureMatrix());
    BuildLightLookAt(lightLookAt, d, snapped);
    ZhqMatrixRow::Inverse(inverseShadowSampling, shadowSampling);
}

void RenderView::FillViewConstants(SceneConstants& out) const
{
    out.g_ViewProjMatrix = viewProjection;
    out.g_ViewProjSS = screen;
    ZhqMatrixRow inverseScreen;
    ZhqMatrixRow::Inverse(inverseScreen, screen);
    ZhqMatrixRow::Transpose(out.g_ViewProjSSInverseTranspose, inverseScreen);
    // This receives the camera-to-world matrix, not the view field.
    out.g_ViewMatrix = camera;
    out.g_NDCToWorld = textureToWorld;
    out.g_OverlaySamplingMatrix = overlaySampling;
    out.g_ShadowMapSamplingMatrix = shadowSampling;
    out.g_ShadowMapSamplingMatrixInverse = inverseShadowSampling;
    target.GetDimensions(out.g_BackBufferDimensions);
    // The masked bits are assigned unshifted, 2 and 4 rather than 1.
    out.g_bSSOverlay = flags & kFlagScreenSpaceOverlay;
    out.g_bShadows = flags & kFlagShadows;
    out.g_vNearFar[0] = nearValue;
    out.g_vNearFar[1] = farValue;
    out.g_IntermediateExposure = 1.0f / exposureScale;
    out.g_InvIntermediateExposure = exposureScale;
    std::memcpy(out.g_vFogParams, fogParams, sizeof fogParams);
    const ZhqVector3 eye = GetEyePosition();
    // The fog density halves for every 1000 units of eye height: a density of 0.5 becomes 0.25 at
    // z 1000 and 0.125 at z 2000.
    out.g_fFogIntegralDensity = std::exp2(-0.001f * eye.z) * fogParams[0];
    // Cleared on each fill, so an offset for a particular map copy has to be written after this
    // call.
    CopyVector(out.g_vWorldWrapTranslation, {});
    CopyVector(out.g_vEyePosition, eye);
    out.g_DoTonemap = 0;
    out.g_vPixelMultiplier[0] = target.pixelMultiplier;
    out.g_vPixelMultiplier[1] = 1.0f / target.pixelMultiplier;
    FillLightingConstants(out);
}

void RenderView::FillLightingConstants(SceneConstants& out) const
{
    const ViewLighting& l = lighting;
    CopyVector(out.g_vLightDirection, l.lightDirection);
    out.g_ShadowZBias = l.shadowDepthBias;
    // The lighting record must be filled in first: the shadow map size and the scene exposure are
    // both divided by. A size of 2048 gives 2048, 2048, 1/2048, 1/2048.
    const float size = static_cast<float>(l.shadowMapSize);
    out.g_ShadowMapDimensions[0] = out.g_ShadowMapDimensions[1] = size;
    out.g_ShadowMapDimensions[2] = out.g_ShadowMapDimensions[3] = 1.0f / size;
    out.g_SceneExposure = l.sceneExposure;
    out.g_InvSceneExposure = 1.0f / l.sceneExposure;
    const float saturation = fogParams[3];
    CopyVector(out.g_vFogSkyColor, SaturateColor(l.skyColor, saturation));
    CopyVector(out.g_vFogLightColor, SaturateColor(l.sunColor, saturation) * 0.5f);
    CopyVector(out.g_vLightColor, l.sunColor);
    Types::SHQuadratic_RGB irradiance;
    Types::SHQuadratic_RGB::ConvolveCosine(irradiance, l.radiance);
    // 0.3183099 is 1/pi. The steps run in order on one local value, so l.radiance stays
    // unconvolved for g_EnvSHRadiance below.
    Types::SHQuadratic_RGB::Scale(irradiance, irradiance, 0.3183099f);
    Types::SHQuadratic_RGB::PremultiplyBasis(out.g_EnvSHPremultipliedIrradiance, irradiance);
    out.g_EnvSHRadiance = l.radiance;
    CopyVector(out.g_vSkySH, l.skyColor);
    out.g_LightMapWeight = l.lightMapWeight;
    CopyVector(out.g_FOWTintColor, l.fogOfWarTint);
}

void RenderView::FillFogOfWarConstants(FogOfWarConstants& out) const
{
    out.g_ViewProjMatrix = viewProjection;
    out.g_OverlaySamplingMatrix = overlaySampling;
    CopyVector(out.g_FOWTintColor, lighting.fogOfWarTint);
    // The same reciprocal as in FillViewConstants, so both blocks agree on exposure.
    out.g_IntermediateExposure = 1.0f / exposureScale;
}
