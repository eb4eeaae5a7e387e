// The world mesh behaviour: corners through the view block's view-projection, coloured by the
// vertex colour, texture 0 or, for terrain cells, the ground-colour texture at the corners'
// world positions. The expected pixels are worked out here from the rules (pixel centres, the
// matrices), not by the device; draws missing a block leave the target alone.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/PicturePipeline.h"
#include "D3D12/ShaderBlob.h"
#include "ReferenceDrawTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace WorldReferenceTests
{
constexpr UINT kWidth = 16, kHeight = 16;
constexpr uint32_t kClear = 0xFF202020;
constexpr UINT kViewAt = 0, kRecordAt = 256, kTerrainAt = 512, kVerticesAt = 1024, kIndicesAt = 4096;
constexpr UINT kBufferBytes = 8192;
constexpr UINT kGroundEntry = 16;
// The wall pieces' chain: a buffer of floats in texture table entry 22, from byte 6144.
constexpr UINT kChainEntry = 22, kChainAt = 6144, kChainFloats = 64;
constexpr UINT kTableEntries = kChainEntry + 1;

// Row-major, row vectors: x and y scaled by s and moved by (tx, ty); z to depth 0.5.
std::vector<float> ScaleMove(float s, float tx, float ty)
{
    return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 0, 0, tx, ty, 0.5f, 1};
}

struct Layout
{
    std::vector<D3D12_INPUT_ELEMENT_DESC> elements;
    UINT stride;
};

class WorldReferenceTest : public ReferenceDrawTest
{
protected:
    WorldReferenceTest() : ReferenceDrawTest(kWidth, kHeight, kBufferBytes) {}
    void SetUp() override
    {
        ReferenceDrawTest::SetUp();
        // Parameters: 0 the record (b0), 1 the terrain block (b7), 2 the view block (b8) in a
        // table, as the renderer binds its instance sets, 3 the textures t0-t16.
        const D3D12_DESCRIPTOR_RANGE cbv{D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 1, 8, 0, 0};
        const D3D12_DESCRIPTOR_RANGE srv{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, kTableEntries, 0, 0, 0};
        D3D12_ROOT_PARAMETER parameters[4] = {};
        parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        parameters[1].Descriptor.ShaderRegister = 7;
        parameters[2].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[2].DescriptorTable = {1, &cbv};
        parameters[3].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[3].DescriptorTable = {1, &srv};
        D3D12_STATIC_SAMPLER_DESC sampler{};
        sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_POINT;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
        sampler.MaxLOD = 16.0f;
        const D3D12_ROOT_SIGNATURE_DESC root{4, parameters, 1, &sampler,
                                             D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        // Entry 0 the view block's view, then the texture table.
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kTableEntries + 1,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&views, &m_srvHeap), S_OK);
        D3D12_SHADER_RESOURCE_VIEW_DESC null{};
        null.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        null.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        null.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        null.Texture2D.MipLevels = 1;
        for (UINT slot = 0; slot < kTableEntries; ++slot)
            m_device->CreateShaderResourceView(nullptr, &null, Entry(slot + 1));
        BindView(true);
    }
    void BindView(bool bound)
    {
        D3D12_CONSTANT_BUFFER_VIEW_DESC view{bound ? m_buffer->GetGPUVirtualAddress() + kViewAt : 0, 256};
        m_device->CreateConstantBufferView(&view, Entry(0));
    }
    void SetTexture(UINT slot, UINT width, UINT height, const std::vector<uint32_t>& texels)
    {
        ReferenceDrawTest::SetTexture(Entry(slot + 1), DXGI_FORMAT_R8G8B8A8_UNORM, width, height, texels.data(),
                                      texels.size() * 4);
    }
    // Entry 22 a view of `count` floats of the buffer from float `first` past kChainAt.
    void SetChain(UINT first, UINT count)
    {
        D3D12_SHADER_RESOURCE_VIEW_DESC view{};
        view.Format = DXGI_FORMAT(41);
        view.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
        view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        view.Buffer.FirstElement = kChainAt / 4 + first;
        view.Buffer.NumElements = count;
        m_device->CreateShaderResourceView(m_buffer, &view, Entry(kChainEntry + 1));
    }
    ID3D12PipelineState* Pipeline(const Layout& layout, bool textured)
    {
        D3D12ShaderBlob::Shader vertex;
        vertex.stage = D3D12ShaderBlob::kVertex;
        D3D12ShaderBlob::Shader pixel;
        pixel.stage = D3D12ShaderBlob::kPixel;
        pixel.behaviour = m_behaviour;
        pixel.outputCount = 1;
        if (textured)
        {
            pixel.textureTable = 3;
            pixel.textureEntries = m_textureEntries;
        }
        const std::vector<uint8_t> vs = D3D12ShaderBlob::Write(vertex), ps = D3D12ShaderBlob::Write(pixel);
        const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc =
            D3D12Test::PictureDesc(m_root, vs, ps, {layout.elements.data(), UINT(layout.elements.size())}, m_blend);
        ID3D12PipelineState* pipeline = nullptr;
        EXPECT_EQ(m_device->CreateGraphicsPipelineState(&desc, &pipeline), S_OK);
        return Keep(pipeline);
    }
    uint8_t m_behaviour = D3D12ShaderBlob::kWorldMesh;
    uint32_t m_textureEntries = 1u | (1u << kGroundEntry);
    D3D12_RENDER_TARGET_BLEND_DESC m_blend = D3D12Test::PictureOverwrite();

    // One indexed triangle-list draw of the vertices over the cleared target.
    void Draw(const Layout& layout, bool textured, const std::vector<uint8_t>& vertices,
              const std::vector<uint16_t>& indices)
    {
        Write(kVerticesAt, vertices.data(), vertices.size());
        Write(kIndicesAt, indices.data(), indices.size() * 2);
        ClearAndCover();
        m_list->SetGraphicsRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        const D3D12_GPU_VIRTUAL_ADDRESS base = m_buffer->GetGPUVirtualAddress();
        m_list->SetGraphicsRootConstantBufferView(0, base + kRecordAt);
        m_list->SetGraphicsRootConstantBufferView(1, base + kTerrainAt);
        D3D12_GPU_DESCRIPTOR_HANDLE table = m_srvHeap->GetGPUDescriptorHandleForHeapStart();
        m_list->SetGraphicsRootDescriptorTable(2, table);
        table.ptr += m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        m_list->SetGraphicsRootDescriptorTable(3, table);
        m_list->SetPipelineState(Pipeline(layout, textured));
        m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_VERTEX_BUFFER_VIEW vb{base + kVerticesAt, UINT(vertices.size()), layout.stride};
        m_list->IASetVertexBuffers(0, 1, &vb);
        const D3D12_INDEX_BUFFER_VIEW ib{base + kIndicesAt, UINT(indices.size() * 2), DXGI_FORMAT_R16_UINT};
        m_list->IASetIndexBuffer(&ib);
        m_list->DrawIndexedInstanced(UINT(indices.size()), 1, 0, 0, 0);
        Execute();
    }
};

template <typename T> void Append(std::vector<uint8_t>& out, std::initializer_list<T> values)
{
    for (T value : values)
    {
        const size_t at = out.size();
        out.resize(at + sizeof(T));
        std::memcpy(out.data() + at, &value, sizeof(T));
    }
}

