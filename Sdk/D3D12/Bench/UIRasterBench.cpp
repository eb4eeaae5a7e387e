// A full-screen UI frame of 2,000 quads (1920 x 1080, the application's 10-10-10-2 target) drawn
// by the UI's quad set from its records, against the same quads drawn by the reference pair
// (colour times texture from a vertex buffer) in the same run, best of several rounds each:
// the UI set must stay within three times the pair.
//
// A game-view frame at 1920 x 1080 (a sky over the whole target, a grid of textured world
// cells, see-through particles, the UI's quads, the copy to the back buffer) on one thread
// against a memcpy of a 1920 x 1080 RGBA8 back buffer in the same run: at most 15 times it; and
// the same frame on four job threads at least 2.5 times faster than on one.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/PicturePipeline.h"
#include "D3D12/ShaderBlob.h"
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr UINT kWidth = 1920, kHeight = 1080;
// A tile is 1920 / 50 = 38.4 pixels wide and 1080 / 40 = 27 high, so most column edges fall
// between pixels.
constexpr UINT kColumns = 50, kRows = 40; // 2,000 quads tiling the screen
constexpr UINT kQuads = kColumns * kRows;
// Constant buffer views must start at multiples of 256 bytes, so the 208 bytes of a record are
// padded up to the next step.
constexpr UINT kRecordBytes = 256; // one 208-byte quad record per draw, 256-byte steps
// Four bytes a pixel, like the RGBA8 buffer of the memcpy comparison: both come to 1920 * 1080 * 4
// = 8,294,400 bytes.
constexpr DXGI_FORMAT kTargetFormat = DXGI_FORMAT(24);
constexpr int kRounds = 5;

// The layout is tied to the input elements in Pipeline: position at byte 0, colour at 16, uv at
// 32, 40 bytes in all. Change one and the other must follow.
struct Vertex
{
    float position[4];
    float color[4];
    float uv[2];
};

// Describes a shader by its stage and a behaviour number and serialises that description; no
// shader source is involved. With inputs set it also declares the three vertex semantics, whose
// names must match the input elements in Pipeline.
std::vector<uint8_t> Blob(uint8_t stage, uint8_t behaviour, bool inputs)
{
    D3D12ShaderBlob::Shader shader;
    shader.stage = stage;
    shader.behaviour = behaviour;
    shader.outputCount = 1;
    if (inputs)
        for (const char* name : {"POSITION", "COLOR", "TEXCOORD"})
        {
            D3D12ShaderBlob::InputElement input{};
            // The element starts zeroed and the copy stops one short of its size, so the name
            // stays zero-terminated.
            std::strncpy(input.semantic, name, sizeof(input.semantic) - 1);
            shader.inputs.push_back(input);
        }
    if (stage == D3D12ShaderBlob::kPixel)
    {
        // These agree with the root signature made in Scene, where parameter 1 is a table holding
        // one texture.
        shader.textureTable = 1;
        shader.textureEntries = 1;
    }
    return D3D12ShaderBlob::Write(shader);
}

// Takes the pointer by reference to null it, and accepts null, so ~Scene can run after a
// constructor that returned early.
template <class T> void Release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// Owns every D3D12 object of a benchmark. The constructor builds what both benchmarks share and
// sets ready last; a caller tests ready before anything else, and calls MakeGameView before the
// first GameViewFrame. The frame methods expect an open command list and leave it open again.
struct Scene
{
    ID3D12Device* device = nullptr;
    ID3D12CommandQueue* queue = nullptr;
    ID3D12CommandAllocator* allocator = nullptr;
    ID3D12GraphicsCommandList* list = nullptr;
    ID3D12RootSignature* root = nullptr;
    ID3D12DescriptorHeap* rtvHeap = nullptr;
    ID3D12DescriptorHeap* srvHeap = nullptr;
    ID3D12Resource* target = nullptr;
    ID3D12Resource* texture = nullptr;
    ID3D12Resource* buffer = nullptr; // records, then the pair's vertices
    ID3D12PipelineState* uiQuads = nullptr;
    ID3D12PipelineState* pair = nullptr;
    ID3D12PipelineState* opaquePair = nullptr;
    ID3D12Resource* world = nullptr;      // the game view's vertices: sky, cells, particles
    ID3D12Resource* backBuffer = nullptr; // the frame's copy
    UINT skyVertices = 0, cellVertices = 0, particleVertices = 0;
    // 2,000 records of 256 bytes, so the pair's vertices start at byte 512,000 of the shared
    // buffer.
    UINT vertexOffset = kQuads * kRecordBytes;
    bool ready = false;

