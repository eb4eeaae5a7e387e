// Block-compressed formats: known blocks decode to the palettes of the formats' layout, the
// encoder's blocks decode back within a bound, and the compression kernels' reference path
// writes the blocks of its source that a copy then makes a block texture of.
#include "D3D12/BlockFormats.h"
#include "D3D12/D3D12.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/ShaderBlob.h"
#include "ReferenceDrawTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace BlockFormatTests
{
using D3D12BlockFormats::Kind;
using Texel = std::array<uint8_t, 4>;

// BC4 index bits with texel j taking code j & 7.
std::vector<uint8_t> CountingChannelIndices()
{
    uint64_t bits = 0;
    for (uint64_t j = 0; j < 16; ++j)
        bits |= (j & 7) << (3 * j);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 6; ++i)
        bytes.push_back(uint8_t(bits >> (8 * i)));
    return bytes;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Each texel j of the block takes palette entry index(j); colour blocks' indices 0xE4 make
// texel j take entry j & 3.
TEST(BlockFormats, KnownBlocksDecodeToTheirPalettes)
{
    const std::vector<uint8_t> counting = {0xE4, 0xE4, 0xE4, 0xE4}, channelCounting = CountingChannelIndices();
    const auto colourIndex = [](int j) { return j & 3; };
    const auto channelIndex = [](int j) { return j & 7; };
    struct Case
    {
        const char* what;
        Kind kind;
        std::vector<uint8_t> block;
        std::vector<Texel> palette;
        std::function<int(int)> index;
    };
    const Case cases[] = {
        // Red over blue (0xF800 > 0x001F): thirds between them.
        {"BC1, four colours",
         Kind::BC1,
         Join({{0x00, 0xF8, 0x1F, 0x00}, counting}),
         {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}},
         colourIndex},
        // Blue under red: their mean, then transparent black.
        {"BC1, three colours",
         Kind::BC1,
         Join({{0x1F, 0x00, 0x00, 0xF8}, counting}),
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {128, 0, 128, 255}, {0, 0, 0, 0}},
         colourIndex},
        // 5:6:5 fields widened by repeating their top bits: (15, 31, 15) and (1, 2, 1).
        {"BC1, widened fields",
         Kind::BC1,
         Join({{0xEF, 0x7B, 0x41, 0x08}, counting}),
         {{123, 125, 123, 255}, {8, 8, 8, 255}, {85, 86, 85, 255}, {46, 47, 46, 255}},
         colourIndex},
        {"BC4, eight values",
         Kind::BC4,
         Join({{255, 0}, channelCounting}),
         {{255, 0, 0, 255},
          {0, 0, 0, 255},
          {219, 0, 0, 255},
          {182, 0, 0, 255},
          {146, 0, 0, 255},
          {109, 0, 0, 255},
          {73, 0, 0, 255},
          {36, 0, 0, 255}},
         channelIndex},
        {"BC4, six values with 0 and 1",
         Kind::BC4,
         Join({{0, 255}, channelCounting}),
         {{0, 0, 0, 255},
          {255, 0, 0, 255},
          {51, 0, 0, 255},
          {102, 0, 0, 255},
          {153, 0, 0, 255},
          {204, 0, 0, 255},
          {0, 0, 0, 255},
          {255, 0, 0, 255}},
         channelIndex},
        // Red 200..100 in sevenths, green the six-value palette of 10..60.
        {"BC5, red then green",
         Kind::BC5,
         Join({{200, 100}, channelCounting, {10, 60}, channelCounting}),
         {{200, 10, 0, 255},
          {100, 60, 0, 255},
          {186, 20, 0, 255},
          {171, 30, 0, 255},
          {157, 40, 0, 255},
          {143, 50, 0, 255},
          {129, 0, 0, 255},
          {114, 255, 0, 255}},
         channelIndex},
        // The colour block of BC3 takes four colours whatever its end points' order; alpha
        // from its channel block, whose codes run j & 7 while the colours run j & 3.
        {"BC3, alpha then four colours",
         Kind::BC3,
         Join({{255, 0}, channelCounting, {0x1F, 0x00, 0x00, 0xF8}, counting}),
         {{0, 0, 255, 255},
          {255, 0, 0, 0},
          {85, 0, 170, 219},
          {170, 0, 85, 182},
          {0, 0, 255, 146},
          {255, 0, 0, 109},
          {85, 0, 170, 73},
          {170, 0, 85, 36}},
         channelIndex},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.block.size(), D3D12BlockFormats::BlockBytes(c.kind));
        uint8_t texels[64];
        D3D12BlockFormats::DecodeBlock(c.kind, c.block.data(), texels);
        for (int j = 0; j < 16; ++j)
        {
            const Texel got = {texels[4 * j], texels[4 * j + 1], texels[4 * j + 2], texels[4 * j + 3]};
            EXPECT_EQ(got, c.palette[size_t(c.index(j))]) << "texel " << j;
        }
    }
}

