#pragma once
// The software device's reference rasteriser. It is a reference path, not the shaders: a
// pipeline whose shaders name a drawing behaviour (D3D12/ShaderBlob.h) draws what that
// stand-in program would draw, so a frame made of such draws becomes real pixels a test can
// read. Two kinds of behaviour draw: the pass-through vertex shader with the
// colour-times-texture pixel shader (below), and the UI's sets, each named by its pixel
// shader (UIReference.h). Every other draw stays a record only and costs nothing here.
//
// The pair: triangle lists and strips (indexed or not, every instance alike) read through
// the input layout's slot-0 elements POSITION0 (clip space, divided by w), COLOR0 (white when
// absent) and TEXCOORD0. For every behaviour: the viewport, the scissor rectangle and the
// target's size bound the pixels; pixel centres follow the top-left fill rule; culling by the
// rasteriser state; the depth test and write on D24S8, D32 and D16 targets; blending of render
// target 0 by the blend state's factors and operations and its write mask; targets of formats
// 28, 29, 87, 24 and 10. Textures are sampled with the root signature's static sampler at the
// register the pixel shader names (point or linear filter, wrap, mirror, clamp or border
// addressing); mip 0 of the view, no mip selection; formats 2, 10, 24, 28, 29, 61, 65, 87 and
// 91 (any other samples as a null view). Triangles with a vertex at w <= 0 or far outside the
// viewport are dropped rather than clipped; the stencil test is not run. A draw the path
// cannot do as asked (another target or depth format, a multisampled target, another
// topology, records it cannot read) draws nothing: Rasterize returns false.
#include "Internal.h"

#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/ShaderBlob.h"

#include <memory>

namespace D3D12Internal
{
// The slot-0 element a semantic reads: offset and format (format 0: not in the layout).
struct RasterElement
{
    UINT offset = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
};

// What a pipeline made of the reference pair keeps for its draws.
struct RasterProgram
{
    uint8_t behaviour = 0; // the pixel shader's
    RasterElement position;
    RasterElement color;
    RasterElement texcoord;
    // The particle form's: its corner offsets, the two axes they run along and the particle's
    // own colour over the emitter's.
    RasterElement texcoord1;
    RasterElement color1;
    RasterElement tangent;
    RasterElement binormal;
    D3D12_RENDER_TARGET_BLEND_DESC blend{};
    D3D12_DEPTH_STENCIL_DESC depthStencil{};
    D3D12_RASTERIZER_DESC raster{};
    DXGI_FORMAT depthFormat = DXGI_FORMAT_UNKNOWN;
    UINT samples = 1;
    uint8_t textureTable = D3D12ShaderBlob::kNoTextureTable; // root parameter; none: no texture
    uint32_t textureEntries = 0;                             // table entries the pixel shader reads
    bool hasSampler = false;                                 // false: point, clamped
    D3D12_STATIC_SAMPLER_DESC sampler{};
    // Where constant-buffer register b<i> of space 0 is bound: the root parameter (kUnbound:
    // nowhere) and, for a descriptor table, the entry (-1: a root descriptor).
    static constexpr uint32_t kConstantRegisters = 16;
    static constexpr uint8_t kUnbound = 0xFF;
    struct ConstantBufferSlot
    {
        uint8_t parameter = kUnbound;
        int32_t entry = -1;
    };
    ConstantBufferSlot constantBuffers[kConstantRegisters];
};

// Null unless the shaders name a drawing behaviour: the reference pair or a UI set.
std::shared_ptr<const RasterProgram> MakeRasterProgram(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc,
                                                       const D3D12ShaderBlob::Shader& vertex,
                                                       const D3D12ShaderBlob::Shader& pixel,
                                                       const D3D12Test::RootSignatureCopy& root);
// Programs by pipeline state, from creation to destruction: a draw executed after its
// pipeline is gone draws nothing.
void RegisterRasterProgram(ID3D12PipelineState* pipeline, std::shared_ptr<const RasterProgram> program);
void UnregisterRasterProgram(ID3D12PipelineState* pipeline);

// Draws one executed draw of a reference pipeline into render target 0 (its view's mip and
// format) and the depth target; false when it draws nothing because the path cannot run it.
bool Rasterize(const D3D12Test::DrawLogEntry& entry, UINT targetMip, DXGI_FORMAT targetFormat);
} // namespace D3D12Internal
