#pragma once
// A software device set up for world pictures of test and demo scenes: one RGBA target, one
// upload buffer, a root signature with the draw's record at b0 and the view block at b8, and the
// world-mesh and world-model pipelines over 16-byte vertices (three floats, then the colour);
// and the frame drawn on it: begun on the whole target, ended by reading the target back.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/PicturePipeline.h"
#include "D3D12/ShaderBlob.h"

#include <cstdint>
#include <vector>

namespace D3D12Test
{
struct WorldVertex
{
    float x, y, z;
    uint32_t colour;
};

inline void ReleaseObject(IUnknown* object)
{
    if (object)
        object->Release();
}

struct WorldPictureDevice
{
    ID3D12Device* device = nullptr;
    ID3D12CommandQueue* queue = nullptr;
    ID3D12CommandAllocator* allocator = nullptr;
    ID3D12GraphicsCommandList* list = nullptr;
    ID3D12DescriptorHeap* targets = nullptr;
    ID3D12Resource* target = nullptr;
    ID3D12Resource* buffer = nullptr;
    ID3D12RootSignature* root = nullptr;
    ID3D12PipelineState* world = nullptr;
    ID3D12PipelineState* model = nullptr;
    UINT width = 0;
    UINT height = 0;

    ~WorldPictureDevice()
    {
        D3D12Test::FlushQueues();
        IUnknown* own[] = {model, world, root, buffer, target, targets, list, allocator, queue, device};
        for (IUnknown* object : own)
            ReleaseObject(object);
    }

    bool Start(UINT targetWidth, UINT targetHeight, UINT64 bufferBytes)
    {
        width = targetWidth;
        height = targetHeight;
        if (D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device) != S_OK)
            return false;
        D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 1};
        D3D12_DESCRIPTOR_HEAP_DESC rtv{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        if (device->CreateCommandQueue(&queueDesc, &queue) != S_OK ||
            device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &allocator) != S_OK ||
            device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, nullptr, &list) != S_OK ||
            device->CreateDescriptorHeap(&rtv, &targets) != S_OK)
            return false;
        D3D12_HEAP_PROPERTIES upload{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC bufferDesc{
            D3D12_RESOURCE_DIMENSION_BUFFER, 0, bufferBytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
            D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        D3D12_HEAP_PROPERTIES local{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC targetDesc{D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                       0,
                                       width,
                                       height,
                                       1,
                                       1,
                                       DXGI_FORMAT_R8G8B8A8_UNORM,
                                       {1, 0},
                                       D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                       D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET};
        if (device->CreateCommittedResource(&upload, 0, &bufferDesc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                            &buffer) != S_OK ||
            device->CreateCommittedResource(&local, 0, &targetDesc, D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr,
                                            &target) != S_OK)
            return false;
        device->CreateRenderTargetView(target, nullptr, targets->GetCPUDescriptorHandleForHeapStart());
        // b0 the draw's record, b8 the view block.
        D3D12_ROOT_PARAMETER parameters[2] = {};
        parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        parameters[1].Descriptor.ShaderRegister = 8;
        const D3D12_ROOT_SIGNATURE_DESC rootDesc{2, parameters, 0, nullptr,
                                                 D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
        ID3DBlob* blob = nullptr;
        if (D3D12SerializeRootSignature(&rootDesc, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr) != S_OK)
            return false;
        const HRESULT made = device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &root);
        blob->Release();
        world = Pipeline(D3D12ShaderBlob::kWorldMesh);
        model = Pipeline(D3D12ShaderBlob::kWorldModel);
        return made == S_OK && world && model;
    }

    ID3D12PipelineState* Pipeline(uint8_t behaviour)
    {
        static const D3D12_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT(6), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
        return CreatePicturePipeline(device, root, {elements, 2}, behaviour, PictureOverwrite());
    }

    // The frame's list, after the buffer is filled: the target cleared to `clear` (the bytes r,
    // g, b, a from the lowest) and bound with a viewport and scissor over all of it, the root
    // signature set, triangle lists.
    void BeginFrame(uint32_t clear)
    {
        const D3D12_CPU_DESCRIPTOR_HANDLE view = targets->GetCPUDescriptorHandleForHeapStart();
        float colour[4];
        for (int c = 0; c < 4; ++c)
            colour[c] = float((clear >> (8 * c)) & 0xFF) / 255.0f;
        list->ClearRenderTargetView(view, colour, 0, nullptr);
        list->OMSetRenderTargets(1, &view, 0, nullptr);
        const D3D12_VIEWPORT viewport{0, 0, float(width), float(height), 0, 1};
        const D3D12_RECT scissor{0, 0, int32_t(width), int32_t(height)};
        list->RSSetViewports(1, &viewport);
        list->RSSetScissorRects(1, &scissor);
        list->SetGraphicsRootSignature(root);
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }

    // The list closed and run; the target's pixels (four bytes each, row 0 first) in `rgba`.
    // False when the list does not close or the target cannot be read.
    bool EndFrame(std::vector<uint8_t>& rgba)
    {
        const bool closed = list->Close() == S_OK;
        if (closed)
        {
            ID3D12CommandList* lists[] = {list};
            queue->ExecuteCommandLists(1, lists);
        }
        D3D12Test::FlushQueues();
        rgba.assign(size_t{width} * height * 4, 0);
        return closed && D3D12Test::ReadResourceBytes(target, 0, rgba.data(), rgba.size());
    }
};
} // namespace D3D12Test