// A block of 16 texels from a rule, channels in 0..1.
using Pattern = std::function<void(int j, float texel[4])>;

float Random(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
}

// The encoder's blocks decode within the palette's spacing of the block's range plus the end
// points' rounding (5:6:5 fields for colour, bytes for channels); a texel off the line between
// the smallest and largest values (the random blocks) inside their range.
TEST(BlockFormats, EncodedBlocksDecodeWithinTheirBound)
{
    uint32_t seed = 12345;
    std::vector<std::array<float, 4>> noise(16);
    for (auto& texel : noise)
        for (float& channel : texel)
            channel = Random(seed);
    struct Case
    {
        const char* what;
        Pattern pattern;
        bool onTheLine; // every texel between the smallest and largest on one line
    };
    const Case cases[] = {
        {"flat", [](int, float t[4]) { t[0] = 0.3f, t[1] = 0.6f, t[2] = 0.9f, t[3] = 1.0f; }, true},
        {"a ramp", [](int j, float t[4]) { t[0] = t[1] = t[2] = float(j) / 15.0f, t[3] = 1.0f - float(j) / 15.0f; },
         true},
        {"two colours",
         [](int j, float t[4]) {
             const bool a = (j & 1) != 0;
             t[0] = a ? 0.8f : 0.1f, t[1] = a ? 0.2f : 0.7f, t[2] = 0.5f, t[3] = a ? 0.0f : 1.0f;
         },
         true},
        // Values one byte apart round to the same end points: the encoder must not take the
        // three-colour palette's transparent entry or the six-value palette's 0 and 1.
        {"end points rounding together",
         [](int j, float t[4]) { t[0] = t[1] = t[2] = t[3] = (j & 1) ? 0.501f : 0.499f; }, true},
        {"random", [&](int j, float t[4]) { std::memcpy(t, noise[size_t(j)].data(), 16); }, false},
        {"outside 0..1 and NaN",
         [](int j, float t[4]) { t[0] = t[1] = t[2] = t[3] = j == 0 ? NAN : (j & 1 ? 2.0f : -1.0f); }, true},
    };
    const Kind kinds[] = {Kind::BC1, Kind::BC3, Kind::BC4, Kind::BC5};
    for (const Case& c : cases)
        for (const Kind kind : kinds)
        {
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(int(kind)));
            float texels[16][4] = {};
            float lo[4] = {1, 1, 1, 1}, hi[4] = {0, 0, 0, 0};
            for (int j = 0; j < 16; ++j)
            {
                c.pattern(j, texels[j]);
                for (int k = 0; k < 4; ++k)
                {
                    const float v = std::isnan(texels[j][k]) ? 0.0f : std::clamp(texels[j][k], 0.0f, 1.0f);
                    lo[k] = std::min(lo[k], v);
                    hi[k] = std::max(hi[k], v);
                }
            }
            uint8_t block[16] = {}, decoded[64] = {};
            D3D12BlockFormats::EncodeBlock(kind, texels, block);
            D3D12BlockFormats::DecodeBlock(kind, block, decoded);
            const bool colour = kind == Kind::BC1 || kind == Kind::BC3;
            const int channels = kind == Kind::BC4 ? 1 : kind == Kind::BC5 ? 2 : 3;
            for (int j = 0; j < 16; ++j)
            {
                const float alpha = std::isnan(texels[j][3]) ? 0.0f : std::clamp(texels[j][3], 0.0f, 1.0f);
                if (kind == Kind::BC1)
                {
                    // One bit of alpha: below one half transparent black, else opaque.
                    ASSERT_EQ(decoded[4 * j + 3], alpha < 0.5f ? 0 : 255) << "texel " << j;
                    if (alpha < 0.5f)
                        continue;
                }
                for (int k = 0; k < channels; ++k)
                {
                    const float v = std::isnan(texels[j][k]) ? 0.0f : std::clamp(texels[j][k], 0.0f, 1.0f);
                    const float spacing = colour ? 1.0f / 6.0f : 1.0f / 14.0f;
                    const float rounding = colour ? 4.5f : 1.0f;
                    const float bound = (hi[k] - lo[k]) * (c.onTheLine ? spacing : 1.0f) * 255.0f + rounding;
                    EXPECT_LE(std::fabs(v * 255.0f - float(decoded[4 * j + k])), bound)
                        << "texel " << j << " channel " << k;
                }
                if (kind == Kind::BC3)
                {
                    EXPECT_LE(std::fabs(alpha * 255.0f - float(decoded[4 * j + 3])), (hi[3] - lo[3]) * 255.0f / 14 + 1)
                        << "texel " << j << " alpha";
                }
            }
        }
}

