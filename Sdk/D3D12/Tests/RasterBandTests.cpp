// Draws share their rows among the platform's job threads: the picture of blended, overlapping
// triangles drawn on eight threads is the one drawn on the calling thread alone, byte for byte;
// so is that of many small UI draws held to be drawn together, with another draw between them.
// A large clear's copies shared among the threads still reach every texel.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/PicturePipeline.h"
#include "D3D12/ShaderBlob.h"
#include "Platform/Jobs/JobManager.h"
#include "ReferenceDrawTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace RasterBandTests
{
// At four bytes a texel, the picture is 256 * 128 * 4 = 131072 bytes.
constexpr UINT kWidth = 256, kHeight = 128;
constexpr UINT kTriangles = 120;
constexpr UINT kTextureSize = 16;

// The member offsets 0, 16 and 32 are repeated in the input elements of MakePipeline, and the size
// of 40 bytes is the stride of the vertex buffer view. A change here has to be made there too.
struct Vertex
{
    float position[4];
    float color[4];
    float uv[2];
};

class RasterBandTest : public ReferenceDrawTest
{
protected:
    // The buffer holds just the vertices: 120 triangles * 3 * 40 bytes = 14400 bytes.
    RasterBandTest() : ReferenceDrawTest(kWidth, kHeight, kTriangles * 3 * sizeof(Vertex)) {}
    void SetUp() override
    {
        ReferenceDrawTest::SetUp();
        const D3D12_DESCRIPTOR_RANGE srv{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0};
        D3D12_ROOT_PARAMETER parameter{};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameter.DescriptorTable = {1, &srv};
        D3D12_STATIC_SAMPLER_DESC sampler{};
        sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_LINEAR;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_WRAP;
        sampler.MaxLOD = 16.0f;
        const D3D12_ROOT_SIGNATURE_DESC root{1, &parameter, 1, &sampler,
                                             D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&views, &m_srvHeap), S_OK);
        std::vector<uint32_t> texels(kTextureSize * kTextureSize);
        // The multiplication scatters the index over the low 24 bits, and the top byte is fixed at
        // full alpha. Texel 0 is 0xFF000000 and texel 1 is 0xFF3779B1, so neighbours differ
        // strongly and a wrongly sampled position changes the colour.
        for (UINT i = 0; i < texels.size(); ++i)
            texels[i] = 0xFF000000u | (i * 0x9E3779B1u & 0x00FFFFFFu);
        SetTexture(Entry(0), DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, kTextureSize, kTextureSize, texels.data(),
                   texels.size() * 4);
        // The pipeline refers to m_root, so it can only be made after the root signature.
        MakePipeline();
        // Large overlapping triangles of see-through colours: each pixel's result depends on
        // the order of the triangles over it.
        uint32_t seed = 12345;
        // A fixed seed gives the same triangles in each run. The product wraps at 32 bits, and the
        // upper 24 bits divided by 2^24 fit a float exactly, giving values from 0 up to but not
        // including 1. Braced lists are evaluated from left to right, so the order of the calls is
        // fixed as well.
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1 << 24);
        };
        std::vector<Vertex> vertices(kTriangles * 3);
        // Positions run from -1.2 to 1.2 and so partly leave the clip range of -1 to 1, which
        // brings the target's edges into play. Alpha stays between 0.25 and 0.75, so no triangle
        // fully hides or fully keeps what lies below. Texture coordinates reach 3 and rely on the
        // wrapping sampler.
        for (Vertex& v : vertices)
            v = {{next() * 2.4f - 1.2f, next() * 2.4f - 1.2f, 0.0f, 1.0f},
                 {next(), next(), next(), 0.25f + 0.5f * next()},
                 {next() * 3.0f, next() * 3.0f}};
        Write(0, vertices.data(), vertices.size() * sizeof(Vertex));
    }
    void MakePipeline()
    {
        D3D12ShaderBlob::Shader vertex;
        vertex.stage = D3D12ShaderBlob::kVertex;
        vertex.behaviour = D3D12ShaderBlob::kPassThroughVertex;
        for (const char* name : {"POSITION", "COLOR", "TEXCOORD"})
        {
            D3D12ShaderBlob::InputElement input{};
            std::strncpy(input.semantic, name, sizeof(input.semantic) - 1);
            vertex.inputs.push_back(input);
        }
        D3D12ShaderBlob::Shader pixel;
        pixel.stage = D3D12ShaderBlob::kPixel;
        pixel.behaviour = D3D12ShaderBlob::kColorTimesTexturePixel;
        pixel.outputCount = 1;
        // The texture is read through root parameter 0, the descriptor table, and the mask 1 marks
        // its first entry. Both must agree with the root signature built in SetUp.
        pixel.textureTable = 0;
        pixel.textureEntries = 1;
        const std::vector<uint8_t> vs = D3D12ShaderBlob::Write(vertex), ps = D3D12ShaderBlob::Write(pixel);
        const D3D12_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT(16), 0, 32, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
        const D3D12_RENDER_TARGET_BLEND_DESC blend = D3D12Test::PictureAlphaBlend();
        const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = D3D12Test::PictureDesc(m_root, vs, ps, {elements, 3}, blend);
        ID3D12PipelineState* pipeline = nullptr;
        ASSERT_EQ(m_device->CreateGraphicsPipelineState(&desc, &pipeline), S_OK);
        m_pipeline = Keep(pipeline);
    }
    // The triangles over the cleared target, as bytes.
    std::vector<uint8_t> DrawPicture()
    {
        // Blending reads what is already in the target, so two pictures can only be compared when
        // each starts from the same clear.
        ClearAndCover();
        // The root signature and the heap come before the table: a root argument belongs to the
        // signature in force, and the table's handle points into the heap that is set.
        m_list->SetGraphicsRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        m_list->SetGraphicsRootDescriptorTable(0, m_srvHeap->GetGPUDescriptorHandleForHeapStart());
        m_list->SetPipelineState(m_pipeline);
        m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_VERTEX_BUFFER_VIEW vb{m_buffer->GetGPUVirtualAddress(), UINT(kTriangles * 3 * sizeof(Vertex)),
                                          UINT(sizeof(Vertex))};
        m_list->IASetVertexBuffers(0, 1, &vb);
        // All 360 vertices go in one draw, so the threads must divide the rows of a single draw
        // and still blend its triangles in order.
        m_list->DrawInstanced(kTriangles * 3, 1, 0, 0);
        Execute();
        std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 4);
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(m_target, 0, bytes.data(), bytes.size()));
        return bytes;
    }
    ID3D12PipelineState* m_pipeline = nullptr;
};

