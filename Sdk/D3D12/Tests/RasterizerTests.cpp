// The reference rasteriser: draws of a pipeline made of the pass-through vertex shader and the
// colour-times-texture pixel shader become pixels; the expected values are worked out here by
// hand from the rules (pixel centres, top-left edges, blend equations), not by the device.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/ExpectNoDeviceErrors.h"
#include "D3D12/PicturePipeline.h"
#include "D3D12/ShaderBlob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// x, y, z, w; r, g, b, a; u, v
struct Vertex
{
    // The member order is a contract with the input layout in Prepare: position at byte 0, color
    // at 16, uv at 32, 40 bytes a vertex with no padding. Draw passes sizeof(Vertex) as the
    // stride, so a new or moved member needs the layout changed with it.
    float position[4];
    float color[4];
    float uv[2];
};

// What a test may vary about its pipeline. Prepare turns it into the pipeline state and the
// targets; the defaults give an opaque, untextured draw with no depth test and no culling, so a
// test sets only what it is about.
struct PipelineSetup
{
    DXGI_FORMAT target = DXGI_FORMAT_R8G8B8A8_UNORM;
    // DXGI_FORMAT_UNKNOWN means no depth at all: Prepare then switches the depth test off and
    // makes no depth resource, and Draw binds no depth view. depthFunc and depthWrite have no
    // effect in that case.
    DXGI_FORMAT depth = DXGI_FORMAT_UNKNOWN;
    // Blending is off, so the source replaces the target. The write mask has to be given even so:
    // a zeroed description has mask 0, which would let no channel through.
    D3D12_RENDER_TARGET_BLEND_DESC blend{0,
                                         0,
                                         D3D12_BLEND_ONE,
                                         D3D12_BLEND_ZERO,
                                         D3D12_BLEND_OP_ADD,
                                         D3D12_BLEND_ONE,
                                         D3D12_BLEND_ZERO,
                                         D3D12_BLEND_OP_ADD,
                                         D3D12_LOGIC_OP_NOOP,
                                         0xF};
    D3D12_COMPARISON_FUNC depthFunc = D3D12_COMPARISON_FUNC_LESS;
    bool depthWrite = true;
    D3D12_CULL_MODE cull = D3D12_CULL_MODE_NONE;
    // When true, the pixel shader names a texture and a sampler, and the test has to call
    // SetTexture before Draw so that the descriptor table holds a view.
    bool textured = false;
    uint8_t samplerRegister = 0; // s0 point clamp, s1 linear clamp, s2 point wrap
    // False gives both shaders behaviour 0 instead of the pass-through and colour-times-texture
    // pair.
    bool referencePair = true;
};

// Makes the bytes of one shader for the pipeline description. The texture members are set only for
// a textured shader; table 0 with one entry matches the root signature of SetUp, whose only
// parameter is a table of one SRV.
std::vector<uint8_t> Shader(uint8_t stage, uint8_t behaviour, bool textured, uint8_t samplerRegister)
{
    D3D12ShaderBlob::Shader shader = D3D12Test::ReferencePairShader(stage, behaviour);
    if (textured)
    {
        shader.textureTable = 0;
        shader.textureEntries = 1;
        shader.samplerRegister = samplerRegister;
    }
    return D3D12ShaderBlob::Write(shader);
}

uint8_t Unorm8(double value)
{
    // Clamps to 0..1 first, then rounds to the nearest step by adding a half before the floor. For
    // example 0.25 gives 63.75 + 0.5 = 64.25, so 64 (0x40), and 0.2 gives 51.
    return uint8_t(std::floor(std::min(std::max(value, 0.0), 1.0) * 255.0 + 0.5));
}

