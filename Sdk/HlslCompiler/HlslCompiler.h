#pragma once
// The HLSL compiler library as the shader compiler calls it. Compiled code is the software
// device's shader blob (D3D12/ShaderBlob.h) carrying the layer's reflection and the text, so
// the same bytes feed the device, the cache file and D3DReflect. Output is deterministic.
#include "D3D12/D3D12RootSignature.h"

#include <cstddef>
#include <cstdint>

struct D3D_SHADER_MACRO
{
    const char* Name;
    const char* Definition;
};

// Include handlers are not supported: the texts arrive preprocessed.
class ID3DInclude;

constexpr uint32_t D3DCOMPILE_ENABLE_BACKWARDS_COMPATIBILITY = 0x1000;

enum D3D_SHADER_INPUT_TYPE : uint32_t
{
    D3D_SIT_CBUFFER = 0,
    D3D_SIT_TBUFFER = 1,
    D3D_SIT_TEXTURE = 2,
    D3D_SIT_SAMPLER = 3,
    D3D_SIT_UAV_RWTYPED = 4,
    D3D_SIT_STRUCTURED = 5,
    D3D_SIT_UAV_RWSTRUCTURED = 6,
    D3D_SIT_BYTEADDRESS = 7,
    D3D_SIT_UAV_RWBYTEADDRESS = 8,
    D3D_SIT_UAV_APPEND_STRUCTURED = 9,
    D3D_SIT_UAV_CONSUME_STRUCTURED = 10,
    D3D_SIT_UAV_RWSTRUCTURED_WITH_COUNTER = 11,
};

enum D3D_NAME : uint32_t
{
    D3D_NAME_UNDEFINED = 0,
    D3D_NAME_POSITION = 1,
    D3D_NAME_CLIP_DISTANCE = 2,
    D3D_NAME_CULL_DISTANCE = 3,
    D3D_NAME_RENDER_TARGET_ARRAY_INDEX = 4,
    D3D_NAME_VIEWPORT_ARRAY_INDEX = 5,
    D3D_NAME_VERTEX_ID = 6,
    D3D_NAME_PRIMITIVE_ID = 7,
    D3D_NAME_INSTANCE_ID = 8,
    D3D_NAME_IS_FRONT_FACE = 9,
    D3D_NAME_SAMPLE_INDEX = 10,
    D3D_NAME_TARGET = 64,
    D3D_NAME_DEPTH = 65,
    D3D_NAME_COVERAGE = 66,
};

enum D3D_REGISTER_COMPONENT_TYPE : uint32_t
{
    D3D_REGISTER_COMPONENT_UNKNOWN = 0,
    D3D_REGISTER_COMPONENT_UINT32 = 1,
    D3D_REGISTER_COMPONENT_SINT32 = 2,
    D3D_REGISTER_COMPONENT_FLOAT32 = 3,
};

constexpr uint32_t D3D_SVF_USED = 2;

struct D3D11_SHADER_DESC
{
    uint32_t Version; // stage in the high 16 bits (0 pixel, 1 vertex, ... as the library numbers them), model below
    uint32_t Flags;   // Flags1 of the compile
    uint32_t ConstantBuffers;
    uint32_t BoundResources;
    uint32_t InputParameters;
    uint32_t OutputParameters;
};

struct D3D11_SHADER_INPUT_BIND_DESC
{
    const char* Name;
    D3D_SHADER_INPUT_TYPE Type;
    uint32_t BindPoint;
    uint32_t BindCount;
};

struct D3D11_SIGNATURE_PARAMETER_DESC
{
    const char* SemanticName;
    uint32_t SemanticIndex;
    uint32_t Register;
    D3D_NAME SystemValueType;
    D3D_REGISTER_COMPONENT_TYPE ComponentType;
    uint8_t Mask;
    uint8_t ReadWriteMask;
};

struct D3D11_SHADER_BUFFER_DESC
{
    const char* Name;
    uint32_t Type; // 0 cbuffer, 1 tbuffer
    uint32_t Variables;
    uint32_t Size;
};

struct D3D11_SHADER_VARIABLE_DESC
{
    const char* Name;
    uint32_t StartOffset;
    uint32_t Size;
    uint32_t uFlags;
};

class ID3D11ShaderReflectionVariable
{
public:
    virtual HRESULT GetDesc(D3D11_SHADER_VARIABLE_DESC* desc) = 0;

protected:
    ~ID3D11ShaderReflectionVariable() = default;
};

class ID3D11ShaderReflectionConstantBuffer
{
public:
    virtual HRESULT GetDesc(D3D11_SHADER_BUFFER_DESC* desc) = 0;
    // A variable that answers E_FAIL to GetDesc past the end, as the library does.
    virtual ID3D11ShaderReflectionVariable* GetVariableByIndex(uint32_t index) = 0;

protected:
    ~ID3D11ShaderReflectionConstantBuffer() = default;
};

// Valid while the interface lives; the records it hands out belong to it.
class ID3D11ShaderReflection : public IUnknown
{
public:
    virtual HRESULT GetDesc(D3D11_SHADER_DESC* desc) = 0;
    virtual HRESULT GetResourceBindingDesc(uint32_t index, D3D11_SHADER_INPUT_BIND_DESC* desc) = 0;
    virtual HRESULT GetInputParameterDesc(uint32_t index, D3D11_SIGNATURE_PARAMETER_DESC* desc) = 0;
    virtual HRESULT GetOutputParameterDesc(uint32_t index, D3D11_SIGNATURE_PARAMETER_DESC* desc) = 0;
    virtual ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByIndex(uint32_t index) = 0;
};

// Our own value.
constexpr IID IID_ID3D11ShaderReflection{0xAE760100u, 0, 0, {0, 0, 0, 0, 0, 0, 1, 0}};

// Compiles the text (size bytes; a terminating zero may be included). On failure the code is
// null and the error blob, when asked for, holds "hlsl(line,column): error X....: text" lines.
HRESULT D3DCompile(const void* source, size_t size, const char* sourceName, const D3D_SHADER_MACRO* defines,
                   ID3DInclude* include, const char* entryPoint, const char* target, uint32_t flags1, uint32_t flags2,
                   ID3DBlob** code, ID3DBlob** errors);
// A zero-filled blob of that size; E_OUTOFMEMORY when it cannot be had.
HRESULT D3DCreateBlob(size_t size, ID3DBlob** blob);
// The reflection of a blob D3DCompile wrote; E_FAIL for anything else.
HRESULT D3DReflect(const void* data, size_t size, const IID& iid, void** reflector);

namespace HlslCompiler
{
// Calls of D3DCompile so far in this process (tests show cache hits by it).
uint64_t CompileCount();
// The largest blob D3DCreateBlob makes; a larger request fails (hostile cache files).
inline constexpr size_t kMaxBlobBytes = size_t(1) << 30;
} // namespace HlslCompiler