TEST_F(RasterBandTest, EightThreadsDrawThePictureOfOne)
{
    // With job threads already running, the first picture would not be the single-threaded
    // reference.
    ASSERT_FALSE(Platform::JobManager::IsRunning());
    const std::vector<uint8_t> alone = DrawPicture();
    size_t drawn = 0;
    // The cleared background is 32 in red, green and blue; a pixel counts as drawn when one of
    // them differs. More than 16384 of the 32768 pixels must be, since two empty pictures would
    // also be equal.
    for (size_t i = 0; i < alone.size(); i += 4)
        drawn += alone[i] != 32 || alone[i + 1] != 32 || alone[i + 2] != 32;
    EXPECT_GT(drawn, alone.size() / 4 / 2) << "most pixels are covered";
    Platform::JobManager::Init(8);
    const std::vector<uint8_t> shared = DrawPicture();
    // The threads are stopped before the comparison, so the next test finds no job manager
    // running. The differences are counted and checked once, which gives one message and not one
    // per byte.
    Platform::JobManager::Shutdown();
    size_t differing = 0;
    for (size_t i = 0; i < alone.size(); ++i)
        differing += alone[i] != shared[i];
    EXPECT_EQ(differing, 0u);
}

constexpr UINT kBoxes = 120, kBoxesBeforeTriangle = 80;
// Root constant buffer addresses must be multiples of 256 bytes, so each box record has its own
// step of that size. A record of 52 floats takes 208 of them.
constexpr UINT kRecordStep = 256;
constexpr UINT kTriangleAt = kBoxes * kRecordStep;

// The two members lie at offsets 0 and 16, as the input elements in SetUp say.
struct ColorVertex
{
    float position[4];
    float color[4];
};

