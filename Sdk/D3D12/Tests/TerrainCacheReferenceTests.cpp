// The terrain cache bake's material resolve: texel (x, y) of the material base colour (entry 0)
// over the decal pass's page by the weight of texel (x, y) of entry 3, held to 0..1, blended as
// the bake's resolve pipeline blends. Expected pixels are worked out here from the rule.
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
constexpr UINT kWidth = 8, kHeight = 4;
constexpr UINT kIndicesAt = 0, kBufferBytes = 256;
constexpr float kPage = 32.0f; // the page's grey before the resolve, opaque
// The material base colour, an 11-11-10 float texel: red 1, green 0.5, blue 0.
constexpr uint32_t kBase = (15u << 6) | ((14u << 6) << 11);
// Half floats by column of the weight texture.
constexpr uint16_t kWeights[kWidth] = {0x0000, 0x3400, 0x3800, 0x3C00, 0x4000, 0xBC00, 0x3400, 0x3C00};
constexpr float kWeightValues[kWidth] = {0.0f, 0.25f, 0.5f, 1.0f, 1.0f, 0.0f, 0.25f, 1.0f}; // held to 0..1

class TerrainCacheReferenceTest : public ReferenceDrawTest
{
protected:
    TerrainCacheReferenceTest() : ReferenceDrawTest(kWidth, kHeight, kBufferBytes) {}
    void SetUp() override
    {
        ReferenceDrawTest::SetUp();
        // Parameter 0: the resolve's four inputs, t0-t3.
        const D3D12_DESCRIPTOR_RANGE srv{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 4, 0, 0, 0};
        D3D12_ROOT_PARAMETER parameter{};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameter.DescriptorTable = {1, &srv};
        const D3D12_ROOT_SIGNATURE_DESC root{1, &parameter, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_NONE};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&views, &m_srvHeap), S_OK);
        const std::vector<uint32_t> base(kWidth * kHeight, kBase);
        SetTexture(Entry(0), DXGI_FORMAT_R11G11B10_FLOAT, kWidth, kHeight, base.data(), base.size() * 4);
        NullView(1);
        NullView(2);
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        Write(kIndicesAt, indices, sizeof(indices));
    }
    // A null view at the entry (the fog and specular inputs, which the page's colour does not read).
    void NullView(UINT entry)
    {
        D3D12_SHADER_RESOURCE_VIEW_DESC null{};
        null.Format = DXGI_FORMAT(54);
        null.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        null.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        null.Texture2D.MipLevels = 1;
        m_device->CreateShaderResourceView(nullptr, &null, Entry(entry));
    }
    // The weights by column over `width` x `height` texels at entry 3; none: a null view there.
    void SetWeights(UINT width, UINT height)
    {
        if (width == 0)
        {
            NullView(3);
            return;
        }
        std::vector<uint16_t> texels(width * height);
        for (UINT i = 0; i < texels.size(); ++i)
            texels[i] = kWeights[(i % width) % kWidth];
        SetTexture(Entry(3), DXGI_FORMAT(54), width, height, texels.data(), texels.size() * 2);
    }
    void Resolve(const D3D12_RENDER_TARGET_BLEND_DESC& blend = D3D12Test::PictureAlphaBlend())
    {
        D3D12ShaderBlob::Shader vertex;
        vertex.stage = D3D12ShaderBlob::kVertex;
        D3D12ShaderBlob::Shader pixel;
        pixel.stage = D3D12ShaderBlob::kPixel;
        pixel.behaviour = D3D12ShaderBlob::kTerrainCacheMaterialResolve;
        pixel.outputCount = 3;
        pixel.textureTable = 0;
        pixel.textureEntries = 0xF;
        const std::vector<uint8_t> vs = D3D12ShaderBlob::Write(vertex), ps = D3D12ShaderBlob::Write(pixel);
        const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = D3D12Test::PictureDesc(m_root, vs, ps, {}, blend);
        ID3D12PipelineState* pipeline = nullptr;
        ASSERT_EQ(m_device->CreateGraphicsPipelineState(&desc, &pipeline), S_OK);
        Keep(pipeline);
        ClearAndCover();
        m_list->SetGraphicsRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        m_list->SetGraphicsRootDescriptorTable(0, m_srvHeap->GetGPUDescriptorHandleForHeapStart());
        m_list->SetPipelineState(pipeline);
        m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_INDEX_BUFFER_VIEW ib{m_buffer->GetGPUVirtualAddress() + kIndicesAt, 12, DXGI_FORMAT_R16_UINT};
        m_list->IASetIndexBuffer(&ib);
        m_list->DrawIndexedInstanced(6, 1, 0, 0, 0);
        Execute();
    }
};

// The page's pixel after the base colour (1, 0.5, 0) went over its grey by weight w.
uint32_t Resolved(float w)
{
    const float base[3] = {255.0f, 127.5f, 0.0f};
    uint32_t out = 0xFF000000u; // alpha w + 1 (1 - w)
    for (int c = 0; c < 3; ++c)
        out |= uint32_t(std::lround(base[c] * w + kPage * (1.0f - w))) << (8 * c);
    return out;
}

bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1)
            return false;
    return true;
}

// The weight lays the base colour over the page texel for texel: 0 leaves the page, 1 (or more)
// replaces it, a negative weight counts as 0; a weight texture larger than the page (the bake's
// bordered heights) is read from its corner, not scaled; where it ends, or without one, the page
// stays as the decal pass left it.
TEST_F(TerrainCacheReferenceTest, TheWeightLaysTheMaterialOverThePageTexelForTexel)
{
    struct Case
    {
        const char* name;
        UINT weightWidth, weightHeight;
        UINT coveredColumns;
    };
    const Case cases[] = {
        {"weights of the page's size", kWidth, kHeight, kWidth},
        {"bordered weights", kWidth + 2, kHeight + 2, kWidth},
        {"weights over half the page", kWidth / 2, kHeight, kWidth / 2},
        {"no weights", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SetWeights(c.weightWidth, c.weightHeight);
        Resolve();
        int misses = 0;
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x)
            {
                const float w = x < c.coveredColumns ? kWeightValues[x % (c.weightWidth ? c.weightWidth : 1)] : 0.0f;
                const uint32_t expected = Resolved(w);
                if (!Near(Pixel(x, y), expected) && ++misses <= 4)
                    ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ") is " << std::hex << Pixel(x, y)
                                  << ", expected " << expected;
            }
    }
}

// Without blending, a weight of 0 is still written: the base colour with alpha 0.
TEST_F(TerrainCacheReferenceTest, AnUnblendedResolveWritesTheBaseColourWhateverTheWeight)
{
    SetWeights(0, 0);
    Resolve(D3D12Test::PictureOverwrite());
    ExpectPixels("no weights, unblended", [](UINT, UINT) { return 0x000080FFu; });
}
} // namespace TerrainCacheReferenceTests
