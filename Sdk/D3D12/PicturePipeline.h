#pragma once
// The software device's pipeline for pictures of test and demo scenes: a plain vertex shader,
// the pixel shader of a behaviour, solid triangles without culling into one RGBA target, blended
// as given. The world pictures and the particle pictures differ only in the layout, the
// behaviour and the blend.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/ShaderBlob.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace D3D12Test
{
// A shader of the reference pair with one output: the vertex stage reads "POSITION", "COLOR"
// and "TEXCOORD" in that order.
inline D3D12ShaderBlob::Shader ReferencePairShader(uint8_t stage, uint8_t behaviour)
{
    D3D12ShaderBlob::Shader shader;
    shader.stage = stage;
    shader.behaviour = behaviour;
    shader.outputCount = 1;
    if (stage == D3D12ShaderBlob::kVertex)
        for (const char* name : {"POSITION", "COLOR", "TEXCOORD"})
        {
            D3D12ShaderBlob::InputElement input{};
            std::strncpy(input.semantic, name, sizeof(input.semantic) - 1);
            shader.inputs.push_back(input);
        }
    return shader;
}

// The description of such a pipeline over shaders the caller wrote: tests of the device's
// behaviours differ from it only in the shaders, the layout, the blend and the topology.
inline D3D12_GRAPHICS_PIPELINE_STATE_DESC
PictureDesc(ID3D12RootSignature* root, const std::vector<uint8_t>& vs, const std::vector<uint8_t>& ps,
            D3D12_INPUT_LAYOUT_DESC layout, const D3D12_RENDER_TARGET_BLEND_DESC& blend,
            D3D12_PRIMITIVE_TOPOLOGY_TYPE topology = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE)
{
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
    desc.pRootSignature = root;
    desc.VS = {vs.data(), vs.size()};
    desc.PS = {ps.data(), ps.size()};
    desc.InputLayout = layout;
    desc.BlendState.RenderTarget[0] = blend;
    desc.SampleMask = 0xFFFFFFFF;
    desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    desc.PrimitiveTopologyType = topology;
    desc.NumRenderTargets = 1;
    desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    return desc;
}

// Writing every channel over what is there.
inline D3D12_RENDER_TARGET_BLEND_DESC PictureOverwrite()
{
    D3D12_RENDER_TARGET_BLEND_DESC blend{};
    blend.RenderTargetWriteMask = 0xF;
    return blend;
}

// Straight alpha over what is there, as the UI's sets blend.
inline D3D12_RENDER_TARGET_BLEND_DESC PictureAlphaBlend()
{
    return {1,
            0,
            D3D12_BLEND_SRC_ALPHA,
            D3D12_BLEND_INV_SRC_ALPHA,
            D3D12_BLEND_OP_ADD,
            D3D12_BLEND_ONE,
            D3D12_BLEND_INV_SRC_ALPHA,
            D3D12_BLEND_OP_ADD,
            D3D12_LOGIC_OP_NOOP,
            0xF};
}

inline ID3D12PipelineState* CreatePicturePipeline(ID3D12Device* device, ID3D12RootSignature* root,
                                                  D3D12_INPUT_LAYOUT_DESC layout, uint8_t behaviour,
                                                  const D3D12_RENDER_TARGET_BLEND_DESC& blend)
{
    D3D12ShaderBlob::Shader vertex;
    vertex.stage = D3D12ShaderBlob::kVertex;
    D3D12ShaderBlob::Shader pixel;
    pixel.stage = D3D12ShaderBlob::kPixel;
    pixel.behaviour = behaviour;
    pixel.outputCount = 1;
    const std::vector<uint8_t> vs = D3D12ShaderBlob::Write(vertex), ps = D3D12ShaderBlob::Write(pixel);
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = PictureDesc(root, vs, ps, layout, blend);
    ID3D12PipelineState* pipeline = nullptr;
    return device->CreateGraphicsPipelineState(&desc, &pipeline) == S_OK ? pipeline : nullptr;
}
} // namespace D3D12Test