bool In(UINT x, UINT y, UINT left, UINT top, UINT right, UINT bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

// The terrain cell form's layout: hex offsets, then the packed height word.
Layout CellLayout()
{
    return {{{"POSITION", 0, DXGI_FORMAT(38), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
             {"TEXCOORD", 0, DXGI_FORMAT_R32_UINT, 0, 4, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}},
            8};
}

// Offsets (0, 0), (2, 0), (0, 2), (2, 2) from the origin; height 0 (half 0).
std::vector<uint8_t> CellSquare()
{
    std::vector<uint8_t> vertices;
    for (int c = 0; c < 4; ++c)
    {
        Append<int16_t>(vertices, {int16_t(2 * (c & 1)), int16_t(2 * (c >> 1))});
        Append<uint32_t>(vertices, {0u});
    }
    return vertices;
}

// A hex (q, r) at (q, r): A = (1, 0), B = (0, 1), C = 0, O = 0. The ground texture spans world
// x -1..1 (u = (x + 1) / 2) and y -1..1 (v = (y + 1) / 2).
std::vector<uint8_t> UnitHexTerrain()
{
    std::vector<uint8_t> terrain;
    Append<float>(terrain, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    Append<float>(terrain, {0, 0, 0, 0});
    Append<float>(terrain, {0.5f, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0});
    return terrain;
}

// Three floats of position and a colour, as the model packages' coloured vertices are.
Layout ColouredLayout()
{
    return {{{"POSITION", 0, DXGI_FORMAT(6), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
             {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}},
            16};
}

// The world form: a unit square (0..1 in x and y) through the view-projection, coloured by its
// corners' colour or by texture 0 at its texture coordinates.
TEST_F(WorldReferenceTest, WorldPositionsGoThroughTheViewBlocksViewProjection)
{
    const Layout coloured{
        {{"POSITION", 0, DXGI_FORMAT(6), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
         {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
         {"TEXCOORD", 0, DXGI_FORMAT(16), 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}},
        24};
    std::vector<uint8_t> square;
    for (int c = 0; c < 4; ++c)
    {
        const float x = float(c & 1), y = float(c >> 1);
        Append<float>(square, {x, y, 3.0f});
        Append<uint32_t>(square, {0xFF0000FFu}); // red
        Append<float>(square, {x, 1.0f - y});
    }
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    // Texture 0: left half blue, right half green.
    SetTexture(0, 2, 1, {0xFFFF0000u, 0xFF00FF00u});
    struct Case
    {
        const char* name;
        std::vector<float> viewProjection;
        bool textured;
        std::function<uint32_t(UINT, UINT)> expected;
    };
    const Case cases[] = {
        // Clip x = 0.5 (x - 1), y = 0.5 (y - 1): the square covers the lower-left quarter of the
        // clip square, pixels 4..8 across and 8..12 down of 16.
        {"scaled and moved", ScaleMove(0.5f, -0.5f, -0.5f), false,
         [](UINT x, UINT y) { return In(x, y, 4, 8, 8, 12) ? 0xFF0000FFu : kClear; }},
        {"the whole target", ScaleMove(2.0f, -1.0f, -1.0f), false, [](UINT, UINT) { return 0xFF0000FFu; }},
        {"red times texture 0", ScaleMove(2.0f, -1.0f, -1.0f), true,
         [](UINT, UINT) { return 0xFF000000u; }}, // red times blue or green is black
    };
    for (const Case& c : cases)
    {
        Write(kViewAt, c.viewProjection.data(), 64);
        Draw(coloured, c.textured, square, indices);
        ExpectPixels(c.name, c.expected);
    }
    // White corners show the texture itself: its left half on the left of the target.
    std::vector<uint8_t> white = square;
    for (int c = 0; c < 4; ++c)
        std::memset(white.data() + 24 * c + 12, 0xFF, 4);
    Draw(coloured, true, white, indices);
    ExpectPixels("white times texture 0", [](UINT x, UINT) { return x < 8 ? 0xFFFF0000u : 0xFF00FF00u; });
}

// A depth pre-pass: a model drawn with a depth target and no colour target writes the nearest
// depth into it, the usual depth test deciding, and leaves every colour target alone.
TEST_F(WorldReferenceTest, DrawsWithADepthTargetAloneWriteDepthOnly)
{
    // The shadow maps' 16-bit depth as well as the 32-bit float depth.
    for (const DXGI_FORMAT format : {DXGI_FORMAT_D32_FLOAT, DXGI_FORMAT_D16_UNORM})
    {
        SCOPED_TRACE(testing::Message() << "depth format " << format);
        ID3D12DescriptorHeap* dsvHeap = nullptr;
        const D3D12_DESCRIPTOR_HEAP_DESC dsvDesc{D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&dsvDesc, &dsvHeap), S_OK);
        ID3D12Resource* depth =
            Texture(format, kWidth, kHeight, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL, D3D12_RESOURCE_STATE_DEPTH_WRITE);
        ASSERT_NE(depth, nullptr);
        m_textures.push_back(depth);
        const D3D12_CPU_DESCRIPTOR_HANDLE dsv = dsvHeap->GetCPUDescriptorHandleForHeapStart();
        m_device->CreateDepthStencilView(depth, nullptr, dsv);

        D3D12ShaderBlob::Shader vertex;
        vertex.stage = D3D12ShaderBlob::kVertex;
        D3D12ShaderBlob::Shader pixel;
        pixel.stage = D3D12ShaderBlob::kPixel;
        pixel.behaviour = D3D12ShaderBlob::kWorldMesh;
        pixel.outputCount = 1;
        const std::vector<uint8_t> vs = D3D12ShaderBlob::Write(vertex), ps = D3D12ShaderBlob::Write(pixel);
        const Layout coloured = ColouredLayout();
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = D3D12Test::PictureDesc(
            m_root, vs, ps, {coloured.elements.data(), UINT(coloured.elements.size())}, D3D12Test::PictureOverwrite());
        desc.BlendState.RenderTarget[0].RenderTargetWriteMask = 0;
        desc.NumRenderTargets = 0;
        desc.RTVFormats[0] = DXGI_FORMAT_UNKNOWN;
        desc.DSVFormat = format;
        desc.DepthStencilState.DepthEnable = 1;
        desc.DepthStencilState.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ALL;
        desc.DepthStencilState.DepthFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
        ID3D12PipelineState* pipeline = nullptr;
        ASSERT_EQ(m_device->CreateGraphicsPipelineState(&desc, &pipeline), S_OK);
        Keep(pipeline);

        // Two squares, the near one (depth 0.25) over the left half drawn first, the far one
        // (depth 0.75) over the whole target after it.
        std::vector<uint8_t> vertices;
        for (const float z : {0.25f, 0.75f})
            for (int c = 0; c < 4; ++c)
            {
                const float x = float(c & 1) * (z < 0.5f ? 0.5f : 1.0f), y = float(c >> 1);
                Append<float>(vertices, {x, y, z});
                Append<uint32_t>(vertices, {0xFF0000FFu});
            }
        const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
        // x and y onto the whole target; z as it is.
        const std::vector<float> view = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
        Write(kViewAt, view.data(), 64);
        Write(kVerticesAt, vertices.data(), vertices.size());
        Write(kIndicesAt, indices.data(), indices.size() * 2);
        ClearAndCover();
        m_list->ClearDepthStencilView(dsv, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
        m_list->OMSetRenderTargets(0, nullptr, 0, &dsv);
        m_list->SetGraphicsRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        const D3D12_GPU_VIRTUAL_ADDRESS base = m_buffer->GetGPUVirtualAddress();
        m_list->SetGraphicsRootConstantBufferView(0, base + kRecordAt);
        m_list->SetGraphicsRootConstantBufferView(1, base + kTerrainAt);
        m_list->SetGraphicsRootDescriptorTable(2, m_srvHeap->GetGPUDescriptorHandleForHeapStart());
        m_list->SetPipelineState(pipeline);
        m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_VERTEX_BUFFER_VIEW vb{base + kVerticesAt, UINT(vertices.size()), coloured.stride};
        m_list->IASetVertexBuffers(0, 1, &vb);
        const D3D12_INDEX_BUFFER_VIEW ib{base + kIndicesAt, UINT(indices.size() * 2), DXGI_FORMAT_R16_UINT};
        m_list->IASetIndexBuffer(&ib);
        const uint64_t undrawn = D3D12Test::GetUndrawnReferenceCount();
        m_list->DrawIndexedInstanced(UINT(indices.size()), 1, 0, 0, 0);
        Execute();
        dsvHeap->Release();

        EXPECT_EQ(D3D12Test::GetUndrawnReferenceCount(), undrawn) << "the draw ran";
        std::vector<float> depths(size_t{kWidth} * kHeight);
        if (format == DXGI_FORMAT_D16_UNORM)
        {
            std::vector<uint16_t> texels(depths.size());
            ASSERT_TRUE(D3D12Test::ReadResourceBytes(depth, 0, texels.data(), texels.size() * 2));
            for (size_t i = 0; i < texels.size(); ++i)
                depths[i] = float(texels[i]) / 65535.0f;
        }
        else
        {
            ASSERT_TRUE(D3D12Test::ReadResourceBytes(depth, 0, depths.data(), depths.size() * 4));
        }
        // 16 bits keep a depth within half a step.
        const float step = format == DXGI_FORMAT_D16_UNORM ? 0.5f / 65535.0f : 0.0f;
        for (UINT y = 0; y < kHeight; y += 5)
            for (UINT x = 0; x < kWidth; x += 3)
                EXPECT_NEAR(depths[size_t{y} * kWidth + x], x < kWidth / 2 ? 0.25f : 0.75f, step) << x << ", " << y;
        ExpectPixels("the colour target as cleared", [](UINT, UINT) { return kClear; });
    }
}

// The fog's decorations and compass lines: corners of position and texture coordinate alone
// (x, y, z, u, v) are white, so the pixel is texture 0's texel, blended over what is drawn: a
// transparent texel leaves the target as it was.
TEST_F(WorldReferenceTest, DecorationCornersWithoutColourShowTheirTextureBlendedOverTheTarget)
{
    const Layout decoration{{{"POSITION", 0, DXGI_FORMAT(6), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                             {"TEXCOORD", 0, DXGI_FORMAT(16), 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}},
                            20};
    std::vector<uint8_t> square;
    for (int c = 0; c < 4; ++c)
    {
        const float x = float(c & 1), y = float(c >> 1);
        Append<float>(square, {x, y, 5.0f, x, 1.0f - y});
    }
    // Texture 0: the left half opaque blue, the right half transparent green.
    SetTexture(0, 2, 1, {0xFFFF0000u, 0x0000FF00u});
    m_blend = D3D12Test::PictureAlphaBlend();
    Write(kViewAt, ScaleMove(2.0f, -1.0f, -1.0f).data(), 64);
    Draw(decoration, true, square, {0, 1, 2, 2, 1, 3});
    ExpectPixels("decoration", [](UINT x, UINT) { return x < 8 ? 0xFFFF0000u : kClear; });
}

// The terrain cell form: hex offsets from the record's origin through the terrain block's
// hex-to-world rows, moved by the record's map copy offset, the ground colours at the map's own
// position; a draw without the view block draws nothing.
TEST_F(WorldReferenceTest, TerrainCellsArePlacedFromTheirHexOriginAndColouredByTheGround)
{
    const Layout cell = CellLayout();
    // The square from the origin (-1, -1).
    const std::vector<uint8_t> vertices = CellSquare();
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    std::vector<uint8_t> record;
    Append<int32_t>(record, {0, 0, -1, -1});
    const std::vector<uint8_t> terrain = UnitHexTerrain();
    Write(kRecordAt, record.data(), record.size());
    Write(kTerrainAt, terrain.data(), terrain.size());
    // Ground: land (green) on the left, water (blue) on the right; texture 0 must not be read.
    SetTexture(kGroundEntry, 2, 1, {0xFF338C4Du, 0xFF994019u});
    SetTexture(0, 1, 1, {0xFF0000FFu});
    const std::vector<float> viewProjection = ScaleMove(1.0f, 0.0f, 0.0f);
    Write(kViewAt, viewProjection.data(), 64);
    Draw(cell, true, vertices, indices);
    ExpectPixels("land and water", [](UINT x, UINT) { return x < 8 ? 0xFF338C4Du : 0xFF994019u; });

    // The map copy one world unit to the right (bytes 32 and 36): the cells move half the
    // target across and show the ground of the map itself, the land of its left half.
    std::vector<uint8_t> copy = record;
    Append<int32_t>(copy, {0, 0, 0, 0});
    Append<float>(copy, {1.0f, 0.0f});
    Write(kRecordAt, copy.data(), copy.size());
    Draw(cell, true, vertices, indices);
    ExpectPixels("a map copy", [](UINT x, UINT) { return x < 8 ? kClear : 0xFF338C4Du; });
    std::memset(copy.data() + 32, 0, 8);
    Write(kRecordAt, copy.data(), copy.size());

    BindView(false);
    Draw(cell, true, vertices, indices);
    ExpectPixels("no view block", [](UINT, UINT) { return kClear; });
}

// A record naming its page's world rectangle (bytes 48-63) lays the cell's baked page (texture
// 0) over the ground by the page's alpha: where the bake's decals covered it, they show.
TEST_F(WorldReferenceTest, TerrainCellsShowTheirBakedPageOverTheGroundWhereItCovers)
{
    const Layout cell = CellLayout();
    const std::vector<uint8_t> vertices = CellSquare();
    const std::vector<uint8_t> terrain = UnitHexTerrain();
    Write(kTerrainAt, terrain.data(), terrain.size());
    SetTexture(kGroundEntry, 2, 1, {0xFF338C4Du, 0xFF994019u});
    // The page: a road (opaque red) in its top-left quarter, nothing (alpha 0) elsewhere.
    SetTexture(0, 2, 2, {0xFF0000FFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu});
    Write(kViewAt, ScaleMove(1.0f, 0.0f, 0.0f).data(), 64);
    const auto ground = [](UINT x, UINT) { return x < 8 ? 0xFF338C4Du : 0xFF994019u; };
    struct Case
    {
        const char* name;
        float rect[4];
        std::function<uint32_t(UINT, UINT)> expected;
    };
    const Case cases[] = {
        // The page over the whole cell: world y -1..0 is the page's top row, drawn at the
        // target's bottom half (the view keeps y up).
        {"page over the cell",
         {-1, -1, 1, 1},
         [&](UINT x, UINT y) { return x < 8 && y >= 8 ? 0xFF0000FFu : ground(x, y); }},
        // The page over world -1..3 x -1..3: its red quarter covers the cell's whole width and height.
        {"a larger page", {-1, -1, 3, 3}, [](UINT, UINT) { return 0xFF0000FFu; }},
        {"an empty rectangle", {1, -1, 1, 1}, ground},
        {"no rectangle", {0, 0, 0, 0}, ground},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> record;
        Append<int32_t>(record, {0, 0, -1, -1, 0, 0, 0, 0});
        Append<float>(record, {0, 0, 0, 0, c.rect[0], c.rect[1], c.rect[2], c.rect[3]});
        Write(kRecordAt, record.data(), record.size());
        Draw(cell, true, vertices, {0, 1, 2, 2, 1, 3});
        ExpectPixels(c.name, c.expected);
    }
}

// A block-compressed page (the cache's BC1 colour) reads as its decoded texels: a road of
// opaque red over the top-left quarter, transparent black elsewhere, shows where the plain page
// would; the page written again is read again.
TEST_F(WorldReferenceTest, TerrainCellsReadABlockCompressedPageAsItsDecodedTexels)
{
    const Layout cell = CellLayout();
    const std::vector<uint8_t> terrain = UnitHexTerrain();
    Write(kTerrainAt, terrain.data(), terrain.size());
    SetTexture(kGroundEntry, 2, 1, {0xFF338C4Du, 0xFF994019u});
    // Both end points red (three-colour palette): index 0 red, 3 transparent; the top two rows
    // red in their first two texels.
    const uint8_t road[8] = {0x00, 0xF8, 0x00, 0xF8, 0xF0, 0xF0, 0xFF, 0xFF};
    ReferenceDrawTest::SetTexture(Entry(1), DXGI_FORMAT(71), 4, 4, road, sizeof(road));
    ID3D12Resource* page = m_textures.back();
    Write(kViewAt, ScaleMove(1.0f, 0.0f, 0.0f).data(), 64);
    std::vector<uint8_t> record;
    Append<int32_t>(record, {0, 0, -1, -1, 0, 0, 0, 0});
    Append<float>(record, {0, 0, 0, 0, -1, -1, 1, 1});
    Write(kRecordAt, record.data(), record.size());
    const auto ground = [](UINT x, UINT) { return x < 8 ? 0xFF338C4Du : 0xFF994019u; };
    Draw(cell, true, CellSquare(), {0, 1, 2, 2, 1, 3});
    ExpectPixels("the road's block", [&](UINT x, UINT y) { return x < 8 && y >= 8 ? 0xFF0000FFu : ground(x, y); });

    const uint8_t nothing[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(page, 0, nothing, sizeof(nothing)));
    Draw(cell, true, CellSquare(), {0, 1, 2, 2, 1, 3});
    ExpectPixels("the page written again", ground);
}

// The process's resident bytes (pages of memory it holds now).
uint64_t ResidentBytesOfThisProcess()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0, resident = 0;
    const bool read = statm && std::fscanf(statm, "%llu %llu", &pages, &resident) == 2;
    if (statm)
        std::fclose(statm);
    return read ? uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

// Compressed pages are sampled where their blocks lie, however many a run samples: pages read
// in turn show their own texels, a two-channel page reads as its channels, and a page of 4096
// texels square (8 MB of blocks, 64 MB as four bytes a texel) takes no memory to sample.
TEST_F(WorldReferenceTest, CompressedPagesAreSampledWithoutKeepingADecodeOfTheirTexels)
{
    const Layout cell = CellLayout();
    const std::vector<uint8_t> terrain = UnitHexTerrain();
    Write(kTerrainAt, terrain.data(), terrain.size());
    SetTexture(kGroundEntry, 2, 1, {0xFF338C4Du, 0xFF994019u});
    Write(kViewAt, ScaleMove(1.0f, 0.0f, 0.0f).data(), 64);
    std::vector<uint8_t> record;
    Append<int32_t>(record, {0, 0, -1, -1, 0, 0, 0, 0});
    Append<float>(record, {0, 0, 0, 0, -1, -1, 1, 1});
    Write(kRecordAt, record.data(), record.size());
    const auto ground = [](UINT x, UINT) { return x < 8 ? 0xFF338C4Du : 0xFF994019u; };
    const auto roadOverGround = [&](UINT x, UINT y) { return x < 8 && y >= 8 ? 0xFF0000FFu : ground(x, y); };
    const uint8_t road[8] = {0x00, 0xF8, 0x00, 0xF8, 0xF0, 0xF0, 0xFF, 0xFF};
    const uint8_t nothing[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};

    ReferenceDrawTest::SetTexture(Entry(1), DXGI_FORMAT(71), 4, 4, road, sizeof(road));
    ID3D12Resource* roadPage = m_textures.back();
    ReferenceDrawTest::SetTexture(Entry(1), DXGI_FORMAT(71), 4, 4, nothing, sizeof(nothing));
    ID3D12Resource* emptyPage = m_textures.back();
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        m_device->CreateShaderResourceView(roadPage, nullptr, Entry(1));
        Draw(cell, true, CellSquare(), {0, 1, 2, 2, 1, 3});
        ExpectPixels("the road's page", roadOverGround);
        m_device->CreateShaderResourceView(emptyPage, nullptr, Entry(1));
        Draw(cell, true, CellSquare(), {0, 1, 2, 2, 1, 3});
        ExpectPixels("the empty page", ground);
    }

    // A two-channel page (BC5: red 255, green 128 everywhere) reads as its channels, blue 0
    // and alpha 1.
    const uint8_t twoChannels[16] = {0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0, 0, 0, 0, 0, 0};
    ReferenceDrawTest::SetTexture(Entry(1), DXGI_FORMAT(83), 4, 4, twoChannels, sizeof(twoChannels));
    Draw(cell, true, CellSquare(), {0, 1, 2, 2, 1, 3});
    ExpectPixels("the two-channel page", [](UINT, UINT) { return 0xFF0080FFu; });

    // The large page: every block the road's; sampling it holds no decode of it.
    constexpr UINT kLargeSide = 4096;
    {
        std::vector<uint8_t> blocks(uint64_t(kLargeSide / 4) * (kLargeSide / 4) * sizeof(road));
        for (size_t at = 0; at < blocks.size(); at += sizeof(road))
            std::memcpy(&blocks[at], road, sizeof(road));
        ReferenceDrawTest::SetTexture(Entry(1), DXGI_FORMAT(71), kLargeSide, kLargeSide, blocks.data(), blocks.size());
    }
    const uint64_t before = ResidentBytesOfThisProcess();
    Draw(cell, true, CellSquare(), {0, 1, 2, 2, 1, 3});
    const uint64_t after = ResidentBytesOfThisProcess();
    ASSERT_NE(before, 0u) << "/proc/self/statm unreadable";
    const uint64_t decodeBytes = uint64_t(kLargeSide) * kLargeSide * 4;
    EXPECT_LT(after, before + decodeBytes / 4) << "resident bytes grew by " << (after - before);
    // It was sampled: its road texels show over the ground somewhere.
    int shown = 0;
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x)
            shown += Pixel(x, y) != ground(x, y) ? 1 : 0;
    EXPECT_GT(shown, 0) << "the large page drew nothing";
}

// The cache bake's decal form: world positions onto the whole target by the bake rectangle of
// b7 (min y at the top row), in texture 0 blended over the target; the view block is not read,
// an empty rectangle draws nothing.
TEST_F(WorldReferenceTest, CacheDecalsArePlacedOntoTheBakeTargetByTheBakeRectangle)
{
    m_behaviour = D3D12ShaderBlob::kTerrainCacheDecal;
    const Layout decal{{{"POSITION", 0, DXGI_FORMAT(16), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                        {"TEXCOORD", 0, DXGI_FORMAT(16), 0, 8, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}},
                       16};
    // A road piece over world x 10..12, y 20..21; its texture opaque red on the left half
    // (u < 0.5), transparent on the right.
    std::vector<uint8_t> piece;
    for (int c = 0; c < 4; ++c)
        Append<float>(piece, {10.0f + 2.0f * float(c & 1), 20.0f + float(c >> 1), float(c & 1), float(c >> 1)});
    SetTexture(0, 2, 1, {0xFF0000FFu, 0x0000FF00u});
    m_blend = D3D12Test::PictureAlphaBlend();
    BindView(false);
    struct Case
    {
        const char* name;
        float rect[4];
        std::function<uint32_t(UINT, UINT)> expected;
    };
    const Case cases[] = {
        {"the bake of 10..14 x 20..24",
         {10, 20, 14, 24},
         [](UINT x, UINT y) { return In(x, y, 0, 0, 4, 4) ? 0xFF0000FFu : kClear; }},
        {"the bake of 8..12 x 19..21",
         {8, 19, 12, 21},
         [](UINT x, UINT y) { return In(x, y, 8, 8, 12, 16) ? 0xFF0000FFu : kClear; }},
        {"a bake elsewhere", {0, 0, 4, 4}, [](UINT, UINT) { return kClear; }},
        {"an empty rectangle", {10, 20, 10, 24}, [](UINT, UINT) { return kClear; }},
    };
    for (const Case& c : cases)
    {
        const float block[8] = {0.0078125f, 0.0078125f, 0, 0, c.rect[0], c.rect[1], c.rect[2], c.rect[3]};
        Write(kTerrainAt, block, sizeof(block));
        Draw(decal, true, piece, {0, 1, 2, 2, 1, 3});
        ExpectPixels(c.name, c.expected);
    }
}

// The view's light (bytes 144-159 of the view block: sun colour, exposure) falls on the
// terrain cells and models, not on the plain world form; an exposure of zero is no light.
TEST_F(WorldReferenceTest, TheViewsLightScalesTheGroundAndModelsOnly)
{
    const Layout cell{{{"POSITION", 0, DXGI_FORMAT(38), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                       {"TEXCOORD", 0, DXGI_FORMAT_R32_UINT, 0, 4, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}},
                      8};
    std::vector<uint8_t> cells;
    for (int c = 0; c < 4; ++c)
    {
        Append<int16_t>(cells, {int16_t(2 * (c & 1)), int16_t(2 * (c >> 1))});
        Append<uint32_t>(cells, {0u});
    }
    const Layout plain{{{"POSITION", 0, DXGI_FORMAT(6), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}}, 12};
    std::vector<uint8_t> square;
    for (int c = 0; c < 4; ++c)
        Append<float>(square, {float(2 * (c & 1) - 1), float(2 * (c >> 1) - 1), 0.0f});
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    std::vector<uint8_t> record;
    Append<int32_t>(record, {0, 0, -1, -1});
    Append<float>(record, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<uint8_t> terrain;
    Append<float>(terrain, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    Append<float>(terrain, {0, 0, 0, 0});
    Append<float>(terrain, {0, 0, 0.5f, 0, 0, 0, 0.5f, 0});
    Write(kTerrainAt, terrain.data(), terrain.size());
    SetTexture(kGroundEntry, 1, 1, {0xFF80C0FFu}); // (255, 192, 128)
    const std::vector<float> viewProjection = ScaleMove(1.0f, 0.0f, 0.0f);
    Write(kViewAt, viewProjection.data(), 64);
    struct Case
    {
        const char* name;
        float light[4];
        uint32_t ground; // the lit ground colour, rounded
    };
    const Case cases[] = {
        {"no light", {0.0f, 0.0f, 0.0f, 0.0f}, 0xFF80C0FFu},
        {"white at exposure 1", {1.0f, 1.0f, 1.0f, 1.0f}, 0xFF80C0FFu},
        // 255 x 0.25 = 63.75, 192 x 0.5 = 96, 128 x 1 x 0.5 = 64.
        {"a coloured sun at half exposure", {0.5f, 1.0f, 1.0f, 0.5f}, 0xFF406040u},
        {"a night", {0.1f, 0.2f, 0.4f, 0.5f}, 0xFF1A130Du},
    };
    for (const Case& c : cases)
    {
        Write(kViewAt + 144, c.light, sizeof(c.light));
        m_behaviour = D3D12ShaderBlob::kWorldMesh;
        Write(kRecordAt, record.data(), record.size());
        Draw(cell, true, cells, indices);
        ExpectPixels(c.name, [&](UINT, UINT) { return c.ground; });
        // The plain world form keeps its white corners whatever the light.
        Draw(plain, false, square, indices);
        ExpectPixels(c.name, [](UINT, UINT) { return 0xFFFFFFFFu; });
    }
}

// The model form: the world form's vertices placed by the record's object-to-world matrix, lit
// by the view; without a record the draw draws nothing.
TEST_F(WorldReferenceTest, ModelsArePlacedByTheirRecordsMatrixAndLit)
{
    const Layout coloured = ColouredLayout();
    // The unit square in the model's own space, red.
    std::vector<uint8_t> square;
    for (int c = 0; c < 4; ++c)
    {
        Append<float>(square, {float(c & 1), float(c >> 1), 0.0f});
        Append<uint32_t>(square, {0xFF0000FFu});
    }
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    const std::vector<float> viewProjection = ScaleMove(0.5f, 0.0f, 0.0f);
    Write(kViewAt, viewProjection.data(), 64);
    m_behaviour = D3D12ShaderBlob::kWorldModel;
    struct Case
    {
        const char* name;
        std::vector<float> objectToWorld;
        float light[4];
        std::function<uint32_t(UINT, UINT)> expected;
    };
    const Case cases[] = {
        // World 0..1 is clip 0..0.5: pixels 8..12 across, 4..8 down.
        {"in place",
         ScaleMove(1.0f, 0.0f, 0.0f),
         {0, 0, 0, 0},
         [](UINT x, UINT y) { return In(x, y, 8, 4, 12, 8) ? 0xFF0000FFu : kClear; }},
        // Twice the size, moved to world (-2, -2): clip -1..0, the lower-left quarter.
        {"scaled and moved",
         ScaleMove(2.0f, -2.0f, -2.0f),
         {0, 0, 0, 0},
         [](UINT x, UINT y) { return In(x, y, 0, 8, 8, 16) ? 0xFF0000FFu : kClear; }},
        // The unit square turned a quarter about z: x to y, y to -x; world -1..0 by 0..1.
        {"turned",
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         {0, 0, 0, 0},
         [](UINT x, UINT y) { return In(x, y, 4, 4, 8, 8) ? 0xFF0000FFu : kClear; }},
        // Red at half light: 128.
        {"lit",
         ScaleMove(1.0f, 0.0f, 0.0f),
         {0.5f, 0.5f, 0.5f, 1.0f},
         [](UINT x, UINT y) { return In(x, y, 8, 4, 12, 8) ? 0xFF000080u : kClear; }},
    };
    for (const Case& c : cases)
    {
        Write(kViewAt + 144, c.light, sizeof(c.light));
        Write(kRecordAt, c.objectToWorld.data(), 64);
        Draw(coloured, false, square, indices);
        ExpectPixels(c.name, c.expected);
    }
}

// The spline model form (a wall piece): the model's vertices (x across, y along) bent along
// the chain of texture 22 at t = start + y / run length, moved by x to the chain's right, then
// placed by the record's matrix; a chain the buffer does not hold draws nothing.
TEST_F(WorldReferenceTest, WallPiecesAreBentAlongTheirRunsChainThenPlacedByTheRecord)
{
    const Layout coloured = ColouredLayout();
    // A piece one unit across and two along, red.
    std::vector<uint8_t> piece;
    for (int c = 0; c < 4; ++c)
    {
        Append<float>(piece, {float(c & 1), 2.0f * float(c >> 1), 0.0f});
        Append<uint32_t>(piece, {0xFF0000FFu});
    }
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    Write(kViewAt, ScaleMove(0.25f, 0.0f, 0.0f).data(), 64);
    // One segment from (0, 0) to (4, 0) along x; 16 floats further on, the same chain.
    std::vector<float> chain(kChainFloats, 100.0f);
    for (UINT at : {0u, 16u})
        for (int p = 0; p < 3; ++p)
            chain[at + 3 * p] = 2.0f * float(p), chain[at + 3 * p + 1] = 0.0f, chain[at + 3 * p + 2] = 0.0f;
    Write(kChainAt, chain.data(), chain.size() * sizeof(float));
    m_behaviour = D3D12ShaderBlob::kWorldModelSpline;
    // The piece's diffuse white, as a material without one binds.
    m_textureEntries = 1u | (1u << kChainEntry);
    SetTexture(0, 1, 1, {0xFFFFFFFFu});
    struct Case
    {
        const char* name;
        std::vector<float> objectToWorld;
        float spline[4]; // start, 1 / run length, segments, first float
        UINT viewFloats;
        std::function<uint32_t(UINT, UINT)> expected;
    };
    // Along x the piece's y, to its right (-y) its x: world 0..2 by -1..0, pixels 8..12 by 8..10.
    const auto atStart = [](UINT x, UINT y) { return In(x, y, 8, 8, 12, 10) ? 0xFF0000FFu : kClear; };
    const Case cases[] = {
        {"bent at the start", ScaleMove(1.0f, 0.0f, 0.0f), {0.0f, 0.25f, 1.0f, 0.0f}, kChainFloats, atStart},
        // Half the run on: world 2..4.
        {"from half the run",
         ScaleMove(1.0f, 0.0f, 0.0f),
         {0.5f, 0.25f, 1.0f, 0.0f},
         kChainFloats,
         [](UINT x, UINT y) { return In(x, y, 12, 8, 16, 10) ? 0xFF0000FFu : kClear; }},
        // Then moved by (-4, 4): world -4..-2 by 3..4.
        {"then placed",
         ScaleMove(1.0f, -4.0f, 4.0f),
         {0.0f, 0.25f, 1.0f, 0.0f},
         kChainFloats,
         [](UINT x, UINT y) { return In(x, y, 0, 0, 4, 2) ? 0xFF0000FFu : kClear; }},
        {"a chain further on in the buffer",
         ScaleMove(1.0f, 0.0f, 0.0f),
         {0.0f, 0.25f, 1.0f, 16.0f},
         kChainFloats,
         atStart},
        {"a chain past the view's end",
         ScaleMove(1.0f, 0.0f, 0.0f),
         {0.0f, 0.25f, 1.0f, 16.0f},
         24,
         [](UINT, UINT) { return kClear; }},
        {"no segments",
         ScaleMove(1.0f, 0.0f, 0.0f),
         {0.0f, 0.25f, 0.0f, 0.0f},
         kChainFloats,
         [](UINT, UINT) { return kClear; }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> record(112, 0);
        std::memcpy(record.data(), c.objectToWorld.data(), 64);
        std::memcpy(record.data() + 80, c.spline, sizeof(c.spline));
        Write(kRecordAt, record.data(), record.size());
        SetChain(0, c.viewFloats);
        Draw(coloured, true, piece, indices);
        ExpectPixels(c.name, c.expected);
    }
}

// The particle form: each corner is its particle's centre plus cx times its right axis
// (BINORMAL) and cy times its up axis (TANGENT), in the particle vertex's own layout; it
// takes no light.
TEST_F(WorldReferenceTest, ParticleCornersLieAlongTheirOwnAxesAroundTheCentre)
{
    auto element = [](const char* semantic, UINT index, UINT format, UINT offset) {
        return D3D12_INPUT_ELEMENT_DESC{
            semantic, index, DXGI_FORMAT(format), 0, offset, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0};
    };
    const Layout particle{{element("TEXCOORD", 0, 2, 0), element("TEXCOORD", 1, 2, 16), element("TEXCOORD", 2, 16, 32),
                           element("COLOR", 0, 28, 40), element("COLOR", 1, 28, 44), element("POSITION", 0, 2, 48),
                           element("TEXCOORD", 3, 6, 64), element("TANGENT", 0, 6, 76), element("BINORMAL", 0, 6, 88),
                           element("NORMAL", 0, 6, 100)},
                          112};
    // One quad: corners (cx, cy) = (-+0.5, -+0.25), right along world y, up along world x; its
    // colour the emitter's (COLOR0) times the particle's (COLOR1).
    auto quad = [](float centreX, uint32_t colour, uint32_t own) {
        std::vector<uint8_t> vertices;
        for (int c = 0; c < 4; ++c)
        {
            const float cx = (c & 1) ? 0.5f : -0.5f, cy = (c & 2) ? 0.25f : -0.25f;
            Append<float>(vertices, {float(c & 1), float(c >> 1), 0, 0});
            Append<float>(vertices, {cx, cy, 0, 0});
            Append<float>(vertices, {0, 0});
            Append<uint32_t>(vertices, {colour, own});
            Append<float>(vertices, {centreX, 0.0f, 0.0f, 1.0f});
            Append<float>(vertices, {0, 0, 1}); // normal
            Append<float>(vertices, {1, 0, 0}); // up
            Append<float>(vertices, {0, 1, 0}); // right
            Append<float>(vertices, {0, 0, 0});
        }
        return vertices;
    };
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    const std::vector<float> viewProjection = ScaleMove(1.0f, 0.0f, 0.0f);
    Write(kViewAt, viewProjection.data(), 64);
    const float light[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    Write(kViewAt + 144, light, sizeof(light));
    m_behaviour = D3D12ShaderBlob::kWorldParticle;
    // x -0.25..0.25 (pixels 6..10), y -0.5..0.5 (pixels 4..12); full red, unlit.
    Draw(particle, false, quad(0.0f, 0xFF0000FFu, 0xFFFFFFFFu), indices);
    ExpectPixels("at the origin", [](UINT x, UINT y) { return In(x, y, 6, 4, 10, 12) ? 0xFF0000FFu : kClear; });
    Draw(particle, false, quad(0.5f, 0xFF00FF00u, 0xFF808080u), indices);
    ExpectPixels("moved along x, half its green",
                 [](UINT x, UINT y) { return In(x, y, 10, 4, 14, 12) ? 0xFF008000u : kClear; });
    // Vertices of another layout (three-float positions) draw nothing on this path.
    const Layout plain{{element("POSITION", 0, 6, 0)}, 12};
    std::vector<uint8_t> square;
    for (int c = 0; c < 4; ++c)
        Append<float>(square, {float(c & 1), float(c >> 1), 0.0f});
    Draw(plain, false, square, indices);
    ExpectPixels("not a particle layout", [](UINT, UINT) { return kClear; });
}

// The strategic view's coasts: one cell's hexagon placed by its world matrix, the bank on the
// land side and the water on the water side of each edge between a water and a land plot, the
// water along each edge that carries a river, in
// the colours' block (b7); the rest of the cell and every plot not revealed is left alone. The
// expected pixels follow the rule at the pixel centres, away from the band's and the slots' own
// borders (which rasterisation may round either way).
TEST_F(WorldReferenceTest, StrategicCoastsRunAlongTheEdgesBetweenWaterAndLandPlots)
{
    constexpr UINT kColoursAt = kTerrainAt, kWaterRecordAt = 4096, kHexIndicesAt = 1536;
    m_behaviour = D3D12ShaderBlob::kStrategicWater;
    const Layout hexagon{{{"POSITION", 0, DXGI_FORMAT(6), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                          {"NORMAL", 0, DXGI_FORMAT(6), 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                          {"TEXCOORD", 0, DXGI_FORMAT(16), 0, 24, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}},
                         32};
    const float corners[6][3] = {{2.0f / 3, -1.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3, -2.0f / 3},
                                 {-1.0f / 3, 2.0f / 3, -1.0f / 3}, {-2.0f / 3, 1.0f / 3, 1.0f / 3},
                                 {-1.0f / 3, -1.0f / 3, 2.0f / 3}, {1.0f / 3, -2.0f / 3, 1.0f / 3}};
    std::vector<uint8_t> vertices(6 * 32, 0);
    for (int c = 0; c < 6; ++c)
        std::memcpy(vertices.data() + 32 * c, corners[c], 12);
    const std::vector<uint16_t> indices = {1, 3, 2, 1, 4, 3, 1, 0, 4, 0, 5, 4};
    // Bank visible red, bank revealed black, water visible blue, water revealed black.
    const std::vector<float> colours = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1};
    Write(kColoursAt, colours.data(), colours.size() * 4);
    const std::vector<float> viewProjection = ScaleMove(1.0f, 0.0f, 0.0f);
    Write(kViewAt, viewProjection.data(), 64);
    Write(kVerticesAt, vertices.data(), vertices.size());
    Write(kHexIndicesAt, indices.data(), indices.size() * 2);
    constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u;
    struct Case
    {
        const char* name;
        uint32_t waterSlots;
        float revealed[3];
        uint32_t riverEdges = 0; // bit e: 0 slots 0 and 1, 1 slots 0 and 2, 2 slots 1 and 2
    };
    const Case cases[] = {
        {"slot 0 water", 0b001u, {1, 1, 1}},
        {"slots 1 and 2 water", 0b110u, {1, 1, 1}},
        {"all land", 0u, {1, 1, 1}},
        {"the water slot not revealed", 0b001u, {0, 1, 1}},
        {"a river between slots 0 and 1", 0u, {1, 1, 1}, 0b001u},
        {"a river between slots 1 and 2 beside water in slot 0", 0b001u, {1, 1, 1}, 0b100u},
        {"a river whose plots are not revealed", 0u, {1, 0, 0}, 0b100u},
    };
    for (const Case& c : cases)
    {
        // The world matrix maps cube (q, r, s) to world (q, r).
        std::vector<uint8_t> record(3712, 0);
        const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        std::memcpy(record.data(), world, sizeof world);
        std::memcpy(record.data() + 3072, c.revealed, 12);
        const uint32_t bank[4] = {0, 0, 0, c.waterSlots | c.riverEdges << 3}, water[4] = {2, 2, 2, 0};
        std::memcpy(record.data() + 3200, bank, 16);
        std::memcpy(record.data() + 3328, water, 16);
        Write(kWaterRecordAt, record.data(), record.size());

        ClearAndCover();
        m_list->SetGraphicsRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        const D3D12_GPU_VIRTUAL_ADDRESS base = m_buffer->GetGPUVirtualAddress();
        m_list->SetGraphicsRootConstantBufferView(0, base + kWaterRecordAt);
        m_list->SetGraphicsRootConstantBufferView(1, base + kColoursAt);
        m_list->SetGraphicsRootDescriptorTable(2, m_srvHeap->GetGPUDescriptorHandleForHeapStart());
        m_list->SetPipelineState(Pipeline(hexagon, false));
        m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_VERTEX_BUFFER_VIEW vb{base + kVerticesAt, UINT(vertices.size()), 32};
        m_list->IASetVertexBuffers(0, 1, &vb);
        const D3D12_INDEX_BUFFER_VIEW ib{base + kHexIndicesAt, UINT(indices.size() * 2), DXGI_FORMAT_R16_UINT};
        m_list->IASetIndexBuffer(&ib);
        m_list->DrawIndexedInstanced(UINT(indices.size()), 1, 0, 0, 0);
        Execute();

        int coast = 0;
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x)
            {
                const float q = (float(x) + 0.5f) / kWidth * 2 - 1, r = 1 - (float(y) + 0.5f) / kHeight * 2;
                const float along[3] = {q, -q - r, r}; // slots 0, 1, 2
                if (std::max({std::fabs(along[0]), std::fabs(along[1]), std::fabs(along[2])}) > 0.6f)
                    continue; // near the hexagon's outline
                int order[3] = {0, 1, 2};
                std::sort(order, order + 3, [&](int a, int b) { return along[a] > along[b]; });
                const float gap = along[order[0]] - along[order[1]];
                const float farGap = along[order[0]] - along[order[2]];
                if (gap < 0.03f || std::fabs(gap - 0.2f) < 0.03f || std::fabs(farGap - 0.2f) < 0.03f)
                    continue;
                const bool waterNear = (c.waterSlots >> order[0] & 1u) != 0;
                const bool waterNext = (c.waterSlots >> order[1] & 1u) != 0;
                // A river along the nearest slot's edge to either other slot, in the water.
                bool river = false;
                for (int other = 1; other < 3; ++other)
                    river = river || ((c.riverEdges >> (order[0] + order[other] - 1) & 1u) != 0 &&
                                      along[order[0]] - along[order[other]] < 0.2f);
                uint32_t expected = kClear;
                if (c.revealed[order[0]] > 0 && (river || (gap < 0.2f && waterNear != waterNext)))
                    expected = river || waterNear ? kBlue : kRed;
                coast += expected != kClear;
                EXPECT_EQ(Pixel(x, y), expected) << c.name << ": pixel (" << x << ", " << y << ")";
            }
        EXPECT_EQ(coast > 0, (c.waterSlots != 0 || c.riverEdges != 0) && c.revealed[1] > 0)
            << c.name << ": coast and river pixels " << coast;
    }
}

// The routes: one piece of a cell, each slot's road where its record says, in the slot's route
// art (entries 1-3). The expected roads are the segments worked out here from the hexagon's
// corners (a plot's centre, its edges' middles); pixels near a road's band edge or a slot's
// border are not judged.
TEST_F(WorldReferenceTest, StrategicRoadsRunWhereTheirRouteRecordsSay)
{
    m_behaviour = D3D12ShaderBlob::kStrategicRoutes;
    m_textureEntries = 0b1111u;
    const Layout hexagon{{{"POSITION", 0, DXGI_FORMAT(6), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                          {"NORMAL", 0, DXGI_FORMAT(6), 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                          {"TEXCOORD", 0, DXGI_FORMAT(16), 0, 24, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}},
                         32};
    using Point = std::array<float, 3>;
    const Point corner[6] = {{{2.0f / 3, -1.0f / 3, -1.0f / 3}}, {{1.0f / 3, 1.0f / 3, -2.0f / 3}},
                             {{-1.0f / 3, 2.0f / 3, -1.0f / 3}}, {{-2.0f / 3, 1.0f / 3, 1.0f / 3}},
                             {{-1.0f / 3, -1.0f / 3, 2.0f / 3}}, {{1.0f / 3, -2.0f / 3, 1.0f / 3}}};
    const auto mix = [](const Point& a, const Point& b, float t) {
        return Point{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
    };
    const Point middle = {0, 0, 0};
    std::vector<uint8_t> vertices(6 * 32, 0);
    for (int c = 0; c < 6; ++c)
        std::memcpy(vertices.data() + 32 * c, corner[c].data(), 12);
    const std::vector<uint16_t> indices = {1, 3, 2, 1, 4, 3, 1, 0, 4, 0, 5, 4};
    const std::vector<float> viewProjection = ScaleMove(1.4f, 0.0f, 0.0f);
    Write(kViewAt, viewProjection.data(), 64);
    // The slots' route art: slot 0 red, slot 1 green, slot 2 blue.
    constexpr uint32_t kArt[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    for (UINT s = 0; s < 3; ++s)
        SetTexture(s + 1, 1, 1, {kArt[s]});
    struct Case
    {
        const char* name;
        int slot;
        int32_t record[4];
        float revealed;
        Point from, to; // the road expected; from == to: none
    };
    const Case cases[] = {
        {"slot 0 through its first edge", 0, {0, 0, 2, 1}, 1, corner[0], mix(middle, corner[1], 0.5f)},
        {"slot 1 through its second edge", 1, {1, 0, 3, 1}, 1, corner[4], mix(middle, corner[5], 0.5f)},
        {"slot 2 round its first edge's far corner",
         2,
         {0, 1, 1, 1},
         1,
         mix(middle, corner[1], 0.5f),
         mix(corner[2], corner[1], 0.75f)},
        {"slot 0 round the cell's middle",
         0,
         {1, 0, 1, 1},
         1,
         mix(middle, corner[1], 0.5f),
         mix(middle, corner[5], 0.5f)},
        {"slot 1 round its second edge's far corner",
         1,
         {0, 1, 1, 1},
         1,
         mix(middle, corner[5], 0.5f),
         mix(corner[4], corner[5], 0.75f)},
        {"a record the grid never writes", 0, {1, 1, 2, 1}, 1, middle, middle},
        {"a slot not revealed", 0, {0, 0, 2, 1}, 0, middle, middle},
    };
    for (const Case& c : cases)
    {
        // The world matrix maps cube (q, r, s) to world (q, r).
        std::vector<uint8_t> record(208, 0);
        const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        std::memcpy(record.data(), world, sizeof world);
        const float revealed[3] = {c.revealed, c.revealed, c.revealed};
        std::memcpy(record.data() + 128, revealed, sizeof revealed);
        std::memcpy(record.data() + 144 + 16 * c.slot, c.record, 16);
        Write(kRecordAt, record.data(), record.size());
        Draw(hexagon, true, vertices, indices);

        const bool road = c.from != c.to;
        int drawn = 0;
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x)
            {
                const float q = ((float(x) + 0.5f) / kWidth * 2 - 1) / 1.4f;
                const float r = (1 - (float(y) + 0.5f) / kHeight * 2) / 1.4f;
                const Point p = {q, r, -q - r};
                const float along[3] = {p[0], p[2], p[1]}; // slots 0, 1, 2
                int order[3] = {0, 1, 2};
                std::sort(order, order + 3, [&](int a, int b) { return along[a] > along[b]; });
                if (along[order[0]] - along[order[1]] < 0.05f ||
                    std::max({std::fabs(p[0] - p[1]), std::fabs(p[1] - p[2]), std::fabs(p[2] - p[0])}) > 0.9f)
                    continue; // on a slots' border or near the hexagon's outline
                float distance = 1e9f;
                if (road)
                {
                    Point d;
                    float t = 0, length = 0;
                    for (int i = 0; i < 3; ++i)
                    {
                        t += (p[i] - c.from[i]) * (c.to[i] - c.from[i]);
                        length += (c.to[i] - c.from[i]) * (c.to[i] - c.from[i]);
                    }
                    t = std::clamp(t / length, 0.0f, 1.0f);
                    for (int i = 0; i < 3; ++i)
                        d[i] = p[i] - c.from[i] - t * (c.to[i] - c.from[i]);
                    distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                }
                if (std::fabs(distance - 0.1f) < 0.03f)
                    continue; // on the band's edge
                const bool onRoad = distance < 0.1f && order[0] == c.slot;
                drawn += onRoad;
                EXPECT_EQ(Pixel(x, y), onRoad ? kArt[c.slot] : kClear)
                    << c.name << ": pixel (" << x << ", " << y << ")";
            }
        EXPECT_EQ(drawn > 0, road) << c.name << ": road pixels " << drawn;
    }
}
// The clutter: one cliff piece or bridge of a cell in the piece's art, in sight (entry 1) or out
// of sight (entry 2). The expected cliffs and bridges are worked out here from the hexagon's
// corners (the plots' centres, the edge's far corner) and the slots' weights; pixels near a
// band's edge or a slots' border are not judged.
TEST_F(WorldReferenceTest, StrategicCliffsLieAlongTheirEdgeAndBridgesCrossIt)
{
    m_behaviour = D3D12ShaderBlob::kStrategicClutter;
    m_textureEntries = 0b111u;
    const Layout hexagon{{{"POSITION", 0, DXGI_FORMAT(6), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                          {"NORMAL", 0, DXGI_FORMAT(6), 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                          {"TEXCOORD", 0, DXGI_FORMAT(16), 0, 24, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}},
                         32};
    using Point = std::array<float, 3>;
    const Point corner[6] = {{{2.0f / 3, -1.0f / 3, -1.0f / 3}}, {{1.0f / 3, 1.0f / 3, -2.0f / 3}},
                             {{-1.0f / 3, 2.0f / 3, -1.0f / 3}}, {{-2.0f / 3, 1.0f / 3, 1.0f / 3}},
                             {{-1.0f / 3, -1.0f / 3, 2.0f / 3}}, {{1.0f / 3, -2.0f / 3, 1.0f / 3}}};
    std::vector<uint8_t> vertices(6 * 32, 0);
    for (int c = 0; c < 6; ++c)
        std::memcpy(vertices.data() + 32 * c, corner[c].data(), 12);
    const std::vector<uint16_t> indices = {1, 3, 2, 1, 4, 3, 1, 0, 4, 0, 5, 4};
    // Near the cell's middle, where the three edges meet.
    const std::vector<float> viewProjection = ScaleMove(4.0f, 0.0f, 0.0f);
    Write(kViewAt, viewProjection.data(), 64);
    constexpr uint32_t kInSight = 0xFF0000FFu, kOutOfSight = 0xFF00FF00u;
    SetTexture(1, 1, 1, {kInSight});
    SetTexture(2, 1, 1, {kOutOfSight});
    // Slot s's plot centre is corner 0, 4 or 2; the edge between slots 0 and 1 runs from the
    // cell's middle to corner 5, between 0 and 2 to corner 1, between 1 and 2 to corner 3.
    const int plotCorner[3] = {0, 4, 2};
    enum Kind
    {
        kNone,
        kCliff,
        kBridge
    };
    struct Case
    {
        const char* name;
        int32_t side[3], use[3];
        float revealed[3], hidden[3];
        Kind kind;
        int owner, other, farCorner; // the cliff's slot and the slot beyond its edge; a bridge's two slots
    };
    const Case cases[] = {
        {"a cliff on slot 1's side of the south edge", {1, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 0}, kCliff, 1, 0, 5},
        {"a cliff on slot 0's side of the north-east edge",
         {5, 0, 5},
         {1, 0, 1},
         {1, 1, 1},
         {0, 0, 0},
         kCliff,
         0,
         2,
         1},
        {"a cliff on slot 2's side of the north-west edge, out of sight",
         {0, 3, 3},
         {0, 1, 1},
         {1, 1, 1},
         {0, 0, 1},
         kCliff,
         2,
         1,
         3},
        {"a bridge across the south edge", {4, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 0}, kBridge, 0, 1, 5},
        {"a bridge across the north-east edge", {5, 0, 2}, {1, 0, 1}, {1, 1, 1}, {0, 0, 0}, kBridge, 0, 2, 1},
        {"a cliff whose slot is not revealed", {1, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 0, 0}, kNone, 1, 0, 5},
        {"side values past the table", {7, 7, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 0}, kNone, 1, 0, 5},
    };
    for (const Case& c : cases)
    {
        // The world matrix maps cube (q, r, s) to world (q, r).
        std::vector<uint8_t> record(192, 0);
        const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        std::memcpy(record.data(), world, sizeof world);
        std::memcpy(record.data() + 128, c.revealed, 12);
        std::memcpy(record.data() + 144, c.hidden, 12);
        std::memcpy(record.data() + 160, c.side, 12);
        std::memcpy(record.data() + 176, c.use, 12);
        Write(kRecordAt, record.data(), record.size());
        Draw(hexagon, true, vertices, indices);

        // A bridge: 0.16 round the way between the two plots' centres, 0.35 of it each side of the
        // edge's middle.
        const Point& far = corner[c.farCorner];
        const Point middle = {far[0] / 2, far[1] / 2, far[2] / 2};
        Point from, to;
        for (int i = 0; i < 3; ++i)
        {
            from[i] = middle[i] + 0.35f * (corner[plotCorner[c.owner]][i] - middle[i]);
            to[i] = middle[i] + 0.35f * (corner[plotCorner[c.other]][i] - middle[i]);
        }
        int drawn = 0;
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x)
            {
                const float q = ((float(x) + 0.5f) / kWidth * 2 - 1) / 4.0f;
                const float r = (1 - (float(y) + 0.5f) / kHeight * 2) / 4.0f;
                const Point p = {q, r, -q - r};
                const float along[3] = {p[0], p[2], p[1]}; // slots 0, 1, 2
                int order[3] = {0, 1, 2};
                std::sort(order, order + 3, [&](int a, int b) { return along[a] > along[b]; });
                if (along[order[0]] - along[order[1]] < 0.03f ||
                    std::max({std::fabs(p[0] - p[1]), std::fabs(p[1] - p[2]), std::fabs(p[2] - p[0])}) > 0.9f)
                    continue; // on a slots' border or near the hexagon's outline
                const int nearest = order[0];
                bool expected = false;
                if (c.kind == kCliff)
                {
                    const float gap = along[c.owner] - along[c.other];
                    if (std::fabs(gap - 0.2f) < 0.03f)
                        continue;
                    expected = nearest == c.owner && gap < 0.2f;
                }
                else if (c.kind == kBridge)
                {
                    float t = 0, length = 0;
                    for (int i = 0; i < 3; ++i)
                    {
                        t += (p[i] - from[i]) * (to[i] - from[i]);
                        length += (to[i] - from[i]) * (to[i] - from[i]);
                    }
                    t = std::clamp(t / length, 0.0f, 1.0f);
                    float distance = 0;
                    for (int i = 0; i < 3; ++i)
                    {
                        const float d = p[i] - from[i] - t * (to[i] - from[i]);
                        distance += d * d;
                    }
                    distance = std::sqrt(distance);
                    if (std::fabs(distance - 0.16f) < 0.025f)
                        continue;
                    expected = distance < 0.16f && (nearest == c.owner || nearest == c.other);
                }
                drawn += expected;
                const uint32_t art = c.hidden[nearest] > 0 ? kOutOfSight : kInSight;
                EXPECT_EQ(Pixel(x, y), expected ? art : kClear) << c.name << ": pixel (" << x << ", " << y << ")";
            }
        EXPECT_EQ(drawn > 0, c.kind != kNone) << c.name << ": clutter pixels " << drawn;
    }
}
// The reference map: the quad's 0..1 corners over the record's world rectangle, its picture at
// the corners' texture coordinates, blended over the target by the texel's alpha times the
// record's (held to 0..1); a draw without its record draws nothing.
TEST_F(WorldReferenceTest, TheReferenceMapLiesOverItsRectangleBlendedByItsAlpha)
{
    m_behaviour = D3D12ShaderBlob::kStrategicReferenceMap;
    m_textureEntries = 1u;
    m_blend = D3D12Test::PictureAlphaBlend();
    const Layout quad{{{"POSITION", 0, DXGI_FORMAT(6), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                       {"TEXCOORD", 0, DXGI_FORMAT(16), 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}},
                      20};
    // The reference map's own quad: (0, 1), (1, 1), (1, 0), (0, 0), the picture's top row at the top.
    std::vector<uint8_t> vertices;
    Append<float>(vertices, {0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1});
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 3, 0};
    // The picture: its left half red, its right half blue.
    SetTexture(0, 2, 1, {0xFF0000FFu, 0xFFFF0000u});
    Write(kViewAt, ScaleMove(1.0f, 0.0f, 0.0f).data(), 64);
    const auto blend = [](uint32_t texel, float alpha) {
        uint32_t out = 0xFF000000u;
        for (int c = 0; c < 3; ++c)
        {
            const float over = float(texel >> (8 * c) & 0xFFu), under = float(kClear >> (8 * c) & 0xFFu);
            out |= uint32_t(std::lround(over * alpha + under * (1 - alpha))) << (8 * c);
        }
        return out;
    };
    struct Case
    {
        const char* name;
        float rect[4]; // left, bottom, right, top in world (= clip) space
        float alpha;
        UINT left, top, right, bottom; // the pixels it covers
    };
    const Case cases[] = {
        {"the whole target, opaque", {-1, -1, 1, 1}, 1.0f, 0, 0, 16, 16},
        {"the upper right quarter, half seen", {0, 0, 1, 1}, 0.5f, 8, 0, 16, 8},
        {"an alpha past 1 is held to 1", {-1, -0.5f, 0, 0.5f}, 7.0f, 0, 4, 8, 12},
        {"an alpha of 0 leaves the map", {-1, -1, 1, 1}, 0.0f, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const float record[8] = {c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.alpha, 0, 0, 0};
        Write(kRecordAt, record, sizeof record);
        Draw(quad, true, vertices, indices);
        const float alpha = std::clamp(c.alpha, 0.0f, 1.0f);
        ExpectPixels(c.name, [&](UINT x, UINT y) {
            if (!In(x, y, c.left, c.top, c.right, c.bottom))
                return kClear;
            const bool leftHalf = x < (c.left + c.right) / 2;
            return blend(leftHalf ? 0xFF0000FFu : 0xFFFF0000u, alpha);
        });
    }
}
// The overlay: the cell's hexagon, each pixel by its nearest slot (from its cube offset, worked
// out here): the grid along every edge, the fog's and lenses' lines and the owner borders along
// the sides their border-code weights name (in each form's own matrices), the fills over the
// slot's third; a slot not revealed or a colour of alpha 0 draws nothing.
TEST_F(WorldReferenceTest, StrategicOverlayKindsDrawAlongTheEdgesTheirWeightsName)
{
    const Layout hexagon{{{"POSITION", 0, DXGI_FORMAT(6), 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                          {"NORMAL", 0, DXGI_FORMAT(6), 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
                          {"TEXCOORD", 0, DXGI_FORMAT(16), 0, 24, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}},
                         32};
    const float corner[6][3] = {{2.0f / 3, -1.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3, -2.0f / 3},
                                {-1.0f / 3, 2.0f / 3, -1.0f / 3}, {-2.0f / 3, 1.0f / 3, 1.0f / 3},
                                {-1.0f / 3, -1.0f / 3, 2.0f / 3}, {1.0f / 3, -2.0f / 3, 1.0f / 3}};
    std::vector<uint8_t> vertices(6 * 32, 0);
    for (int c = 0; c < 6; ++c)
        std::memcpy(vertices.data() + 32 * c, corner[c], 12);
    const std::vector<uint16_t> indices = {1, 3, 2, 1, 4, 3, 1, 0, 4, 0, 5, 4};
    // Near the cell's middle, where the three edges meet.
    Write(kViewAt, ScaleMove(4.0f, 0.0f, 0.0f).data(), 64);
    constexpr uint32_t kSlotColour[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    constexpr uint32_t kSecond = 0xFFFFFFFFu;
    enum Form
    {
        kGrid,
        kLines,
        kOwner,
        kFill
    };
    struct Weight
    {
        int matrix, row, column;
    };
    struct Case
    {
        const char* name;
        uint8_t behaviour;
        Form form;
        std::vector<Weight> weights;
        float revealed[3];
        float alpha[3];
        std::vector<std::pair<int, int>> sides; // (slot, slot beyond the edge) that carry a border
    };
    using B = std::pair<int, int>;
    const Case cases[] = {
        {"the grid along every edge", D3D12ShaderBlob::kStrategicOverlayGrid, kGrid, {}, {1, 1, 1}, {1, 1, 1}, {}},
        {"fog lines round slot 0 alone",
         D3D12ShaderBlob::kStrategicOverlayLines,
         kLines,
         {{0, 0, 0}},
         {1, 1, 1},
         {1, 1, 1},
         {B{0, 1}, B{0, 2}}},
        {"lens lines of slots 0 and 2 against slot 1",
         D3D12ShaderBlob::kStrategicOverlayLines,
         kLines,
         {{1, 1, 2}},
         {1, 1, 1},
         {1, 1, 1},
         {B{0, 1}, B{2, 1}}},
        {"lines of a slot not revealed",
         D3D12ShaderBlob::kStrategicOverlayLines,
         kLines,
         {{0, 0, 0}},
         {0, 1, 1},
         {1, 1, 1},
         {B{0, 1}, B{0, 2}}},
        {"owner borders of slots 1 and 2 against slot 0, moved along a coast",
         D3D12ShaderBlob::kStrategicOverlayOwnerBorder,
         kOwner,
         {{1, 1, 1}},
         {1, 1, 1},
         {1, 1, 1},
         {B{1, 0}, B{2, 0}}},
        {"owner borders of slot 2 alone",
         D3D12ShaderBlob::kStrategicOverlayOwnerBorder,
         kOwner,
         {{4, 0, 2}},
         {1, 1, 1},
         {1, 1, 1},
         {B{2, 0}, B{2, 1}}},
        {"a layer block's element is no owner border",
         D3D12ShaderBlob::kStrategicOverlayOwnerBorder,
         kOwner,
         {{1, 0, 1}},
         {1, 1, 1},
         {1, 1, 1},
         {}},
        {"fills over each slot but one not revealed and one of alpha 0",
         D3D12ShaderBlob::kStrategicOverlayFill,
         kFill,
         {},
         {1, 1, 0},
         {1, 0, 1},
         {}},
    };
    for (const Case& c : cases)
    {
        m_behaviour = c.behaviour;
        // The world matrix maps cube (q, r, s) to world (q, r).
        std::vector<uint8_t> record(720, 0);
        const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        std::memcpy(record.data(), world, sizeof world);
        for (const Weight& w : c.weights)
        {
            const float one = 1.0f;
            std::memcpy(record.data() + 128 + 64 * w.matrix + 16 * w.row + 4 * w.column, &one, 4);
        }
        for (int slot = 0; slot < 3; ++slot)
        {
            const float colour[4] = {float(kSlotColour[slot] & 0xFFu) / 255,
                                     float(kSlotColour[slot] >> 8 & 0xFFu) / 255,
                                     float(kSlotColour[slot] >> 16 & 0xFFu) / 255, c.alpha[slot]};
            const float second[4] = {1, 1, 1, 1};
            std::memcpy(record.data() + 576 + 16 * slot, colour, 16);
            std::memcpy(record.data() + 624 + 16 * slot, second, 16);
        }
        std::memcpy(record.data() + 672, c.revealed, 12);
        Write(kRecordAt, record.data(), record.size());
        Draw(hexagon, false, vertices, indices);

        int drawn = 0;
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x)
            {
                const float q = ((float(x) + 0.5f) / kWidth * 2 - 1) / 4.0f;
                const float r = (1 - (float(y) + 0.5f) / kHeight * 2) / 4.0f;
                const float along[3] = {q, -q - r, r}; // slots 0, 1, 2
                int order[3] = {0, 1, 2};
                std::sort(order, order + 3, [&](int a, int b) { return along[a] > along[b]; });
                const int nearest = order[0], next = order[1];
                const float gap = along[nearest] - along[next];
                const float band = c.form == kGrid ? 0.05f : c.form == kLines ? 0.1f : 0.16f;
                if (gap < 0.01f || (c.form != kFill && (std::fabs(gap - band) < 0.015f ||
                                                        (c.form == kOwner && std::fabs(gap - band / 2) < 0.015f))))
                    continue; // on a slots' border or a band's
                const bool seen = c.revealed[nearest] > 0 && c.alpha[nearest] > 0;
                const bool side = std::find(c.sides.begin(), c.sides.end(), B{nearest, next}) != c.sides.end();
                const bool expected =
                    seen && (c.form == kFill || (c.form == kGrid && gap < band) || (side && gap < band));
                const uint32_t colour = c.form == kOwner && gap > band / 2 ? kSecond : kSlotColour[nearest];
                drawn += expected;
                EXPECT_EQ(Pixel(x, y), expected ? colour : kClear) << c.name << ": pixel (" << x << ", " << y << ")";
            }
        bool any = c.form == kGrid || c.form == kFill;
        for (const B& bordered : c.sides)
            any = any || c.revealed[bordered.first] > 0;
        EXPECT_EQ(drawn > 0, any) << c.name << ": overlay pixels " << drawn;
    }
}
} // namespace WorldReferenceTests