// A device with one target, at most one depth target and one texture. A test calls Prepare,
// SetTexture if it samples, then Draw, and reads texels back. The command list is open between
// these calls: Prepare only records its clears, and the next Draw or RunRecorded executes them.
// The object pointers each hold one reference, which ReleaseCaseObjects or TearDown gives back.
class RasterizerTest : public ExpectNoDeviceErrors
{
protected:
    // Small enough to check every pixel, and a power of two so that the conversion from pixels to
    // clip space in Rect is exact for the whole and half coordinates used here.
    static constexpr UINT kWidth = 8, kHeight = 8;

    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so its checks surround the making
        // and the releasing of all objects.
        ExpectNoDeviceErrors::SetUp();
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        D3D12_COMMAND_QUEUE_DESC queue{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 1};
        ASSERT_EQ(m_device->CreateCommandQueue(&queue, &m_queue), S_OK);
        ASSERT_EQ(m_device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &m_allocator), S_OK);
        // A command list is created open, which is why Prepare can record its clears with no Reset
        // before.
        ASSERT_EQ(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_allocator, nullptr, &m_list), S_OK);
        // One SRV at t0, the slot SetTexture fills. The table is visible to the pixel shader only,
        // as are the samplers below.
        const D3D12_DESCRIPTOR_RANGE range{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0};
        D3D12_ROOT_PARAMETER parameter{};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameter.DescriptorTable = {1, &range};
        parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
        D3D12_STATIC_SAMPLER_DESC samplers[3] = {};
        const D3D12_FILTER filters[3] = {D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_FILTER_MIN_MAG_MIP_LINEAR,
                                         D3D12_FILTER_MIN_MAG_MIP_POINT};
        // Register i gets filter i, and only register 2 wraps. The zeroed description would leave
        // MaxLOD at 0, so it is raised to keep the mip range open; the comparison function has no
        // effect with these filters.
        for (UINT i = 0; i < 3; ++i)
        {
            samplers[i].Filter = filters[i];
            const D3D12_TEXTURE_ADDRESS_MODE mode =
                i == 2 ? D3D12_TEXTURE_ADDRESS_MODE_WRAP : D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
            samplers[i].AddressU = samplers[i].AddressV = samplers[i].AddressW = mode;
            samplers[i].ComparisonFunc = D3D12_COMPARISON_FUNC_ALWAYS;
            samplers[i].MaxLOD = 16.0f;
            samplers[i].ShaderRegister = i;
            samplers[i].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
        }
        // The flag is needed because the pipeline of Prepare has an input layout; without it the
        // vertex elements would not be allowed.
        const D3D12_ROOT_SIGNATURE_DESC root{1, &parameter, 3, samplers,
                                             D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        // Each of the three heaps has a single descriptor, so a new target, depth target or
        // texture overwrites the view of the one before. That is fine as long as earlier work has
        // been flushed, which Draw and RunRecorded do.
        D3D12_DESCRIPTOR_HEAP_DESC rtv{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&rtv, &m_rtvHeap), S_OK);
        D3D12_DESCRIPTOR_HEAP_DESC dsv{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&dsv, &m_dsvHeap), S_OK);
        // Only this heap is shader visible, since Draw needs its GPU handle for the descriptor
        // table; the other two are used through CPU handles.
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&views, &m_srvHeap), S_OK);
        // One buffer serves both kinds of input: vertices from byte 0 and indices from byte 2048.
        // A draw can therefore have at most 51 vertices of 40 bytes when it is indexed, and 1024
        // indices; Draw does not check this.
        m_vertices = Buffer(4096);
    }
    void TearDown() override
    {
        // Flushing comes before the releases so that no queued command still uses an object. The
        // list below then goes from the objects made last to the device.
        D3D12Test::FlushQueues();
        IUnknown* own[] = {m_texture, m_depth, m_target, m_pipeline,  m_vertices, m_srvHeap, m_dsvHeap,
                           m_rtvHeap, m_root,  m_list,   m_allocator, m_queue,    m_device};
        for (IUnknown* object : own)
        {
            // TearDown also runs when an assertion in SetUp failed, and many tests make no depth
            // target or texture, so any of these may be null.
            if (object)
                object->Release();
        }
        ExpectNoDeviceErrors::TearDown();
    }

    template <class Object> static void ReleaseAndClear(Object*& object)
    {
        // Null is accepted, and the pointer is cleared after the release so that a second call, or
        // TearDown, does not release the same reference again.
        if (object)
            object->Release();
        object = nullptr;
    }
    // What one case of a table made: the next case makes its own.
    void ReleaseCaseObjects()
    {
        // Prepare and SetTexture assign these pointers without releasing the old objects, so a
        // loop over cases has to call this after each one or the references are lost. Clearing
        // m_depth matters too: Draw decides by it whether to bind a depth view. Call it only when
        // the list has been run, as it has after Draw.
        ReleaseAndClear(m_pipeline);
        ReleaseAndClear(m_target);
        ReleaseAndClear(m_depth);
        ReleaseAndClear(m_texture);
    }

    ID3D12Resource* Buffer(uint64_t bytes)
    {
        // An upload heap, so that Draw can map it and write directly; GENERIC_READ is the state
        // such heaps require and keep, which spares any barrier before the vertex or index reads.
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, bytes, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        ID3D12Resource* resource = nullptr;
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function with
        // a result. On failure the caller gets null. The caller owns the reference.
        EXPECT_EQ(
            m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &resource),
            S_OK);
        return resource;
    }
    // The commands `record` adds to the list, run to the end; the list is open again after.
    template <class Record> void RunRecorded(Record&& record)
    {
        // The list may already hold commands, such as the clears of Prepare; they run first, in
        // the order recorded.
        record();
        ASSERT_EQ(m_list->Close(), S_OK);
        ID3D12CommandList* list = m_list;
        m_queue->ExecuteCommandLists(1, &list);
        // The wait makes the results readable from the CPU and ends the use of the allocator's
        // commands before the list is opened again. Reset forgets all bindings, so what a later
        // draw needs has to be set again.
        D3D12Test::FlushQueues();
        ASSERT_EQ(m_list->Reset(m_allocator, nullptr), S_OK);
    }
    ID3D12Resource* Texture(DXGI_FORMAT format, UINT width, UINT height, D3D12_RESOURCE_FLAGS flags, uint32_t state)
    {
        // One mip level, one slice, one sample, in the default heap. The resource starts in the
        // given state, so the caller can use it that way with no barrier first. Tests that need
        // more mips create theirs directly.
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0,    width, height, 1, 1, format, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_UNKNOWN,       flags};
        ID3D12Resource* resource = nullptr;
        EXPECT_EQ(m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATES(state), nullptr, &resource),
                  S_OK);
        return resource;
    }

    // The pipeline, a target of its format cleared to `clear` and, with a depth format, a depth
    // target cleared to `depth` (stencil 0x5A).
    void Prepare(const PipelineSetup& setup, const float clear[4], float depth = 1.0f)
    {
        m_setup = setup;
        const uint8_t vertexBehaviour = setup.referencePair ? D3D12ShaderBlob::kPassThroughVertex : 0;
        const uint8_t pixelBehaviour = setup.referencePair ? D3D12ShaderBlob::kColorTimesTexturePixel : 0;
        // Both blobs are locals that the description below only points into, so they have to live
        // until CreateGraphicsPipelineState returns.
        const std::vector<uint8_t> vs = Shader(D3D12ShaderBlob::kVertex, vertexBehaviour, false, 0);
        const std::vector<uint8_t> ps =
            Shader(D3D12ShaderBlob::kPixel, pixelBehaviour, setup.textured, setup.samplerRegister);
        // These offsets mirror Vertex. The last element uses D3D12_APPEND_ALIGNED_ELEMENT instead
        // of a number: after color at 16 with 16 bytes it lands on 32, where uv is, so the
        // appended offset is tested along with the explicit ones.
        const D3D12_INPUT_ELEMENT_DESC elements[3] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT(16), 0, D3D12_APPEND_ALIGNED_ELEMENT,
             D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        };
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = m_root;
        desc.VS = {vs.data(), vs.size()};
        desc.PS = {ps.data(), ps.size()};
        desc.BlendState.RenderTarget[0] = setup.blend;
        // The description starts zeroed, and a zero sample mask would drop every sample, so it has
        // to be opened explicitly.
        desc.SampleMask = 0xFFFFFFFF;
        desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
        desc.RasterizerState.CullMode = setup.cull;
        desc.RasterizerState.DepthClipEnable = 1;
        // The depth test follows from the format alone. Stencil stays disabled from the zeroed
        // description, so a draw must leave the cleared stencil value as it was; DepthTestAndWrite
        // relies on that.
        desc.DepthStencilState.DepthEnable = setup.depth != DXGI_FORMAT_UNKNOWN;
        desc.DepthStencilState.DepthWriteMask =
            setup.depthWrite ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
        desc.DepthStencilState.DepthFunc = setup.depthFunc;
        desc.InputLayout = {elements, 3};
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = setup.target;
        desc.DSVFormat = setup.depth;
        desc.SampleDesc = {1, 0};
        ASSERT_EQ(m_device->CreateGraphicsPipelineState(&desc, &m_pipeline), S_OK);

        m_target = Texture(setup.target, kWidth, kHeight, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
                           D3D12_RESOURCE_STATE_RENDER_TARGET);
        m_device->CreateRenderTargetView(m_target, nullptr, m_rtvHeap->GetCPUDescriptorHandleForHeapStart());
        // The target was created as a render target, so the clear needs no barrier. It is only
        // recorded here: reading the target before a Draw or RunRecorded would not be ordered
        // after it.
        m_list->ClearRenderTargetView(m_rtvHeap->GetCPUDescriptorHandleForHeapStart(), clear, 0, nullptr);
        if (setup.depth != DXGI_FORMAT_UNKNOWN)
        {
            m_depth = Texture(setup.depth, kWidth, kHeight, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                              D3D12_RESOURCE_STATE_DEPTH_WRITE);
            m_device->CreateDepthStencilView(m_depth, nullptr, m_dsvHeap->GetCPUDescriptorHandleForHeapStart());
            // The stencil value is nonzero so that a depth write that overwrites the stencil byte
            // shows up in the stored word.
            m_list->ClearDepthStencilView(m_dsvHeap->GetCPUDescriptorHandleForHeapStart(),
                                          D3D12_CLEAR_FLAG_DEPTH | D3D12_CLEAR_FLAG_STENCIL, depth, 0x5A, 0, nullptr);
        }
    }
    // An RGBA8 texture with the texels, row by row, viewed at t0.
    void SetTexture(UINT width, UINT height, const std::vector<uint32_t>& texels)
    {
        m_texture = Texture(DXGI_FORMAT_R8G8B8A8_UNORM, width, height, D3D12_RESOURCE_FLAG_NONE,
                            D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        // The bytes go straight into the resource and not through the command list, so they are
        // there before the next draw and the texture can start in its shader state. texels has to
        // hold width times height values.
        ASSERT_TRUE(D3D12Test::WriteResourceBytes(m_texture, 0, texels.data(), texels.size() * 4));
        m_device->CreateShaderResourceView(m_texture, nullptr, m_srvHeap->GetCPUDescriptorHandleForHeapStart());
    }
    // Records a draw of the vertices (indexed when indices are given) and runs the list.
    void Draw(const std::vector<Vertex>& vertices, D3D_PRIMITIVE_TOPOLOGY topology,
              const std::vector<uint16_t>& indices = {}, const D3D12_VIEWPORT* viewport = nullptr,
              const D3D12_RECT* scissor = nullptr)
    {
        // Every draw overwrites the same buffer from the start. This works only because each Draw
        // waits for its own work before it returns.
        uint8_t* mapped = nullptr;
        ASSERT_EQ(m_vertices->Map(0, nullptr, reinterpret_cast<void**>(&mapped)), S_OK);
        const size_t vertexBytes = vertices.size() * sizeof(Vertex);
        std::memcpy(mapped, vertices.data(), vertexBytes);
        if (!indices.empty())
            std::memcpy(mapped + 2048, indices.data(), indices.size() * 2);
        m_vertices->Unmap(0, nullptr);
        // All state is set on each call, since the Reset at the end of the last one cleared it.
        // The descriptor heap has to be set before the table that points into it.
        m_list->SetGraphicsRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        m_list->SetGraphicsRootDescriptorTable(0, m_srvHeap->GetGPUDescriptorHandleForHeapStart());
        m_list->SetPipelineState(m_pipeline);
        m_list->IASetPrimitiveTopology(topology);
        const D3D12_VERTEX_BUFFER_VIEW view{m_vertices->GetGPUVirtualAddress(), UINT(vertexBytes), sizeof(Vertex)};
        m_list->IASetVertexBuffers(0, 1, &view);
        const D3D12_CPU_DESCRIPTOR_HANDLE target = m_rtvHeap->GetCPUDescriptorHandleForHeapStart();
        const D3D12_CPU_DESCRIPTOR_HANDLE depth = m_dsvHeap->GetCPUDescriptorHandleForHeapStart();
        // With no depth target the depth heap's descriptor may be unwritten or belong to a
        // released resource, so null is passed in its place.
        m_list->OMSetRenderTargets(1, &target, 0, m_depth ? &depth : nullptr);
        const D3D12_VIEWPORT fullViewport{0, 0, float(kWidth), float(kHeight), 0, 1};
        m_list->RSSetViewports(1, viewport ? viewport : &fullViewport);
        // Scissor rectangles leave out their right and bottom edge, so 0, 0, 8, 8 is exactly the
        // whole target.
        const D3D12_RECT fullScissor{0, 0, int32_t(kWidth), int32_t(kHeight)};
        m_list->RSSetScissorRects(1, scissor ? scissor : &fullScissor);
        if (indices.empty())
            m_list->DrawInstanced(UINT(vertices.size()), 1, 0, 0);
        else
        {
            // The indices start at the same offset they were copied to above; both places have to
            // change together.
            const D3D12_INDEX_BUFFER_VIEW indexView{m_vertices->GetGPUVirtualAddress() + 2048, UINT(indices.size() * 2),
                                                    DXGI_FORMAT_R16_UINT};
            m_list->IASetIndexBuffer(&indexView);
            m_list->DrawIndexedInstanced(UINT(indices.size()), 1, 0, 0, 0);
        }
        // From here on the same closing, running, waiting and reopening as in RunRecorded: a test
        // may read pixels or record again straight after.
        ASSERT_EQ(m_list->Close(), S_OK);
        ID3D12CommandList* list = m_list;
        m_queue->ExecuteCommandLists(1, &list);
        D3D12Test::FlushQueues();
        ASSERT_EQ(m_list->Reset(m_allocator, nullptr), S_OK);
    }
    // Finds the texel in tightly packed rows of kWidth, so it fits only the 8 x 8 targets of
    // Prepare. bytes has to be the texel size of the target's format, as it scales the offset as
    // well as the length: at (5, 6) it is texel 53, byte 212 for 4 bytes and 424 for 8.
    std::vector<uint8_t> Texel(UINT x, UINT y, UINT bytes = 4) const
    {
        std::vector<uint8_t> texel(bytes);
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(m_target, (uint64_t(y) * kWidth + x) * bytes, texel.data(), bytes));
        return texel;
    }
    // The four bytes as one little-endian word: for R8G8B8A8 red is the lowest byte and alpha the
    // highest, so opaque red reads 0xFF0000FF and opaque blue 0xFFFF0000.
    uint32_t Rgba(UINT x, UINT y) const
    {
        uint32_t value = 0;
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(m_target, (uint64_t(y) * kWidth + x) * 4, &value, 4));
        return value;
    }
    // The raw word as stored, not a depth value: the bits of a float for D32_FLOAT, and 24 bits of
    // depth below 8 bits of stencil for D24_UNORM_S8_UINT.
    uint32_t DepthBits(UINT x, UINT y) const
    {
        uint32_t value = 0;
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(m_depth, (uint64_t(y) * kWidth + x) * 4, &value, 4));
        return value;
    }

    // A rectangle in pixels as two triangles (clockwise), at depth z, one colour, UV 0..1.
    static std::vector<Vertex> Rect(float left, float top, float right, float bottom, const float color[4],
                                    float z = 0.0f, float w = 1.0f)
    {
        // Undoes the viewport transform: x = 3.5 becomes 2 * 3.5 / 8 - 1 = -0.125, which the full
        // viewport maps back to 3.5. y is flipped because clip space points up and pixel rows go
        // down. x, y and z are multiplied by w so that the division by w leaves the asked position
        // and depth.
        auto at = [&](float x, float y, float u, float v) {
            Vertex vertex{{(2.0f * x / kWidth - 1.0f) * w, (1.0f - 2.0f * y / kHeight) * w, z * w, w},
                          {color[0], color[1], color[2], color[3]},
                          {u, v}};
            return vertex;
        };
        const Vertex tl = at(left, top, 0, 0), tr = at(right, top, 1, 0), bl = at(left, bottom, 0, 1),
                     br = at(right, bottom, 1, 1);
        // The triangles share the diagonal from bottom left to top right, and both run clockwise
        // on screen, which is front facing here. StripsCullingAndClipSpaceW picks and swaps
        // vertices by these indices, so the order must stay.
        return {tl, tr, bl, bl, tr, br};
    }

    ID3D12Device* m_device = nullptr;
    ID3D12CommandQueue* m_queue = nullptr;
    ID3D12CommandAllocator* m_allocator = nullptr;
    ID3D12GraphicsCommandList* m_list = nullptr;
    ID3D12RootSignature* m_root = nullptr;
    ID3D12DescriptorHeap* m_rtvHeap = nullptr;
    ID3D12DescriptorHeap* m_dsvHeap = nullptr;
    ID3D12DescriptorHeap* m_srvHeap = nullptr;
    ID3D12Resource* m_vertices = nullptr;
    ID3D12PipelineState* m_pipeline = nullptr;
    ID3D12Resource* m_target = nullptr;
    ID3D12Resource* m_depth = nullptr;
    ID3D12Resource* m_texture = nullptr;
    PipelineSetup m_setup;
};

