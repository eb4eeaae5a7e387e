#pragma once
// Pipeline-state descriptions and objects. The device keeps a copy of each description (its
// pointers cleared) and checks the shaders (D3D12/ShaderBlob.h) against it.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12States.h"

#include <cstddef>
#include <cstdint>

class ID3D12RootSignature;

struct D3D12_SHADER_BYTECODE
{
    const void* pShaderBytecode;
    size_t BytecodeLength;
};

enum D3D12_INPUT_CLASSIFICATION : uint32_t
{
    D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA = 0,
    D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA = 1,
};

struct D3D12_INPUT_ELEMENT_DESC
{
    const char* SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D12_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};

// An element placed right after the one before it in its slot.
constexpr UINT D3D12_APPEND_ALIGNED_ELEMENT = 0xffffffff;

struct D3D12_INPUT_LAYOUT_DESC
{
    const D3D12_INPUT_ELEMENT_DESC* pInputElementDescs;
    UINT NumElements;
};

struct D3D12_SO_DECLARATION_ENTRY;

struct D3D12_STREAM_OUTPUT_DESC
{
    const D3D12_SO_DECLARATION_ENTRY* pSODeclaration;
    UINT NumEntries;
    const UINT* pBufferStrides;
    UINT NumStrides;
    UINT RasterizedStream;
};

enum D3D12_INDEX_BUFFER_STRIP_CUT_VALUE : uint32_t
{
    D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED = 0,
};

enum D3D12_PRIMITIVE_TOPOLOGY_TYPE : uint32_t
{
    D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED = 0,
    D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT = 1,
    D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE = 2,
    D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE = 3,
    D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH = 4,
};

struct D3D12_CACHED_PIPELINE_STATE
{
    const void* pCachedBlob;
    size_t CachedBlobSizeInBytes;
};

struct D3D12_GRAPHICS_PIPELINE_STATE_DESC
{
    ID3D12RootSignature* pRootSignature;
    D3D12_SHADER_BYTECODE VS;
    D3D12_SHADER_BYTECODE PS;
    D3D12_SHADER_BYTECODE DS;
    D3D12_SHADER_BYTECODE HS;
    D3D12_SHADER_BYTECODE GS;
    D3D12_STREAM_OUTPUT_DESC StreamOutput;
    D3D12_BLEND_DESC BlendState;
    UINT SampleMask;
    D3D12_RASTERIZER_DESC RasterizerState;
    D3D12_DEPTH_STENCIL_DESC DepthStencilState;
    D3D12_INPUT_LAYOUT_DESC InputLayout;
    D3D12_INDEX_BUFFER_STRIP_CUT_VALUE IBStripCutValue;
    D3D12_PRIMITIVE_TOPOLOGY_TYPE PrimitiveTopologyType;
    UINT NumRenderTargets;
    DXGI_FORMAT RTVFormats[8];
    DXGI_FORMAT DSVFormat;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT NodeMask;
    D3D12_CACHED_PIPELINE_STATE CachedPSO;
    UINT Flags;
};
static_assert(sizeof(D3D12_GRAPHICS_PIPELINE_STATE_DESC) == 656, "graphics pipeline descriptions are 656 bytes");

struct D3D12_COMPUTE_PIPELINE_STATE_DESC
{
    ID3D12RootSignature* pRootSignature;
    D3D12_SHADER_BYTECODE CS;
    UINT NodeMask;
    D3D12_CACHED_PIPELINE_STATE CachedPSO;
    UINT Flags;
};

class ID3D12PipelineState : public ID3D12Pageable
{
};

namespace D3D12Test
{
// What the device kept of a pipeline state: its description with every pointer cleared, the
// input layout's elements (names dropped) and the stages it was given.
struct PipelineStateCopy
{
    bool compute;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC graphics;
    D3D12_COMPUTE_PIPELINE_STATE_DESC computeDesc;
    UINT stageMask;                     // bit per D3D12ShaderBlob::Stage
    uint8_t behaviours[6];              // behaviour id per stage (0: none)
    ID3D12RootSignature* rootSignature; // not referenced
    UINT vertexStride;                  // bytes input slot 0's elements span (0: none there, or a UI set's)
    uint8_t textureTable;               // root parameter of the texture table the stages read
    uint32_t textureEntries;            // its entries they read, bit per entry (0: none)
};
bool GetPipelineStateCopy(ID3D12PipelineState* state, PipelineStateCopy& copy);
} // namespace D3D12Test
