/*
 * Draws a list of coloured triangles with Direct3D 12 into an off-screen RGBA texture, reads the
 * texels back and writes them as a PNG. DrawPicture runs the whole sequence and owns a Device,
 * which MakePipeline and MakeResources fill in. A failing step prints its reason and returns
 * false, and the Device destructor then releases whatever had been created by that point.
 */
#include "BorderPicture.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/ShaderBlob.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace BorderDemo
{
namespace
{
// The reference pair's vertex: clip-space position, colour, texture coordinates.
struct DeviceVertex
{
    // The layout has to match the input elements in MakePipeline: position at byte 0, colour at
    // 16, uv at 32, 40 bytes in all.
    float position[4];
    float colour[4];
    float uv[2];
};

// Only the vertex stage lists inputs; their names have to match the semantics of the pipeline's
// input layout.
std::vector<uint8_t> ReferenceShader(uint8_t stage, uint8_t behaviour)
{
    D3D12ShaderBlob::Shader shader;
    shader.stage = stage;
    shader.behaviour = behaviour;
    shader.outputCount = 1;
    if (stage == D3D12ShaderBlob::kVertex)
        for (const char* name : {"POSITION", "COLOR", "TEXCOORD"})
        {
            D3D12ShaderBlob::InputElement input{};
            // The element starts zeroed and the copy stops one byte short, so the name stays
            // terminated.
            std::strncpy(input.semantic, name, sizeof(input.semantic) - 1);
            shader.inputs.push_back(input);
        }
    return D3D12ShaderBlob::Write(shader);
}

// Everything the picture needs from the device, released in reverse order.
struct Device
{
    // Pointers stay null until their object is made, which lets the destructor clean up after a
    // failure at any step.
    ID3D12Device* device = nullptr;
    ID3D12CommandQueue* queue = nullptr;
    ID3D12CommandAllocator* allocator = nullptr;
    ID3D12GraphicsCommandList* list = nullptr;
    ID3D12RootSignature* root = nullptr;
    ID3D12PipelineState* pipeline = nullptr;
    ID3D12DescriptorHeap* rtvHeap = nullptr;
    ID3D12Resource* target = nullptr;
    ID3D12Resource* vertices = nullptr;
    ~Device()
    {
        // Direct3D 12 does not keep objects alive for work the GPU still has queued, so the queues
        // are flushed before anything is released.
        D3D12Test::FlushQueues();
        IUnknown* own[] = {vertices, target, rtvHeap, pipeline, root, list, allocator, queue, device};
        for (IUnknown* object : own)
            if (object)
                object->Release();
    }
};

// Returns false so that a caller can report and leave in one statement.
bool Fail(const char* what)
{
    std::fprintf(stderr, "BorderDemo: %s\n", what);
    return false;
}

bool MakePipeline(Device& d)
{
    // No root parameters or samplers are declared; the flag is still needed, because the pipeline
    // reads its vertices through an input layout.
    const D3D12_ROOT_SIGNATURE_DESC root{0, nullptr, 0, nullptr,
                                         D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
    ID3DBlob* blob = nullptr;
    if (D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr) != S_OK)
        return Fail("root signature not serialised");
    const HRESULT made = d.device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &d.root);
    // Released before the result is checked, so the failure path does not leak the blob.
    blob->Release();
    if (made != S_OK)
        return Fail("root signature not created");
    // The pipeline description only points into these two arrays, so they must live until
    // CreateGraphicsPipelineState returns.
    const std::vector<uint8_t> vs = ReferenceShader(D3D12ShaderBlob::kVertex, D3D12ShaderBlob::kPassThroughVertex);
    const std::vector<uint8_t> ps = ReferenceShader(D3D12ShaderBlob::kPixel, D3D12ShaderBlob::kColorTimesTexturePixel);
    const D3D12_INPUT_ELEMENT_DESC elements[3] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT(16) /* R32G32 float */, 0, 32, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    };
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
    desc.pRootSignature = d.root;
    desc.VS = {vs.data(), vs.size()};
    desc.PS = {ps.data(), ps.size()};
    // Source times one plus destination times zero: a later triangle replaces what lies under it,
    // so the order of the list decides what shows.
    desc.BlendState.RenderTarget[0] = {0, 0, D3D12_BLEND_ONE, D3D12_BLEND_ZERO, D3D12_BLEND_OP_ADD, D3D12_BLEND_ONE,
                                       D3D12_BLEND_ZERO, D3D12_BLEND_OP_ADD, D3D12_LOGIC_OP_NOOP, 0xF};
    desc.SampleMask = 0xFFFFFFFF;
    desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    // Triangles of either winding are drawn, so callers need not orient them.
    desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    desc.RasterizerState.DepthClipEnable = 1;
    desc.InputLayout = {elements, 3};
    desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    desc.NumRenderTargets = 1;
    // Has to equal the format of the texture made in MakeResources.
    desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    if (d.device->CreateGraphicsPipelineState(&desc, &d.pipeline) != S_OK)
        return Fail("pipeline not created");
    return true;
}

