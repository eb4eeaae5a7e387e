#pragma once
// The numbering the program relies on of our shader sources: the vertex formats element by
// element, the sets application code constructs by name, the mutable set sizes, the sampler
// slots and the model packages' technique and texture names. The tests check the compiled
// package against it, so a change to Data/Shaders that moves any of it is seen.
#include "Platform/TextHash.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace RegistryNumbering
{
// The UI's packages, which the code finds by number.
inline constexpr uint32_t kFontPackage = 69;
inline constexpr uint32_t kGridPackage = 72;
inline constexpr uint32_t kMenuPackage = 73;
inline constexpr uint32_t kLinePackage = 74;
inline constexpr uint32_t kVertexFormatCount = 38;
inline constexpr uint32_t kShaderPackageCount = 80;
inline constexpr uint32_t kMutableSetTypeCount = 12;
inline constexpr uint32_t kNoMutableSet = 12;

// Semantics, in the package's order.
enum : uint8_t
{
    POSITION,
    NORMAL,
    TEXCOORD0,
    TEXCOORD1,
    TEXCOORD2,
    TEXCOORD3,
    COLOR0,
    COLOR1,
    BLENDWEIGHT0,
    BLENDWEIGHT1,
    BLENDINDICES0,
    BLENDINDICES1,
    TANGENT,
    BINORMAL,
    kNoSemantic = 0xFF, // past a row's last element
};

// Element formats used by the table (their index in the element-format list).
enum : uint8_t
{
    FLOAT1 = 0,
    FLOAT2 = 1,
    FLOAT3 = 2,
    FLOAT4 = 3,
    UINT1 = 4,
    UINT2 = 5,
    HALF2 = 13,
    HALF4 = 14,
    SHORT2_SINT = 25,
    SHORT4_UINT = 23,
    BYTE4_UNORM = 29,
    BYTE4_SNORM = 32,
    BYTE2_UINT = 34,
    BYTE4_UINT = 35,
};

inline constexpr uint32_t kMaxFormatElements = 10;

struct Element
{
    uint8_t semantic = kNoSemantic;
    uint8_t format = 0;
    uint16_t offset = 0;
};
using FormatRow = std::array<Element, kMaxFormatElements>;

inline constexpr FormatRow kPosTex{{{POSITION, FLOAT3, 0}, {TEXCOORD0, FLOAT2, 12}}};
inline constexpr FormatRow kPos2Tex2{{{POSITION, FLOAT2, 0}, {TEXCOORD0, FLOAT2, 8}}};

inline constexpr FormatRow kVertexFormats[kVertexFormatCount] = {
    kPosTex,
    {{{POSITION, BYTE4_UINT, 0}}},
    {{{POSITION, FLOAT3, 0}, {NORMAL, FLOAT3, 12}, {TEXCOORD0, FLOAT2, 24}}},
    {{{POSITION, HALF4, 0}, {NORMAL, HALF4, 8}, {TEXCOORD0, HALF2, 16}}},
    {{{POSITION, FLOAT3, 0},
      {BLENDWEIGHT0, BYTE4_UNORM, 12},
      {BLENDINDICES0, BYTE4_UINT, 16},
      {NORMAL, FLOAT3, 20},
      {TEXCOORD0, FLOAT2, 32}}},
    {{{POSITION, HALF4, 0},
      {BLENDWEIGHT0, BYTE4_UNORM, 8},
      {BLENDINDICES0, BYTE4_UINT, 12},
      {NORMAL, HALF4, 16},
      {TEXCOORD0, HALF2, 24}}},
    {{{POSITION, FLOAT3, 0},
      {NORMAL, FLOAT3, 12},
      {COLOR0, BYTE4_UNORM, 24},
      {COLOR1, BYTE4_UNORM, 28},
      {TEXCOORD0, FLOAT2, 32}}},
    {{{POSITION, FLOAT3, 0},
      {COLOR0, BYTE4_UNORM, 12},
      {COLOR1, BYTE4_UNORM, 16},
      {TEXCOORD0, FLOAT2, 20},
      {TANGENT, FLOAT4, 28},
      {BINORMAL, FLOAT3, 44},
      {NORMAL, FLOAT3, 56}}},
    {{{POSITION, FLOAT3, 0},
      {COLOR0, BYTE4_UNORM, 12},
      {COLOR1, BYTE4_UNORM, 16},
      {TEXCOORD0, FLOAT2, 20},
      {TANGENT, FLOAT4, 28},
      {BINORMAL, FLOAT3, 44},
      {NORMAL, FLOAT3, 56},
      {BLENDWEIGHT0, BYTE4_UNORM, 68},
      {BLENDINDICES0, BYTE4_UINT, 72}}},
    {{{POSITION, FLOAT3, 0},
      {NORMAL, FLOAT3, 12},
      {COLOR0, BYTE4_UNORM, 24},
      {COLOR1, BYTE4_UNORM, 28},
      {TEXCOORD0, FLOAT2, 32},
      {TEXCOORD1, FLOAT2, 40},
      {TEXCOORD2, FLOAT2, 48},
      {TEXCOORD3, FLOAT2, 56}}},
    // 10
    {{{POSITION, FLOAT3, 0}, {TEXCOORD0, FLOAT2, 12}, {TEXCOORD1, FLOAT2, 20}, {COLOR0, BYTE4_UNORM, 28}}},
    {{{POSITION, FLOAT3, 0}, {TEXCOORD0, FLOAT2, 12}, {COLOR0, BYTE4_UNORM, 20}, {BLENDINDICES0, BYTE4_UINT, 24}}},
    {{{POSITION, FLOAT3, 0}}},
    {{{POSITION, FLOAT2, 0}}},
    {{{POSITION, FLOAT4, 0}}},
    {{{POSITION, HALF2, 0}, {TEXCOORD0, HALF2, 4}}},
    kPos2Tex2,
    {{{TEXCOORD0, FLOAT4, 0},
      {TEXCOORD1, FLOAT4, 16},
      {TEXCOORD2, FLOAT2, 32},
      {COLOR0, BYTE4_UNORM, 40},
      {COLOR1, BYTE4_UNORM, 44},
      {POSITION, FLOAT4, 48},
      {TEXCOORD3, FLOAT3, 64},
      {TANGENT, FLOAT3, 76},
      {BINORMAL, FLOAT3, 88},
      {NORMAL, FLOAT3, 100}}},
    kPos2Tex2,
    kPosTex,
    // 20
    {{{POSITION, FLOAT3, 0},
      {NORMAL, FLOAT3, 12},
      {TANGENT, FLOAT3, 24},
      {BINORMAL, FLOAT3, 36},
      {TEXCOORD0, FLOAT2, 48},
      {BLENDINDICES0, SHORT4_UINT, 56},
      {BLENDINDICES1, SHORT4_UINT, 64},
      {BLENDWEIGHT0, BYTE4_UNORM, 72},
      {BLENDWEIGHT1, BYTE4_UNORM, 76}}},
    kPos2Tex2,
    {{{POSITION, FLOAT3, 0}}},
    {{{POSITION, SHORT2_SINT, 0}, {TEXCOORD0, UINT1, 4}}},
    {{{POSITION, UINT2, 0},
      {TEXCOORD0, HALF2, 8},
      {TANGENT, BYTE4_SNORM, 12},
      {TEXCOORD1, HALF2, 16},
      {TEXCOORD2, HALF2, 20}}},
    {{{POSITION, UINT2, 0},
      {TEXCOORD0, HALF2, 8},
      {BLENDINDICES0, BYTE4_UINT, 12},
      {BLENDWEIGHT0, BYTE4_UNORM, 16},
      {TANGENT, BYTE4_SNORM, 20},
      {TEXCOORD1, HALF2, 24},
      {TEXCOORD2, HALF2, 28}}},
    {{{POSITION, FLOAT2, 0}, {TEXCOORD0, HALF4, 8}, {COLOR0, HALF4, 16}}},
    {{{POSITION, FLOAT2, 0}, {TEXCOORD0, HALF2, 8}}},
    {{{POSITION, FLOAT4, 0},
      {TEXCOORD0, FLOAT4, 16},
      {TEXCOORD1, FLOAT4, 32},
      {TEXCOORD2, FLOAT4, 48},
      {TEXCOORD3, FLOAT4, 64},
      {COLOR0, FLOAT4, 80},
      {COLOR1, FLOAT4, 96}}},
    {{{POSITION, FLOAT2, 0}, {TEXCOORD0, FLOAT4, 8}, {TEXCOORD1, FLOAT1, 24}}},
    // 30
    kPosTex,
    {{{POSITION, FLOAT2, 0}}},
    {{{POSITION, FLOAT2, 0}, {COLOR0, BYTE4_UNORM, 8}}},
    {{{POSITION, FLOAT2, 0}, {TEXCOORD0, FLOAT2, 8}, {TEXCOORD1, FLOAT2, 16}}},
    kPos2Tex2,
    {{{POSITION, FLOAT3, 0}, {TEXCOORD0, FLOAT3, 12}, {TEXCOORD1, FLOAT3, 24}, {TEXCOORD2, FLOAT3, 36}}},
    {{{POSITION, FLOAT3, 0},
      {COLOR0, BYTE4_UNORM, 12},
      {COLOR1, BYTE4_UNORM, 16},
      {TEXCOORD0, FLOAT2, 20},
      {TEXCOORD2, FLOAT2, 28},
      {TEXCOORD3, FLOAT2, 36},
      {TEXCOORD1, FLOAT2, 44}}},
    {{{POSITION, SHORT2_SINT, 0}, {TEXCOORD0, BYTE2_UINT, 4}, {TEXCOORD1, BYTE2_UINT, 6}}},
};

// Byte size of each mutable constant-set type.
inline constexpr uint32_t kMutableSetBytes[kMutableSetTypeCount] = {128, 16, 16, 16, 16, 16, 48, 48, 112, 240, 112, 16};

// Shader sets application code constructs by name.
struct NamedSet
{
    const char* name;
    uint32_t package;
    uint32_t mutableSet;
    bool compute;
};
inline constexpr NamedSet kNamedSets[] = {
    {"Vlq6ForkDefaultShader", 2, kNoMutableSet, false},
    {"Vlq6ForkGlowShader", 3, 1, false},
    {"Vlq6ForkBrightnessShader", 4, 4, false},
    {"Vlq6ForkMaskShader", 5, 5, false},
    {"Vlq6ForkFakeVolumeShader", 6, kNoMutableSet, false},
    {"LeaderTest", 14, kNoMutableSet, false},
    {"MinimapShader", 17, kNoMutableSet, false},
    {"FontShader", kFontPackage, kNoMutableSet, false},
    {"GridShader", 72, kNoMutableSet, false},
    {"MenuShader", kMenuPackage, kNoMutableSet, false},
    {"UILineShader", kLinePackage, kNoMutableSet, false},
    {"TerrainDecalShader", 77, kNoMutableSet, false},
    {"LeaderCompute", 2, kNoMutableSet, true},
    // The terrain cache bake's draw kinds and kernel tables.
    {"TerrainCacheMaterial", 75, kNoMutableSet, false},
    {"TerrainCacheResolve", 76, kNoMutableSet, false},
    {"TerrainCacheNormals", 3, kNoMutableSet, true},
    {"TerrainCacheCompress", 4, kNoMutableSet, true},
};

// The terrain cache bake's pipelines with the formats of the temporaries they draw into, and
// its kernel tables with the variants it dispatches (normal map 2; compression 0, 1 and 3).
struct BakePipeline
{
    uint32_t pipeline;
    std::array<uint32_t, 3> formats; // 0 past the last target
};
inline constexpr BakePipeline kBakePipelines[] = {
    {92, {26, 26, 34}}, {93, {54, 54, 0}}, {94, {29, 29, 28}}, {95, {54, 0, 0}}, {97, {29, 29, 28}}, {98, {54, 0, 0}},
};
struct BakeKernels
{
    uint32_t computePackage;
    uint32_t kernels;
};
inline constexpr BakeKernels kBakeKernels[] = {{3, 3}, {4, 4}};

// The leader scene's package: a method for each number its passes draw with, each on the main
// and additive passes' pipelines with the coloured vertices (the device's model path draws them).
inline constexpr uint32_t kLeaderPackage = 14;
inline constexpr uint32_t kLeaderMethodCount = 32;
inline constexpr uint32_t kLeaderPassPipelines[] = {31, 32};
inline constexpr uint32_t kColouredVertexFormat = 6;

// The effects' particle package: a method for each state value the particle views draw with
// (definition state bytes 0 to 2), on the pipelines the views' pipeline query gives for pipeline
// bytes 0 to 7, with the particle vertices.
inline constexpr uint32_t kParticlePackage = 9;
inline constexpr uint32_t kParticleVertexFormat = 17;
struct ParticleMethod
{
    uint32_t firstState;
    uint32_t lastState;
    uint32_t firstPipeline; // then every second one
    uint32_t pipelineCount;
};
inline constexpr ParticleMethod kParticleMethods[] = {
    {0, 0, 18, 1}, // shadow views
    {1, 3, 2, 8},  // camera views
    {4, 6, 3, 8},  // overlay views
    {7, 9, 2, 8},  // the previewer's camera views
};

// Named sampler slots (the hash of the exact name); only the layered packages have them.
struct SamplerSlot
{
    uint32_t package;
    uint32_t nameHash;
    int32_t slot;
};
inline constexpr SamplerSlot kSamplerSlots[] = {
    {22, 0x6723384du /* sLayer0 */, 0},           {22, 0x662336bau /* sLayer1 */, 1},
    {22, 0xc385e872u /* NUM_SAMPLER_SLOTS */, 2}, {23, 0x6723384du /* sLayer0 */, 0},
    {23, 0x662336bau /* sLayer1 */, 1},           {23, 0xc385e872u /* NUM_SAMPLER_SLOTS */, 2},
};

// The 32-bit FNV-1a of a name's bytes, as the renderer's HashName.
constexpr uint32_t NameHash(const char* name)
{
    return Platform::HashBytesFNV1aConstexpr(name, std::char_traits<char>::length(name));
}

// Names the compiled packages give their methods and texture slots: the model packages'
// techniques and material textures.
struct NamedMethod
{
    uint32_t package;
    uint32_t nameHash;
    uint32_t method;
};
struct NamedTextureSlot
{
    uint32_t package;
    uint32_t nameHash;
    int32_t slot;
};

// Model packages: 43-56 draw the lit passes, 57-59 the shadow and depth passes; 22 and 23 the
// layered effect materials.
inline constexpr uint32_t kModelMainPackages[] = {43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56};
inline constexpr uint32_t kModelSecondPackages[] = {57, 58, 59};
inline constexpr uint32_t kLayeredPackages[] = {22, 23};
inline constexpr const char* kModelTechniques[] = {"opaque", "alpha", "opaque_osm", "alpha_osm"};
inline constexpr const char* kLayeredTechniques[] = {"visual_masked",  "visual_masked_no_exposure",  "depth_masked",
                                                     "visual_blended", "visual_blended_no_exposure", "osm",
                                                     "depth"};
// In slot order.
inline constexpr const char* kModelMainTextures[] = {
    "g_DiffuseTexture",    "g_Roughness",     "g_Metalness",         "g_LeanMap0",         "g_LeanMap1",
    "g_OpacityMap",        "g_AOMap",         "g_LightMap",          "g_EmissionMap",      "g_BurnMap",
    "g_NoiseMap",          "g_BurnRoughness", "g_BurnMetalness",     "g_Environment_Cube", "g_Beckman_LUT",
    "g_ShadowMap",         "g_GGX_LUT",       "g_Opacity_ShadowMap", "LightIndexRanges",   "FlattenedLightInfo",
    "g_PrimaryOverlayMap", "g_SSOverlayMap"};
// The fog's mask follows them past the slot a wall piece's chain takes (22).
inline constexpr const char* kModelFogTexture = "g_FOWMask";
inline constexpr uint32_t kModelFogSlot = 23;
inline constexpr const char* kModelSecondTextures[] = {"g_OpacityMap", "g_DiffuseTexture"};
inline constexpr const char* kLayeredTextures[] = {
    "tLayer0",           "tLayer1", "tLayer0_StationaryMask", "tLayer1_StationaryMask", "tLayer0_ScrollMask",
    "tLayer1_ScrollMask"};

template <class Row, size_t N, size_t P, size_t M>
constexpr void AppendNamed(std::array<Row, N>& rows, size_t& next, const uint32_t (&packages)[P],
                           const char* const (&names)[M])
{
    for (uint32_t package : packages)
        for (size_t i = 0; i < M; ++i)
            rows[next++] = Row{package, NameHash(names[i]), static_cast<decltype(Row{}.slot)>(i)};
}

struct MethodRow
{
    uint32_t package;
    uint32_t nameHash;
    uint32_t slot;
};
constexpr auto MakeNamedMethods()
{
    std::array<MethodRow, std::size(kModelMainPackages) * std::size(kModelTechniques) +
                              std::size(kModelSecondPackages) * std::size(kModelTechniques) +
                              std::size(kLayeredPackages) * std::size(kLayeredTechniques)>
        rows{};
    size_t next = 0;
    AppendNamed(rows, next, kModelMainPackages, kModelTechniques);
    AppendNamed(rows, next, kModelSecondPackages, kModelTechniques);
    AppendNamed(rows, next, kLayeredPackages, kLayeredTechniques);
    std::array<NamedMethod, rows.size()> out{};
    for (size_t i = 0; i < rows.size(); ++i)
        out[i] = NamedMethod{rows[i].package, rows[i].nameHash, rows[i].slot};
    return out;
}
inline constexpr auto kNamedMethods = MakeNamedMethods();

constexpr auto MakeNamedTextureSlots()
{
    std::array<NamedTextureSlot, std::size(kModelMainPackages) * std::size(kModelMainTextures) +
                                     std::size(kModelSecondPackages) * std::size(kModelSecondTextures) +
                                     std::size(kLayeredPackages) * std::size(kLayeredTextures) +
                                     std::size(kModelMainPackages)>
        rows{};
    size_t next = 0;
    AppendNamed(rows, next, kModelMainPackages, kModelMainTextures);
    for (uint32_t package : kModelMainPackages)
        rows[next++] = NamedTextureSlot{package, NameHash(kModelFogTexture), static_cast<int32_t>(kModelFogSlot)};
    AppendNamed(rows, next, kModelSecondPackages, kModelSecondTextures);
    AppendNamed(rows, next, kLayeredPackages, kLayeredTextures);
    return rows;
}
inline constexpr auto kNamedTextureSlots = MakeNamedTextureSlots();

} // namespace RegistryNumbering
