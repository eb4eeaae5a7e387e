#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMoviePicture.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/ShaderBlob.h"

#include <png.h>

#include <cmath>
#include <cstring>

namespace WonderMovieTest
{
namespace
{
constexpr float kPixelsPerUnit = 2.0f;
constexpr float kPlot = 10.0f; // the checker's squares
constexpr UINT kStride = 16;
constexpr UINT kRecordBytes = 256;
constexpr uint32_t kDarkGreen = 0xFF2E6B2Au, kLightGreen = 0xFF3C8C36u;

struct Vertex
{
    float x, y, z;
    uint32_t colour;
};

void Release(IUnknown* object)
{
    if (object)
        object->Release();
}

struct Device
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

    ~Device()
    {
        D3D12Test::FlushQueues();
        IUnknown* own[] = {model, world, root, buffer, target, targets, list, allocator, queue, device};
        for (IUnknown* object : own)
            Release(object);
    }

    bool Start(UINT width, UINT height, UINT64 bufferBytes)
    {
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
        D3D12_RESOURCE_DESC bufferDesc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, bufferBytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN,
                                       {1, 0}, D3D12_TEXTURE_LAYOUT_ROW_MAJOR, 0};
        D3D12_HEAP_PROPERTIES local{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC targetDesc{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0, width, height, 1, 1,
                                       DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                       D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET};
        if (device->CreateCommittedResource(&upload, 0, &bufferDesc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                            &buffer) != S_OK ||
            device->CreateCommittedResource(&local, 0, &targetDesc, D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr,
                                            &target) != S_OK)
            return false;
        device->CreateRenderTargetView(target, nullptr, targets->GetCPUDescriptorHandleForHeapStart());
        // b0 the draw's object-to-world record, b8 the view block.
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
        D3D12ShaderBlob::Shader vertex;
        vertex.stage = D3D12ShaderBlob::kVertex;
        D3D12ShaderBlob::Shader pixel;
        pixel.stage = D3D12ShaderBlob::kPixel;
        pixel.behaviour = behaviour;
        pixel.outputCount = 1;
        const std::vector<uint8_t> vs = D3D12ShaderBlob::Write(vertex), ps = D3D12ShaderBlob::Write(pixel);
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = root;
        desc.VS = {vs.data(), vs.size()};
        desc.PS = {ps.data(), ps.size()};
        desc.InputLayout = {elements, 2};
        desc.BlendState.RenderTarget[0].RenderTargetWriteMask = 0xF;
        desc.SampleMask = 0xFFFFFFFF;
        desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
        desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        ID3D12PipelineState* pipeline = nullptr;
        return device->CreateGraphicsPipelineState(&desc, &pipeline) == S_OK ? pipeline : nullptr;
    }
};

void Quad(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, uint32_t colour)
{
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int corner : {0, 1, 2, 2, 1, 3})
        out.push_back({xs[corner], ys[corner], 0.0f, colour});
}

uint32_t PixelAt(const Picture& p, size_t i)
{
    uint32_t v;
    std::memcpy(&v, &p.rgba[4 * i], 4);
    return v;
}
} // namespace

uint32_t Picture::CountColour(uint32_t colour) const
{
    uint32_t n = 0;
    for (size_t i = 0, count = size_t(width) * height; i < count; ++i)
        n += PixelAt(*this, i) == colour ? 1 : 0;
    return n;
}

bool Picture::Centroid(uint32_t colour, float& x, float& y) const
{
    double sx = 0, sy = 0;
    uint32_t n = 0;
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column)
            if (PixelAt(*this, size_t(row) * width + column) == colour)
            {
                sx += column + 0.5;
                sy += row + 0.5;
                ++n;
            }
    if (n == 0)
        return false;
    x = float(sx / n);
    y = float(sy / n);
    return true;
}

