// The terrain cache bake's material passes and material resolve on the software device: where a
// material draw's corners land (the cell's grid offsets through the level block's matrix and
// rectangle, the draw's offset from the baked cell), what the base and height passes write into
// their targets, and the resolve of the summed materials under the decal pass's page. Expected
// pixels are worked out here from the rules.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/PicturePipeline.h"
#include "D3D12/ShaderBlob.h"
#include "ReferenceDrawTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace TerrainCacheReferenceTests
{
constexpr UINT kSize = 8; // the page's texels a side
constexpr UINT kRecordAt = 0, kBlockAt = 256, kVerticesAt = 1024, kIndicesAt = 2048, kBufferBytes = 4096;
constexpr UINT kEntries = 4;
constexpr int32_t kMaterial = 2;

// Half floats.
constexpr uint16_t kHalfZero = 0x0000, kHalfQuarter = 0x3400, kHalfHalf = 0x3800, kHalfOne = 0x3C00, kHalfTwo = 0x4000;

// The bake's blends: the material draws add up, the resolve goes under what the page holds.
D3D12_RENDER_TARGET_BLEND_DESC AddBlend()
{
    return {1,
            0,
            D3D12_BLEND_ONE,
            D3D12_BLEND_ONE,
            D3D12_BLEND_OP_ADD,
            D3D12_BLEND_ONE,
            D3D12_BLEND_ONE,
            D3D12_BLEND_OP_ADD,
            D3D12_LOGIC_OP_NOOP,
            0xF};
}
D3D12_RENDER_TARGET_BLEND_DESC UnderBlend()
{
    return {1,
            0,
            D3D12_BLEND_INV_DEST_ALPHA,
            D3D12_BLEND_ONE,
            D3D12_BLEND_OP_ADD,
            D3D12_BLEND_INV_DEST_ALPHA,
            D3D12_BLEND_ONE,
            D3D12_BLEND_OP_ADD,
            D3D12_LOGIC_OP_NOOP,
            0xF};
}

// One bake vertex: grid offsets, material present flags, material indices.
struct BakeVertex
{
    int16_t dq, dr;
    uint8_t present[2];
    uint8_t material[2];
};
static_assert(sizeof(BakeVertex) == 8, "a bake vertex is 8 bytes");

// The level block: cells of 8 x 8 grid units, the rectangle's offset (u, v) in cells, the border
// of the height targets, a matrix whose (q, r) lies at (q, r + q / 2): a cell is 8 x 8 world units.
std::vector<uint8_t> LevelBlock(float u, float v, int32_t border)
{
    std::vector<uint8_t> block(112, 0);
    const float head[4] = {-2 * u - 1, 2 * v + 1, 2.0f / kSize, -2.0f / kSize};
    std::memcpy(block.data(), head, sizeof(head));
    const float size = float(kSize);
    std::memcpy(block.data() + 16, &size, 4);
    const int32_t borders[2] = {border, border};
    std::memcpy(block.data() + 20, borders, 8);
    const float inner = size + 2.0f * float(border);
    const float shares[4] = {float(border) / inner, float(border) / inner, size / inner, size / inner};
    std::memcpy(block.data() + 32, shares, 16);
    const float matrix[16] = {1, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::memcpy(block.data() + 48, matrix, sizeof(matrix));
    return block;
}

class TerrainCacheReferenceTest : public ReferenceDrawTest
{
protected:
    TerrainCacheReferenceTest() : ReferenceDrawTest(kSize, kSize, kBufferBytes) {}
    void SetUp() override
    {
        ReferenceDrawTest::SetUp();
        // Parameters: 0 the draw's record (b0), 1 the level block (b7), 2 the textures t0-t3.
        const D3D12_DESCRIPTOR_RANGE srv{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, kEntries, 0, 0, 0};
        D3D12_ROOT_PARAMETER parameters[3] = {};
        parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        parameters[1].Descriptor.ShaderRegister = 7;
        parameters[2].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[2].DescriptorTable = {1, &srv};
        D3D12_STATIC_SAMPLER_DESC sampler{};
        sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_POINT;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
        sampler.MaxLOD = 16.0f;
        const D3D12_ROOT_SIGNATURE_DESC root{3, parameters, 1, &sampler,
                                             D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kEntries,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&views, &m_srvHeap), S_OK);
        for (UINT entry = 0; entry < kEntries; ++entry)
            NullView(entry);
        D3D12_DESCRIPTOR_HEAP_DESC rtv{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 2, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&rtv, &m_heightViews), S_OK);
    }
    void TearDown() override
    {
        if (m_heightViews)
            m_heightViews->Release();
        ReferenceDrawTest::TearDown();
    }
    void NullView(UINT entry)
    {
        D3D12_SHADER_RESOURCE_VIEW_DESC null{};
        null.Format = DXGI_FORMAT(54);
        null.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        null.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        null.Texture2D.MipLevels = 1;
        m_device->CreateShaderResourceView(nullptr, &null, Entry(entry));
    }
    // A one-texel RGBA8 texture at the entry.
    void SetColour(UINT entry, uint32_t rgba) { SetTexture(Entry(entry), DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, &rgba, 4); }

    ID3D12PipelineState* Pipeline(uint8_t behaviour, const D3D12_RENDER_TARGET_BLEND_DESC& blend, bool cells,
                                  UINT targets, DXGI_FORMAT format)
    {
        D3D12ShaderBlob::Shader vertex;
        vertex.stage = D3D12ShaderBlob::kVertex;
        D3D12ShaderBlob::Shader pixel;
        pixel.stage = D3D12ShaderBlob::kPixel;
        pixel.behaviour = behaviour;
        pixel.outputCount = uint8_t(targets);
        pixel.textureTable = 2;
        pixel.textureEntries = 0xF;
        static const D3D12_INPUT_ELEMENT_DESC layout[] = {
            {"POSITION", 0, DXGI_FORMAT(38), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT(50), 0, 4, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 1, DXGI_FORMAT(50), 0, 6, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        };
        const std::vector<uint8_t> vs = D3D12ShaderBlob::Write(vertex), ps = D3D12ShaderBlob::Write(pixel);
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = D3D12Test::PictureDesc(
            m_root, vs, ps, cells ? D3D12_INPUT_LAYOUT_DESC{layout, 3} : D3D12_INPUT_LAYOUT_DESC{}, blend);
        desc.NumRenderTargets = targets;
        for (UINT i = 0; i < targets; ++i)
            desc.RTVFormats[i] = format;
        ID3D12PipelineState* pipeline = nullptr;
        EXPECT_EQ(m_device->CreateGraphicsPipelineState(&desc, &pipeline), S_OK);
        return Keep(pipeline);
    }

    // One material draw of the quad's corners (two triangles) with the record and level block.
    void DrawMaterial(uint8_t behaviour, const BakeVertex (&quad)[4], const float offset[2],
                      const std::vector<uint8_t>& block, const D3D12_CPU_DESCRIPTOR_HANDLE* targets, UINT count,
                      DXGI_FORMAT format, UINT width, UINT height)
    {
        uint8_t record[32] = {};
        const int32_t origin[2] = {16, -8};
        const float scale[2] = {0.125f, 0.125f};
        std::memcpy(record, origin, 8);
        std::memcpy(record + 8, offset, 8);
        std::memcpy(record + 16, scale, 8);
        std::memcpy(record + 24, &kMaterial, 4);
        Write(kRecordAt, record, sizeof(record));
        Write(kBlockAt, block.data(), block.size());
        Write(kVerticesAt, quad, sizeof(quad));
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        Write(kIndicesAt, indices, sizeof(indices));
        ID3D12PipelineState* pipeline = Pipeline(behaviour, AddBlend(), true, count, format);
        m_list->OMSetRenderTargets(count, targets, 0, nullptr);
        const D3D12_VIEWPORT viewport{0, 0, float(width), float(height), 0, 1};
        m_list->RSSetViewports(1, &viewport);
        const D3D12_RECT scissor{0, 0, int32_t(width), int32_t(height)};
        m_list->RSSetScissorRects(1, &scissor);
        Bind(pipeline);
        const D3D12_GPU_VIRTUAL_ADDRESS base = m_buffer->GetGPUVirtualAddress();
        const D3D12_VERTEX_BUFFER_VIEW vb{base + kVerticesAt, sizeof(quad), sizeof(BakeVertex)};
        m_list->IASetVertexBuffers(0, 1, &vb);
        m_list->DrawIndexedInstanced(6, 1, 0, 0, 0);
        Execute();
    }
    void Bind(ID3D12PipelineState* pipeline)
    {
        m_list->SetGraphicsRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        const D3D12_GPU_VIRTUAL_ADDRESS base = m_buffer->GetGPUVirtualAddress();
        m_list->SetGraphicsRootConstantBufferView(0, base + kRecordAt);
        m_list->SetGraphicsRootConstantBufferView(1, base + kBlockAt);
        m_list->SetGraphicsRootDescriptorTable(2, m_srvHeap->GetGPUDescriptorHandleForHeapStart());
        m_list->SetPipelineState(pipeline);
        m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_INDEX_BUFFER_VIEW ib{base + kIndicesAt, 12, DXGI_FORMAT_R16_UINT};
        m_list->IASetIndexBuffer(&ib);
    }
    // The page before the resolve, texel by texel (RGBA8).
    void SetPage(const std::vector<uint32_t>& texels)
    {
        ASSERT_TRUE(D3D12Test::WriteResourceBytes(m_target, 0, texels.data(), texels.size() * 4));
    }
    void Resolve(const std::vector<uint8_t>& block)
    {
        Write(kBlockAt, block.data(), block.size());
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        Write(kIndicesAt, indices, sizeof(indices));
        ID3D12PipelineState* pipeline =
            Pipeline(D3D12ShaderBlob::kTerrainCacheMaterialResolve, UnderBlend(), false, 1, DXGI_FORMAT_R8G8B8A8_UNORM);
        Cover();
        Bind(pipeline);
        m_list->DrawIndexedInstanced(6, 1, 0, 0, 0);
        Execute();
    }

    ID3D12DescriptorHeap* m_heightViews = nullptr;
};

bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1)
            return false;
    return true;
}