class HeldUIDrawTest : public ReferenceDrawTest
{
protected:
    // The buffer holds the box records first, 120 * 256 = 30720 bytes, and the triangle's three
    // vertices of 32 bytes after them.
    HeldUIDrawTest() : ReferenceDrawTest(kWidth, kHeight, kTriangleAt + 3 * sizeof(ColorVertex)) {}
    void SetUp() override
    {
        ReferenceDrawTest::SetUp();
        D3D12_ROOT_PARAMETER parameter{};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        const D3D12_ROOT_SIGNATURE_DESC root{1, &parameter, 0, nullptr,
                                             D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        m_boxes = MakePipeline(D3D12ShaderBlob::kUIColorBox, {});
        const D3D12_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
        // The pixel behaviour is the one of the textured triangles above, but this shader names no
        // texture entries, and the root signature here has no table to read them from.
        m_triangle = MakePipeline(D3D12ShaderBlob::kColorTimesTexturePixel, {elements, 2});
        // See-through boxes over one another: each pixel's colour depends on their order.
        uint32_t seed = 777;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1 << 24);
        };
        for (UINT i = 0; i < kBoxes; ++i)
        {
            // The record starts zeroed and only the listed floats are filled: 0 to 3 from fields,
            // 24 to 27 with the colour, and 31. Its alpha lies between 0.3 and 0.8, so a box drawn
            // out of turn changes the result.
            float record[52] = {};
            const float fields[] = {24 + 40 * next(), 16 + 30 * next(), next() * 200, next() * 100};
            std::memcpy(record, fields, sizeof(fields));
            const float color[4] = {next(), next(), next(), 0.3f + 0.5f * next()};
            std::memcpy(record + 24, color, sizeof(color));
            record[31] = 1.0f; // opacity
            Write(i * kRecordStep, record, sizeof(record));
        }
        const ColorVertex triangle[3] = {{{-0.9f, -0.9f, 0, 1}, {0.9f, 0.2f, 0.1f, 0.6f}},
                                         {{0.0f, 0.95f, 0, 1}, {0.1f, 0.9f, 0.2f, 0.6f}},
                                         {{0.9f, -0.7f, 0, 1}, {0.2f, 0.1f, 0.9f, 0.6f}}};
        Write(kTriangleAt, triangle, sizeof(triangle));
    }
    // The layout decides the kind of pipeline. With elements, the vertex shader passes the
    // vertices through and triangles are drawn; with an empty layout it has no inputs and a point
    // is drawn, the box coming from the constant buffer record.
    ID3D12PipelineState* MakePipeline(uint8_t behaviour, D3D12_INPUT_LAYOUT_DESC layout)
    {
        D3D12ShaderBlob::Shader vertex;
        vertex.stage = D3D12ShaderBlob::kVertex;
        if (layout.NumElements != 0)
        {
            vertex.behaviour = D3D12ShaderBlob::kPassThroughVertex;
            for (const char* name : {"POSITION", "COLOR"})
            {
                D3D12ShaderBlob::InputElement input{};
                std::strncpy(input.semantic, name, sizeof(input.semantic) - 1);
                vertex.inputs.push_back(input);
            }
        }
        D3D12ShaderBlob::Shader pixel;
        pixel.stage = D3D12ShaderBlob::kPixel;
        pixel.behaviour = behaviour;
        pixel.outputCount = 1;
        const std::vector<uint8_t> vs = D3D12ShaderBlob::Write(vertex), ps = D3D12ShaderBlob::Write(pixel);
        const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = D3D12Test::PictureDesc(
            m_root, vs, ps, layout, D3D12Test::PictureAlphaBlend(),
            layout.NumElements != 0 ? D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE : D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT);
        ID3D12PipelineState* pipeline = nullptr;
        EXPECT_EQ(m_device->CreateGraphicsPipelineState(&desc, &pipeline), S_OK);
        return Keep(pipeline);
    }
    // A newly begun list does not carry over the root signature of the last one, so this runs once
    // at the start of each list.
    void Bind()
    {
        Cover();
        m_list->SetGraphicsRootSignature(m_root);
    }
    // The boxes, the triangle after the first 80 of them, then the rest; all in one list, or
    // each draw in a list of its own (nothing held from one draw to the next).
    std::vector<uint8_t> DrawPicture(bool listPerDraw)
    {
        ClearAndCover();
        // One step more than there are boxes, the extra one being the triangle. Step 79 draws box
        // 79, step 80 the triangle, step 81 box 80 and step 120 box 119.
        for (UINT i = 0; i <= kBoxes; ++i)
        {
            if (listPerDraw && i > 0)
            {
                // The previous draw is finished and the new list bound before anything else is
                // recorded. The target is not cleared again, so the draws build up over all the
                // lists.
                Execute();
                Bind();
            }
            else if (i == 0)
                Bind();
            const bool triangle = i == kBoxesBeforeTriangle;
            const UINT box = i < kBoxesBeforeTriangle ? i : i - 1;
            if (triangle)
            {
                m_list->SetPipelineState(m_triangle);
                m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
                const D3D12_VERTEX_BUFFER_VIEW vb{m_buffer->GetGPUVirtualAddress() + kTriangleAt,
                                                  UINT(3 * sizeof(ColorVertex)), UINT(sizeof(ColorVertex))};
                m_list->IASetVertexBuffers(0, 1, &vb);
                m_list->DrawInstanced(3, 1, 0, 0);
                continue;
            }
            // Each box sets pipeline and topology again, which is needed after the triangle
            // changed both. Between boxes only the record's address differs, and the constant
            // buffer view moves on by 256 bytes.
            m_list->SetPipelineState(m_boxes);
            m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_POINTLIST);
            m_list->SetGraphicsRootConstantBufferView(0, m_buffer->GetGPUVirtualAddress() + box * kRecordStep);
            m_list->DrawInstanced(1, 1, 0, 0);
        }
        // Submits what is still recorded: the whole picture, or just the last box when each draw
        // has its own list. The bytes can only be read after that.
        Execute();
        std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 4);
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(m_target, 0, bytes.data(), bytes.size()));
        return bytes;
    }
    ID3D12PipelineState* m_boxes = nullptr;
    ID3D12PipelineState* m_triangle = nullptr;
};

