#pragma once
// The renderer's names the generated module prints: vertex elements and formats (in the order
// of Graphics/D3D12/VertexElements.h and the shader name tables), the package instance views,
// the constant-set and sampler descriptors, and the forwards to the renderer.
#include "GeneratedSupport.h"
#include "Graphics/Vocabulary/VertexElements.h"
#if defined(_DX11) || defined(_DX12)
#include "Graphics/Renderer.h"
#else
#include "GLRendererSupport.h"
#endif

namespace Primitives
{
// Element semantics 0-13.
enum VertexElementSemantic : uint32
{
    VE_POSITION = 0,
    VE_NORMAL = 1,
    VE_TEXCOORD0 = 2,
    VE_TEXCOORD1 = 3,
    VE_TEXCOORD2 = 4,
    VE_TEXCOORD3 = 5,
    VE_COLOR0 = 6,
    VE_COLOR1 = 7,
    VE_BLENDWEIGHTS0 = 8,
    VE_BLENDWEIGHTS1 = 9,
    VE_BONEINDICES0 = 10,
    VE_BONEINDICES1 = 11,
    VE_TANGENT = 12,
    VE_BINORMAL = 13,
};
// Element data formats 0-39.
enum VertexElementFormat : uint32
{
    VEF_FLOAT = 0,
    VEF_FLOAT2 = 1,
    VEF_FLOAT3 = 2,
    VEF_FLOAT4 = 3,
    VEF_UINT = 4,
    VEF_UINT2 = 5,
    VEF_UINT3 = 6,
    VEF_UINT4 = 7,
    VEF_SINT = 8,
    VEF_SINT2 = 9,
    VEF_SINT3 = 10,
    VEF_SINT4 = 11,
    VEF_HALF = 12,
    VEF_HALF2 = 13,
    VEF_HALF4 = 14,
    VEF_SHORT_UNORM = 15,
    VEF_SHORT2_UNORM = 16,
    VEF_SHORT4_UNORM = 17,
    VEF_SHORT_SNORM = 18,
    VEF_SHORT2_SNORM = 19,
    VEF_SHORT4_SNORM = 20,
    VEF_SHORT_UINT = 21,
    VEF_SHORT2_UINT = 22,
    VEF_SHORT4_UINT = 23,
    VEF_SHORT_SINT = 24,
    VEF_SHORT2_SINT = 25,
    VEF_SHORT4_SINT = 26,
    VEF_BYTE_UNORM = 27,
    VEF_BYTE2_UNORM = 28,
    VEF_BYTE4_UNORM = 29,
    VEF_BYTE_SNORM = 30,
    VEF_BYTE2_SNORM = 31,
    VEF_BYTE4_SNORM = 32,
    VEF_BYTE_UINT = 33,
    VEF_BYTE2_UINT = 34,
    VEF_BYTE4_UINT = 35,
    VEF_BYTE_SINT = 36,
    VEF_BYTE2_SINT = 37,
    VEF_BYTE4_SINT = 38,
    VEF_565_UNORM = 39,
};
// The renderer's element record; the generated tables leave the last field out.
struct ZhqVertexElement
{
    uint32 semantic;
    uint32 format;
    uint16 offset;
    uint16 reserved = 0;
};
static_assert(sizeof(ZhqVertexElement) == sizeof(Graphics::Internal::VertexElement), "elements are alike");
} // namespace Primitives

namespace Graphics
{
inline constexpr uint32 ZHQ_MAX_MUTABLES_PER_SP = 4;
inline constexpr uint32 ZHQ_MAX_GLOBALS_PER_SP = 6;
inline constexpr int TAG_ShaderDef = 0;
enum ConstantSetKind : uint8
{
    CT_MUTABLE = 2,
    CT_GLOBAL = 3,
};

// The instance views the generated package classes derive from, laid out as the registry's
// records (package, instance, reserved, name; the package's mutable handles follow).
struct ZhqShaderPackageInstanceView
{
    uint32 m_iShaderPackageType = 0;
    uint16 m_InstanceHandle = 0;
    uint32 m_uReserved = 0;
    const char* m_szName = nullptr;
};
struct ZhqComputePackageInstanceView
{
    uint8 m_iShaderPackageType = 0;
    uint8 m_uZero = 0;
    uint16 m_InstanceHandle = 0;
    const char* m_szName = nullptr;
};

struct TextureEntry
{
    uint32 slot;
};
struct ConstantSetVariable
{
    const char* name;
    uint32 offset;
    uint32 size;
};
struct ConstantSetDesc_DX12
{
    uint32 nSizeInBytes;
};
struct SamplerDesc_DX12
{
    uint32 nSlots;
    bool pSRGBRequired[Primitives::MAXSURFACETEXTURES];
};

// Registers vertex format index with its elements (defined with the module, as the entries of
// InternalSupport.h).
bool RegisterCustomVertexFormat(uint32 index, const Primitives::ZhqVertexElement* elements, uint32 count);
} // namespace Graphics