// The kernels' form: root parameter 0 the constants (b0), 1 the block targets u0 (128-bit) and
// u1 (64-bit), 2 the source t0, as the renderer binds its compute sets.
class BlockKernelTest : public ReferenceDrawTest
{
protected:
    static constexpr UINT kSide = 8, kBlocks = kSide / 4;
    BlockKernelTest() : ReferenceDrawTest(1, 1, 256) {}
    void SetUp() override
    {
        ReferenceDrawTest::SetUp();
        const D3D12_DESCRIPTOR_RANGE uav{D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 2, 0, 0, 0};
        const D3D12_DESCRIPTOR_RANGE srv{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0};
        D3D12_ROOT_PARAMETER parameters[3] = {};
        parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[1].DescriptorTable = {1, &uav};
        parameters[2].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[2].DescriptorTable = {1, &srv};
        const D3D12_ROOT_SIGNATURE_DESC root{3, parameters, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_NONE};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 3,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&views, &m_srvHeap), S_OK);
    }
    ID3D12PipelineState* Kernel(uint8_t behaviour)
    {
        D3D12ShaderBlob::Shader shader;
        shader.stage = D3D12ShaderBlob::kCompute;
        shader.behaviour = behaviour;
        shader.rootParameters = 0x7;
        const std::vector<uint8_t> cs = D3D12ShaderBlob::Write(shader);
        D3D12_COMPUTE_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = m_root;
        desc.CS = {cs.data(), cs.size()};
        ID3D12PipelineState* pipeline = nullptr;
        EXPECT_EQ(m_device->CreateComputePipelineState(&desc, &pipeline), S_OK);
        return Keep(pipeline);
    }
    ID3D12Resource* Make(DXGI_FORMAT format, UINT side)
    {
        ID3D12Resource* texture =
            Texture(format, side, side, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS, D3D12_RESOURCE_STATE_COMMON);
        m_textures.push_back(texture);
        return texture;
    }
    void Dispatch(uint8_t behaviour, const int32_t constants[5])
    {
        Write(0, constants, 20);
        m_list->SetComputeRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        m_list->SetPipelineState(Kernel(behaviour));
        m_list->SetComputeRootConstantBufferView(0, m_buffer->GetGPUVirtualAddress());
        D3D12_GPU_DESCRIPTOR_HANDLE table = m_srvHeap->GetGPUDescriptorHandleForHeapStart();
        m_list->SetComputeRootDescriptorTable(1, table);
        table.ptr += 2 * m_device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        m_list->SetComputeRootDescriptorTable(2, table);
        m_list->Dispatch(1, 1, 1);
    }
    // A source of kSide texels square holding the bytes, and the kernel's dispatch over it into
    // a target of each block size, both kBlocks square.
    void CompressSide(uint8_t behaviour, DXGI_FORMAT format, const std::vector<uint8_t>& bytes, bool srgbBlocks,
                      ID3D12Resource*& wide, ID3D12Resource*& narrow)
    {
        ID3D12Resource* source = Make(format, kSide);
        ASSERT_TRUE(D3D12Test::WriteResourceBytes(source, 0, bytes.data(), bytes.size()));
        m_device->CreateShaderResourceView(source, nullptr, Entry(2));
        wide = Make(DXGI_FORMAT(3) /* R32G32B32A32_UINT */, kBlocks);
        narrow = Make(DXGI_FORMAT(17) /* R32G32_UINT */, kBlocks);
        m_device->CreateUnorderedAccessView(wide, nullptr, nullptr, Entry(0));
        m_device->CreateUnorderedAccessView(narrow, nullptr, nullptr, Entry(1));
        const int32_t constants[5] = {0, 0, int32_t(kBlocks - 1), 1, srgbBlocks ? 1 : 0};
        Dispatch(behaviour, constants);
    }
};

