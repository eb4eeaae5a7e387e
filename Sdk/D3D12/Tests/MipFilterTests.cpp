// Mip levels the software device's box filter writes, one dispatch a level, for each format
// family it filters: from a level holding one value everywhere, and from the same level with
// only its last texel changed (the one value check reads that texel last).
#include "ReferenceDrawTest.h"

#include "D3D12/D3D12Test.h"
#include "D3D12/ShaderBlob.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace MipFilterTests
{
constexpr UINT kWidth = 8, kHeight = 6; // mip 1: 4 x 3
constexpr uint8_t kMipComputeBehaviour = 1;

double Decode(uint8_t byte)
{
    const double value = byte / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

uint8_t Encode(double linear)
{
    const double value = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return uint8_t(std::floor(value * 255.0 + 0.5));
}

uint32_t TenBit(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 10 | b << 20 | a << 30;
}

std::vector<uint8_t> Bytes(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

struct Case
{
    const char* what;
    DXGI_FORMAT format;
    bool linear;                // sRGB colour averaged as decoded (the dispatch's constant)
    std::vector<uint8_t> value; // the level's texel
    std::vector<uint8_t> last;  // its last texel in the second level
    std::vector<uint8_t> mixed; // the target's last texel from three `value`s and `last`
};

class MipFilterTest : public ReferenceDrawTest
{
protected:
    MipFilterTest() : ReferenceDrawTest(1, 1, 256) {}
    void SetUp() override
    {
        ReferenceDrawTest::SetUp();
        // Parameters: 0 the sRGB flag, 1 the source level (t0), 2 the target level (u0).
        const D3D12_DESCRIPTOR_RANGE srv{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0};
        const D3D12_DESCRIPTOR_RANGE uav{D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0, 0, 1};
        D3D12_ROOT_PARAMETER parameters[3] = {};
        parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
        parameters[0].Constants = {0, 0, 1};
        parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[1].DescriptorTable = {1, &srv};
        parameters[2].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[2].DescriptorTable = {1, &uav};
        const D3D12_ROOT_SIGNATURE_DESC root{3, parameters, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_NONE};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 2,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&views, &m_srvHeap), S_OK);
        D3D12ShaderBlob::Shader shader;
        shader.stage = D3D12ShaderBlob::kCompute;
        shader.behaviour = kMipComputeBehaviour;
        shader.rootParameters = 0x7;
        const std::vector<uint8_t> cs = D3D12ShaderBlob::Write(shader);
        D3D12_COMPUTE_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = m_root;
        desc.CS = {cs.data(), cs.size()};
        ASSERT_EQ(m_device->CreateComputePipelineState(&desc, &m_pipeline), S_OK);
        Keep(m_pipeline);
    }

    // Mip 1 of a two-level texture whose mip 0 holds `level`.
    std::vector<uint8_t> FilterOnce(const Case& c, const std::vector<uint8_t>& level)
    {
        ID3D12Resource* texture = MakeTexture(c, level);
        return texture ? Filter(c, texture) : std::vector<uint8_t>{};
    }
    // A two-level texture whose mip 0 holds `level` (none written when empty: no storage yet),
    // viewed by the dispatch's tables.
    ID3D12Resource* MakeTexture(const Case& c, const std::vector<uint8_t>& level)
    {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                 0,
                                 kWidth,
                                 kHeight,
                                 1,
                                 2,
                                 c.format,
                                 {1, 0},
                                 D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                 D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS};
        ID3D12Resource* texture = nullptr;
        EXPECT_EQ(m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr, &texture),
                  S_OK);
        if (!texture)
            return {};
        m_textures.push_back(texture);
        if (!level.empty())
        {
            EXPECT_TRUE(D3D12Test::WriteResourceBytes(texture, 0, level.data(), level.size()));
        }
        D3D12_SHADER_RESOURCE_VIEW_DESC source{};
        source.Format = c.format;
        source.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        source.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        source.Texture2D.MostDetailedMip = 0;
        source.Texture2D.MipLevels = 1;
        m_device->CreateShaderResourceView(texture, &source, Entry(0));
        D3D12_UNORDERED_ACCESS_VIEW_DESC target{};
        target.Format = c.format;
        target.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
        target.Texture2D.MipSlice = 1;
        m_device->CreateUnorderedAccessView(texture, nullptr, &target, Entry(1));
        return texture;
    }
    // Mip 1 after a dispatch that makes it from mip 0.
    std::vector<uint8_t> Filter(const Case& c, ID3D12Resource* texture)
    {
        Dispatch(c);
        return MipOne(c, texture);
    }
    void Dispatch(const Case& c)
    {
        m_list->SetComputeRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        m_list->SetPipelineState(m_pipeline);
        m_list->SetComputeRoot32BitConstant(0, c.linear ? 1 : 0, 0);
        D3D12_GPU_DESCRIPTOR_HANDLE table = m_srvHeap->GetGPUDescriptorHandleForHeapStart();
        m_list->SetComputeRootDescriptorTable(1, table);
        table.ptr += m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        m_list->SetComputeRootDescriptorTable(2, table);
        m_list->Dispatch(1, 1, 1);
        Execute();
    }
    std::vector<uint8_t> MipOne(const Case& c, ID3D12Resource* texture)
    {
        const size_t levelBytes = kWidth * kHeight * c.value.size();
        std::vector<uint8_t> mip((kWidth / 2) * (kHeight / 2) * c.value.size());
        EXPECT_TRUE(D3D12Test::ReadResourceBytes(texture, levelBytes, mip.data(), mip.size()));
        return mip;
    }

    ID3D12PipelineState* m_pipeline = nullptr;
};

