#pragma once
// The per-view constant block the shaders read, filled by RenderView::FillViewConstants, and
// the smaller block of the fog-of-war shaders. The layouts are shared with the shaders: the
// offsets below are part of the format.
#include "Types/Math/SphericalHarmonics.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstddef>
#include <cstdint>

struct SceneConstants
{
    ZhqMatrixRow g_ViewProjMatrix;
    ZhqMatrixRow g_ViewProjSS; // world to target pixels
    ZhqMatrixRow g_ViewProjSSInverseTranspose;
    ZhqMatrixRow g_ViewMatrix; // camera to world
    ZhqMatrixRow g_NDCToWorld; // (u, v, depth) to world
    ZhqMatrixRow g_OverlaySamplingMatrix;
    ZhqMatrixRow g_ShadowMapSamplingMatrix;
    ZhqMatrixRow g_ShadowMapSamplingMatrixInverse;
    float g_vDynLightingGridInfo[4]; // the dynamic lights' own
    float g_vLightDirection[3];
    float g_ShadowZBias;
    float g_BackBufferDimensions[4]; // width, height, 1 / width, 1 / height
    float g_ShadowMapDimensions[4];
    uint32_t g_bSSOverlay; // the flag bit itself, not 0 / 1
    uint32_t g_bShadows;   // likewise
    float g_vNearFar[2];
    float g_SceneExposure;
    float g_InvSceneExposure;
    float g_IntermediateExposure;
    float g_InvIntermediateExposure;
    float g_vFogParams[4]; // density, start, radial weight, colour saturation
    float g_vFogSkyColor[3];
    float g_fFogIntegralDensity;
    float g_vFogLightColor[3];
    float pad0;
    float g_vWorldWrapTranslation[3];
    float pad1;
    float g_vEyePosition[3];
    float pad2;
    float g_vLightColor[3];
    float pad3;
    Types::SHQuadratic_RGB g_EnvSHPremultipliedIrradiance;
    Types::SHQuadratic_RGB g_EnvSHRadiance;
    float g_vSkySH[3];
    uint32_t g_DoTonemap;
    float g_LightMapWeight;
    float g_fModelTime; // the model passes' own
    float g_vPixelMultiplier[2];
    // From here on the fog of war and the terrain fill their members.
    float g_FOWFullFogParchmentUVTransform[4];
    float fogOfWarOwn[4];
    float g_FOWTintColor[3];
    float pad4;
    float fogOfWarAndTerrainOwn[36];
    ZhqMatrixRow g_TerrainHexToWorld;
    float g_TerrainFlatHeight;
    float pad5[3];
};

static_assert(sizeof(SceneConstants) == 0x4D0);
static_assert(offsetof(SceneConstants, g_ViewProjSS) == 0x040);
static_assert(offsetof(SceneConstants, g_ViewProjSSInverseTranspose) == 0x080);
static_assert(offsetof(SceneConstants, g_ViewMatrix) == 0x0C0);
static_assert(offsetof(SceneConstants, g_NDCToWorld) == 0x100);
static_assert(offsetof(SceneConstants, g_OverlaySamplingMatrix) == 0x140);
static_assert(offsetof(SceneConstants, g_ShadowMapSamplingMatrix) == 0x180);
static_assert(offsetof(SceneConstants, g_ShadowMapSamplingMatrixInverse) == 0x1C0);
static_assert(offsetof(SceneConstants, g_vDynLightingGridInfo) == 0x200);
static_assert(offsetof(SceneConstants, g_vLightDirection) == 0x210);
static_assert(offsetof(SceneConstants, g_ShadowZBias) == 0x21C);
static_assert(offsetof(SceneConstants, g_BackBufferDimensions) == 0x220);
static_assert(offsetof(SceneConstants, g_ShadowMapDimensions) == 0x230);
static_assert(offsetof(SceneConstants, g_bSSOverlay) == 0x240);
static_assert(offsetof(SceneConstants, g_bShadows) == 0x244);
static_assert(offsetof(SceneConstants, g_vNearFar) == 0x248);
static_assert(offsetof(SceneConstants, g_SceneExposure) == 0x250);
static_assert(offsetof(SceneConstants, g_InvSceneExposure) == 0x254);
static_assert(offsetof(SceneConstants, g_IntermediateExposure) == 0x258);
static_assert(offsetof(SceneConstants, g_InvIntermediateExposure) == 0x25C);
static_assert(offsetof(SceneConstants, g_vFogParams) == 0x260);
static_assert(offsetof(SceneConstants, g_vFogSkyColor) == 0x270);
static_assert(offsetof(SceneConstants, g_fFogIntegralDensity) == 0x27C);
static_assert(offsetof(SceneConstants, g_vFogLightColor) == 0x280);
static_assert(offsetof(SceneConstants, g_vWorldWrapTranslation) == 0x290);
static_assert(offsetof(SceneConstants, g_vEyePosition) == 0x2A0);
static_assert(offsetof(SceneConstants, g_vLightColor) == 0x2B0);
static_assert(offsetof(SceneConstants, g_EnvSHPremultipliedIrradiance) == 0x2C0);
static_assert(offsetof(SceneConstants, g_EnvSHRadiance) == 0x330);
static_assert(offsetof(SceneConstants, g_vSkySH) == 0x3A0);
static_assert(offsetof(SceneConstants, g_DoTonemap) == 0x3AC);
static_assert(offsetof(SceneConstants, g_LightMapWeight) == 0x3B0);
static_assert(offsetof(SceneConstants, g_fModelTime) == 0x3B4);
static_assert(offsetof(SceneConstants, g_vPixelMultiplier) == 0x3B8);
static_assert(offsetof(SceneConstants, g_FOWFullFogParchmentUVTransform) == 0x3C0);
static_assert(offsetof(SceneConstants, g_FOWTintColor) == 0x3E0);
static_assert(offsetof(SceneConstants, g_TerrainHexToWorld) == 0x480);
static_assert(offsetof(SceneConstants, g_TerrainFlatHeight) == 0x4C0);

// The dynamic lights' grid constants sit in this 16-byte row of the block.
constexpr uint32_t kSceneConstantGridRow = offsetof(SceneConstants, g_vDynLightingGridInfo) / 16;

struct FogOfWarConstants
{
    ZhqMatrixRow g_ViewProjMatrix;
    ZhqMatrixRow g_OverlaySamplingMatrix;
    float g_FOWTintColor[3];
    float g_IntermediateExposure;
    float g_ParchmentUVTransform[4]; // the fog of war's own
};

static_assert(sizeof(FogOfWarConstants) == 0xA0);
static_assert(offsetof(FogOfWarConstants, g_OverlaySamplingMatrix) == 0x40);
static_assert(offsetof(FogOfWarConstants, g_FOWTintColor) == 0x80);
static_assert(offsetof(FogOfWarConstants, g_IntermediateExposure) == 0x8C);
static_assert(offsetof(FogOfWarConstants, g_ParchmentUVTransform) == 0x90);
