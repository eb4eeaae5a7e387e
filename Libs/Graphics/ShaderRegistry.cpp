#include "Graphics/ShaderRegistry.h"

#include "Graphics/D3D12/InputLayouts.h"

#include <cstring>

namespace Graphics::ShaderRegistry
{
namespace
{
using Internal::VertexElement;

// Semantics, in the package's order.
enum : uint32_t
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
};

// Element formats used by the table (their index in the element-format list).
enum : uint32_t
{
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

constexpr uint32_t kMaxFormatElements = 10;

struct FormatRow
{
    uint32_t count;
    VertexElement elements[kMaxFormatElements];
};

constexpr VertexElement E(uint32_t semantic, uint32_t format, uint16_t offset)
{
    return {semantic, format, offset, 0};
}

constexpr FormatRow kPosTex{2, {E(POSITION, FLOAT3, 0), E(TEXCOORD0, FLOAT2, 12)}};
constexpr FormatRow kPos2Tex2{2, {E(POSITION, FLOAT2, 0), E(TEXCOORD0, FLOAT2, 8)}};

constexpr FormatRow kFormats[kVertexFormatCount] = {
    kPosTex,
    {1, {E(POSITION, BYTE4_UINT, 0)}},
    {3, {E(POSITION, FLOAT3, 0), E(NORMAL, FLOAT3, 12), E(TEXCOORD0, FLOAT2, 24)}},
    {3, {E(POSITION, HALF4, 0), E(NORMAL, HALF4, 8), E(TEXCOORD0, HALF2, 16)}},
    {5,
     {E(POSITION, FLOAT3, 0), E(BLENDWEIGHT0, BYTE4_UNORM, 12), E(BLENDINDICES0, BYTE4_UINT, 16),
      E(NORMAL, FLOAT3, 20), E(TEXCOORD0, FLOAT2, 32)}},
    {5,
     {E(POSITION, HALF4, 0), E(BLENDWEIGHT0, BYTE4_UNORM, 8), E(BLENDINDICES0, BYTE4_UINT, 12),
      E(NORMAL, HALF4, 16), E(TEXCOORD0, HALF2, 24)}},
    {5,
     {E(POSITION, FLOAT3, 0), E(NORMAL, FLOAT3, 12), E(COLOR0, BYTE4_UNORM, 24), E(COLOR1, BYTE4_UNORM, 28),
      E(TEXCOORD0, FLOAT2, 32)}},
    {7,
     {E(POSITION, FLOAT3, 0), E(COLOR0, BYTE4_UNORM, 12), E(COLOR1, BYTE4_UNORM, 16),
      E(TEXCOORD0, FLOAT2, 20), E(TANGENT, FLOAT4, 28), E(BINORMAL, FLOAT3, 44), E(NORMAL, FLOAT3, 56)}},
    {9,
     {E(POSITION, FLOAT3, 0), E(COLOR0, BYTE4_UNORM, 12), E(COLOR1, BYTE4_UNORM, 16),
      E(TEXCOORD0, FLOAT2, 20), E(TANGENT, FLOAT4, 28), E(BINORMAL, FLOAT3, 44), E(NORMAL, FLOAT3, 56),
      E(BLENDWEIGHT0, BYTE4_UNORM, 68), E(BLENDINDICES0, BYTE4_UINT, 72)}},
    {8,
     {E(POSITION, FLOAT3, 0), E(NORMAL, FLOAT3, 12), E(COLOR0, BYTE4_UNORM, 24), E(COLOR1, BYTE4_UNORM, 28),
      E(TEXCOORD0, FLOAT2, 32), E(TEXCOORD1, FLOAT2, 40), E(TEXCOORD2, FLOAT2, 48),
      E(TEXCOORD3, FLOAT2, 56)}},
    // 10
    {4,
     {E(POSITION, FLOAT3, 0), E(TEXCOORD0, FLOAT2, 12), E(TEXCOORD1, FLOAT2, 20),
      E(COLOR0, BYTE4_UNORM, 28)}},
    {4,
     {E(POSITION, FLOAT3, 0), E(TEXCOORD0, FLOAT2, 12), E(COLOR0, BYTE4_UNORM, 20),
      E(BLENDINDICES0, BYTE4_UINT, 24)}},
    {1, {E(POSITION, FLOAT3, 0)}},
    {1, {E(POSITION, FLOAT2, 0)}},
    {1, {E(POSITION, FLOAT4, 0)}},
    {2, {E(POSITION, HALF2, 0), E(TEXCOORD0, HALF2, 4)}},
    kPos2Tex2,
    {10,
     {E(TEXCOORD0, FLOAT4, 0), E(TEXCOORD1, FLOAT4, 16), E(TEXCOORD2, FLOAT2, 32), E(COLOR0, BYTE4_UNORM, 40),
      E(COLOR1, BYTE4_UNORM, 44), E(POSITION, FLOAT4, 48), E(TEXCOORD3, FLOAT3, 64), E(TANGENT, FLOAT3, 76),
      E(BINORMAL, FLOAT3, 88), E(NORMAL, FLOAT3, 100)}},
    kPos2Tex2,
    kPosTex,
    // 20
    {9,
     {E(POSITION, FLOAT3, 0), E(NORMAL, FLOAT3, 12), E(TANGENT, FLOAT3, 24), E(BINORMAL, FLOAT3, 36),
      E(TEXCOORD0, FLOAT2, 48), E(BLENDINDICES0, SHORT4_UINT, 56), E(BLENDINDICES1, SHORT4_UINT, 64),
      E(BLENDWEIGHT0, BYTE4_UNORM, 72), E(BLENDWEIGHT1, BYTE4_UNORM, 76)}},
    kPos2Tex2,
    {1, {E(POSITION, FLOAT3, 0)}},
    {2, {E(POSITION, SHORT2_SINT, 0), E(TEXCOORD0, UINT1, 4)}},
    {5,
     {E(POSITION, UINT2, 0), E(TEXCOORD0, HALF2, 8), E(TANGENT, BYTE4_SNORM, 12), E(TEXCOORD1, HALF2, 16),
      E(TEXCOORD2, HALF2, 20)}},
    {7,
     {E(POSITION, UINT2, 0), E(TEXCOORD0, HALF2, 8), E(BLENDINDICES0, BYTE4_UINT, 12),
      E(BLENDWEIGHT0, BYTE4_UNORM, 16), E(TANGENT, BYTE4_SNORM, 20), E(TEXCOORD1, HALF2, 24),
      E(TEXCOORD2, HALF2, 28)}},
    {3, {E(POSITION, FLOAT2, 0), E(TEXCOORD0, HALF4, 8), E(COLOR0, HALF4, 16)}},
    {2, {E(POSITION, FLOAT2, 0), E(TEXCOORD0, HALF2, 8)}},
    {7,
     {E(POSITION, FLOAT4, 0), E(TEXCOORD0, FLOAT4, 16), E(TEXCOORD1, FLOAT4, 32), E(TEXCOORD2, FLOAT4, 48),
      E(TEXCOORD3, FLOAT4, 64), E(COLOR0, FLOAT4, 80), E(COLOR1, FLOAT4, 96)}},
    {3, {E(POSITION, FLOAT2, 0), E(TEXCOORD0, FLOAT4, 8), E(TEXCOORD1, UINT1, 24)}},
    // 30
    kPosTex,
    {1, {E(POSITION, FLOAT2, 0)}},
    {2, {E(POSITION, FLOAT2, 0), E(COLOR0, BYTE4_UNORM, 8)}},
    {3, {E(POSITION, FLOAT2, 0), E(TEXCOORD0, FLOAT2, 8), E(TEXCOORD1, FLOAT2, 16)}},
    kPos2Tex2,
    {4,
     {E(POSITION, FLOAT3, 0), E(TEXCOORD0, FLOAT3, 12), E(TEXCOORD1, FLOAT3, 24), E(TEXCOORD2, FLOAT3, 36)}},
    {7,
     {E(POSITION, FLOAT3, 0), E(COLOR0, BYTE4_UNORM, 12), E(COLOR1, BYTE4_UNORM, 16),
      E(TEXCOORD0, FLOAT2, 20), E(TEXCOORD2, FLOAT2, 28), E(TEXCOORD3, FLOAT2, 36),
      E(TEXCOORD1, FLOAT2, 44)}},
    {3, {E(POSITION, SHORT2_SINT, 0), E(TEXCOORD0, BYTE2_UINT, 4), E(TEXCOORD1, BYTE2_UINT, 6)}},
};

// Each row's count must match its elements: the last counted element is set, the next is not.
constexpr bool RowCountsMatch()
{
    for (const FormatRow& row : kFormats)
    {
        if (row.count == 0 || row.count > kMaxFormatElements)
            return false;
        if (row.count > 1 && row.elements[row.count - 1].offset == 0)
            return false;
        if (row.count < kMaxFormatElements && row.elements[row.count].offset != 0)
            return false;
    }
    return true;
}
static_assert(RowCountsMatch(), "vertex format row counts");

constexpr uint32_t kMutableSetBytes[kMutableSetTypeCount] = {128, 16, 16, 16, 16, 16, 48, 48};

// Only the layered packages have sampler slots.
constexpr uint32_t kLayerSamplerHashes[3] = {0x6723384du /* sLayer0 */, 0x662336bau /* sLayer1 */,
                                             0xc385e872u};

constexpr NamedShaderSet kNamedSets[] = {
    {"Vlq6ForkDefaultShader", 2, kNoMutableSet, false},
    {"Vlq6ForkGlowShader", 3, 1, false},
    {"Vlq6ForkBrightnessShader", 4, 4, false},
    {"Vlq6ForkMaskShader", 5, 5, false},
    {"Vlq6ForkFakeVolumeShader", 6, kNoMutableSet, false},
    {"LeaderTest", 14, kNoMutableSet, false},
    {"MinimapShader", 17, kNoMutableSet, false},
    {"FontShader", 69, kNoMutableSet, false},
    {"GridShader", 72, kNoMutableSet, false},
    {"MenuShader", 73, kNoMutableSet, false},
    {"UILineShader", 74, kNoMutableSet, false},
    {"TerrainDecalShader", 77, kNoMutableSet, false},
    {"LeaderCompute", 2, kNoMutableSet, true},
};
} // namespace

bool InitVertexFormats()
{
    bool all = true;
    for (uint32_t i = 0; i < kVertexFormatCount; ++i)
        all = Internal::RegisterVertexFormat(i, kFormats[i].elements, kFormats[i].count) && all;
    return all;
}

int32_t GetSamplerSlotByHash(uint32_t package, uint32_t nameHash)
{
    if (package != 22 && package != 23)
        return -1;
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        if (kLayerSamplerHashes[slot] == nameHash)
            return slot;
    }
    return -1;
}

const uint32_t* GetMutableSetDesc(uint32_t index, const uint32_t** desc, uint32_t* size)
{
    const uint32_t* found = index < kMutableSetTypeCount ? &kMutableSetBytes[index] : nullptr;
    if (desc)
        *desc = found;
    if (size)
        *size = found ? *found : 0;
    return found;
}

const NamedShaderSet* FindNamedShaderSet(const char* name)
{
    if (!name)
        return nullptr;
    for (const NamedShaderSet& set : kNamedSets)
    {
        if (std::strcmp(set.name, name) == 0)
            return &set;
    }
    return nullptr;
}
} // namespace Graphics::ShaderRegistry
