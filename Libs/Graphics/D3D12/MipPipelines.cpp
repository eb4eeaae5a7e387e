/*
 * Builds and owns the D3D12 objects for generating mip levels by compute or by drawing.
 * CreateMipGenerationPipelines first releases the previous set, then makes the compute root
 * signature and pipeline, the graphics root signature with a pipeline for each suitable format,
 * and the target heaps. The objects live in one static table, which the getters read without
 * adding references. Input layouts must have been built beforehand, because the graphics pipelines
 * take one from that table.
 */
#include "Graphics/D3D12/MipPipelines.h"

#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/ShaderBlob.h"
#include "Graphics/D3D12/InputLayouts.h"
#include "Graphics/RendererLog.h"

#include <vector>

namespace Graphics::Internal
{
namespace
{
// Reference paths of the software device for the built-in shaders.
constexpr uint8_t kMipComputeBehaviour = 1;
constexpr uint8_t kMipVertexBehaviour = 2;
constexpr uint8_t kMipPixelBehaviour = 3;

// Owns one reference to each object it holds. A null entry means not created, which is also the
// state before the first creation and after a release.
struct MipPipelines
{
    ID3D12RootSignature* computeRoot;
    ID3D12PipelineState* compute;
    ID3D12RootSignature* graphicsRoot;
    ID3D12PipelineState* graphics[kMipFormatCount];
    ID3D12DescriptorHeap* targetHeaps[kMipTargetHeapCount];
};
MipPipelines g_mip;

// The built-in shaders in the device's shader form: the compute shader reads the level size
// (parameter 0), the source (1) and writes the target (2); the vertex shader makes a
// full-screen triangle from the vertex index; the pixel shader samples the source (0).
std::vector<uint8_t> BuiltInShader(uint8_t stage, uint8_t behaviour, uint32_t rootParameters)
{
    D3D12ShaderBlob::Shader shader;
    shader.stage = stage;
    shader.behaviour = behaviour;
    // A compute shader writes through its target view and has no stage outputs; the vertex and
    // pixel shaders declare one each.
    shader.outputCount = stage == D3D12ShaderBlob::kCompute ? 0 : 1;
    shader.rootParameters = rootParameters;
    return D3D12ShaderBlob::Write(shader);
}

// Linear minification and magnification, point mip, clamped, levels 0 to 1.
D3D12_STATIC_SAMPLER_DESC MipSampler(D3D12_SHADER_VISIBILITY visibility)
{
    D3D12_STATIC_SAMPLER_DESC sampler{};
    sampler.Filter = D3D12_FILTER(0x14);
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_ALWAYS;
    sampler.BorderColor = D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK;
    sampler.MaxLOD = 1.0f;
    sampler.ShaderVisibility = visibility;
    return sampler;
}

// Serialises the description and creates the root signature from the blob. The blob is released on
// success and failure alike; the caller owns the returned object, or gets null when either step
// fails.
ID3D12RootSignature* CreateRoot(ID3D12Device* device, uint32_t nodeMask, const D3D12_ROOT_SIGNATURE_DESC& desc)
{
    ID3DBlob* blob = nullptr;
    HRESULT result = D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr);
    ID3D12RootSignature* root = nullptr;
    if (SUCCEEDED(result) && blob)
        result = device->CreateRootSignature(nodeMask, blob->GetBufferPointer(), blob->GetBufferSize(), &root);
    if (blob)
        blob->Release();
    return SUCCEEDED(result) ? root : nullptr;
}

// Keeps the address of the range, not a copy, so the range must live until CreateRoot has
// serialised the description. Both callers hold it in a local variable for that long.
D3D12_ROOT_PARAMETER Table(const D3D12_DESCRIPTOR_RANGE* range, D3D12_SHADER_VISIBILITY visibility)
{
    D3D12_ROOT_PARAMETER parameter{};
    parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    parameter.DescriptorTable = {1, range};
    parameter.ShaderVisibility = visibility;
    return parameter;
}

bool CreateCompute(ID3D12Device* device, uint32_t nodeMask)
{
    const D3D12_DESCRIPTOR_RANGE source{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND};
    // Source and target both use register 0 without clashing, since shader resource views and
    // unordered access views are numbered separately.
    const D3D12_DESCRIPTOR_RANGE target{D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND};
    D3D12_ROOT_PARAMETER parameters[3] = {};
    parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
    // Register 0, space 0, one 32-bit value: the level size has to fit into that single constant.
    parameters[0].Constants = {0, 0, 1};
    parameters[0].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    parameters[1] = Table(&source, D3D12_SHADER_VISIBILITY_ALL);
    parameters[2] = Table(&target, D3D12_SHADER_VISIBILITY_ALL);
    const D3D12_STATIC_SAMPLER_DESC sampler = MipSampler(D3D12_SHADER_VISIBILITY_ALL);
    const D3D12_ROOT_SIGNATURE_DESC desc{3, parameters, 1, &sampler, D3D12_ROOT_SIGNATURE_FLAGS(0x3E)};
    g_mip.computeRoot = CreateRoot(device, nodeMask, desc);
    if (!g_mip.computeRoot)
        return false;
    // The mask 0x7 has bits 0 to 2 set, one for each of the three root parameters above.
    const std::vector<uint8_t> code = BuiltInShader(D3D12ShaderBlob::kCompute, kMipComputeBehaviour, 0x7);
    const D3D12_COMPUTE_PIPELINE_STATE_DESC pipeline{g_mip.computeRoot, {code.data(), code.size()}, nodeMask, {}, 0};
    // Without this pipeline the whole creation counts as failed. The root signature made above
    // stays in the table until the next release.
    return SUCCEEDED(device->CreateComputePipelineState(&pipeline, &g_mip.compute));
}

bool CreateGraphics(ID3D12Device* device, uint32_t nodeMask)
{
    const D3D12_DESCRIPTOR_RANGE source{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND};
    const D3D12_ROOT_PARAMETER parameter = Table(&source, D3D12_SHADER_VISIBILITY_PIXEL);
    const D3D12_STATIC_SAMPLER_DESC sampler = MipSampler(D3D12_SHADER_VISIBILITY_PIXEL);
    const D3D12_ROOT_SIGNATURE_DESC desc{1, &parameter, 1, &sampler, D3D12_ROOT_SIGNATURE_FLAGS(0x1F)};
    g_mip.graphicsRoot = CreateRoot(device, nodeMask, desc);
    if (!g_mip.graphicsRoot)
        return false;
    // The vertex shader uses no root parameter, hence mask 0; the pixel shader's 0x1 names the
    // source table, which is visible to the pixel stage alone.
    const std::vector<uint8_t> vertex = BuiltInShader(D3D12ShaderBlob::kVertex, kMipVertexBehaviour, 0);
    const std::vector<uint8_t> pixel = BuiltInShader(D3D12ShaderBlob::kPixel, kMipPixelBehaviour, 0x1);
    D3D12_GRAPHICS_PIPELINE_STATE_DESC pipeline{};
    pipeline.pRootSignature = g_mip.graphicsRoot;
    pipeline.VS = {vertex.data(), vertex.size()};
    pipeline.PS = {pixel.data(), pixel.size()};
    // Blending stays disabled from the zeroed description, so the source overwrites the target in
    // all four channels. The factors below say the same: source times one plus target times zero.
    pipeline.BlendState.RenderTarget[0].RenderTargetWriteMask = 0xF;
    pipeline.BlendState.RenderTarget[0].SrcBlend = pipeline.BlendState.RenderTarget[0].SrcBlendAlpha = D3D12_BLEND_ONE;
    pipeline.BlendState.RenderTarget[0].DestBlend = pipeline.BlendState.RenderTarget[0].DestBlendAlpha =
        D3D12_BLEND_ZERO;
    pipeline.BlendState.RenderTarget[0].BlendOp = pipeline.BlendState.RenderTarget[0].BlendOpAlpha = D3D12_BLEND_OP_ADD;
    // A zero mask would discard every sample and the draw would leave the target untouched.
    pipeline.SampleMask = 0xFFFFFFFF;
    pipeline.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    pipeline.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    pipeline.RasterizerState.DepthClipEnable = 1;
    // Copies a description that points into the layout table. InitFromShaderDef runs
    // BuildInputLayouts before it gets here, so the table is filled by then.
    pipeline.InputLayout = GetInputLayout(0);
    pipeline.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    pipeline.NumRenderTargets = 1;
    pipeline.SampleDesc = {1, 0};
    pipeline.NodeMask = nodeMask;
    constexpr UINT kNeeded = D3D12_FORMAT_SUPPORT1_RENDER_TARGET | D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE;
    // Starts at 1 because DXGI format 0 is the unknown format. One description serves the whole
    // loop, with just the target format changing between pipelines.
    for (uint32_t format = 1; format < kMipFormatCount; ++format)
    {
        D3D12_FEATURE_DATA_FORMAT_SUPPORT support{DXGI_FORMAT(format), 0, 0};
        // Both capabilities are required, since one level is sampled while the next is rendered in
        // the same format. A format with only one of them keeps its null entry.
        if (FAILED(device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support, sizeof(support))) ||
            (support.Support1 & kNeeded) != kNeeded)
            continue;
        pipeline.RTVFormats[0] = DXGI_FORMAT(format);
        // A failure here costs this format alone; the loop goes on and the function still reports
        // success.
        if (FAILED(device->CreateGraphicsPipelineState(&pipeline, &g_mip.graphics[format])))
            g_mip.graphics[format] = nullptr;
    }
    return true;
}
} // namespace