// Alpha is 0 too, so a target cleared to it reads as the word 0.
constexpr float kBlack[4] = {0, 0, 0, 0};
// All four channels store 64 (0.25 * 255 = 63.75, rounded), so one layer of it reads 0x40404040.
constexpr float kQuarter[4] = {0.25f, 0.25f, 0.25f, 0.25f};

// Source plus destination in colour and alpha. Over a black clear this turns the stored value into
// a count of how often a pixel was drawn, which an opaque draw would hide.
PipelineSetup Additive()
{
    PipelineSetup setup;
    setup.blend = {1,
                   0,
                   D3D12_BLEND_ONE,
                   D3D12_BLEND_ONE,
                   D3D12_BLEND_OP_ADD,
                   D3D12_BLEND_ONE,
                   D3D12_BLEND_ONE,
                   D3D12_BLEND_OP_ADD,
                   D3D12_LOGIC_OP_NOOP,
                   0xF};
    return setup;
}

// Shared edges are drawn once: with additive blending every pixel is 64 (one quarter), never 0
// (a gap) or 128 (drawn twice). The edges run through pixel centres on purpose.
TEST_F(RasterizerTest, SharedEdgesThroughPixelCentresAreDrawnExactlyOnce)
{
    Prepare(Additive(), kBlack);
    // Two rectangles meeting at x = 3.5 and y = 4.5 (pixel centres), each cut along its diagonal,
    // plus a fan of four triangles around the centre through indices.
    std::vector<Vertex> vertices = Rect(0, 0, 3.5f, 8, kQuarter);
    // Column 3 has its centres at x = 3.5, on the right edge of the first rectangle and the left
    // edge of this one. A left edge owns its pixels and a right edge does not, so the first covers
    // columns 0 to 2 and this one 3 to 7. In the same way row 4, with centres at 4.5, goes to the
    // fan below and not to this rectangle's bottom edge.
    const std::vector<Vertex> right = Rect(3.5f, 0, 8, 4.5f, kQuarter);
    vertices.insert(vertices.end(), right.begin(), right.end());
    Draw(vertices, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // The rest (x >= 3.5, y >= 4.5) as an indexed fan around (5.5, 6.5), a pixel centre.
    auto at = [](float x, float y) {
        return Vertex{{2.0f * x / kWidth - 1.0f, 1.0f - 2.0f * y / kHeight, 0, 1}, {0.25f, 0.25f, 0.25f, 0.25f}, {}};
    };
    // Vertex 0 is the centre and 1 to 4 are the corners in clockwise order; the last triangle, 0,
    // 4, 1, closes the ring. Pixel (5, 6) has its centre on the vertex all four triangles share,
    // so exactly one of them may draw it.
    const std::vector<Vertex> fan = {at(5.5f, 6.5f), at(3.5f, 4.5f), at(8, 4.5f), at(8, 8), at(3.5f, 8)};
    Draw(fan, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x)
            EXPECT_EQ(Rgba(x, y), 0x40404040u) << x << ", " << y;
}

// A strip of four vertices covers the target once (every other triangle keeps its winding, so
// back-face culling keeps both); a counter-clockwise rectangle is culled; w divides the position.
TEST_F(RasterizerTest, StripsCullingAndClipSpaceW)
{
    PipelineSetup setup = Additive();
    setup.cull = D3D12_CULL_MODE_BACK;
    Prepare(setup, kBlack);
    const std::vector<Vertex> rect = Rect(0, 0, 8, 8, kQuarter, 0.0f, 2.0f); // w = 2 everywhere
    // Taken from the list order of Rect, these are top left, top right, bottom left and bottom
    // right. The strip's triangles are 0, 1, 2 and then 1, 3, 2: taken as 1, 2, 3 the second would
    // face away, be culled and leave half of the target at 0.
    Draw({rect[0], rect[1], rect[2], rect[5]}, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    std::vector<Vertex> backwards = Rect(0, 0, 4, 4, kQuarter);
    // Swapping the last two vertices of each triangle reverses its winding and keeps its area. If
    // the culling let it through, the additive blend would take the top left quarter from 0x40 to
    // 0x80 in the check below.
    std::swap(backwards[1], backwards[2]);
    std::swap(backwards[4], backwards[5]);
    Draw(backwards, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x)
            EXPECT_EQ(Rgba(x, y), 0x40404040u) << x << ", " << y;
}

// The viewport maps clip space onto its rectangle and the scissor bounds the pixels.
TEST_F(RasterizerTest, ViewportAndScissorBoundThePixels)
{
    Prepare(PipelineSetup{}, kBlack);
    const float white[4] = {1, 1, 1, 1};
    const D3D12_VIEWPORT viewport{4, 0, 4, 4, 0, 1}; // the top-right quarter
    const D3D12_RECT scissor{0, 1, 8, 8};            // without the first row
    // The rectangle fills clip space, so the viewport squeezes it into x 4 to 8, y 0 to 4. The
    // scissor works in target pixels, not relative to the viewport, and takes row 0 away: columns
    // 4 to 7 of rows 1 to 3 remain.
    Draw(Rect(0, 0, 8, 8, white), D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, {}, &viewport, &scissor);
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x)
            EXPECT_EQ(Rgba(x, y), x >= 4 && y >= 1 && y < 4 ? 0xFFFFFFFFu : 0u) << x << ", " << y;
}

// A clear repeated on a target not written since may cost nothing, but every clear still shows:
// after a partial draw (the undrawn part keeps the clear, the drawn part takes the next one), with
// another value, after a copy into the target, and in a copy out of it.
TEST_F(RasterizerTest, EveryClearShowsWhetherTheTargetWasWrittenSinceOrNot)
{
    Prepare(PipelineSetup{}, kBlack);
    const float white[4] = {1, 1, 1, 1};
    // The clear recorded by Prepare runs in the same list just before this draw, so (6, 6) shows
    // the clear and (1, 1) the draw over it.
    Draw(Rect(0, 0, 4, 4, white), D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(Rgba(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Rgba(6, 6), 0u);

    const D3D12_CPU_DESCRIPTOR_HANDLE view = m_rtvHeap->GetCPUDescriptorHandleForHeapStart();
    auto run = [&](auto&& record) { RunRecorded(record); };
    auto expectEverywhere = [&](uint32_t value, const char* step) {
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x)
                EXPECT_EQ(Rgba(x, y), value) << step << " at " << x << ", " << y;
    };
    // The value equals that of the last clear, but the draw has changed a quarter of the target
    // since, so the clear cannot be dropped as a repeat.
    run([&] { m_list->ClearRenderTargetView(view, kBlack, 0, nullptr); });
    expectEverywhere(0u, "the same clear after a draw");
    // Two clears in one list, the first a true repeat of the last step's. The second has a new
    // value and must be what remains.
    run([&] {
        m_list->ClearRenderTargetView(view, kBlack, 0, nullptr);
        m_list->ClearRenderTargetView(view, kQuarter, 0, nullptr);
    });
    expectEverywhere(0x40404040u, "another value");

    // A copy writes the target behind the clear; a copy out of the cleared target reads the clear.
    ID3D12Resource* other = Texture(DXGI_FORMAT_R8G8B8A8_UNORM, kWidth, kHeight, D3D12_RESOURCE_FLAG_NONE,
                                    D3D12_RESOURCE_STATE_COPY_SOURCE);
    // Four different bytes, so this pattern matches none of the clear values and a change of
    // channel order would show.
    const std::vector<uint32_t> texels(kWidth * kHeight, 0x11223344u);
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(other, 0, texels.data(), texels.size() * 4));
    auto transition = [](ID3D12Resource* resource, uint32_t before, uint32_t after) {
        D3D12_RESOURCE_BARRIER barrier{};
        barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
        barrier.Transition = {resource, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, D3D12_RESOURCE_STATES(before),
                              D3D12_RESOURCE_STATES(after)};
        return barrier;
    };
    // The target has to leave the render target state for the copy and come back to it, because
    // the next step clears it again.
    run([&] {
        D3D12_RESOURCE_BARRIER barrier =
            transition(m_target, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_DEST);
        m_list->ResourceBarrier(1, &barrier);
        m_list->CopyResource(m_target, other);
        barrier = transition(m_target, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_RENDER_TARGET);
        m_list->ResourceBarrier(1, &barrier);
    });
    expectEverywhere(0x11223344u, "the copy");
    // kQuarter was also the last clear before the copy. Remembering only the last clear value
    // would skip this one and leave 0x11223344 in place; the copy has to count as a write.
    run([&] {
        m_list->ClearRenderTargetView(view, kQuarter, 0, nullptr);
        // The roles are reversed for the copy back: the target becomes the source and the other
        // texture, until now a source, the destination.
        D3D12_RESOURCE_BARRIER barriers[2] = {
            transition(m_target, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE),
            transition(other, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_COPY_DEST)};
        m_list->ResourceBarrier(2, barriers);
        m_list->CopyResource(other, m_target);
    });
    expectEverywhere(0x40404040u, "the same clear after a copy into the target");
    // The last texel, at byte 4 * 63 = 252, so a copy that stopped early would still hold the old
    // pattern here.
    uint32_t copied = 0;
    EXPECT_TRUE(D3D12Test::ReadResourceBytes(other, 4 * (kWidth * kHeight - 1), &copied, 4));
    EXPECT_EQ(copied, 0x40404040u);
    other->Release();
}

// A zero clear takes no memory while the storage is not made, nor does a discard (its pattern
// waits for the storage); once a read has made it, the same clear again still writes nothing (an
// overlay target cleared every frame and mipped after would otherwise fill its whole level 0
// each frame). Another value is written; a zero clear of level 0 while it reads as zero (written
// since, but only with zeros) gives its pages back.
TEST_F(RasterizerTest, ARepeatedZeroClearOrADiscardWritesNoPagesBeforeTheyAreRead)
{
    constexpr UINT kSide = 2048; // storage over the size kept for reuse: fresh pages
    D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
    // Zero mip levels asks for the full chain. The target is made here and not by Prepare, whose
    // textures are 8 x 8 with one level.
    const D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                   0,
                                   kSide,
                                   kSide,
                                   1,
                                   0,
                                   DXGI_FORMAT_R8G8B8A8_UNORM,
                                   {1, 0},
                                   D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                   D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET};
    ASSERT_EQ(
        m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr, &m_target),
        S_OK);
    const D3D12_CPU_DESCRIPTOR_HANDLE view = m_rtvHeap->GetCPUDescriptorHandleForHeapStart();
    m_device->CreateRenderTargetView(m_target, nullptr, view);
    auto run = [&](auto&& record) { RunRecorded(record); };
    // Level 0 is 2048 * 2048 * 4 bytes = 16 MiB and level 1 a quarter of it, 4 MiB. Level 1
    // follows level 0 directly in the resource's bytes, so levelZero is also the offset of its
    // first texel.
    const uint64_t levelZero = uint64_t(kSide) * kSide * 4, levelOne = levelZero / 4;

    run([&] { m_list->ClearRenderTargetView(view, kBlack, 0, nullptr); });
    EXPECT_EQ(D3D12Test::WrittenStorageBytes(m_target), 0u) << "no storage for a zero clear";
    // No rectangles and one subresource starting at 1: only level 1 is discarded and level 0 keeps
    // its clear.
    const D3D12_DISCARD_REGION mipOne{0, nullptr, 1, 1};
    run([&] { m_list->DiscardResource(m_target, &mipOne); });
    EXPECT_EQ(D3D12Test::WrittenStorageBytes(m_target), 0u) << "no storage for a discard";
    // Both start at 1, which is neither an expected zero nor the discard's pattern, so a value
    // that was not filled in cannot pass.
    uint32_t texels[2] = {1, 1};
    // The written bytes had to be counted before this line: the read is what makes the storage,
    // and later counts include what it wrote.
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(m_target, levelZero, &texels[1], 4));
    EXPECT_EQ(texels[1], 0xCDCDCDCDu) << "the discard's pattern, written as the read made the storage";
    run([&] { m_list->ClearRenderTargetView(view, kBlack, 0, nullptr); });
    const uint64_t written = D3D12Test::WrittenStorageBytes(m_target);
    // UINT64_MAX is the answer when the pages cannot be counted. It has to be caught before the
    // comparisons below, where it would pass as a very large amount.
    if (written == UINT64_MAX)
        GTEST_SKIP() << "the system does not say which pages are written";
    // A few pages may not read as this process's own at a given moment (shared after a test's
    // child was forked, or moved by the kernel): the lower bounds allow that much.
    const uint64_t slack = 64 * 1024;
    EXPECT_GE(written + slack, levelOne) << "the discarded mip holds its pattern";
    // The bound is 4 MiB plus 2 MiB. The levels below level 1 come to less than 1.4 MiB and fit in
    // the allowance, while a rewritten level 0 would add 16 MiB.
    EXPECT_LT(written, levelOne + levelZero / 8) << "level 0 was written again";
    // The last texel of level 0 and the first of level 1 lie next to each other, so together they
    // show that neither the clear nor the discard went over the border.
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(m_target, levelZero - 4, &texels[0], 4));
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(m_target, levelZero, &texels[1], 4));
    EXPECT_EQ(texels[0], 0u);
    EXPECT_EQ(texels[1], 0xCDCDCDCDu);

    run([&] { m_list->ClearRenderTargetView(view, kQuarter, 0, nullptr); });
    // A value other than zero cannot be left to untouched pages, so now both levels count: 20 MiB,
    // less the slack.
    EXPECT_GE(D3D12Test::WrittenStorageBytes(m_target) + slack, levelZero + levelOne);
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(m_target, levelZero - 4, &texels[0], 4));
    EXPECT_EQ(texels[0], 0x40404040u);
    // The clear value is the one from before kQuarter, but level 0 now holds 0x40 bytes, so it has
    // to take effect.
    run([&] { m_list->ClearRenderTargetView(view, kBlack, 0, nullptr); });
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(m_target, levelZero - 4, &texels[0], 4));
    EXPECT_EQ(texels[0], 0u) << "zero again after another value";
    const uint32_t zero = 0;
    // Level 0 has been written since the clear but still holds nothing except zeros. The clear
    // that follows may then return its pages, which the bound of 6 MiB checks.
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(m_target, 0, &zero, 4));
    run([&] { m_list->ClearRenderTargetView(view, kBlack, 0, nullptr); });
    EXPECT_LT(D3D12Test::WrittenStorageBytes(m_target), levelOne + levelZero / 8) << "level 0's zeros stayed";
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(m_target, levelZero - 4, &texels[0], 4));
    EXPECT_EQ(texels[0], 0u);
}

