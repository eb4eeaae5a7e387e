#pragma once
// One rendered view of the scene for one frame: the camera's matrices and all those derived
// from them, the target, fog, bloom and exposure, the view's lighting, the shadow light, the
// top-down overlay projection, the ground the view sees and the map copies it shows. A plain
// value: built once a frame, copied into the frame's jobs and only read by the passes.
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Scene/SceneConstants.h"
#include "Graphics/Scene/ViewRegion.h"
#include "Types/Math/SphericalHarmonics.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <type_traits>

struct WorldGrid;
struct CullingVolumeSet;

// The renderer's description of the target a view draws into.
struct ViewTargetDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    float pixelMultiplier = 1.0f;
    // 0 takes the render globals' own main targets.
    uint16_t colorTarget = 0;
    uint16_t depthTarget = 0;
    uint16_t resolveTarget = 0; // the single-sampled copy of the colour
    uint16_t unused = 0;

    // {width, height, 1 / width, 1 / height}.
    void GetDimensions(float out[4]) const;
};

// The view's lighting record, copied whole from the lighting system.
struct ViewLighting
{
    ZhqVector3 sunColor;
    ZhqVector3 lightDirection; // for shading
    ZhqVector3 skyColor;
    ZhqVector3 fogOfWarTint;
    uint32_t shadowMapSize = 0; // texels
    Types::SHQuadratic_RGB radiance = {};
    float sceneExposure = 1.0f;
    float lightMapWeight = 0.0f;
    float shadowDepthBias = 0.0f;
    // The time of day's top colour keys, which the frame's composite grades by.
    static constexpr uint32_t kMaxColorKeys = 2;
    uint32_t colorKeyCount = 0;
    uint16_t colorKeyTextures[kMaxColorKeys] = {};
    float colorKeyWeights[kMaxColorKeys] = {};
};

// What a builder reads of a camera.
struct RenderViewCamera
{
    ZhqMatrixRow view = ZhqMatrixRow::Identity();
    ZhqMatrixRow projection = ZhqMatrixRow::Identity();
    float zoom = 0.0f;
    uint32_t flags = 0; // the camera's own, not read here
    float nearValue = 0.0f;
    float farValue = 0.0f;
};

struct RenderView
{
    // 0x1, 0x10 and 0x40 are the creator's, carried for the passes and not read here.
    static constexpr uint32_t kFlagGrid = 0x1;
    static constexpr uint32_t kFlagScreenSpaceOverlay = 0x2;
    static constexpr uint32_t kFlagShadows = 0x4;
    static constexpr uint32_t kFlagNoWrap = 0x8;
    static constexpr uint32_t kFlagShadowClip = 0x10;
    static constexpr uint32_t kFlagMultiGpu = 0x20;
    static constexpr uint32_t kFlagReconstruct = 0x40;

    static constexpr uint8_t kWorldViewId = 64;

    uint32_t flags = 0;
    uint8_t viewId = 0; // also the split-screen overlap in pixels
    double totalTime = 0.0;
    float frameTime = 0.0f;
    float strategicTiltScale = 1.0f;
    float zoom = 0.0f;
    uint8_t lightViewEnabled = 0;
    uint32_t reserved[3] = {};
    float fogParams[4] = {};   // density, start, radial weight, colour saturation
    ZhqVector3 lightDirection; // quantised, towards the sun
    float bloomWidth = 0.0f;
    float bloomStrength = 0.0f;
    float bloomThreshold = 0.0f;
    float exposureScale = 1.0f;
    float nearValue = 0.0f;
    float farValue = 0.0f;
    ViewTargetDesc target;
    ViewLighting lighting;
    ZhqMatrixRow view = ZhqMatrixRow::Identity();
    ZhqMatrixRow camera = ZhqMatrixRow::Identity(); // camera to world; the last row is the eye
    ZhqMatrixRow screen = ZhqMatrixRow::Identity(); // world to target pixels
    ZhqMatrixRow projection = ZhqMatrixRow::Identity();
    ZhqMatrixRow viewProjection = ZhqMatrixRow::Identity();
    ZhqMatrixRow inverseViewProjection = ZhqMatrixRow::Identity();
    ZhqMatrixRow textureToWorld = ZhqMatrixRow::Identity(); // (u, v, depth) to world
    ZhqMatrixRow lightMatrix = ZhqMatrixRow::Identity();
    ZhqMatrixRow shadowSampling = ZhqMatrixRow::Identity();
    ZhqMatrixRow inverseShadowSampling = ZhqMatrixRow::Identity();
    ZhqMatrixRow lightLookAt = ZhqMatrixRow::Identity();
    ZhqMatrixRow overlayViewProjection = ZhqMatrixRow::Identity();
    ZhqMatrixRow overlaySampling = ZhqMatrixRow::Identity();
    ZhqMatrixRow overlayTranslation = ZhqMatrixRow::Identity();
    // The inclusive range of map copies the view shows: 0..0 unless the map wraps.
    int32_t firstCopy = 0;
    int32_t lastCopy = 0;
    ViewRegion visibleRegion; // empty when the view sees no ground
    ViewRegion clampedVisibleRegion;
    ViewRegion overlayRegion;
    ViewRegion shadowRegion;
    ViewRegion lightFitRegion;
    float creatorValue[4] = {}; // the creator's own
    ZhqVector3 sceneMin;
    ZhqVector3 sceneMax;
    float wrapWidth = 0.0f; // 0 for views of no map