// Releasing first lets the function be called again without leaking the previous set. The null
// check comes before the two creation steps, so they can rely on a device.
bool CreateMipGenerationPipelines(ID3D12Device* device, uint32_t nodeMask)
{
    ReleaseMipGenerationPipelines();
    if (!device || !CreateCompute(device, nodeMask) || !CreateGraphics(device, nodeMask))
    {
        RendererLog::Info("Mip generation pipelines could not be created");
        return false;
    }
    // A heap that cannot be made leaves a null entry and does not fail the call, so users of
    // GetMipTargetHeap have to check for null.
    for (ID3D12DescriptorHeap*& heap : g_mip.targetHeaps)
    {
        // A descriptor heap belongs to a single node, so the lowest set bit of the mask is taken:
        // mask 3 gives 1, mask 2 gives 2.
        const D3D12_DESCRIPTOR_HEAP_DESC desc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, 0, nodeMask & (~nodeMask + 1)};
        if (FAILED(device->CreateDescriptorHeap(&desc, &heap)))
            heap = nullptr;
    }
    return true;
}

// Pointers are nulled as they are released, so a repeated call does nothing. The GPU must have
// finished with these objects, as D3D12 does not keep them alive for recorded work.
void ReleaseMipGenerationPipelines()
{
    auto release = [](auto*& object) {
        if (object)
            object->Release();
        object = nullptr;
    };
    release(g_mip.compute);
    release(g_mip.computeRoot);
    for (ID3D12PipelineState*& pipeline : g_mip.graphics)
        release(pipeline);
    release(g_mip.graphicsRoot);
    for (ID3D12DescriptorHeap*& heap : g_mip.targetHeaps)
        release(heap);
}

// Like the getters below, this lends the pointer without adding a reference; it becomes invalid at
// the next release.
ID3D12RootSignature* GetMipComputeRootSignature()
{
    return g_mip.computeRoot;
}

ID3D12PipelineState* GetMipComputePipeline()
{
    return g_mip.compute;
}

ID3D12RootSignature* GetMipGraphicsRootSignature()
{
    return g_mip.graphicsRoot;
}

ID3D12PipelineState* GetMipGraphicsPipeline(uint32_t format)
{
    return format < kMipFormatCount ? g_mip.graphics[format] : nullptr;
}

ID3D12DescriptorHeap* GetMipTargetHeap(uint32_t index)
{
    return index < kMipTargetHeapCount ? g_mip.targetHeaps[index] : nullptr;
}
} // namespace Graphics::Internal
