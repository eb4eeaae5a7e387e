// The reference pair written in HLSL: the software device draws with the layer's blobs
// exactly what it draws with blobs that name the two behaviours directly.
#include "HlslCompiler/HlslCompiler.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/ExpectNoDeviceErrors.h"
#include "D3D12/ShaderBlob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace HlslReferencePairTests
{
// The vertex as it lies in the buffer: position at byte 0, color at 16 and uv at 32, 40 bytes in
// all. The input elements in DrawQuad must match this layout.
struct QuadVertex
{
    float position[4];
    float color[4];
    float uv[2];
};

constexpr const char* kVertexText =
    "struct VSIn { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };\n"
    "struct VSOut { float4 pos : SV_Position; float4 col : COLOR0; float2 uv : TEXCOORD0; };\n"
    "VSOut main(VSIn i) { VSOut o; o.pos = i.pos; o.col = i.col; o.uv = i.uv; return o; }\n";
// The sampler sits at s1, not s0, so the draw also shows that the register number is carried
// through to the root signature's samplers.
constexpr const char* kPixelText =
    "Texture2D tex : register(t0);\nSamplerState smp : register(s1);\n"
    "float4 main(float4 p : SV_Position, float4 c : COLOR0, float2 uv : TEXCOORD0) : SV_Target\n"
    "{ return c * tex.Sample(smp, uv); }\n";

// Returns the code bytes, or an empty vector on failure, which the test checks before it draws.
// The length includes the terminating null.
std::vector<uint8_t> CompileHlsl(const char* text, const char* profile)
{
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    EXPECT_EQ(D3DCompile(text, std::strlen(text) + 1, nullptr, nullptr, nullptr, "main", profile, 0, 0, &code, &errors),
              S_OK);
    std::vector<uint8_t> bytes;
    if (code)
    {
        const auto* data = static_cast<const uint8_t*>(code->GetBufferPointer());
        bytes.assign(data, data + code->GetBufferSize());
        code->Release();
    }
    // Released whatever the result, because a successful compile may also return messages.
    if (errors)
        errors->Release();
    return bytes;
}

// Builds by hand the blob that the compiled text should be equivalent to. A vertex blob has 3
// outputs (position, colour, uv) and a pixel blob has 1.
std::vector<uint8_t> DirectBlob(uint8_t stage)
{
    D3D12ShaderBlob::Shader shader;
    shader.stage = stage;
    shader.outputCount = stage == D3D12ShaderBlob::kVertex ? 3 : 1;
    if (stage == D3D12ShaderBlob::kVertex)
    {
        shader.behaviour = D3D12ShaderBlob::kPassThroughVertex;
        for (const char* name : {"POSITION", "COLOR", "TEXCOORD"})
        {
            D3D12ShaderBlob::InputElement input{};
            // The struct was zeroed and one byte is held back, so the name stays null-terminated
            // even if it fills the field.
            std::strncpy(input.semantic, name, sizeof(input.semantic) - 1);
            shader.inputs.push_back(input);
        }
    }
    else
    {
        shader.behaviour = D3D12ShaderBlob::kColorTimesTexturePixel;
        // Names table 0, the index of the only root parameter in SetUp, whereas compiled blobs
        // find their table from the registers. Equal pictures therefore show that both ways reach
        // the same texture.
        shader.textureTable = 0;
        shader.textureEntries = 1;
        // Must match s1 in kPixelText, or the two draws would use different filters.
        shader.samplerRegister = 1;
    }
    return D3D12ShaderBlob::Write(shader);
}

// Holds one device with the objects that both draws share, so that the shader blobs are the only
// thing that differs between them.
class HlslReferencePair : public ExpectNoDeviceErrors
{
protected:
    static constexpr UINT kSize = 8;

    // Creates objects in order of dependence. After a failed ASSERT gtest skips the test body but
    // still calls TearDown, so the members not yet created are null there.
    void SetUp() override
    {
        ExpectNoDeviceErrors::SetUp();
        ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        D3D12_COMMAND_QUEUE_DESC queue{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 1};
        ASSERT_EQ(m_device->CreateCommandQueue(&queue, &m_queue), S_OK);
        ASSERT_EQ(m_device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &m_allocator), S_OK);
        ASSERT_EQ(m_device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_allocator, nullptr, &m_list), S_OK);
        // One shader resource view at t0, the register of tex in the pixel text.
        const D3D12_DESCRIPTOR_RANGE range{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0};
        D3D12_ROOT_PARAMETER parameter{};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameter.DescriptorTable = {1, &range};
        parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
        D3D12_STATIC_SAMPLER_DESC samplers[2] = {};
        // s0 filters by point and s1 linearly. On a 2x2 texture stretched over 6 pixels the two
        // look different, so using the wrong sampler changes the picture.
        for (UINT i = 0; i < 2; ++i)
        {
            samplers[i].Filter = i == 0 ? D3D12_FILTER_MIN_MAG_MIP_POINT : D3D12_FILTER_MIN_MAG_MIP_LINEAR;
            samplers[i].AddressU = samplers[i].AddressV = samplers[i].AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
            samplers[i].ComparisonFunc = D3D12_COMPARISON_FUNC_ALWAYS;
            samplers[i].MaxLOD = 16.0f;
            samplers[i].ShaderRegister = i;
            samplers[i].ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
        }
        // The root description points at local variables, which must live until it has been
        // serialised below. The flag is needed because the pipeline uses an input layout.
        const D3D12_ROOT_SIGNATURE_DESC root{1, &parameter, 2, samplers,
                                             D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        D3D12_DESCRIPTOR_HEAP_DESC rtv{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&rtv, &m_rtvHeap), S_OK);
        // Shader visible, because the draw's descriptor table points into this heap; the render
        // target heap above is only read through CPU handles.
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&views, &m_srvHeap), S_OK);
        D3D12_HEAP_PROPERTIES upload{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 1, 1};
        // 4096 bytes are ample for the 6 vertices of 40 bytes, 240 in all. Buffers on an upload
        // heap have to be in the generic read state.
        D3D12_RESOURCE_DESC buffer{D3D12_RESOURCE_DIMENSION_BUFFER, 0, 4096, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                   D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        ASSERT_EQ(m_device->CreateCommittedResource(&upload, 0, &buffer, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                                    &m_vertices),
                  S_OK);
        m_texture = Texture(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2, D3D12_RESOURCE_FLAG_NONE,
                            D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
        // The lowest byte is red, so these are red, green, blue and white. Four different texels
        // make a flipped or swapped uv visible.
        const uint32_t texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
        ASSERT_TRUE(D3D12Test::WriteResourceBytes(m_texture, 0, texels, sizeof(texels)));
        m_device->CreateShaderResourceView(m_texture, nullptr, m_srvHeap->GetCPUDescriptorHandleForHeapStart());
    }
    // Runs after a partly failed SetUp too, hence the null checks.
    void TearDown() override
    {
        // The queue has to be idle first, because releasing objects that pending commands still
        // use is not allowed.
        D3D12Test::FlushQueues();
        // The device goes last, after the objects created from it.
        IUnknown* own[] = {m_texture, m_vertices, m_srvHeap, m_rtvHeap, m_root, m_list, m_allocator, m_queue, m_device};
        for (IUnknown* object : own)
            if (object)
                object->Release();
        ExpectNoDeviceErrors::TearDown();
    }

    // Creates a 2D texture with one mip level. The caller owns the reference: DrawQuad releases
    // its target, TearDown releases m_texture.
    ID3D12Resource* Texture(DXGI_FORMAT format, UINT width, UINT height, D3D12_RESOURCE_FLAGS flags, uint32_t state)
    {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D, 0,    width, height, 1, 1, format, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_UNKNOWN,       flags};
        ID3D12Resource* resource = nullptr;
        EXPECT_EQ(m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATES(state), nullptr, &resource),
                  S_OK);
        return resource;
    }

    // The pixels of a textured, tinted quad over most of the target drawn with the two blobs.
    std::vector<uint32_t> DrawQuad(const std::vector<uint8_t>& vs, const std::vector<uint8_t>& ps)
    {
        // If the pipeline cannot be created these zeros are returned, and the EXPECT below has
        // already marked the test as failed.
        std::vector<uint32_t> pixels(kSize * kSize, 0);
        // Colour starts at 16, after four floats, and the appended uv follows at 32, as in
        // QuadVertex.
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
        // Blending is off and all four channels are written, so the target holds exactly what the
        // pixel shader returns.
        desc.BlendState.RenderTarget[0] = {0,
                                           0,
                                           D3D12_BLEND_ONE,
                                           D3D12_BLEND_ZERO,
                                           D3D12_BLEND_OP_ADD,
                                           D3D12_BLEND_ONE,
                                           D3D12_BLEND_ZERO,
                                           D3D12_BLEND_OP_ADD,
                                           D3D12_LOGIC_OP_NOOP,
                                           0xF};
        desc.SampleMask = 0xFFFFFFFF;
        desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
        // Without culling the winding order of the two triangles does not matter.
        desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
        desc.RasterizerState.DepthClipEnable = 1;
        desc.InputLayout = {elements, 3};
        desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
        desc.NumRenderTargets = 1;
        desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        ID3D12PipelineState* pipeline = nullptr;
        EXPECT_EQ(m_device->CreateGraphicsPipelineState(&desc, &pipeline), S_OK);
        if (!pipeline)
            return pixels;
        // Created directly in the render target state, so it needs no barrier before the clear.
        // Each call gets a fresh target, while the single descriptor slot is overwritten.
        ID3D12Resource* target = Texture(DXGI_FORMAT_R8G8B8A8_UNORM, kSize, kSize,
                                         D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET);
        const D3D12_CPU_DESCRIPTOR_HANDLE rtv = m_rtvHeap->GetCPUDescriptorHandleForHeapStart();
        m_device->CreateRenderTargetView(target, nullptr, rtv);
        const float clear[4] = {0.1f, 0.2f, 0.3f, 1.0f};
        // The list must be open here: it was created open, and each draw resets it at the end.
        m_list->ClearRenderTargetView(rtv, clear, 0, nullptr);
        // The channels have different weights, so a dropped tint or swapped red and green would
        // change the result.
        const float tint[4] = {0.5f, 1.0f, 0.75f, 1.0f};
        // Converts pixel positions to clip space, with y pointing up: x = 1 gives 2 / 8 - 1 =
        // -0.75, and y = 1 gives 1 - 0.25 = 0.75.
        auto at = [&](float x, float y, float u, float v) {
            return QuadVertex{
                {2.0f * x / kSize - 1.0f, 1.0f - 2.0f * y / kSize, 0, 1}, {tint[0], tint[1], tint[2], tint[3]}, {u, v}};
        };
        // Two triangles that share the diagonal from (7, 1) to (1, 7). They cover pixels 1 to 6
        // each way and leave a border of one pixel in the clear colour.
        const QuadVertex quad[6] = {at(1, 1, 0, 0), at(7, 1, 1, 0), at(1, 7, 0, 1),
                                    at(1, 7, 0, 1), at(7, 1, 1, 0), at(7, 7, 1, 1)};
        void* mapped = nullptr;
        EXPECT_EQ(m_vertices->Map(0, nullptr, &mapped), S_OK);
        // Both draws write to the same buffer, which works because the previous call waited for
        // its commands to finish.
        std::memcpy(mapped, quad, sizeof(quad));
        m_vertices->Unmap(0, nullptr);
        m_list->SetGraphicsRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        // The heap is bound before the table that points into it, and the root signature before
        // both, since changing the root signature discards earlier root arguments.
        m_list->SetDescriptorHeaps(1, heaps);
        m_list->SetGraphicsRootDescriptorTable(0, m_srvHeap->GetGPUDescriptorHandleForHeapStart());
        m_list->SetPipelineState(pipeline);
        m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_VERTEX_BUFFER_VIEW view{m_vertices->GetGPUVirtualAddress(), UINT(sizeof(quad)), sizeof(QuadVertex)};
        m_list->IASetVertexBuffers(0, 1, &view);
        m_list->OMSetRenderTargets(1, &rtv, 0, nullptr);
        const D3D12_VIEWPORT viewport{0, 0, float(kSize), float(kSize), 0, 1};
        m_list->RSSetViewports(1, &viewport);
        // Direct3D 12 always applies the scissor, so without a full-size rectangle nothing would
        // be drawn.
        const D3D12_RECT scissor{0, 0, int32_t(kSize), int32_t(kSize)};
        m_list->RSSetScissorRects(1, &scissor);
        m_list->DrawInstanced(6, 1, 0, 0);
        EXPECT_EQ(m_list->Close(), S_OK);
        ID3D12CommandList* list = m_list;
        m_queue->ExecuteCommandLists(1, &list);
        // Waits for the draw, so that the pixels are complete when read and the target and
        // pipeline can be released.
        D3D12Test::FlushQueues();
        // Opens the list again for the next call, which starts recording without a reset of its
        // own.
        EXPECT_EQ(m_list->Reset(m_allocator, nullptr), S_OK);
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(target, 0, pixels.data(), pixels.size() * 4));
        target->Release();
        pipeline->Release();
        return pixels;
    }

    ID3D12Device* m_device = nullptr;
    ID3D12CommandQueue* m_queue = nullptr;
    ID3D12CommandAllocator* m_allocator = nullptr;
    // Stays open between draws; DrawQuad closes it only to execute it.
    ID3D12GraphicsCommandList* m_list = nullptr;
    ID3D12RootSignature* m_root = nullptr;
    ID3D12DescriptorHeap* m_rtvHeap = nullptr;
    ID3D12DescriptorHeap* m_srvHeap = nullptr;
    ID3D12Resource* m_vertices = nullptr;
    ID3D12Resource* m_texture = nullptr;
};

// Draws the same quad with compiled and hand-built shaders and demands identical pixels, with no
// tolerance.
TEST_F(HlslReferencePair, DrawsWhatTheDirectBlobsDraw)
{
    const std::vector<uint8_t> vs = CompileHlsl(kVertexText, "vs_5_0");
    const std::vector<uint8_t> ps = CompileHlsl(kPixelText, "ps_5_0");
    ASSERT_FALSE(vs.empty() || ps.empty());
    const std::vector<uint32_t> fromHlsl = DrawQuad(vs, ps);
    const std::vector<uint32_t> direct =
        DrawQuad(DirectBlob(D3D12ShaderBlob::kVertex), DirectBlob(D3D12ShaderBlob::kPixel));
    EXPECT_EQ(fromHlsl, direct);
    // The quad was drawn: its centre is not the clear colour, the corner is.
    EXPECT_NE(direct[4 * kSize + 4], direct[0]);
}
} // namespace HlslReferencePairTests