bool DrawPicture(const float world[4], const std::vector<PictureSquare>& squares, Picture& out)
{
    const float spanX = world[2] - world[0], spanY = world[3] - world[1];
    const UINT width = UINT(std::lround(spanX * kPixelsPerUnit)), height = UINT(std::lround(spanY * kPixelsPerUnit));
    std::vector<Vertex> ground;
    for (float y = std::floor(world[1] / kPlot) * kPlot; y < world[3]; y += kPlot)
        for (float x = std::floor(world[0] / kPlot) * kPlot; x < world[2]; x += kPlot)
            Quad(ground, x, y, x + kPlot, y + kPlot,
                 (int(std::lround(x / kPlot)) + int(std::lround(y / kPlot))) % 2 == 0 ? kDarkGreen : kLightGreen);
    std::vector<Vertex> shapes;
    for (const PictureSquare& s : squares)
        Quad(shapes, s.x0, s.y0, s.x1, s.y1, s.colour);
    const UINT64 groundAt = kRecordBytes, shapesAt = groundAt + (ground.size() * kStride + 255) / 256 * 256;
    const UINT64 recordsAt = shapesAt + (shapes.size() * kStride + 255) / 256 * 256;
    const UINT64 bytes = recordsAt + UINT64(squares.size() + 1) * kRecordBytes;
    Device d;
    if (!d.Start(width, height, bytes))
        return false;
    uint8_t* mapped = nullptr;
    if (d.buffer->Map(0, nullptr, reinterpret_cast<void**>(&mapped)) != S_OK || !mapped)
        return false;
    const float viewProjection[16] = {2.0f / spanX, 0, 0, 0, 0, 2.0f / spanY, 0, 0, 0, 0, 0, 0,
                                      -(world[0] + world[2]) / spanX, -(world[1] + world[3]) / spanY, 0.5f, 1};
    std::memset(mapped, 0, size_t(bytes));
    std::memcpy(mapped, viewProjection, sizeof(viewProjection));
    std::memcpy(mapped + groundAt, ground.data(), ground.size() * kStride);
    std::memcpy(mapped + shapesAt, shapes.data(), shapes.size() * kStride);
    for (size_t i = 0; i < squares.size(); ++i)
        std::memcpy(mapped + recordsAt + i * kRecordBytes, squares[i].matrix, 64);
    d.buffer->Unmap(0, nullptr);

    ID3D12GraphicsCommandList* list = d.list;
    const D3D12_CPU_DESCRIPTOR_HANDLE target = d.targets->GetCPUDescriptorHandleForHeapStart();
    const float black[4] = {0, 0, 0, 1};
    list->ClearRenderTargetView(target, black, 0, nullptr);
    list->OMSetRenderTargets(1, &target, 0, nullptr);
    const D3D12_VIEWPORT viewport{0, 0, float(width), float(height), 0, 1};
    const D3D12_RECT scissor{0, 0, int32_t(width), int32_t(height)};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
    list->SetGraphicsRootSignature(d.root);
    const D3D12_GPU_VIRTUAL_ADDRESS base = d.buffer->GetGPUVirtualAddress();
    list->SetGraphicsRootConstantBufferView(1, base);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    list->SetPipelineState(d.world);
    const D3D12_VERTEX_BUFFER_VIEW groundView{base + groundAt, UINT(ground.size() * kStride), kStride};
    list->IASetVertexBuffers(0, 1, &groundView);
    list->DrawInstanced(UINT(ground.size()), 1, 0, 0);
    list->SetPipelineState(d.model);
    for (size_t i = 0; i < squares.size(); ++i)
    {
        const D3D12_VERTEX_BUFFER_VIEW view{base + shapesAt + i * 6 * kStride, 6 * kStride, kStride};
        list->IASetVertexBuffers(0, 1, &view);
        list->SetGraphicsRootConstantBufferView(0, base + recordsAt + i * kRecordBytes);
        list->DrawInstanced(6, 1, 0, 0);
    }
    if (list->Close() != S_OK)
        return false;
    ID3D12CommandList* lists[] = {list};
    d.queue->ExecuteCommandLists(1, lists);
    D3D12Test::FlushQueues();
    out.width = width;
    out.height = height;
    out.rgba.assign(size_t(width) * height * 4, 0);
    return D3D12Test::ReadResourceBytes(d.target, 0, out.rgba.data(), out.rgba.size());
}

bool WritePicturePng(const std::string& path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(size_t(picture.width) * picture.height * 3);
    for (size_t i = 0, n = size_t(picture.width) * picture.height; i < n; ++i)
        std::memcpy(&rgb[3 * i], &picture.rgba[4 * i], 3);
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}
} // namespace WonderMovieTest