// A target cleared whole to one value, and not drawn on, keeps the value instead of pages (the
// shadow map of a frame nothing casts a shadow into); the first command that needs its bytes
// finds the value there, with what came after it in order.
TEST_F(RasterizerTest, AWholeClearToOneValueTakesNoPagesUntilTheTargetIsUsed)
{
    constexpr UINT kSide = 1024;
    const uint64_t levelZero = uint64_t(kSide) * kSide * 4;
    const float one = 1.0f;
    // The bits of the float are compared as an integer, since texelAt returns raw words; memcpy
    // reads them without breaking the aliasing rules.
    uint32_t oneBits = 0;
    std::memcpy(&oneBits, &one, 4);
    // A read makes the storage. In each step below the count of written bytes therefore has to
    // come before the first call of this.
    auto texelAt = [](ID3D12Resource* resource, uint64_t offset) {
        uint32_t value = 0;
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(resource, offset, &value, 4));
        return value;
    };
    const D3D12_CPU_DESCRIPTOR_HANDLE colourView = m_rtvHeap->GetCPUDescriptorHandleForHeapStart();
    const D3D12_CPU_DESCRIPTOR_HANDLE depthView = m_dsvHeap->GetCPUDescriptorHandleForHeapStart();
    // Replaces the target with a fresh one that has no storage yet, and points the one render
    // target view at it. Each step starts this way so that pages from the step before cannot
    // affect its count.
    auto makeColour = [&](UINT mips) {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        const D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                       0,
                                       kSide,
                                       kSide,
                                       1,
                                       uint16_t(mips),
                                       DXGI_FORMAT_R8G8B8A8_UNORM,
                                       {1, 0},
                                       D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                       D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET};
        ReleaseAndClear(m_target);
        ASSERT_EQ(
            m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_RENDER_TARGET, nullptr, &m_target),
            S_OK);
        m_device->CreateRenderTargetView(m_target, nullptr, colourView);
    };

    // Depth cleared again each frame: no pages, and a read finds the cleared depth.
    m_depth = Texture(DXGI_FORMAT_D32_FLOAT, kSide, kSide, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
                      D3D12_RESOURCE_STATE_DEPTH_WRITE);
    m_device->CreateDepthStencilView(m_depth, nullptr, depthView);
    // Three runs of the list, so the clear is repeated across submissions and not just within one.
    for (int frame = 0; frame < 3; ++frame)
        RunRecorded([&] { m_list->ClearDepthStencilView(depthView, D3D12_CLEAR_FLAG_DEPTH, one, 0, 0, nullptr); });
    EXPECT_EQ(D3D12Test::WrittenStorageBytes(m_depth), 0u) << "a depth clear wrote its pages";
    EXPECT_EQ(texelAt(m_depth, 0), oneBits);
    EXPECT_EQ(texelAt(m_depth, levelZero - 4), oneBits);

    // A clear of part of it after the whole one, and the level below, which the clear leaves.
    makeColour(2);
    RunRecorded([&] { m_list->ClearRenderTargetView(colourView, kQuarter, 0, nullptr); });
    EXPECT_EQ(D3D12Test::WrittenStorageBytes(m_target), 0u) << "a colour clear wrote its pages";
    // The rectangle covers texels 0 to 3 in both directions. Byte 4 * 4 is texel (4, 0), the first
    // one to its right, which has to keep the whole clear's value.
    const D3D12_RECT corner{0, 0, 4, 4};
    // A clear of a part cannot be kept as one value for the level, so the earlier whole clear has
    // to be in place first and this one on top of it.
    RunRecorded([&] { m_list->ClearRenderTargetView(colourView, kBlack, 1, &corner); });
    EXPECT_EQ(texelAt(m_target, 0), 0u);
    EXPECT_EQ(texelAt(m_target, 4 * 4), 0x40404040u) << "the whole clear's value beside the corner";
    EXPECT_EQ(texelAt(m_target, levelZero - 4), 0x40404040u);
    EXPECT_EQ(texelAt(m_target, levelZero), 0u) << "level 1 is not the clear's";

    // A discard after the clear wins over it; a clear after a discard wins over the discard.
    makeColour(1);
    // Both commands wait in one list for storage that does not exist. The pattern must win because
    // the discard was recorded last; the next step has them the other way round.
    RunRecorded([&] {
        m_list->ClearRenderTargetView(colourView, kQuarter, 0, nullptr);
        m_list->DiscardResource(m_target, nullptr);
    });
    EXPECT_EQ(texelAt(m_target, 8), 0xCDCDCDCDu);
    makeColour(1);
    RunRecorded([&] {
        m_list->DiscardResource(m_target, nullptr);
        m_list->ClearRenderTargetView(colourView, kQuarter, 0, nullptr);
    });
    // One value for the whole target is again enough here, so the discard before the clear must
    // not have cost any pages.
    EXPECT_EQ(D3D12Test::WrittenStorageBytes(m_target), 0u);
    EXPECT_EQ(texelAt(m_target, 8), 0x40404040u);
}