    Scene()
    {
        // An early return here or below leaves ready false and the remaining pointers null.
        if (D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device) != S_OK)
            return;
        D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 1};
        device->CreateCommandQueue(&queueDesc, &queue);
        device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &allocator);
        // A new command list is already open for recording, so the first frame needs no Reset.
        device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, nullptr, &list);
        const D3D12_DESCRIPTOR_RANGE range{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0};
        D3D12_ROOT_PARAMETER parameters[2] = {};
        // Parameter 0 takes a record's address and changes with each UI quad; parameter 1 is the
        // texture table, set once a frame. The frame methods use these indices as plain numbers.
        parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[1].DescriptorTable = {1, &range};
        D3D12_STATIC_SAMPLER_DESC sampler{};
        sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_POINT;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
        sampler.MaxLOD = 16.0f;
        // The input layout flag is needed by the pair's pipelines, which read a vertex buffer; the
        // UI's pipeline has no input layout.
        const D3D12_ROOT_SIGNATURE_DESC rootDesc{2, parameters, 1, &sampler,
                                                 D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
        ID3DBlob* blob = nullptr;
        if (D3D12SerializeRootSignature(&rootDesc, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr) != S_OK)
            return;
        device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &root);
        blob->Release();
        D3D12_DESCRIPTOR_HEAP_DESC rtv{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        device->CreateDescriptorHeap(&rtv, &rtvHeap);
        // Shader-visible, because the frames bind this heap and pass its GPU handle to the texture
        // table.
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        device->CreateDescriptorHeap(&views, &srvHeap);

        D3D12_HEAP_PROPERTIES gpu{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC targetDesc{D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                       0,
                                       kWidth,
                                       kHeight,
                                       1,
                                       1,
                                       kTargetFormat,
                                       {1, 0},
                                       D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                       D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET};
        // Created as a render target, the state each frame expects to find it in; GameViewFrame
        // puts it back after its copy.
        device->CreateCommittedResource(&gpu, 0, &targetDesc, D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr, &target);
        device->CreateRenderTargetView(target, nullptr, rtvHeap->GetCPUDescriptorHandleForHeapStart());
        D3D12_RESOURCE_DESC textureDesc{D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                        0,
                                        64,
                                        64,
                                        1,
                                        1,
                                        DXGI_FORMAT_R8G8B8A8_UNORM,
                                        {1, 0},
                                        D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                        D3D12_RESOURCE_FLAG_NONE};
        device->CreateCommittedResource(&gpu, 0, &textureDesc, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, nullptr,
                                        &texture);
        std::vector<uint32_t> texels(64 * 64);
        // A multiplicative hash gives a fixed noisy pattern, the same in each run. Texel 1 gets
        // 0xC0000000 | 0x3779B1 = 0xC03779B1, which is red 0xB1, green 0x79, blue 0x37. Alpha is
        // 0xC0 throughout, about 0.75, so the texture is see-through when it is blended.
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = 0xC0000000u | uint32_t(i * 2654435761u & 0xFFFFFF);
        D3D12Test::WriteResourceBytes(texture, 0, texels.data(), texels.size() * 4);
        device->CreateShaderResourceView(texture, nullptr, srvHeap->GetCPUDescriptorHandleForHeapStart());

        // Records and vertices together: 512,000 + 2,000 * 6 * 40 = 992,000 bytes.
        const uint64_t bufferBytes = uint64_t(vertexOffset) + uint64_t(kQuads) * 6 * sizeof(Vertex);
        D3D12_HEAP_PROPERTIES upload{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC bufferDesc{
            D3D12_RESOURCE_DIMENSION_BUFFER, 0, bufferBytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
            D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        device->CreateCommittedResource(&upload, 0, &bufferDesc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &buffer);
        // FillQuads maps the buffer and Pipeline needs the root signature, so a missing object has
        // to stop the constructor before them.
        if (!target || !texture || !buffer || !root)
            return;
        FillQuads();
        // No vertex inputs: what this pipeline draws comes from the record bound at root parameter
        // 0.
        uiQuads = Pipeline(Blob(D3D12ShaderBlob::kVertex, 0, false),
                           Blob(D3D12ShaderBlob::kPixel, D3D12ShaderBlob::kUIQuad, false), false);
        pair = Pipeline(Blob(D3D12ShaderBlob::kVertex, D3D12ShaderBlob::kPassThroughVertex, true),
                        Blob(D3D12ShaderBlob::kPixel, D3D12ShaderBlob::kColorTimesTexturePixel, false), true);
        // Same shaders as the pair but with blending off, for the sky and the world cells.
        opaquePair =
            Pipeline(Blob(D3D12ShaderBlob::kVertex, D3D12ShaderBlob::kPassThroughVertex, true),
                     Blob(D3D12ShaderBlob::kPixel, D3D12ShaderBlob::kColorTimesTexturePixel, false), true, false);
        ready = uiQuads && pair && opaquePair;
    }
    ~Scene()
    {
        // Work still queued may use these objects, so it is flushed before the first release. The
        // device goes last, after everything made from it.
        D3D12Test::FlushQueues();
        Release(world);
        Release(backBuffer);
        Release(opaquePair);
        Release(pair);
        Release(uiQuads);
        Release(buffer);
        Release(texture);
        Release(target);
        Release(srvHeap);
        Release(rtvHeap);
        Release(root);
        Release(list);
        Release(allocator);
        Release(queue);
        Release(device);
    }

    // The same tiles for both: the UI set's records and the pair's vertices.
    void FillQuads()
    {
        uint8_t* mapped = nullptr;
        buffer->Map(0, nullptr, reinterpret_cast<void**>(&mapped));
        // 38.4 by 27 pixels a tile.
        const float w = float(kWidth) / kColumns, h = float(kHeight) / kRows;
        const float tint[4] = {1.0f, 0.9f, 0.8f, 0.75f};
        for (UINT i = 0; i < kQuads; ++i)
        {
            // Row by row from the top left: quad 51 is column 1, row 1, so x = 38.4 and y = 27.
            const float x = float(i % kColumns) * w, y = float(i / kColumns) * h;
            // 52 floats make the 208 bytes of a record. The indices below count floats: slot 16 is
            // byte 64, slot 24 is byte 96 and slot 31 is byte 124. Slots not written stay zero.
            float record[52] = {};
            // Size and position are in pixels here, while the pair's vertices below hold the same
            // tile in clip space.
            const float fields[] = {w, h, x, y, 1, 1, 0, 0, 1, 0, 0, 1};
            std::memcpy(record, fields, sizeof(fields));
            record[16] = record[17] = 1.0f; // atlas scale
            std::memcpy(record + 24, tint, sizeof(tint));
            record[31] = 1.0f; // opacity
            // Steps by 256 bytes but copies 208; the gap between records is not written.
            std::memcpy(mapped + uint64_t(i) * kRecordBytes, record, sizeof(record));
            // Pixels to clip space, with y turned over: x from 0 to 1920 becomes -1 to 1, y from 0
            // to 1080 becomes 1 to -1.
            auto at = [&](float px, float py, float u, float v) {
                return Vertex{
                    {px / kWidth * 2 - 1, 1 - py / kHeight * 2, 0, 1}, {tint[0], tint[1], tint[2], tint[3]}, {u, v}};
            };
            const Vertex tl = at(x, y, 0, 0), tr = at(x + w, y, 1, 0), bl = at(x, y + h, 0, 1),
                         br = at(x + w, y + h, 1, 1);
            // Two triangles sharing the diagonal from top right to bottom left, as a triangle
            // list.
            const Vertex six[6] = {tl, tr, bl, bl, tr, br};
            // 240 bytes a quad, so quad i starts at vertex 6 * i, the start vertex Frame passes to
            // its draws.
            std::memcpy(mapped + vertexOffset + uint64_t(i) * sizeof(six), six, sizeof(six));
        }
        buffer->Unmap(0, nullptr);
    }
    // Builds a pipeline for either path: withInput selects a vertex layout and triangles,
    // otherwise points without a layout. Returns null when creation fails, which the constructor
    // finds when it sets ready.
    ID3D12PipelineState* Pipeline(const std::vector<uint8_t>& vs, const std::vector<uint8_t>& ps, bool withInput,
                                  bool blended = true)
    {
        const D3D12_INPUT_ELEMENT_DESC elements[3] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT(16), 0, 32, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        };
        // Zeroed, so depth and stencil tests are off and the order of the draws alone decides what
        // ends up on top.
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = root;
        desc.VS = {vs.data(), vs.size()};
        desc.PS = {ps.data(), ps.size()};
        desc.BlendState.RenderTarget[0] = D3D12Test::PictureAlphaBlend();
        // Only the switch differs between opaque and blended pipelines; the blend factors are the
        // same.
        desc.BlendState.RenderTarget[0].BlendEnable = blended;
        // The zero left by the initialiser would mask out every sample and nothing would be
        // written.
        desc.SampleMask = 0xFFFFFFFF;
        desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
        desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
        if (withInput)
            desc.InputLayout = {elements, 3};
        // Must agree with the topology the frame sets on the list: points for the UI's quads,
        // triangles for the pair.
        desc.PrimitiveTopologyType =
            withInput ? D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE : D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = kTargetFormat;
        desc.SampleDesc = {1, 0};
        ID3D12PipelineState* pipeline = nullptr;
        device->CreateGraphicsPipelineState(&desc, &pipeline);
        return pipeline;
    }
    // The game view's geometry: a sky quad over the target, 160 x 90 world cells of two
    // triangles each over it, 600 particles of 48 x 48 pixels; and the back buffer.
    bool MakeGameView()
    {
        // A cell is 1920 / 160 = 12 by 1080 / 90 = 12 pixels, and there are 14,400 of them.
        constexpr UINT kCellColumns = 160, kCellRows = 90, kParticles = 600;
        std::vector<Vertex> vertices;
        // Appends six vertices for a rectangle given in pixels. uvScale sets how much of the
        // texture it spans: 1 is all of it, 0.25 is 16 x 16 of the 64 x 64 texels.
        auto quad = [&](float x, float y, float w, float h, const float color[4], float uvScale) {
            auto at = [&](float px, float py, float u, float v) {
                return Vertex{{px / kWidth * 2 - 1, 1 - py / kHeight * 2, 0, 1},
                              {color[0], color[1], color[2], color[3]},
                              {u * uvScale, v * uvScale}};
            };
            const Vertex tl = at(x, y, 0, 0), tr = at(x + w, y, 1, 0), bl = at(x, y + h, 0, 1),
                         br = at(x + w, y + h, 1, 1);
            for (const Vertex& v : {tl, tr, bl, bl, tr, br})
                vertices.push_back(v);
        };
        const float sky[4] = {0.6f, 0.7f, 0.9f, 1.0f};
        // The order of the three groups matters: GameViewFrame finds each one by adding up the
        // counts of those before it.
        quad(0, 0, float(kWidth), float(kHeight), sky, 1.0f);
        skyVertices = UINT(vertices.size());
        const float cw = float(kWidth) / kCellColumns, ch = float(kHeight) / kCellRows;
        for (UINT i = 0; i < kCellColumns * kCellRows; ++i)
        {
            // The top eight bits of the wrapped 32-bit product give 0 to 255, and so a shade from
            // 0.5 to 1. Cell 1 gives 0x9E = 158, so 0.5 + 0.5 * 158 / 255 is about 0.81.
            const float shade = 0.5f + 0.5f * float((i * 2654435761u) >> 24) / 255.0f;
            const float ground[4] = {shade, 0.9f * shade, 0.7f * shade, 1.0f};
            quad(float(i % kCellColumns) * cw, float(i / kCellColumns) * ch, cw, ch, ground, 0.25f);
        }
        // 14,400 cells of six vertices are 86,400, after the six of the sky.
        cellVertices = UINT(vertices.size()) - skyVertices;
        for (UINT i = 0; i < kParticles; ++i)
        {
            // A hash instead of a random generator, so the particles lie in the same places in
            // each run.
            const uint32_t h = i * 2246822519u;
            const float smoke[4] = {0.8f, 0.8f, 0.8f, 0.3f};
            // The remainders keep a particle inside the target: x is at most 1871 and y at most
            // 1031, so its far edges reach 1919 and 1079.
            quad(float(h % (kWidth - 48)), float((h >> 12) % (kHeight - 48)), 48, 48, smoke, 1.0f);
        }
        // 600 particles of six vertices are 3,600.
        particleVertices = UINT(vertices.size()) - skyVertices - cellVertices;
        D3D12_HEAP_PROPERTIES upload{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC bufferDesc{
            D3D12_RESOURCE_DIMENSION_BUFFER, 0, vertices.size() * sizeof(Vertex), 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
            D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        device->CreateCommittedResource(&upload, 0, &bufferDesc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &world);
        D3D12_HEAP_PROPERTIES gpu{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        // CopyResource needs the same size and format on both sides, so the description is taken
        // from the target. The render target flag is dropped because this texture is only copied
        // into.
        D3D12_RESOURCE_DESC backDesc = target->GetDesc();
        backDesc.Flags = D3D12_RESOURCE_FLAG_NONE;
        // Stays in the copy destination state, so the frames need no barrier for it.
        device->CreateCommittedResource(&gpu, 0, &backDesc, D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &backBuffer);
        if (!world || !backBuffer)
            return false;
        // Written after the null check above, and once only: the frames reuse these vertices.
        D3D12Test::WriteResourceBytes(world, 0, vertices.data(), vertices.size() * sizeof(Vertex));
        return true;
    }
    // Draws one group out of the world buffer. The view covers the whole buffer and first selects
    // where to start, so the caller must already have set the root signature, the texture table
    // and the target.
    void Draws(ID3D12PipelineState* pipeline, UINT first, UINT count)
    {
        list->SetPipelineState(pipeline);
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_VERTEX_BUFFER_VIEW view{world->GetGPUVirtualAddress(), UINT(world->GetDesc().Width),
                                            sizeof(Vertex)};
        list->IASetVertexBuffers(0, 1, &view);
        list->DrawInstanced(count, 1, first, 0);
    }
    // Records and runs one game-view frame.
    void GameViewFrame()
    {
        const D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        // Resetting the list clears its bindings, so each frame sets all of them again. There is
        // no clear, because the sky covers the whole target.
        list->SetGraphicsRootSignature(root);
        ID3D12DescriptorHeap* heaps[] = {srvHeap};
        list->SetDescriptorHeaps(1, heaps);
        list->SetGraphicsRootDescriptorTable(1, srvHeap->GetGPUDescriptorHandleForHeapStart());
        list->OMSetRenderTargets(1, &rtv, 0, nullptr);
        const D3D12_VIEWPORT viewport{0, 0, float(kWidth), float(kHeight), 0, 1};
        list->RSSetViewports(1, &viewport);
        const D3D12_RECT scissor{0, 0, int32_t(kWidth), int32_t(kHeight)};
        list->RSSetScissorRects(1, &scissor);
        // Back to front, since no depth test sorts them: sky, cells, then particles, which blend
        // with what is under them, and the UI on top.
        Draws(opaquePair, 0, skyVertices);
        Draws(opaquePair, skyVertices, cellVertices);
        // Starts at vertex 6 + 86,400 = 86,406.
        Draws(pair, skyVertices + cellVertices, particleVertices);
        list->SetPipelineState(uiQuads);
        // Draws left the list on triangles, and the UI's pipeline takes points.
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_POINTLIST);
        for (UINT i = 0; i < kQuads; ++i)
        {
            // Each quad is its own draw with its own record: quad 3 reads from byte 768 of the
            // buffer.
            list->SetGraphicsRootConstantBufferView(0, buffer->GetGPUVirtualAddress() + uint64_t(i) * kRecordBytes);
            list->DrawInstanced(1, 1, 0, 0);
        }
        D3D12_RESOURCE_BARRIER barrier{};
        barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
        // The target has to leave the render target state before it can be the source of a copy.
        barrier.Transition = {target, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, D3D12_RESOURCE_STATE_RENDER_TARGET,
                              D3D12_RESOURCE_STATE_COPY_SOURCE};
        list->ResourceBarrier(1, &barrier);
        list->CopyResource(backBuffer, target);
        // The same barrier turned round takes the target back, ready for the next frame's draws.
        std::swap(barrier.Transition.StateBefore, barrier.Transition.StateAfter);
        list->ResourceBarrier(1, &barrier);
        RunList();
    }
    // Runs what the list recorded and makes it ready for the next frame.
    void RunList()
    {
        // A list must be closed before a queue may execute it.
        list->Close();
        ID3D12CommandList* lists[] = {list};
        queue->ExecuteCommandLists(1, lists);
        // Flushing here puts the running of the draws inside the timed work, not just their
        // recording, and comes before the list is opened again.
        D3D12Test::FlushQueues();
        list->Reset(allocator, nullptr);
        // The draw log is taken and dropped, since nothing in the benchmarks reads it.
        D3D12Test::TakeDrawLog();
    }
    // Records and runs the frame: 2,000 quads of one path.
    void Frame(bool ui)
    {
        const D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        const float clear[4] = {0.1f, 0.1f, 0.1f, 1.0f};
        // Both paths make the same clear, so its cost is part of both times.
        list->ClearRenderTargetView(rtv, clear, 0, nullptr);
        list->SetGraphicsRootSignature(root);
        ID3D12DescriptorHeap* heaps[] = {srvHeap};
        list->SetDescriptorHeaps(1, heaps);
        list->SetGraphicsRootDescriptorTable(1, srvHeap->GetGPUDescriptorHandleForHeapStart());
        // The one pipeline serves all 2,000 draws of the frame; only the record address or the
        // start vertex changes between them.
        list->SetPipelineState(ui ? uiQuads : pair);
        list->OMSetRenderTargets(1, &rtv, 0, nullptr);
        const D3D12_VIEWPORT viewport{0, 0, float(kWidth), float(kHeight), 0, 1};
        list->RSSetViewports(1, &viewport);
        const D3D12_RECT scissor{0, 0, int32_t(kWidth), int32_t(kHeight)};
        list->RSSetScissorRects(1, &scissor);
        // Both paths read from this buffer: records from its start, vertices from byte 512,000 on.
        const D3D12_GPU_VIRTUAL_ADDRESS base = buffer->GetGPUVirtualAddress();
        if (ui)
        {
            list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_POINTLIST);
            for (UINT i = 0; i < kQuads; ++i)
            {
                list->SetGraphicsRootConstantBufferView(0, base + uint64_t(i) * kRecordBytes);
                list->DrawInstanced(1, 1, 0, 0); // one point a quad, as the UI's sets draw
            }
        }
        else
        {
            list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
            // Covers just the vertex part of the buffer: 12,000 vertices of 40 bytes, 480,000
            // bytes.
            const D3D12_VERTEX_BUFFER_VIEW view{base + vertexOffset, UINT(kQuads * 6 * sizeof(Vertex)), sizeof(Vertex)};
            list->IASetVertexBuffers(0, 1, &view);
            // One draw a quad, although a single draw could take them all, so both paths issue the
            // same 2,000 draws.
            for (UINT i = 0; i < kQuads; ++i)
                list->DrawInstanced(6, 1, 6 * i, 0);
        }
        RunList();
    }
};

// Runs the work kRounds times and keeps the shortest time. Other activity on the machine can only
// add time, so the shortest round is the steadiest figure, and a slow first round drops out.
template <class Work> double BestOfMicroseconds(Work work)
{
    // Larger than any real time, so the first round replaces it.
    double fastest = 1e30;
    for (int i = 0; i < kRounds; ++i)
    {
        // A steady clock does not jump when the system time is adjusted.
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, elapsed.count());
    }
    return fastest;
}

// Times the two paths one after the other on the same scene, so that the ratio depends less on the
// machine than either time does.
void BM_UIQuadsAgainstReferencePair(benchmark::State& state)
{
    Scene scene;
    if (!scene.ready)
    {
        state.SkipWithError("the scene could not be made");
        return;
    }
    // Counts from before the timed frames. They are compared afterwards, so only draws made in
    // between can change them.
    const uint64_t undrawn = D3D12Test::GetUndrawnReferenceCount();
    const uint64_t empty = D3D12Test::GetEmptyDrawCount();
    double ratio = 0;
    for (auto _ : state)
    {
        const double ui = BestOfMicroseconds([&] { scene.Frame(true); });
        const double pair = BestOfMicroseconds([&] { scene.Frame(false); });
        // Above 1 the UI's path is the slower one: 3,000 against 1,200 microseconds gives 2.5,
        // within the limit of 3.
        ratio = ui / pair;
        state.counters["ui_us"] = ui;
        state.counters["pair_us"] = pair;
    }
    state.counters["ratio"] = ratio;
    // Tested before the ratio, because a draw that was skipped costs little and would make the
    // times meaningless.
    if (D3D12Test::GetUndrawnReferenceCount() != undrawn || D3D12Test::GetEmptyDrawCount() != empty)
        state.SkipWithError("a draw was not drawn");
    else if (ratio > 3.0)
        state.SkipWithError("the UI's quads take more than three times the reference pair");
}
// One iteration is enough, as BestOfMicroseconds repeats the work itself.
BENCHMARK(BM_UIQuadsAgainstReferencePair)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GameViewFrameAgainstBackBufferCopy(benchmark::State& state)
{
    Scene scene;
    // The order counts: MakeGameView uses the device and the target, which exist only in a scene
    // that is ready.
    if (!scene.ready || !scene.MakeGameView())
    {
        state.SkipWithError("the scene could not be made");
        return;
    }
    const uint64_t undrawn = D3D12Test::GetUndrawnReferenceCount();
    const uint64_t empty = D3D12Test::GetEmptyDrawCount();
    // Both buffers are filled here, so their memory has been touched before the copy is timed.
    std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 0x40), to(from.size());
    double ratio = 0, speedUp = 0;
    for (auto _ : state)
    {
        const double copy = BestOfMicroseconds([&] {
            std::memcpy(to.data(), from.data(), from.size());
            // Keeps the compiler from dropping a copy whose result nobody reads.
            benchmark::DoNotOptimize(to.data());
        });
        // Must run before the job threads are started below, as it is the one-thread time.
        const double alone = BestOfMicroseconds([&] { scene.GameViewFrame(); });
        // The four threads exist only around the second measurement, and are shut down again
        // before the results are worked out.
        Platform::JobManager::Init(4);
        const double shared = BestOfMicroseconds([&] { scene.GameViewFrame(); });
        Platform::JobManager::Shutdown();
        // With a copy of 1,000 microseconds, a frame of 12,000 alone and 4,000 shared, the ratio
        // is 12 and the speed-up 3, which meets both goals.
        ratio = alone / copy;
        speedUp = alone / shared;
        state.counters["memcpy_us"] = copy;
        state.counters["frame_1_thread_us"] = alone;
        state.counters["frame_4_threads_us"] = shared;
    }
    state.counters["ratio"] = ratio;
    state.counters["speed_up_4"] = speedUp;
    // A draw that was not drawn makes the benchmark report an error; missed speed goals only print
    // a line to stderr.
    if (D3D12Test::GetUndrawnReferenceCount() != undrawn || D3D12Test::GetEmptyDrawCount() != empty)
        state.SkipWithError("a draw was not drawn");
    else if (ratio > 15.0 || speedUp < 2.5)
        std::fprintf(stderr,
                     "BM_GameViewFrameAgainstBackBufferCopy: goals missed (ratio %.1f, at most 15; speed-up %.2f "
                     "on four threads, at least 2.5)\n",
                     ratio, speedUp);
}
BENCHMARK(BM_GameViewFrameAgainstBackBufferCopy)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