    // A view of a free camera over a fixed scene box (the UI's model views).
    static void InitFromCamera(RenderView& out, const ViewTargetDesc& target, const RenderViewCamera& camera,
                               double time, float frameTime, const ViewRegion& sceneRect,
                               const ZhqVector3& lightDirection);
    // The world map's view. False when the camera cannot make one (its view-projection is not
    // finite): the record is still written, seeing no ground and no copy, and the caller keeps
    // the last frame's view. A zero-sized target or a light that does not shine down is built
    // around; each cause is logged once a run. previousShadowState does not change the result.
    static bool InitWorldView(RenderView& out, const RenderView* previousShadowState, const ViewTargetDesc& target,
                              const RenderViewCamera& camera, double time, float frameTime, const WorldGrid& grid,
                              const ZhqVector3& lightDirection, uint32_t flags);

    uint8_t GetViewIndex() const { return viewId; }
    // 2 x view id / target width: the overlap of the two halves in clip units.
    float GetSplitScreenOverlap() const;
    ZhqVector3 GetEyePosition() const { return {camera.mRow3.x, camera.mRow3.y, camera.mRow3.z}; }

    float GetWrapWidth() const { return wrapWidth; }
    // At most kMaxWrapCopies.
    uint32_t GetWrapCopyCount() const;
    // The horizontal offset of the view's i-th copy.
    void GetWrapCopyOffset(float out[2], uint32_t i) const;
    void GetWrapTranslation(ZhqMatrixRow& out, uint32_t i) const;
    // The render globals' shadow cascades of this view: one per map copy it sees.
    RenderGlobalsShadowCascades GetShadowCascades() const;
    // The wrap translation of copy i times the view-projection: the copy seen through the view.
    ZhqMatrixRow GetCopyViewProjection(uint32_t i) const;

    float GetBloomThreshold() const { return bloomThreshold; }
    float GetBloomStrength() const { return bloomStrength; }
    float GetBloomWidth() const { return bloomWidth; }
    float GetExposureScale() const { return exposureScale; }
    // Returns the exposure scale, 2 to the power of max(0, extraExposureRange).
    float SetBloomAndExposure(float strength, float width, float threshold, float extraExposureRange);

    // The shadow light over this view's scene box.
    void FitLightProjection(ZhqMatrixRow& out, const ZhqVector3& direction, const ViewRegion& region,
                            float heightScale) const;
    void BuildLightLookAt(ZhqMatrixRow& out, const ZhqVector3& direction, const ViewRegion& region) const;
    static void SnapLightRegion(ViewRegion& out, const ViewRegion& region, const ZhqMatrixRow& lightMatrix,
                                uint32_t shadowMapSize);
    // Refits the shadow light to the texel-snapped fit region; nothing unless the light view
    // is enabled. The direction is used as given.
    void UpdateLightView(const ZhqVector3& direction, uint32_t shadowMapSize);

    // The view's part of the per-view block (FillLightingConstants last); members the view
    // does not own are left as they are.
    void FillViewConstants(SceneConstants& out) const;
    void FillLightingConstants(SceneConstants& out) const;
    void FillFogOfWarConstants(FogOfWarConstants& out) const;

    // Per map copy i (the first four): slot 4i the view volume, 4i + 2 its shadow casters when
    // shadows are on and asked for; in split mode (flag 0x20 and asked for) 4i + 1 and 4i + 3 hold
    // the right halves. Returns whether split mode was used (RenderViewCulling.cpp).
    bool BuildCullingVolumes(CullingVolumeSet& volumes, bool includeShadowCasters, float splitOverlap,
                             bool splitRequested) const;
};
// Worker jobs read copies of the view.
static_assert(std::is_trivially_copyable_v<RenderView>);