// A material draw lands where its grid offsets lie in the baked cell's rectangle: the cell's own
// corners by the level block's matrix, a neighbour's moved by its offset in cells (here the
// cell to the left, seen through the rectangle's quarter offset); corners of other materials
// weigh nothing. The base pass writes the base colour times the weight, added to the target.
TEST_F(TerrainCacheReferenceTest, AMaterialDrawLaysItsBaseColourWhereItsCornersLieInTheBakedCell)
{
    constexpr uint8_t kOther = kMaterial + 1;
    struct Case
    {
        const char* name;
        float offset[2];
        float u, v;
        BakeVertex quad[4];
        UINT left, top, right, bottom; // the pixels the material covers
    };
    const Case cases[] = {
        {"the cell's left half",
         {0, 0},
         0,
         0,
         {{0, 0, {1, 0}, {kMaterial, 0}},
          {4, -2, {1, 0}, {kMaterial, 0}},
          {0, 8, {1, 0}, {kMaterial, 0}},
          {4, 6, {1, 0}, {kMaterial, 0}}},
         0,
         0,
         4,
         8},
        {"the left neighbour under a quarter offset",
         {-1, 0},
         -0.25f,
         -0.25f,
         {{0, 0, {1, 1}, {kOther, kMaterial}},
          {8, -4, {1, 1}, {kOther, kMaterial}},
          {0, 8, {1, 1}, {kOther, kMaterial}},
          {8, 4, {1, 1}, {kOther, kMaterial}}},
         0,
         2,
         2,
         8},
        {"corners of another material",
         {0, 0},
         0,
         0,
         {{0, 0, {1, 0}, {kOther, 0}},
          {8, -4, {1, 0}, {kOther, 0}},
          {0, 8, {1, 0}, {kOther, 0}},
          {8, 4, {1, 0}, {kOther, 0}}},
         0,
         0,
         0,
         0},
    };
    SetColour(0, 0xFF3264C8u); // (200, 100, 50)
    for (const Case& c : cases)
    {
        const float clear[4] = {0, 0, 0, 0};
        m_list->ClearRenderTargetView(TargetView(), clear, 0, nullptr);
        const D3D12_CPU_DESCRIPTOR_HANDLE target = TargetView();
        DrawMaterial(D3D12ShaderBlob::kTerrainCacheMaterialBase, c.quad, c.offset, LevelBlock(c.u, c.v, 4), &target, 1,
                     DXGI_FORMAT_R8G8B8A8_UNORM, kSize, kSize);
        ExpectPixels(c.name, [&c](UINT x, UINT y) {
            return x >= c.left && x < c.right && y >= c.top && y < c.bottom ? 0xFF3264C8u : 0u;
        });
    }
}

