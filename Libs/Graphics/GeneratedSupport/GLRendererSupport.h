/*
 * Gives generated code the types, limits and renderer declarations it compiles against when
 * GraphicsSupport.h sees neither _DX11 nor _DX12. The other branch takes Graphics/Renderer.h, and
 * both give Graphics::Renderer a meaning, so one translation unit can use only one of them. Shader
 * handles from the Create calls fit into ZhqShaderSet records, which go to
 * InitShaderPackageTemplate along with the constant-set and sampler descriptors. Handles of the
 * type CreateConstantSet returns are then what the package instance calls take.
 */
#pragma once
// The renderer the GL targets' embedded module names: GL shader objects, pipeline and package
// templates made at start-up, render states made at fixed handles. Our renderer is D3D12 only,
// so for those targets these are declarations the module compiles against; nothing on Linux
// defines them, and no GL module is linked.
#include "GeneratedSupport.h"
#include "Platform/TempHeap.h"
#include "Types/Math/ZhqVector.h"

#include <vector>

namespace VYK
{
// What the GL reload would be handed back per compiled program; our compiler fills none yet.
struct ShaderCode
{
    const char* sz_FullShaderName;
    size_t nShaderSize;
    void* pShader;
};
// The records hold raw pointers and have no destructor, so destroying the list frees neither the
// names nor the shader data.
struct ShaderCodeOutput : std::vector<ShaderCode>
{
};
} // namespace VYK

namespace Types
{
template <typename T> struct Vector : std::vector<T>
{
};
// Deriving from ShaderCodeOutput lets a Vector of ShaderCode be passed where a ShaderCodeOutput
// reference is expected, which the general template would not allow. It must be declared before
// anything instantiates that Vector.
template <> struct Vector<VYK::ShaderCode> : VYK::ShaderCodeOutput
{
};
} // namespace Types

namespace Primitives
{
// The three handle types are all plain uint32, so the compiler won't notice a pixel shader handle
// passed as a vertex one, and functions can't be overloaded on them.
typedef uint32 VertexShaderHandle;
typedef uint32 PixelShaderHandle;
typedef uint32 ComputeShaderHandle;
enum TextureType : uint32
{
    TextureType_2D,
    TextureType_3D,
    TextureType_Cube,
    TextureType_2DArray,
};
// Pixel formats by the compiler's names.
enum ZhqFormat : uint32
{
    ZhqFMT_UNKNOWN = 0,
// Each row of the list becomes one enumerator with the value the row gives, so formats are added
// there and not here.
#define FORMAT_ROW(value, name) ZhqFMT_##name = value,
#include "ShaderCompiler/Diagnostics/FormatNames.def"
#undef FORMAT_ROW
};
} // namespace Primitives

namespace Types
{
// A bare static_cast with no range check: enum_cast<uint8>(300) gives 44.
template <typename To, typename From> constexpr To enum_cast(From value)
{
    return static_cast<To>(value);
}
} // namespace Types