// A draw on targets whose whole clears wait for storage: drawn texels and depths where the
// triangles fall, the clears' values everywhere else.
TEST_F(RasterizerTest, ADrawOnTargetsClearedWholeKeepsTheClearsBesideItsPixels)
{
    const float red[4] = {1, 0, 0, 1};
    PipelineSetup setup;
    setup.depth = DXGI_FORMAT_D32_FLOAT;
    setup.depthFunc = D3D12_COMPARISON_FUNC_LESS;
    setup.depthWrite = true;
    // The clears stay in the open list until Draw submits it, so they meet the draw with the
    // targets not used before.
    Prepare(setup, kQuarter, 1.0f);
    // Depth 0.5 is less than the cleared 1.0, so the 4 x 4 corner passes and writes colour and
    // depth. (1, 1) lies inside it and (6, 6) outside.
    Draw(Rect(0, 0, 4, 4, red, 0.5f), D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // 0.5 and 1 are exact in a float, so the stored bits can be compared for equality.
    const float half = 0.5f, one = 1.0f;
    uint32_t halfBits = 0, oneBits = 0;
    std::memcpy(&halfBits, &half, 4);
    std::memcpy(&oneBits, &one, 4);
    EXPECT_EQ(Rgba(1, 1), 0xFF0000FFu);
    EXPECT_EQ(Rgba(6, 6), 0x40404040u);
    EXPECT_EQ(DepthBits(1, 1), halfBits);
    EXPECT_EQ(DepthBits(6, 6), oneBits);
}

// A texture of one repeated texel that no command wrote through a few frames gives its pages
// back and keeps one row: draws sample the colour from the row, and a write makes the storage
// again with the colour all round it. Zeros keep no row; varied texels keep their pages.
TEST_F(RasterizerTest, ATextureOfOneRepeatedTexelGivesItsPagesBackAfterQuietFrames)
{
    constexpr UINT kSide = 256; // above the size taken from the C library's heap
    // 256 KiB a texture. The slack of 64 KiB is taken off only where pages are expected to be
    // kept; where they are expected to be gone the count has to be exactly 0.
    const uint64_t bytes = uint64_t(kSide) * kSide * 4, slack = 64 * 1024;
    const uint32_t colour = 0xFF204080u;
    PipelineSetup setup;
    setup.textured = true;
    Prepare(setup, kBlack);
    SetTexture(kSide, kSide, std::vector<uint32_t>(kSide * kSide, colour));
    std::vector<uint32_t> texels(kSide * kSide);
    // Each texel differs from its neighbours, with 65536 values in all, so nothing here can be
    // kept as one repeated row.
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = colour + uint32_t(i);
    ID3D12Resource* varied = Texture(DXGI_FORMAT_R8G8B8A8_UNORM, kSide, kSide, D3D12_RESOURCE_FLAG_NONE,
                                     D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    ID3D12Resource* zeros = Texture(DXGI_FORMAT_R8G8B8A8_UNORM, kSide, kSide, D3D12_RESOURCE_FLAG_NONE,
                                    D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(varied, 0, texels.data(), bytes));
    const std::vector<uint8_t> zeroBytes(bytes, 0);
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(zeros, 0, zeroBytes.data(), bytes));
    // Asked of the texture whose pages stay, and before any frame has passed, so an unknown count
    // skips the test before the comparisons.
    if (D3D12Test::WrittenStorageBytes(varied) == UINT64_MAX)
        GTEST_SKIP() << "the system does not say which pages are written";
    // Each call stands for one frame in which no command writes the textures.
    auto quietFrames = [](int count) {
        for (int i = 0; i < count; ++i)
            D3D12Test::LookForRepeatedStorage();
    };
    // Two quiet frames must be too few. The test fixes only that 2 do not release the pages and 18
    // in total do, not the exact number between.
    quietFrames(2);
    EXPECT_GE(D3D12Test::WrittenStorageBytes(m_texture) + slack, bytes) << "given back before it stayed quiet";
    quietFrames(16);
    EXPECT_EQ(D3D12Test::WrittenStorageBytes(m_texture), 0u) << "one colour kept its pages";
    EXPECT_EQ(D3D12Test::WrittenStorageBytes(zeros), 0u) << "zeros kept their pages";
    EXPECT_GE(D3D12Test::WrittenStorageBytes(varied) + slack, bytes);

    const float white[4] = {1, 1, 1, 1};
    // White times the texture leaves the texture's colour, so the pixels show directly what was
    // sampled while the pages are gone.
    Draw(Rect(0, 0, 8, 8, white), D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(Rgba(0, 0), colour);
    EXPECT_EQ(Rgba(7, 7), colour);
    EXPECT_EQ(D3D12Test::WrittenStorageBytes(m_texture), 0u) << "sampling made the storage again";

    const uint32_t other = 0xFF00FF00u;
    // Texel (1, 1), at byte 4 * 257 = 1028: neither in the first row nor in the first column, so
    // the texels around it have to come from the repeated colour.
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(m_texture, 4 * (kSide + 1), &other, 4));
    std::vector<uint32_t> read(kSide * kSide);
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(m_texture, 0, read.data(), bytes));
    EXPECT_EQ(read[kSide + 1], other);
    // Puts the colour back into the copy that was read, so that a single count shows every other
    // texel kept its value.
    read[kSide + 1] = colour;
    EXPECT_EQ(std::count(read.begin(), read.end(), colour), std::ptrdiff_t(read.size()));
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(zeros, 0, read.data(), bytes));
    EXPECT_EQ(std::count(read.begin(), read.end(), 0u), std::ptrdiff_t(read.size()));
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(varied, 0, read.data(), bytes));
    EXPECT_TRUE(read == texels);
    varied->Release();
    zeros->Release();
}