TEST_F(MipFilterTest, FlatLevelsAndALastTexelApartGiveTheBoxFilter)
{
    const uint16_t one = 0x3C00, two = 0x4000, quarter = 0x3400, half = 0x3800, oneAndAQuarter = 0x3D00;
    const uint16_t halves[4] = {one, quarter, half, one}, lastHalves[4] = {two, quarter, two, one};
    const uint16_t mixedHalves[4] = {oneAndAQuarter, quarter, 0x3B00 /* 0.875 */, one};
    const uint32_t tenBit = TenBit(1000, 500, 3, 2), lastTenBit = TenBit(0, 1023, 8, 3);
    // Fields: (3000 + 0 + 2) / 4, (1500 + 1023 + 2) / 4, (9 + 8 + 2) / 4, (6 + 3 + 2) / 4.
    const uint32_t mixedTenBit = TenBit(750, 631, 4, 2);
    const Case cases[] = {
        {"four bytes", DXGI_FORMAT_R8G8B8A8_UNORM, false, {100, 7, 255, 40}, {200, 11, 255, 0}, {125, 8, 255, 30}},
        {"four bytes, sRGB averaged linear",
         DXGI_FORMAT_R8G8B8A8_UNORM_SRGB,
         true,
         {100, 7, 255, 40},
         {200, 11, 255, 0},
         {Encode((3 * Decode(100) + Decode(200)) / 4), Encode((3 * Decode(7) + Decode(11)) / 4), 255, 30}},
        {"two channels", DXGI_FORMAT(49) /* R8G8_UNORM */, false, {100, 60}, {200, 0}, {125, 45}},
        {"one channel", DXGI_FORMAT_R8_UNORM, false, {100}, {200}, {125}},
        {"10:10:10:2", DXGI_FORMAT_R10G10B10A2_UNORM, false, Bytes(&tenBit, 4), Bytes(&lastTenBit, 4),
         Bytes(&mixedTenBit, 4)},
        {"four halves", DXGI_FORMAT_R16G16B16A16_FLOAT, false, Bytes(halves, 8), Bytes(lastHalves, 8),
         Bytes(mixedHalves, 8)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t texel = c.value.size();
        std::vector<uint8_t> level;
        for (UINT i = 0; i < kWidth * kHeight; ++i)
            level.insert(level.end(), c.value.begin(), c.value.end());
        const size_t texels = (kWidth / 2) * (kHeight / 2);
        std::vector<uint8_t> flat;
        for (size_t i = 0; i < texels; ++i)
            flat.insert(flat.end(), c.value.begin(), c.value.end());
        EXPECT_EQ(FilterOnce(c, level), flat) << "a flat level";

        std::copy(c.last.begin(), c.last.end(), level.end() - long(texel));
        std::copy(c.mixed.begin(), c.mixed.end(), flat.end() - long(texel));
        EXPECT_EQ(FilterOnce(c, level), flat) << "its last texel apart";
    }
}

// A level is made again only once its source changed: a dispatch over an unchanged source
// leaves it, a clear of the source is seen by the next one, and a discard of the made level
// keeps it (its contents are undefined; a remake would give the same bytes).
TEST_F(MipFilterTest, LevelsAreRemadeOnlyAfterTheirSourceChanged)
{
    const Case c{"four bytes", DXGI_FORMAT_R8G8B8A8_UNORM, false, {100, 7, 255, 40}, {}, {}};
    const size_t texels = (kWidth / 2) * (kHeight / 2);
    auto flat = [&](std::vector<uint8_t> value, size_t count) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < count; ++i)
            out.insert(out.end(), value.begin(), value.end());
        return out;
    };
    ID3D12Resource* texture = MakeTexture(c, flat(c.value, kWidth * kHeight));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Filter(c, texture), flat(c.value, texels)) << "made";
    EXPECT_EQ(Filter(c, texture), flat(c.value, texels)) << "made again from the same source";

    const D3D12_DISCARD_REGION mipOne{0, nullptr, 1, 1};
    m_list->DiscardResource(texture, &mipOne);
    Execute();
    EXPECT_EQ(MipOne(c, texture), flat(c.value, texels)) << "a discarded level made from its source";
    EXPECT_EQ(Filter(c, texture), flat(c.value, texels)) << "remade after the discard";

    // The device's unordered-access clear fills mip 0, the source.
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    m_list->ClearUnorderedAccessViewFloat(m_srvHeap->GetGPUDescriptorHandleForHeapStart(), Entry(1), texture, red, 0,
                                          nullptr);
    Execute();
    uint32_t source = 0;
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(texture, 0, &source, 4));
    ASSERT_EQ(source, 0xFF0000FFu);
    EXPECT_EQ(Filter(c, texture), flat({255, 0, 0, 255}, texels)) << "made from the cleared source";

    m_list->DiscardResource(texture, nullptr);
    Execute();
    EXPECT_EQ(Filter(c, texture), flat({0xCD, 0xCD, 0xCD, 0xCD}, texels)) << "made from the discarded source";
}