bool MakeResources(Device& d, uint32_t width, uint32_t height, uint64_t vertexBytes)
{
    // An upload heap can be mapped and written by the CPU, and its resources must be created in
    // the generic read state.
    const D3D12_HEAP_PROPERTIES upload{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
    const D3D12_RESOURCE_DESC buffer{D3D12_RESOURCE_DIMENSION_BUFFER, 0, vertexBytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN,
                                     {1, 0}, D3D12_TEXTURE_LAYOUT_ROW_MAJOR, 0};
    if (d.device->CreateCommittedResource(&upload, 0, &buffer, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                          &d.vertices) != S_OK)
        return Fail("vertex buffer not created");
    const D3D12_HEAP_PROPERTIES local{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
    const D3D12_RESOURCE_DESC texture{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, width, height, 1, 1,
                                      DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                      D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET};
    // Created already in the render target state, so the command list can clear and draw without a
    // barrier first.
    if (d.device->CreateCommittedResource(&local, 0, &texture, D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr,
                                          &d.target) != S_OK)
        return Fail("render target not created");
    const D3D12_DESCRIPTOR_HEAP_DESC rtv{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    if (d.device->CreateDescriptorHeap(&rtv, &d.rtvHeap) != S_OK)
        return Fail("descriptor heap not created");
    d.device->CreateRenderTargetView(d.target, nullptr, d.rtvHeap->GetCPUDescriptorHandleForHeapStart());
    return true;
}

bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // The row stride of 0 tells libpng that rows are tightly packed, so rgba must hold width *
    // height * 4 bytes, top row first.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr))
        return Fail(image.message);
    return true;
}
} // namespace

// Vertices arrive in clip space, three to a triangle: x and y from -1 to 1 cover the picture, with
// y = 1 at its top edge. Resources must exist before the upload, and the GPU must have finished
// before the readback.
bool DrawPicture(uint32_t width, uint32_t height, const std::vector<ColouredVertex>& triangles,
                 const std::string& pngPath)
{
    Device d;
    if (D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &d.device) != S_OK)
        return Fail("no device");
    const D3D12_COMMAND_QUEUE_DESC queue{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 1};
    if (d.device->CreateCommandQueue(&queue, &d.queue) != S_OK ||
        d.device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &d.allocator) != S_OK ||
        d.device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, d.allocator, nullptr, &d.list) != S_OK)
        return Fail("no command list");
    // A buffer of zero bytes cannot be created, so an empty list still gets room for three
    // vertices, 3 * 40 = 120 bytes.
    const uint64_t vertexBytes = std::max<uint64_t>(triangles.size(), 3) * sizeof(DeviceVertex);
    if (!MakePipeline(d) || !MakeResources(d, width, height, vertexBytes))
        return false;
    uint8_t* mapped = nullptr;
    if (d.vertices->Map(0, nullptr, reinterpret_cast<void**>(&mapped)) != S_OK)
        return Fail("vertex buffer not mapped");
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        const ColouredVertex& v = triangles[i];
        // With w = 1 the perspective divide leaves x and y as they were given.
        const DeviceVertex out{{v.x, v.y, 0.0f, 1.0f}, {v.colour[0], v.colour[1], v.colour[2], v.colour[3]}, {0, 0}};
        std::memcpy(mapped + i * sizeof out, &out, sizeof out);
    }
    d.vertices->Unmap(0, nullptr);

    const D3D12_CPU_DESCRIPTOR_HANDLE rtv = d.rtvHeap->GetCPUDescriptorHandleForHeapStart();
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    d.list->ClearRenderTargetView(rtv, clear, 0, nullptr);
    d.list->SetGraphicsRootSignature(d.root);
    d.list->SetPipelineState(d.pipeline);
    d.list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const D3D12_VERTEX_BUFFER_VIEW view{d.vertices->GetGPUVirtualAddress(), static_cast<UINT>(vertexBytes),
                                        sizeof(DeviceVertex)};
    d.list->IASetVertexBuffers(0, 1, &view);
    d.list->OMSetRenderTargets(1, &rtv, 0, nullptr);
    const D3D12_VIEWPORT viewport{0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
    d.list->RSSetViewports(1, &viewport);
    const D3D12_RECT scissor{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // Scissoring is always on in Direct3D 12 and starts with an empty rectangle, so without this
    // call nothing would be drawn.
    d.list->RSSetScissorRects(1, &scissor);
    // An empty list skips the draw but still clears, giving a wholly transparent picture.
    if (!triangles.empty())
        d.list->DrawInstanced(static_cast<UINT>(triangles.size()), 1, 0, 0);
    // Errors made while recording are reported here, not by the calls above.
    if (d.list->Close() != S_OK)
        return Fail("command list not closed");
    ID3D12CommandList* lists[] = {d.list};
    d.queue->ExecuteCommandLists(1, lists);
    D3D12Test::FlushQueues();

    // Widening the first factor makes the whole product size_t, so it does not wrap at 32 bits.
    std::vector<uint8_t> rgba(size_t{width} * height * 4);
    if (!D3D12Test::ReadResourceBytes(d.target, 0, rgba.data(), rgba.size()))
        return Fail("render target not read back");
    return WritePng(pngPath, width, height, rgba);
}
} // namespace BorderDemo