TEST_F(HeldUIDrawTest, ManySmallDrawsOnEightThreadsDrawThePictureOfOneDrawAtATime)
{
    ASSERT_FALSE(Platform::JobManager::IsRunning());
    // The reference holds nothing between draws and uses no job threads.
    const std::vector<uint8_t> oneAtATime = DrawPicture(true);
    size_t drawn = 0;
    for (size_t i = 0; i < oneAtATime.size(); i += 4)
        drawn += oneAtATime[i] != 32 || oneAtATime[i + 1] != 32 || oneAtATime[i + 2] != 32;
    EXPECT_GT(drawn, oneAtATime.size() / 4 / 2) << "most pixels are covered";
    // Same single thread, but one list, so draws may be held and joined. A difference here points
    // to the joining, while one that appears only in the next picture points to the threads.
    const std::vector<uint8_t> alone = DrawPicture(false);
    Platform::JobManager::Init(8);
    const std::vector<uint8_t> shared = DrawPicture(false);
    Platform::JobManager::Shutdown();
    size_t differingAlone = 0, differingShared = 0;
    for (size_t i = 0; i < oneAtATime.size(); ++i)
    {
        differingAlone += alone[i] != oneAtATime[i];
        differingShared += shared[i] != oneAtATime[i];
    }
    EXPECT_EQ(differingAlone, 0u) << "one thread";
    EXPECT_EQ(differingShared, 0u) << "eight threads";
}

// Over 4 MB of texels, not a whole number of the fill's shared pieces.
constexpr UINT kClearWidth = 1000, kClearHeight = 1100;

// The target takes 1000 * 1100 * 4 = 4400000 bytes, compared with 4194304 in 4 MB. The test only
// clears, so a small buffer is enough.
class SharedClearTest : public ReferenceDrawTest
{
protected:
    SharedClearTest() : ReferenceDrawTest(kClearWidth, kClearHeight, 256) {}
};

TEST_F(SharedClearTest, ALargeClearOnEightThreadsReachesEveryTexel)
{
    Platform::JobManager::Init(8);
    const float colours[2][4] = {{0.2f, 0.4f, 0.6f, 0.8f}, {1.0f, 0.0f, 0.5f, 0.0f}};
    // Red is the lowest byte. 0.2 * 255 = 51 is 0x33, and 0.4, 0.6 and 0.8 give 0x66, 0x99 and
    // 0xCC. In the second colour, 0.5 * 255 = 127.5 is rounded up to 0x80, and the zero alpha
    // leaves the top byte 0.
    const uint32_t expected[2] = {0xCC996633u, 0x008000FFu};
    // The second clear runs over the first one's colour, so a texel it missed still holds
    // 0xCC996633 and is counted, whatever the memory held at the start.
    for (int i = 0; i < 2; ++i)
    {
        m_list->ClearRenderTargetView(TargetView(), colours[i], 0, nullptr);
        Execute();
        std::vector<uint32_t> texels(size_t(kClearWidth) * kClearHeight);
        ASSERT_TRUE(D3D12Test::ReadResourceBytes(m_target, 0, texels.data(), texels.size() * 4));
        size_t wrong = 0;
        for (uint32_t texel : texels)
            wrong += texel != expected[i];
        EXPECT_EQ(wrong, 0u) << "clear " << i;
    }
    Platform::JobManager::Shutdown();
}
} // namespace RasterBandTests