// A texture nothing wrote takes no storage: a discard of one of its levels waits to write its
// pattern until the storage is made, and a level made from a level of such zeros is zeros and
// makes none (a target cleared, not drawn on and mipped every frame took its whole chain).
TEST_F(MipFilterTest, LevelsOfATextureNothingWroteTakeNoStorageUntilRead)
{
    const Case c{"four bytes", DXGI_FORMAT_R8G8B8A8_UNORM, false, {0, 0, 0, 0}, {}, {}};
    const size_t texels = (kWidth / 2) * (kHeight / 2);
    const D3D12_DISCARD_REGION mipOne{0, nullptr, 1, 1};

    ID3D12Resource* made = MakeTexture(c, {});
    ASSERT_NE(made, nullptr);
    m_list->DiscardResource(made, &mipOne);
    Execute();
    EXPECT_EQ(D3D12Test::WrittenStorageBytes(made), 0u) << "the discard made storage";
    m_list->DiscardResource(made, &mipOne);
    Dispatch(c);
    EXPECT_EQ(D3D12Test::WrittenStorageBytes(made), 0u) << "the level made from zeros made storage";
    EXPECT_EQ(MipOne(c, made), std::vector<uint8_t>(texels * 4, 0)) << "made from zeros";

    ID3D12Resource* discarded = MakeTexture(c, {});
    ASSERT_NE(discarded, nullptr);
    m_list->DiscardResource(discarded, &mipOne);
    Execute();
    EXPECT_EQ(MipOne(c, discarded), std::vector<uint8_t>(texels * 4, 0xCD)) << "the pattern shows once read";
    uint32_t first = 1;
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(discarded, 0, &first, 4));
    EXPECT_EQ(first, 0u) << "the level not discarded";
}
} // namespace MipFilterTests