// The height pass writes the height into its first target and the weight into its second, over
// the inner part of the bordered targets; a second draw adds to both.
TEST_F(TerrainCacheReferenceTest, TheHeightPassWritesHeightsAndWeightsInsideTheBorder)
{
    constexpr UINT kBorder = 2, kSide = kSize + 2 * kBorder;
    ID3D12Resource* heights[2];
    D3D12_CPU_DESCRIPTOR_HANDLE views[2];
    const UINT step = m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    for (UINT i = 0; i < 2; ++i)
    {
        heights[i] = Texture(DXGI_FORMAT(54), kSide, kSide, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
                             D3D12_RESOURCE_STATE_RENDER_TARGET);
        m_textures.push_back(heights[i]);
        views[i] = m_heightViews->GetCPUDescriptorHandleForHeapStart();
        views[i].ptr += i * step;
        m_device->CreateRenderTargetView(heights[i], nullptr, views[i]);
        const float clear[4] = {0, 0, 0, 0};
        m_list->ClearRenderTargetView(views[i], clear, 0, nullptr);
    }
    SetColour(0, 0xFF3264C8u); // the base colour, opaque: weight 1
    SetColour(1, 0xFF000080u); // the height's red: 128 / 255
    const BakeVertex cell[4] = {{0, 0, {1, 0}, {kMaterial, 0}},
                                {8, -4, {1, 0}, {kMaterial, 0}},
                                {0, 8, {1, 0}, {kMaterial, 0}},
                                {8, 4, {1, 0}, {kMaterial, 0}}};
    const float offset[2] = {0, 0};
    for (int draw = 1; draw <= 2; ++draw)
    {
        DrawMaterial(D3D12ShaderBlob::kTerrainCacheMaterialHeight, cell, offset, LevelBlock(0, 0, kBorder), views, 2,
                     DXGI_FORMAT(54), kSide, kSide);
        const float height = float(draw) * 128.0f / 255.0f;
        int misses = 0;
        for (UINT y = 0; y < kSide; ++y)
            for (UINT x = 0; x < kSide; ++x)
            {
                const bool inner = x >= kBorder && x < kBorder + kSize && y >= kBorder && y < kBorder + kSize;
                for (UINT i = 0; i < 2; ++i)
                {
                    uint16_t half = 0;
                    ASSERT_TRUE(D3D12Test::ReadResourceBytes(heights[i], (uint64_t(y) * kSide + x) * 2, &half, 2));
                    // Halves of the values these draws give: 0, 1, 2 and the heights.
                    const int exponent = (half >> 10) & 31;
                    const float value =
                        half == 0 ? 0.0f : std::ldexp(1.0f + float(half & 1023) / 1024.0f, exponent - 15);
                    const float expected = !inner ? 0.0f : i == 0 ? height : float(draw);
                    if (std::fabs(value - expected) > 0.002f && ++misses <= 4)
                        ADD_FAILURE() << "draw " << draw << ", target " << i << ": texel (" << x << ", " << y << ") is "
                                      << value << ", expected " << expected;
                }
            }
    }
}

