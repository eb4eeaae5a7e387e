#pragma once
// Stand-in for the frame's render view, replaced by scene rendering support: Build copies
// its inputs, the shadow cascades are four at fixed split distances, and nothing is derived
// from the camera beyond what the game view stores itself.
#include "Graphics/Scene/ViewRegion.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <type_traits>

struct WorldGrid;
struct CullingVolumeSet;

// The frame's scene constants as the shaders read them, at the start of the 256-byte
// scene-constant block.
struct GameViewSceneConstants
{
    ZhqMatrixRow view;
    ZhqMatrixRow projection;
    ZhqMatrixRow viewProjection;
    ZhqVector4 sunDirection; // w 0
    ZhqVector4 revealedBounds;
    float totalTime;
    float frameTime;
    float nearValue;
    float farValue;
    float zoom;
    uint8_t cameraSpansMap;
    uint8_t valid; // 1 once built
    uint8_t unused[2];
};
static_assert(sizeof(GameViewSceneConstants) == 248, "the record the shaders read");
constexpr uint32_t kSceneConstantBlockSize = 256;

struct RenderView
{
    static constexpr uint32_t kFlagGrid = 0x1;
    // Set by the world view's sun-shadow set-up: the application asked for the sun's
    // shadows, and they are on.
    static constexpr uint32_t kFlagSunShadowAsked = 0x2;
    static constexpr uint32_t kFlagSunShadows = 0x4;
    static constexpr uint32_t kFlagNoWrap = 0x8;
    static constexpr uint32_t kFlagShadowClip = 0x10;
    static constexpr uint32_t kFlagMultiGpu = 0x20;
    // The frame asks for a texture reconstruction of the main target.
    static constexpr uint32_t kFlagReconstruct = 0x40;

    ZhqMatrixRow view = ZhqMatrixRow::Identity();
    ZhqMatrixRow projection = ZhqMatrixRow::Identity();
    float zoom = 0.0f;
    bool cameraTransition = false;
    bool cameraSpansMap = false;
    float nearValue = 0.0f;
    float farValue = 0.0f;
    double totalTime = 0.0;
    float frameTime = 0.0f;
    ZhqVector3 sunDirection = {0.0f, 0.0f, 1.0f};
    uint32_t flags = 0;
    int32_t width = 0;
    int32_t height = 0;
    float backgroundColor[3] = {0.0f, 0.0f, 0.0f};
    ZhqVector4 revealedBounds = {0.0f, 0.0f, 0.0f, 0.0f};
    // From the camera and its definition: 1 / cos(field of view), the definition's zoom
    // curves at zoom x 100, its three further values and 2 to the power of its exponent.
    float fieldOfViewScale = 1.0f;
    float zoomValues[3] = {0.0f, 0.0f, 0.0f};
    float definitionValues[3] = {0.0f, 0.0f, 0.0f};
    float powerOfTwo = 1.0f;
    uint32_t builds = 0;
    // The frame's main colour and depth targets and the single-sampled copy of the colour; 0
    // takes the render globals' own.
    uint16_t colorTarget = 0;
    uint16_t depthTarget = 0;
    uint16_t resolveTarget = 0;

    struct CameraInputs
    {
        ZhqMatrixRow view;
        ZhqMatrixRow projection;
        float zoom;
        bool transition;
        bool spansMap;
        float nearValue;
        float farValue;
    };
    // False when the camera cannot make a view (a view-projection that is not finite): the
    // record is still written, with no ground seen, and the caller keeps the last frame's
    // view. A zero-sized target sees no ground either. The first view of a run to meet each
    // cause is logged.
    static bool Build(RenderView& out, int32_t width, int32_t height, const CameraInputs& camera,
                      double totalTime, float frameTime, const WorldGrid& grid,
                      const ZhqVector3& sunDirection, uint32_t flags);

    // The ground the view sees (empty when it sees none) and the inclusive range of map copies
    // it shows: 0..0 unless the map wraps.
    ViewRegion visibleRegion;
    int32_t firstCopy = 0;
    int32_t lastCopy = 0;
    float wrapWidth = 0.0f; // 0 for views of no map
    float GetWrapWidth() const { return wrapWidth; }
    // At most kMaxWrapCopies.
    uint32_t GetWrapCopyCount() const;
    // The horizontal offset of the view's i-th copy.
    void GetWrapCopyOffset(float out[2], uint32_t i) const;
    void GetWrapTranslation(ZhqMatrixRow& out, uint32_t i) const;

    // Where the camera is, and the pixel scale the culling volumes are built at.
    ZhqVector3 eyePosition = {0.0f, 0.0f, 0.0f};
    float pixelScale = 1.0f;
    // Which of the frame's views this is (the main one is 0).
    int32_t viewIndex = 0;

    static constexpr int32_t kMaxShadowCascades = 4;
    int32_t shadowCascadeCount = kMaxShadowCascades;
    // The view-projection covering each cascade; Build gives every cascade the camera's.
    ZhqMatrixRow cascadeProjections[kMaxShadowCascades] = {ZhqMatrixRow::Identity(), ZhqMatrixRow::Identity(),
                                                           ZhqMatrixRow::Identity(), ZhqMatrixRow::Identity()};
    // At most four.
    int32_t GetShadowCascadeCount() const;
    // Distance from the camera where cascade i ends.
    float GetCascadeSplitDistance(int32_t i) const;
    const ZhqMatrixRow& GetCascadeProjection(int32_t i) const;
    // The shadow map's volume of cascade i (bit i of the mask) when shadow casters are asked
    // for: slot 4i + 2.
    uint32_t shadowVolumeMask = 0;
    ZhqMatrixRow shadowProjections[kMaxShadowCascades] = {ZhqMatrixRow::Identity(), ZhqMatrixRow::Identity(),
                                                          ZhqMatrixRow::Identity(), ZhqMatrixRow::Identity()};
    // Slot 4i holds cascade i's volume, and 4i + 2 its shadow map's when shadow casters are
    // asked for and the mask names the cascade. The stand-in has no split halves: it returns
    // false (not split) whatever it is asked.
    bool BuildCullingVolumes(CullingVolumeSet& volumes, bool includeShadowCasters, float splitOverlap,
                             bool splitRequested) const;
};
// Worker jobs read copies of the view.
static_assert(std::is_trivially_copyable_v<RenderView>);