float ToLinear(float v)
{
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float ToSrgb(float v)
{
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// Each kernel encodes the blocks of its source's texels (sRGB values kept for sRGB blocks,
// plain ones turned to sRGB for them and back), one block each into the target of its block
// size; the other target is left alone, and the blocks copied into a block texture of the
// same kind are its bytes.
TEST_F(BlockKernelTest, KernelsEncodeTheirSourceAndACopyMakesABlockTextureOfIt)
{
    struct Case
    {
        const char* what;
        uint8_t behaviour;
        Kind kind;
        DXGI_FORMAT source;
        UINT texelBytes;
        bool srgbBlocks;
        DXGI_FORMAT blockTexture;
    };
    const Case cases[] = {
        {"BC1 of sRGB colour", D3D12ShaderBlob::kBlockCompressBC1, Kind::BC1, DXGI_FORMAT(29), 4, true,
         DXGI_FORMAT(72)},
        {"BC1 of plain colour into sRGB blocks", D3D12ShaderBlob::kBlockCompressBC1, Kind::BC1, DXGI_FORMAT(28), 4,
         true, DXGI_FORMAT(72)},
        {"BC1 of sRGB colour into plain blocks", D3D12ShaderBlob::kBlockCompressBC1, Kind::BC1, DXGI_FORMAT(29), 4,
         false, DXGI_FORMAT(71)},
        {"BC3 of plain colour", D3D12ShaderBlob::kBlockCompressBC3, Kind::BC3, DXGI_FORMAT(28), 4, false,
         DXGI_FORMAT(77)},
        {"BC4 of one channel", D3D12ShaderBlob::kBlockCompressBC4, Kind::BC4, DXGI_FORMAT(61), 1, false,
         DXGI_FORMAT(80)},
        {"BC5 of two channels", D3D12ShaderBlob::kBlockCompressBC5, Kind::BC5, DXGI_FORMAT(49), 2, false,
         DXGI_FORMAT(83)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(kSide * kSide * c.texelBytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t((i * 37 + (i / 7) * 11) & 0xFF);
        ID3D12Resource *wide = nullptr, *narrow = nullptr;
        ASSERT_NO_FATAL_FAILURE(CompressSide(c.behaviour, c.source, bytes, c.srgbBlocks, wide, narrow));
        const size_t blockBytes = D3D12BlockFormats::BlockBytes(c.kind);
        ID3D12Resource* written = blockBytes == 16 ? wide : narrow;
        ID3D12Resource* blockTexture = Make(c.blockTexture, kSide);
        D3D12_TEXTURE_COPY_LOCATION to{blockTexture, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
        D3D12_TEXTURE_COPY_LOCATION from{written, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
        to.SubresourceIndex = from.SubresourceIndex = 0;
        m_list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        Execute();

        std::vector<uint8_t> expected;
        for (UINT by = 0; by < kBlocks; ++by)
            for (UINT bx = 0; bx < kBlocks; ++bx)
            {
                float texels[16][4] = {};
                for (UINT j = 0; j < 16; ++j)
                {
                    const size_t at = ((4 * by + j / 4) * kSide + 4 * bx + j % 4) * c.texelBytes;
                    for (UINT k = 0; k < c.texelBytes; ++k)
                        texels[j][k] = bytes[at + k] / 255.0f;
                    const bool srgbSource = c.source == DXGI_FORMAT(29);
                    // BC1 keeps a texel opaque at its colour over its alpha.
                    const float alpha = texels[j][3];
                    for (int k = 0; k < 3 && c.kind == Kind::BC1 && alpha >= 0.5f && alpha < 1.0f; ++k)
                    {
                        const float whole =
                            std::min((srgbSource ? ToLinear(texels[j][k]) : texels[j][k]) / alpha, 1.0f);
                        texels[j][k] = srgbSource ? ToSrgb(whole) : whole;
                    }
                    for (int k = 0; k < 3 && srgbSource != c.srgbBlocks; ++k)
                        texels[j][k] = srgbSource ? ToLinear(texels[j][k]) : ToSrgb(texels[j][k]);
                }
                uint8_t block[16];
                D3D12BlockFormats::EncodeBlock(c.kind, texels, block);
                expected.insert(expected.end(), block, block + blockBytes);
            }
        std::vector<uint8_t> blocks(expected.size()), other(kBlocks * kBlocks * (24 - blockBytes)),
            copied(expected.size());
        ASSERT_TRUE(D3D12Test::ReadResourceBytes(written, 0, blocks.data(), blocks.size()));
        EXPECT_EQ(blocks, expected);
        ASSERT_TRUE(D3D12Test::ReadResourceBytes(written == wide ? narrow : wide, 0, other.data(), other.size()));
        EXPECT_EQ(other, std::vector<uint8_t>(other.size(), 0)) << "the other target";
        ASSERT_TRUE(D3D12Test::ReadResourceBytes(blockTexture, 0, copied.data(), copied.size()));
        EXPECT_EQ(copied, expected) << "the copy";
    }
}

// The bake's decals blend over a clear target, so a decal's edge holds its colour weighted by its
// coverage. BC1 keeps a texel of half coverage or more opaque: at the colour over its alpha (its
// colour where it covers wholly), never the darker weighted one, and the rest transparent black,
// for plain and sRGB sources alike (the weighting is of linear values).
TEST_F(BlockKernelTest, BC1KeepsADecalsEdgeOpaqueAtItsWholeColour)
{
    const float road[3] = {200.0f / 255.0f, 150.0f / 255.0f, 80.0f / 255.0f};
    // Coverage along the decal's edge, one per texel of each row: whole, most, half, less, none.
    const float coverage[4] = {1.0f, 0.75f, 0.5f, 0.3f};
    struct Case
    {
        const char* what;
        DXGI_FORMAT source;
        bool srgbBlocks;
    };
    const Case cases[] = {{"plain colour into plain blocks", DXGI_FORMAT(28), false},
                          {"sRGB colour into sRGB blocks", DXGI_FORMAT(29), true},
                          {"plain colour into sRGB blocks", DXGI_FORMAT(28), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool srgbSource = c.source == DXGI_FORMAT(29);
        std::vector<uint8_t> bytes(kSide * kSide * 4, 0);
        for (UINT y = 0; y < 4; ++y)
            for (UINT x = 0; x < 4; ++x)
            {
                uint8_t* texel = &bytes[(y * kSide + x) * 4];
                const float a = coverage[x];
                for (int k = 0; k < 3; ++k)
                {
                    const float weighted = road[k] * a;
                    texel[k] = uint8_t(std::lround((srgbSource ? ToSrgb(weighted) : weighted) * 255.0f));
                }
                texel[3] = uint8_t(std::lround(a * 255.0f));
            }
        ID3D12Resource *wide = nullptr, *narrow = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            CompressSide(D3D12ShaderBlob::kBlockCompressBC1, c.source, bytes, c.srgbBlocks, wide, narrow));
        Execute();
        uint8_t block[8] = {}, decoded[64] = {};
        ASSERT_TRUE(D3D12Test::ReadResourceBytes(narrow, 0, block, sizeof(block)));
        D3D12BlockFormats::DecodeBlock(Kind::BC1, block, decoded);
        for (UINT j = 0; j < 16; ++j)
        {
            const float a = coverage[j % 4];
            SCOPED_TRACE("coverage " + std::to_string(a));
            if (a < 0.5f)
            {
                EXPECT_EQ(Texel({decoded[4 * j], decoded[4 * j + 1], decoded[4 * j + 2], decoded[4 * j + 3]}),
                          Texel({0, 0, 0, 0}));
                continue;
            }
            EXPECT_EQ(decoded[4 * j + 3], 255);
            for (int k = 0; k < 3; ++k)
            {
                const float stored = decoded[4 * j + k] / 255.0f;
                const float shown = c.srgbBlocks ? ToLinear(stored) : stored;
                // Within the 5- and 6-bit end points' rounding.
                EXPECT_NEAR(shown, road[k], 0.03f) << "channel " << k;
            }
        }
    }
}

// The constants pick the blocks: thread i takes column i & 1 and row i >> 1 of a target four
// blocks square, so only its two left columns are written, up to its last row; the source is
// read at the constants' level (mip 1 here), and its texels past that level read 0.
TEST_F(BlockKernelTest, TheConstantsPickTheBlocksAndTheSourceLevel)
{
    D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
    D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                             0,
                             16,
                             16,
                             1,
                             2,
                             DXGI_FORMAT(61),
                             {1, 0},
                             D3D12_TEXTURE_LAYOUT_UNKNOWN,
                             D3D12_RESOURCE_FLAG_NONE};
    ID3D12Resource* source = nullptr;
    ASSERT_EQ(m_device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr, &source), S_OK);
    m_textures.push_back(source);
    // Mip 0 (16 x 16) all 10, mip 1 (8 x 8) all 200.
    std::vector<uint8_t> levels(16 * 16, 10);
    levels.resize(16 * 16 + 8 * 8, 200);
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(source, 0, levels.data(), levels.size()));
    m_device->CreateShaderResourceView(source, nullptr, Entry(2));
    ID3D12Resource* wide = Make(DXGI_FORMAT(3) /* R32G32B32A32_UINT */, 4);
    ID3D12Resource* narrow = Make(DXGI_FORMAT(17) /* R32G32_UINT */, 4);
    const std::vector<uint8_t> untouched(16 * 8, 0xAB);
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(narrow, 0, untouched.data(), untouched.size()));
    m_device->CreateUnorderedAccessView(wide, nullptr, nullptr, Entry(0));
    m_device->CreateUnorderedAccessView(narrow, nullptr, nullptr, Entry(1));
    const int32_t constants[5] = {1, 0, 1, 1, 0};
    Dispatch(D3D12ShaderBlob::kBlockCompressBC4, constants);
    Execute();
    std::vector<uint8_t> blocks(16 * 8);
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(narrow, 0, blocks.data(), blocks.size()));
    const std::vector<uint8_t> flat = {200, 200, 0, 0, 0, 0, 0, 0}, outside(8, 0), left(8, 0xAB);
    for (UINT b = 0; b < 16; ++b)
    {
        const UINT column = b % 4, row = b / 4;
        const std::vector<uint8_t>& expected = column >= 2 ? left : row < 2 ? flat : outside;
        EXPECT_EQ(std::vector<uint8_t>(blocks.begin() + b * 8, blocks.begin() + b * 8 + 8), expected) << "block " << b;
    }
}

// Between a block format and the plain one of its block's bytes, each side's box or point counts
// in its own texels: a texel of the plain side is a block of the other, either way.
TEST_F(BlockKernelTest, CopiesBetweenBlocksAndTheirPlainFormatCountEachSideInItsOwnTexels)
{
    const auto block = [](uint8_t n) { return std::vector<uint8_t>(8, n); };
    // Plain 2 x 2 texels 1..4 to a BC1 texture 8 x 8: the box of texel (1, 0) to the block at (4, 4).
    ID3D12Resource* plain = Make(DXGI_FORMAT(17) /* R32G32_UINT */, 2);
    const std::vector<uint8_t> texels = Join({block(1), block(2), block(3), block(4)});
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(plain, 0, texels.data(), texels.size()));
    ID3D12Resource* blocks = Make(DXGI_FORMAT(71), 8);
    D3D12_TEXTURE_COPY_LOCATION to{blocks, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
    D3D12_TEXTURE_COPY_LOCATION from{plain, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
    const D3D12_BOX second{1, 0, 0, 2, 1, 1};
    m_list->CopyTextureRegion(&to, 4, 4, 0, &from, &second);
    // The BC1 texture's blocks 1..4 to a plain 4 x 4 texture at texel (2, 1).
    std::vector<uint8_t> four = Join({block(5), block(6), block(7), block(8)});
    ID3D12Resource* source = Make(DXGI_FORMAT(71), 8);
    ASSERT_TRUE(D3D12Test::WriteResourceBytes(source, 0, four.data(), four.size()));
    ID3D12Resource* wide = Make(DXGI_FORMAT(17) /* R32G32_UINT */, 4);
    D3D12_TEXTURE_COPY_LOCATION into{wide, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
    D3D12_TEXTURE_COPY_LOCATION out{source, D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX, {}};
    m_list->CopyTextureRegion(&into, 2, 1, 0, &out, nullptr);
    Execute();

    std::vector<uint8_t> got(4 * 8);
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(blocks, 0, got.data(), got.size()));
    EXPECT_EQ(got, Join({block(0), block(0), block(0), block(2)})) << "plain to blocks";
    std::vector<uint8_t> placed(16 * 8);
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(wide, 0, placed.data(), placed.size()));
    std::vector<uint8_t> expected(16 * 8, 0);
    const uint8_t values[4] = {5, 6, 7, 8};
    for (int i = 0; i < 4; ++i)
        std::fill_n(expected.begin() + ((1 + i / 2) * 4 + 2 + i % 2) * 8, 8, values[i]);
    EXPECT_EQ(placed, expected) << "blocks to plain";
}
} // namespace BlockFormatTests