namespace Graphics
{
enum ZHQ_GL_DEVICE_CAPS : uint32
{
    ZHQ_GL_DC_NONE,
    ZHQ_GL_DC_GLES2,
    ZHQ_GL_DC_GLES3,
    ZHQ_GL_DC_GL,
};
using ::Graphics::ZHQ_GL_DC_GLES2;

// Numbering starts at 1, so a zeroed field names no blend factor. Values 1 to 11 agree with
// D3D12_BLEND, but the last two are 12 and 13 here against 14 and 15 there, so a plain cast
// between the two is wrong for them.
enum ZhqBlend : uint32
{
    ZhqBLEND_ZERO = 1,
    ZhqBLEND_ONE,
    ZhqBLEND_SRCCOLOR,
    ZhqBLEND_INVSRCCOLOR,
    ZhqBLEND_SRCALPHA,
    ZhqBLEND_INVSRCALPHA,
    ZhqBLEND_DESTALPHA,
    ZhqBLEND_INVDESTALPHA,
    ZhqBLEND_DESTCOLOR,
    ZhqBLEND_INVDESTCOLOR,
    ZhqBLEND_SRCALPHASAT,
    ZhqBLEND_BLENDFACTOR,
    ZhqBLEND_INVBLENDFACTOR,
};
enum ZhqBlendOp : uint32
{
    ZhqBLEND_ADD = 1,
    ZhqBLEND_SUBTRACT,
    ZhqBLEND_REVSUBTRACT,
    ZhqBLEND_MIN,
    ZhqBLEND_MAX,
};
// These are bits to be combined: all four channels together make 15.
enum ZhqColorWrite : uint32
{
    ZHQ_COLOR_RED = 1,
    ZHQ_COLOR_GREEN = 2,
    ZHQ_COLOR_BLUE = 4,
    ZHQ_COLOR_ALPHA = 8,
};
enum ZhqCompare : uint32
{
    ZhqCMP_NEVER = 1,
    ZhqCMP_LESS,
    ZhqCMP_EQUAL,
    ZhqCMP_LESSEQUAL,
    ZhqCMP_GREATER,
    ZhqCMP_NOTEQUAL,
    ZhqCMP_GREATEREQUAL,
    ZhqCMP_ALWAYS,
    // A second spelling of the same value, 8, so either name may appear in generated code.
    ZHQCMP_ALWAYS = ZhqCMP_ALWAYS,
};
enum ZhqCull : uint32
{
    ZhqCULL_NONE = 1,
    ZhqCULL_CW,
    ZhqCULL_CCW,
};
enum ZhqStencilOp : uint32
{
    ZHQ_STENCIL_KEEP = 1,
    ZHQ_STENCIL_ZERO,
    ZHQ_STENCIL_REPLACE,
    ZHQ_STENCIL_INCRSAT,
    ZHQ_STENCIL_DECRSAT,
    ZHQ_STENCIL_INVERT,
    ZHQ_STENCIL_INCR,
    ZHQ_STENCIL_DECR,
};
// Filters (0 to 2) and address modes (3 to 7) share one numbering. Wrap is therefore 3, not the 1
// that D3D12 uses, and address modes need translating rather than casting.
enum ZhqFilter : uint32
{
    ZhqT_POINT,
    ZhqT_LINEAR,
    ZhqT_ANISOTROPIC,
    ZhqT_WRAP,
    ZhqT_MIRROR,
    ZhqT_CLAMP,
    ZhqT_BORDER,
    ZhqT_MIRRORONCE,
};
// In the order of the renderer's uniform type names (Graphics/D3D12/ShaderNames.def).
enum ZhqGLUniform : uint32
{
    Zhq_GL_UNIFORM_1F,
    Zhq_GL_UNIFORM_2F,
    Zhq_GL_UNIFORM_3F,
    Zhq_GL_UNIFORM_4F,
    Zhq_GL_UNIFORM_1I,
    Zhq_GL_UNIFORM_2I,
    Zhq_GL_UNIFORM_3I,
    Zhq_GL_UNIFORM_4I,
    Zhq_GL_UNIFORM_MAT4F_COL,
    Zhq_GL_UNIFORM_MAT4F_ROW,
    // Equals the number of types above it, 10, as long as new types are added before it.
    Zhq_GL_NUM_UNIFORM_TYPES,
};
struct StencilOpState
{
    uint32 failOp;
    uint32 depthFailOp;
    uint32 passOp;
    uint32 func;
};

inline constexpr uint32 ZHQ_MAX_SAMPLERS = 32;
// Template lists in ZhqShaderSet are bytes, which can tell apart 256 values at most. A higher
// limit would need a wider element there.
inline constexpr uint32 GRAPHICS_MAX_PIPELINE_TEMPLATES = 256;
inline constexpr uint32 GRAPHICS_MAX_PIPELINES = 256;
inline constexpr uint32 Graphics_MAX_PIPELINE_FORMAT_CONFIGS = 16;
inline constexpr uint32 ZHQ_GL_MAX_UNIFORMS = 64;
inline constexpr uint32 ZHQ_GL_MAX_SAMPLERS = 32;

enum PipelineAAMode : uint8
{
    PIPELINE_MSAA_AND_SS,
    PIPELINE_MSAA_ONLY,
    PIPELINE_SS_ONLY,
};
// The members pack into 20 bytes without padding. nColorTargets can't go above 8, the length of
// pColorFormats.
struct PipelineFormatConfig
{
    uint8 nAAMode;
    uint8 nColorTargets;
    uint16 nDepthFormat;
    uint16 pColorFormats[8];
};

// A method's programs and the pipelines it is allowed on.
struct ZhqShaderSet
{
    const uint8* pPipelineTemplates;
    uint32 nPipelineTemplates;
    Primitives::VertexShaderHandle uVertexShader;
    Primitives::PixelShaderHandle uPixelShader;
    uint32 nInstanceSize;
    bool bShadersValid;
};
struct ZhqComputeSet
{
    Primitives::ComputeShaderHandle uComputeShader;
    bool bShadersValid;
};

// The four arrays run in parallel: index i in each describes the same variable. Only the first
// nVariables entries count, and there is room for 64.
struct ConstantSetDesc_GLES2
{
    uint32 nSizeInBytes;
    uint32 nVariables;
    const char* pNames[ZHQ_GL_MAX_UNIFORMS];
    uint32 pTypes[ZHQ_GL_MAX_UNIFORMS];
    uint32 pOffsets[ZHQ_GL_MAX_UNIFORMS];
    uint32 pArraySizes[ZHQ_GL_MAX_UNIFORMS];
};
// An alias, not a new type, so the GLES2 and OpenGL names can't have separate overloads or
// specialisations.
typedef ConstantSetDesc_GLES2 ConstantSetDesc_OPENGL;
// Two index spaces meet here: pSRGBRequired has one flag per surface slot, up to 31, while names,
// texture types and surface indices run in parallel per GL sampler, up to 32. The predefined and
// custom lists each have room for two values per GL sampler.
struct SamplerDesc_GLES2
{
    uint32 nSlots;
    bool pSRGBRequired[Primitives::MAXSURFACETEXTURES];
    uint32 nGLSamplers;
    const char* pGLSamplerNames[ZHQ_GL_MAX_SAMPLERS];
    Primitives::TextureType pTextureTypes[ZHQ_GL_MAX_SAMPLERS];
    uint32 pSurfaceIndices[ZHQ_GL_MAX_SAMPLERS];
    uint32 nPredefinedSamplers;
    uint32 pPredefinedSamplers[2 * ZHQ_GL_MAX_SAMPLERS];
    uint32 nCustomSamplers;
    uint32 pCustomSamplers[2 * ZHQ_GL_MAX_SAMPLERS];
};
typedef SamplerDesc_GLES2 SamplerDesc_OPENGL;

// Every member is static, so no object is needed and no state is declared here.
class Renderer
{
public:
    static ZHQ_GL_DEVICE_CAPS GetGLDeviceCaps();
    static Primitives::VertexShaderHandle CreateVertexShader(const char* text, uint32 size, uint32 formats,
                                                             uint32 flags);
    static Primitives::PixelShaderHandle CreatePixelShader(const char* text, uint32 size);
    static Primitives::ComputeShaderHandle CreateComputeShader(const char* text, uint32 size);
    // The reload calls take an existing handle and return nothing, so callers go on using the
    // handle they already hold.
    static void ReloadVertexShader(Primitives::VertexShaderHandle shader, const void* text, uint32 size, uint32 formats,
                                   uint32 flags);
    static void ReloadPixelShader(Primitives::PixelShaderHandle shader, const void* text, uint32 size);
    static void ReloadComputeShader(Primitives::ComputeShaderHandle shader, const void* text, uint32 size);
    static void InitPipelineTemplate(const char* name, uint32 index, uint32 alphaState, uint32 zState,
                                     uint32 configCount, const PipelineFormatConfig* configs, uint32 uavSet);
    // Each array is passed with its count right after it, except dynamicSet and samplers, which
    // come without one.
    static void InitShaderPackageTemplate(const char* name, uint32 package,
                                          const Primitives::ConstantSetHandle* globals, uint32 globalCount,
                                          const void* const* mutables, uint32 mutableCount, const ZhqShaderSet* sets,
                                          uint32 setCount, const ConstantSetDesc_GLES2* dynamicSet,
                                          const SamplerDesc_GLES2* samplers);
    static void PostShaderInit();
    static uint16 CreateConstantSet(uint8 type, const ConstantSetDesc_GLES2* desc);
    // Takes 16-bit handles, the width CreateConstantSet returns, so the constant sets have to be
    // created before the instance that lists them.
    static uint16 CreateShaderPackageInstance(const uint16* constantSets, uint32 count, uint32 package);
    static uint16 CreateComputePackageInstance(const uint16* constantSets, uint32 count, uint32 package);
};

namespace _INTERNAL
{
void SetPredefinedSamplerStateCount(uint32 count);
// The caller picks the handle and gets no result back. Filters and address modes arrive as plain
// uint32, so swapped arguments compile without complaint; the order is mag, min, mip, then u, v,
// w.
void CreateSamplerStateAtHandle(uint32 handle, uint32 mag, uint32 min, uint32 mip, uint32 u, uint32 v, uint32 w,
                                float mipBias, uint32 maxAnisotropy, uint32 compare, float minLod, float maxLod,
                                bool comparison);
// Front and back faces have separate stencil operations, passed by value, but share one read mask
// and one write mask.
void CreateZRastStateAtHandle(uint32 handle, bool depthEnable, bool depthWrite, uint32 compare, uint32 cull,
                              float depthBias, bool stencilEnable, uint32 readMask, uint32 writeMask,
                              StencilOpState front, StencilOpState back);
void CreateBlendStateAtHandle(uint32 handle, bool enable, uint32 source, uint32 destination, uint32 operation,
                              uint32 sourceAlpha, uint32 destinationAlpha, uint32 operationAlpha, uint32 writeMask,
                              const ZhqVector4& factor, bool alphaToCoverage);
} // namespace _INTERNAL
} // namespace Graphics