// The resolve lays the summed base colour, by the summed weight read past the weights' border,
// under the decal pass's page: the decals stay as they were, alpha and all; where no decal is,
// the weight gives the page's colour and alpha; weights above 1 (two materials' sums) share the
// colour out; no weight anywhere leaves the page alone.
TEST_F(TerrainCacheReferenceTest, TheResolveLaysTheMaterialsUnderTheBakedDecals)
{
    constexpr UINT kBorder = 4, kSide = kSize + 2 * kBorder;
    // Summed weights by column of the page; the border holds a weight no page texel has.
    const uint16_t kColumns[kSize] = {kHalfZero, kHalfQuarter, kHalfHalf, kHalfOne,
                                      kHalfTwo,  kHalfTwo,     kHalfOne,  kHalfOne};
    const float kColumnWeights[kSize] = {0, 0.25f, 0.5f, 1, 2, 2, 1, 1};
    // The summed base colour of a material (1, 0.5, 0) by the column's weight, as 11-11-10 floats
    // (powers of two: exponent bias 15, 6, 6 and 5 mantissa bits).
    const auto smallFloat = [](float value, int mantissa) {
        return value == 0.0f ? 0u : uint32_t(std::lround(std::log2(value)) + 15) << mantissa;
    };
    std::vector<uint32_t> base(kSize * kSize);
    for (UINT i = 0; i < base.size(); ++i)
    {
        const float w = kColumnWeights[i % kSize];
        base[i] = smallFloat(w, 6) | smallFloat(w / 2, 6) << 11;
    }
    SetTexture(Entry(0), DXGI_FORMAT_R11G11B10_FLOAT, kSize, kSize, base.data(), base.size() * 4);
    // The decals: none in columns 0-4, half a road in column 5, the road in 6 and 7 (premultiplied).
    const uint32_t kDecals[kSize] = {0, 0, 0, 0, 0, 0x80284B64u, 0xFF5096C8u, 0xFF5096C8u};
    struct Case
    {
        const char* name;
        bool weights;
    };
    for (const Case& c : {Case{"with weights", true}, Case{"without weights", false}})
    {
        std::vector<uint16_t> texels(kSide * kSide, c.weights ? kHalfQuarter : kHalfZero);
        for (UINT y = kBorder; y < kBorder + kSize && c.weights; ++y)
            for (UINT x = 0; x < kSize; ++x)
                texels[y * kSide + kBorder + x] = kColumns[x];
        SetTexture(Entry(3), DXGI_FORMAT(54), kSide, kSide, texels.data(), texels.size() * 2);
        std::vector<uint32_t> page(kSize * kSize);
        for (UINT i = 0; i < page.size(); ++i)
            page[i] = kDecals[i % kSize];
        SetPage(page);
        Resolve(LevelBlock(0, 0, int32_t(kBorder)));
        int misses = 0;
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x)
            {
                const float w = c.weights ? kColumnWeights[x] : 0.0f;
                const float a = std::min(w, 1.0f), share = w > 0 ? a / w : 0.0f;
                const float decalAlpha = float(kDecals[x] >> 24) / 255.0f;
                const float material[4] = {w * share, w / 2 * share, 0, a};
                uint32_t expected = 0;
                for (int ch = 0; ch < 4; ++ch)
                {
                    const float under = material[ch] * (1.0f - decalAlpha) * 255.0f;
                    const long value = std::lround(std::min(255.0f, under + float(kDecals[x] >> (8 * ch) & 0xFF)));
                    expected |= uint32_t(value) << (8 * ch);
                }
                if (!Near(Pixel(x, y), expected) && ++misses <= 4)
                    ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ") is " << std::hex << Pixel(x, y)
                                  << ", expected " << expected;
            }
    }
}
} // namespace TerrainCacheReferenceTests