// One colour written to each target format the rasteriser knows.
TEST_F(RasterizerTest, TargetFormats)
{
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    // The sRGB curve from linear, with its straight part near black. 0.2 becomes about 0.4845,
    // which is stored as 124 instead of 51. Alpha is not encoded, so the expected bytes have 255
    // there.
    auto srgb = [](double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; };
    auto unorm10 = [](double v) { return uint32_t(std::floor(v * 1023.0 + 0.5)); };
    struct Case
    {
        DXGI_FORMAT format;
        std::vector<uint8_t> bytes;
    };
    // Red sits in the lowest ten bits, then green, then blue, with two bits of alpha on top, where
    // 3 is 1.0. The fields are 205, 409 and 614; the case below splits the word into bytes, lowest
    // first.
    const uint32_t ten = unorm10(0.2) | unorm10(0.4) << 10 | unorm10(0.6) << 20 | 3u << 30;
    const Case cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, {Unorm8(0.2), Unorm8(0.4), Unorm8(0.6), 255}},
        {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, {Unorm8(srgb(0.2)), Unorm8(srgb(0.4)), Unorm8(srgb(0.6)), 255}},
        {DXGI_FORMAT_B8G8R8A8_UNORM, {Unorm8(0.6), Unorm8(0.4), Unorm8(0.2), 255}},
        {DXGI_FORMAT_R10G10B10A2_UNORM, {uint8_t(ten), uint8_t(ten >> 8), uint8_t(ten >> 16), uint8_t(ten >> 24)}},
        // Halves: 0.2 -> 0x3266, 0.4 -> 0x3666, 0.6 -> 0x38CD, 1 -> 0x3C00.
        {DXGI_FORMAT_R16G16B16A16_FLOAT, {0x66, 0x32, 0x66, 0x36, 0xCD, 0x38, 0x00, 0x3C}},
        // Two halves, then one 8-bit channel: red and green, red alone.
        {DXGI_FORMAT(34), {0x66, 0x32, 0x66, 0x36}},
        {DXGI_FORMAT(61), {Unorm8(0.2)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(uint32_t(c.format));
        PipelineSetup setup;
        setup.target = c.format;
        Prepare(setup, kBlack);
        Draw(Rect(0, 0, 8, 8, color), D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        // The length of the expected bytes is also the texel size, so one call fits formats of 1,
        // 4 and 8 bytes.
        EXPECT_EQ(Texel(5, 6, UINT(c.bytes.size())), c.bytes);
        ReleaseCaseObjects();
    }
}

// Render target 0 blended by the pipeline's factors and operations, with its write mask.
TEST_F(RasterizerTest, BlendFactorsOperationsAndWriteMask)
{
    // Used as the clear colour, so it is what the blend finds in the target. Clears ignore the
    // blend state and the write mask, so all four channels hold it in each case.
    const float dest[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    const float source[4] = {0.6f, 0.5f, 0.1f, 0.25f};
    struct Case
    {
        const char* name;
        D3D12_RENDER_TARGET_BLEND_DESC blend;
        double expected[4];
    };
    // Turns blending on and leaves the logic operation off. The mask bits are red 1, green 2, blue
    // 4 and alpha 8, so 0x9 in the last case writes red and alpha.
    const auto desc = [](D3D12_BLEND src, D3D12_BLEND dst, D3D12_BLEND_OP op, D3D12_BLEND srcA, D3D12_BLEND dstA,
                         D3D12_BLEND_OP opA, uint8_t mask = 0xF) {
        return D3D12_RENDER_TARGET_BLEND_DESC{1, 0, src, dst, op, srcA, dstA, opA, D3D12_LOGIC_OP_NOOP, mask};
    };
    // Results are clamped to 0..1 as they are stored. Reverse subtract takes source from
    // destination: red is 0.2 - 0.6, so 0, and blue 0.6 - 0.1 = 0.5; its alpha is 0.25 - 0.8, so
    // 0. Minimum and maximum ignore the factors, which is why these can be zero. With the mask 0x9
    // green and blue stay at the destination's 0.4 and 0.6.
    const Case cases[] = {
        {"alpha over",
         desc(D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_OP_ADD, D3D12_BLEND_ONE,
              D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_OP_ADD),
         {0.6 * 0.25 + 0.2 * 0.75, 0.5 * 0.25 + 0.4 * 0.75, 0.1 * 0.25 + 0.6 * 0.75, 0.25 + 0.8 * 0.75}},
        {"reverse subtract",
         desc(D3D12_BLEND_ONE, D3D12_BLEND_ONE, D3D12_BLEND_OP_REV_SUBTRACT, D3D12_BLEND_ONE, D3D12_BLEND_ONE,
              D3D12_BLEND_OP_SUBTRACT),
         {0.0, 0.0, 0.5, 0.0}},
        {"multiply",
         desc(D3D12_BLEND_DEST_COLOR, D3D12_BLEND_ZERO, D3D12_BLEND_OP_ADD, D3D12_BLEND_ZERO, D3D12_BLEND_DEST_ALPHA,
              D3D12_BLEND_OP_ADD),
         {0.12, 0.2, 0.06, 0.64}},
        {"min and max",
         desc(D3D12_BLEND_ZERO, D3D12_BLEND_ZERO, D3D12_BLEND_OP_MIN, D3D12_BLEND_ZERO, D3D12_BLEND_ZERO,
              D3D12_BLEND_OP_MAX),
         {0.2, 0.4, 0.1, 0.8}},
        {"red and alpha only",
         desc(D3D12_BLEND_ONE, D3D12_BLEND_ZERO, D3D12_BLEND_OP_ADD, D3D12_BLEND_ONE, D3D12_BLEND_ZERO,
              D3D12_BLEND_OP_ADD, 0x9),
         {0.6, 0.4, 0.6, 0.25}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PipelineSetup setup;
        setup.blend = c.blend;
        Prepare(setup, dest);
        Draw(Rect(0, 0, 8, 8, source), D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const std::vector<uint8_t> texel = Texel(3, 3);
        // The destination is read back as stored (8 bits), so allow one step.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(texel[i], c.expected[i] * 255.0, 1.0) << i;
        ReleaseCaseObjects();
    }
}

// The depth test and write on both depth formats; stencil bits are kept.
TEST_F(RasterizerTest, DepthTestAndWrite)
{
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    struct Case
    {
        DXGI_FORMAT format;
        D3D12_COMPARISON_FUNC func;
        bool write;
        float z;
        bool drawn;
    };
    // Each z is tested against a cleared depth of 0.5. The third case passes without writing, so
    // colour and stored depth must disagree. The two with z equal to 0.5 tell LESS from LESS_EQUAL
    // and need the clear and the draw to reach the same 24-bit value.
    const Case cases[] = {
        {DXGI_FORMAT_D32_FLOAT, D3D12_COMPARISON_FUNC_LESS, true, 0.25f, true},
        {DXGI_FORMAT_D32_FLOAT, D3D12_COMPARISON_FUNC_LESS, true, 0.75f, false},
        {DXGI_FORMAT_D32_FLOAT, D3D12_COMPARISON_FUNC_GREATER, false, 0.75f, true},
        {DXGI_FORMAT_D24_UNORM_S8_UINT, D3D12_COMPARISON_FUNC_LESS_EQUAL, true, 0.5f, true},
        {DXGI_FORMAT_D24_UNORM_S8_UINT, D3D12_COMPARISON_FUNC_LESS, true, 0.5f, false},
        {DXGI_FORMAT_D24_UNORM_S8_UINT, D3D12_COMPARISON_FUNC_GREATER, true, 0.75f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(uint32_t(c.format)) + " func " + std::to_string(uint32_t(c.func)) + " z " +
                     std::to_string(c.z));
        PipelineSetup setup;
        setup.depth = c.format;
        setup.depthFunc = c.func;
        setup.depthWrite = c.write;
        Prepare(setup, red, 0.5f);
        Draw(Rect(0, 0, 8, 8, green, c.z), D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        EXPECT_EQ(Rgba(2, 5), c.drawn ? 0xFF00FF00u : 0xFF0000FFu);
        // The depth changes only if the pixel passed and writing is on; otherwise the cleared 0.5
        // remains.
        const float stored = c.drawn && c.write ? c.z : 0.5f;
        if (c.format == DXGI_FORMAT_D32_FLOAT)
        {
            const uint32_t bits = DepthBits(2, 5);
            float depth;
            std::memcpy(&depth, &bits, 4);
            // Equality is possible because 0.25, 0.5 and 0.75 are exact in a float and the
            // rectangle is flat.
            EXPECT_EQ(depth, stored);
        }
        else
        {
            // Stencil is the top byte and depth the 24 bits below it. 0.5 * 0xFFFFFF is 8388607.5,
            // rounded away from zero to 0x800000, so the word is 0x5A800000. A lost stencil would
            // change the top byte.
            EXPECT_EQ(DepthBits(2, 5), 0x5A000000u | uint32_t(std::lround(stored * 0xFFFFFF)));
        }
        ReleaseCaseObjects();
    }
}

// Texture 0 at TEXCOORD0 times COLOR0: point sampling picks texels, wrap repeats them, linear
// filtering weighs the four around the sample point.
TEST_F(RasterizerTest, TextureTimesColorWithPointWrapAndLinearSampling)
{
    // 2 x 2: red, green / blue, white (R, G, B, A bytes).
    const std::vector<uint32_t> texels = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    // Only red is halved, so the product with the vertex colour can be told from the bare texel;
    // the expected red is halved to match after sampling.
    const float half[4] = {0.5f, 1.0f, 1.0f, 1.0f};
    struct Case
    {
        uint8_t sampler;
        float uvScale;
    };
    // The scale of 2 goes with the wrapping sampler, so the texture repeats twice in each
    // direction; the clamping ones stay within 0..1.
    for (const Case c : {Case{0, 1.0f}, Case{2, 2.0f}, Case{1, 1.0f}})
    {
        SCOPED_TRACE(int(c.sampler));
        PipelineSetup setup;
        setup.textured = true;
        setup.samplerRegister = c.sampler;
        Prepare(setup, kBlack);
        SetTexture(2, 2, texels);
        std::vector<Vertex> rect = Rect(0, 0, 8, 8, half);
        for (Vertex& vertex : rect)
        {
            vertex.uv[0] *= c.uvScale;
            vertex.uv[1] *= c.uvScale;
        }
        Draw(rect, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        for (UINT y = 0; y < kHeight; ++y)
        {
            for (UINT x = 0; x < kWidth; ++x)
            {
                const double u = (x + 0.5) / kWidth * c.uvScale, v = (y + 0.5) / kHeight * c.uvScale;
                double rgba[4];
                if (c.sampler != 1)
                {
                    // Each pixel samples at its centre. With scale 2, x = 5 gives u = 5.5 / 8 * 2
                    // = 1.375, times 2 texels is 2.75, column 2, which wraps to column 0.
                    const uint32_t tx = uint32_t(std::floor(u * 2)) % 2, ty = uint32_t(std::floor(v * 2)) % 2;
                    const uint32_t texel = texels[ty * 2 + tx];
                    for (int i = 0; i < 4; ++i)
                        rgba[i] = ((texel >> (8 * i)) & 0xFF) / 255.0;
                }
                else
                {
                    // Texel centres lie at half positions, hence the 0.5. For x = 3, u is 0.4375
                    // and fx is 0.375, so texel 0 weighs 0.625 and texel 1 0.375.
                    const double fx = u * 2 - 0.5, fy = v * 2 - 0.5;
                    const double x0 = std::floor(fx), y0 = std::floor(fy), ax = fx - x0, ay = fy - y0;
                    // The clamp holds for neighbours outside the texture. At x = 0, fx is -0.375
                    // and x0 is -1, so both columns become texel 0 and the pixel has its plain
                    // colour.
                    auto texel = [&](double tx, double ty, int i) {
                        const int cx = int(std::min(std::max(tx, 0.0), 1.0)),
                                  cy = int(std::min(std::max(ty, 0.0), 1.0));
                        return ((texels[cy * 2 + cx] >> (8 * i)) & 0xFF) / 255.0;
                    };
                    // Blends along x in the upper and the lower row first, then between the two
                    // rows by ay.
                    for (int i = 0; i < 4; ++i)
                        rgba[i] = (texel(x0, y0, i) * (1 - ax) + texel(x0 + 1, y0, i) * ax) * (1 - ay) +
                                  (texel(x0, y0 + 1, i) * (1 - ax) + texel(x0 + 1, y0 + 1, i) * ax) * ay;
                }
                rgba[0] *= 0.5;
                const std::vector<uint8_t> got = Texel(x, y);
                // One step of tolerance, since the result is rounded to 8 bits while the expected
                // value is not.
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(got[i], rgba[i] * 255.0, 1.0) << x << ", " << y << " channel " << i;
            }
        }
        ReleaseCaseObjects();
    }
}

// Shaders that name no reference behaviour keep their draws records only.
TEST_F(RasterizerTest, PipelinesWithoutTheReferencePairDrawNothing)
{
    PipelineSetup setup;
    setup.referencePair = false;
    const float blue[4] = {0, 0, 1, 1}, white[4] = {1, 1, 1, 1};
    Prepare(setup, blue);
    // The result is dropped on purpose: it takes away what was logged earlier, so the count below
    // covers this test's one draw.
    D3D12Test::TakeDrawLog();
    Draw(Rect(0, 0, 8, 8, white), D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(D3D12Test::TakeDrawLog().size(), 1u);
    // The clear does not depend on the shaders and has to show, while no white pixel may. A target
    // left at 0 would fail this as well.
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x)
            EXPECT_EQ(Rgba(x, y), 0xFFFF0000u) << x << ", " << y;
}
} // namespace
