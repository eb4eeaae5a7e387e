// The screen-pass and sky behaviours: copies, exposure and sub-rectangle blits of texture 0 and
// the sky texture over its frame or the whole viewport. Expected pixels are worked out here from
// the rules (pixel centres, the record's rectangles), not by the device; a short or broken
// record leaves the target alone.
#include "D3D12/BlockFormats.h"
#include "D3D12/D3D12.h"
#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "D3D12/PicturePipeline.h"
#include "D3D12/ShaderBlob.h"
#include "ReferenceDrawTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace ScreenPassReferenceTests
{
constexpr UINT kWidth = 16, kHeight = 16;
constexpr uint32_t kClear = 0xFF202020;
constexpr UINT kRecordAt = 0, kIndicesAt = 1024, kBufferBytes = 2048;
// A record placed this close to the buffer's end is cut short.
constexpr UINT kShortRecordAt = kBufferBytes - 48;
// Texture 0: 2 x 2 texels, one colour a quadrant (ABGR in memory order).
constexpr uint32_t kTexels[4] = {0xFF0000C8u, 0xFF00C800u, 0xFFC80000u, 0xFFC8C8C8u};

uint32_t Quadrant(UINT x, UINT y)
{
    return kTexels[(x < kWidth / 2 ? 0 : 1) + (y < kHeight / 2 ? 0 : 2)];
}

// The colour channels of an opaque texel scaled by 0.5 (200 becomes 100).
uint32_t Halved(uint32_t texel)
{
    uint32_t out = texel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((texel >> shift & 0xFF) / 2) << shift;
    return out;
}

class ScreenPassReferenceTest : public ReferenceDrawTest
{
protected:
    ScreenPassReferenceTest() : ReferenceDrawTest(kWidth, kHeight, kBufferBytes) {}
    void SetUp() override
    {
        ReferenceDrawTest::SetUp();
        // Parameters: 0 the record (b0), 1 the textures t0.
        const D3D12_DESCRIPTOR_RANGE srv{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0};
        D3D12_ROOT_PARAMETER parameters[2] = {};
        parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[1].DescriptorTable = {1, &srv};
        D3D12_STATIC_SAMPLER_DESC sampler{};
        sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_POINT;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
        sampler.MaxLOD = 16.0f;
        const D3D12_ROOT_SIGNATURE_DESC root{2, parameters, 1, &sampler, D3D12_ROOT_SIGNATURE_FLAG_NONE};
        ID3DBlob* blob = nullptr;
        ASSERT_EQ(D3D12SerializeRootSignature(&root, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr), S_OK);
        ASSERT_EQ(m_device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &m_root), S_OK);
        blob->Release();
        D3D12_DESCRIPTOR_HEAP_DESC views{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1,
                                         D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        ASSERT_EQ(m_device->CreateDescriptorHeap(&views, &m_srvHeap), S_OK);
        SetTexture(Entry(0), DXGI_FORMAT_R8G8B8A8_UNORM, 2, 2, kTexels, sizeof(kTexels));
    }
    ID3D12PipelineState* Pipeline(uint8_t behaviour, DXGI_FORMAT targetFormat)
    {
        D3D12ShaderBlob::Shader vertex;
        vertex.stage = D3D12ShaderBlob::kVertex;
        D3D12ShaderBlob::Shader pixel;
        pixel.stage = D3D12ShaderBlob::kPixel;
        pixel.behaviour = behaviour;
        pixel.outputCount = 1;
        pixel.textureTable = 1;
        pixel.textureEntries = 1;
        const std::vector<uint8_t> vs = D3D12ShaderBlob::Write(vertex), ps = D3D12ShaderBlob::Write(pixel);
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc =
            D3D12Test::PictureDesc(m_root, vs, ps, {}, D3D12Test::PictureOverwrite());
        desc.RTVFormats[0] = targetFormat;
        ID3D12PipelineState* pipeline = nullptr;
        EXPECT_EQ(m_device->CreateGraphicsPipelineState(&desc, &pipeline), S_OK);
        return Keep(pipeline);
    }
    // One indexed draw of the indices (the built-in quad's six when none are given) with the
    // record at `recordAt`, into the target view of `targetFormat`.
    void Draw(uint8_t behaviour, const std::vector<float>& record, UINT recordAt = kRecordAt,
              std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3}, DXGI_FORMAT targetFormat = DXGI_FORMAT_R8G8B8A8_UNORM)
    {
        Write(recordAt, record.data(), std::min<size_t>(record.size() * 4, kBufferBytes - recordAt));
        Write(kIndicesAt, indices.data(), indices.size() * 2);
        ClearAndCover();
        m_list->SetGraphicsRootSignature(m_root);
        ID3D12DescriptorHeap* heaps[] = {m_srvHeap};
        m_list->SetDescriptorHeaps(1, heaps);
        const D3D12_GPU_VIRTUAL_ADDRESS base = m_buffer->GetGPUVirtualAddress();
        m_list->SetGraphicsRootConstantBufferView(0, base + recordAt);
        m_list->SetGraphicsRootDescriptorTable(1, m_srvHeap->GetGPUDescriptorHandleForHeapStart());
        m_list->SetPipelineState(Pipeline(behaviour, targetFormat));
        m_list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        const D3D12_INDEX_BUFFER_VIEW ib{base + kIndicesAt, UINT(indices.size() * 2), DXGI_FORMAT_R16_UINT};
        m_list->IASetIndexBuffer(&ib);
        m_list->DrawIndexedInstanced(UINT(indices.size()), 1, 0, 0, 0);
        Execute();
    }
};

// A blit record (24 floats): source rectangle at 4, destination at 8, exposure at 14.
std::vector<float> BlitRecord(float exposure, std::initializer_list<float> source = {0, 0, 1, 1},
                              std::initializer_list<float> destination = {0, 0, 1, 1})
{
    std::vector<float> record(24, 1.0f);
    std::copy(source.begin(), source.end(), record.begin() + 4);
    std::copy(destination.begin(), destination.end(), record.begin() + 8);
    record[14] = exposure;
    return record;
}

// A sky record (84 floats): aspect factor at 18, corners from 20 (x, y, 1, 1 each).
std::vector<float> SkyRecord(float aspect, std::initializer_list<float> corners = {})
{
    std::vector<float> record(84, 0.0f);
    record[18] = aspect;
    size_t at = 20;
    for (auto c = corners.begin(); c != corners.end(); c += 2, at += 4)
    {
        record[at] = c[0];
        record[at + 1] = c[1];
        record[at + 2] = record[at + 3] = 1.0f;
    }
    return record;
}

TEST_F(ScreenPassReferenceTest, BlitsCopyScaleAndPlaceTheirSource)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        uint8_t behaviour;
        std::vector<float> record;
        UINT recordAt;
        std::function<uint32_t(UINT, UINT)> expected;
    };
    const Case cases[] = {
        {"a copy ignores the exposure", D3D12ShaderBlob::kScreenCopy, BlitRecord(0.0f), kRecordAt, &Quadrant},
        {"exposure scales colour, not alpha", D3D12ShaderBlob::kScreenExposure, BlitRecord(0.5f), kRecordAt,
         [](UINT x, UINT y) { return Halved(Quadrant(x, y)); }},
        // The middle half of the target from the source's top-left quarter: one texel.
        {"a sub-rectangle", D3D12ShaderBlob::kScreenSubrect,
         BlitRecord(0.0f, {0, 0, 0.5f, 0.5f}, {0.25f, 0.25f, 0.75f, 0.75f}), kRecordAt,
         [](UINT x, UINT y) { return x >= 4 && x < 12 && y >= 4 && y < 12 ? kTexels[0] : kClear; }},
        {"an inverted destination draws nothing", D3D12ShaderBlob::kScreenSubrect,
         BlitRecord(1.0f, {0, 0, 1, 1}, {0.75f, 0, 0.25f, 1}), kRecordAt, [](UINT, UINT) { return kClear; }},
        {"a not-a-number exposure draws nothing", D3D12ShaderBlob::kScreenExposure, BlitRecord(nan), kRecordAt,
         [](UINT, UINT) { return kClear; }},
        {"a short record draws nothing", D3D12ShaderBlob::kScreenCopy, BlitRecord(1.0f), kShortRecordAt,
         [](UINT, UINT) { return kClear; }},
    };
    for (const Case& c : cases)
    {
        Draw(c.behaviour, c.record, c.recordAt);
        ExpectPixels(c.name, c.expected);
    }
}

TEST_F(ScreenPassReferenceTest, TheSkyCoversItsFrameOrTheWholeViewport)
{
    // The left half of the clip square as two triangles of the frame's first four corners.
    const std::vector<float> leftHalf = SkyRecord(1.0f, {-1, 1, 0, 1, -1, -1, 0, -1});
    Draw(D3D12ShaderBlob::kSkyFrame, leftHalf);
    ExpectPixels("the frame's triangles", [](UINT x, UINT y) { return x < 8 ? Quadrant(x, y) : kClear; });
    // An index past the sixteen corners drops its triangle only: the upper-left one is left,
    // the pixel centres with (x + 1/2) / 8 + (y + 1/2) / 16 below 1.
    Draw(D3D12ShaderBlob::kSkyFrame, leftHalf, kRecordAt, {0, 1, 2, 2, 1, 40});
    ExpectPixels("a triangle naming a corner past the frame",
                 [](UINT x, UINT y) { return x < 8 && 2 * x + y <= 14 ? Quadrant(x, y) : kClear; });
    // Aspect 2: u runs to 2 across the viewport, clamped: the texture's right column fills
    // everything past its first quarter.
    Draw(D3D12ShaderBlob::kSkyFullScreen, SkyRecord(2.0f));
    ExpectPixels("the whole viewport, u doubled",
                 [](UINT x, UINT y) { return Quadrant(x < kWidth / 4 ? 0 : kWidth - 1, y); });
    Draw(D3D12ShaderBlob::kSkyFrame, SkyRecord(1.0f, {0, 0, std::numeric_limits<float>::infinity(), 0}));
    ExpectPixels("a corner that is not finite", [](UINT, UINT) { return kClear; });
}
} // namespace ScreenPassReferenceTests

namespace ScreenPassReferenceTests
{
// A source of the target's own size and format is copied row by row at unit exposure; the
// result is the same texels the pixel loop writes.
TEST_F(ScreenPassReferenceTest, ASameSizedSourceArrivesTexelForTexel)
{
    std::vector<uint32_t> texels(kWidth * kHeight);
    for (UINT i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | (i * 0x010307u & 0xFFFFFFu);
    SetTexture(Entry(0), DXGI_FORMAT_R8G8B8A8_UNORM, kWidth, kHeight, texels.data(), texels.size() * 4);
    const auto same = [&texels](UINT x, UINT y) { return texels[y * kWidth + x]; };
    Draw(D3D12ShaderBlob::kScreenCopy, BlitRecord(0.0f));
    ExpectPixels("a copy", same);
    Draw(D3D12ShaderBlob::kScreenExposure, BlitRecord(1.0f));
    ExpectPixels("unit exposure", same);
    Draw(D3D12ShaderBlob::kScreenExposure, BlitRecord(0.5f));
    ExpectPixels("half exposure", [&same](UINT x, UINT y) {
        const uint32_t texel = same(x, y);
        uint32_t out = texel & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
        {
            const uint32_t half = uint32_t(std::lround((texel >> shift & 0xFF) * 0.5));
            out |= std::min(half, 255u) << shift;
        }
        return out;
    });
}
} // namespace ScreenPassReferenceTests

namespace ScreenPassReferenceTests
{
// The movies' behaviours. The conversion reads its planes' first channels through the record's
// four rows (luma, Cr, Cb, constant): with only texture 0 bound, the Cr, Cb and alpha planes
// sample 0, so the luma row carries texture 0's red channel and the constant row adds to it.
TEST_F(ScreenPassReferenceTest, MoviesConvertThroughTheRecordsRowsAndBlitWithoutOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto red = [](UINT x, UINT y) { return Quadrant(x, y) & 0xFFu; };
    struct Case
    {
        const char* name;
        uint8_t behaviour;
        std::vector<float> record;
        UINT recordAt;
        std::function<uint32_t(UINT, UINT)> expected;
    };
    const Case cases[] = {
        {"the luma row to grey",
         D3D12ShaderBlob::kMovieConvert,
         {1, 1, 1, 0, 9, 9, 9, 0, 9, 9, 9, 0, 0, 0, 0, 0},
         kRecordAt,
         [&red](UINT x, UINT y) { return red(x, y) * 0x010101u; }},
        {"the constant row, clamped",
         D3D12ShaderBlob::kMovieConvert,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0},
         kRecordAt,
         [](UINT, UINT) { return 0x00FF00FFu; }},
        {"a row that is not a number draws nothing",
         D3D12ShaderBlob::kMovieConvert,
         {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nan, 0, 0},
         kRecordAt,
         [](UINT, UINT) { return kClear; }},
        {"a short record draws nothing",
         D3D12ShaderBlob::kMovieConvert,
         {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         kShortRecordAt,
         [](UINT, UINT) { return kClear; }},
        {"the blit needs no record", D3D12ShaderBlob::kMovieBlit, {0}, kShortRecordAt, &Quadrant},
    };
    for (const Case& c : cases)
    {
        Draw(c.behaviour, c.record, c.recordAt);
        ExpectPixels(c.name, c.expected);
    }
}
} // namespace ScreenPassReferenceTests

namespace ScreenPassReferenceTests
{
uint8_t NextBlockByte(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return uint8_t(state >> 24);
}

// A block-compressed texture is sampled where its blocks lie, each texel decoded as it is read:
// every texel gives the floats its decoded bytes give as a texture of the format of the block's
// channels (what the sampler read when it kept decodes), written to a half-float target (whose
// steps near 1 are finer than a byte's). Random blocks take both orders of their end points, so
// both palettes of each format.
TEST_F(ScreenPassReferenceTest, ABlockTexturesTexelsSampleAsTheirDecodedBytesDo)
{
    const DXGI_FORMAT halves = DXGI_FORMAT_R16G16B16A16_FLOAT;
    ID3D12Resource* target =
        Texture(halves, kWidth, kHeight, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_STATE_RENDER_TARGET);
    m_textures.push_back(target);
    m_device->CreateRenderTargetView(target, nullptr, TargetView());
    struct Case
    {
        const char* name;
        DXGI_FORMAT blocks;
        DXGI_FORMAT decoded; // the plain format of the block's channels
        UINT decodedBytes;
    };
    const Case cases[] = {
        {"BC1", DXGI_FORMAT(71), DXGI_FORMAT_R8G8B8A8_UNORM, 4},
        {"BC1 sRGB", DXGI_FORMAT(72), DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 4},
        {"BC3", DXGI_FORMAT(77), DXGI_FORMAT_R8G8B8A8_UNORM, 4},
        {"BC3 sRGB", DXGI_FORMAT(78), DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 4},
        {"BC4", DXGI_FORMAT(80), DXGI_FORMAT_R8_UNORM, 1},
        // Two 8-bit channels are not a texture format the samplers read: four bytes with blue 0
        // and alpha 255, the same floats.
        {"BC5", DXGI_FORMAT(83), DXGI_FORMAT_R8G8B8A8_UNORM, 4},
    };
    const UINT across = kWidth / 4, down = kHeight / 4;
    uint32_t seed = 2027;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const D3D12BlockFormats::Kind kind = D3D12BlockFormats::KindOf(uint32_t(c.blocks));
        const size_t blockBytes = D3D12BlockFormats::BlockBytes(kind);
        std::vector<uint8_t> blocks(across * down * blockBytes);
        for (uint8_t& byte : blocks)
            byte = NextBlockByte(seed);
        std::vector<uint8_t> decoded(kWidth * kHeight * c.decodedBytes);
        for (UINT b = 0; b < across * down; ++b)
        {
            uint8_t texels[64];
            D3D12BlockFormats::DecodeBlock(kind, blocks.data() + b * blockBytes, texels);
            for (UINT j = 0; j < 16; ++j)
            {
                const UINT x = 4 * (b % across) + j % 4, y = 4 * (b / across) + j / 4;
                std::memcpy(&decoded[(y * kWidth + x) * c.decodedBytes], texels + 4 * j, c.decodedBytes);
            }
        }
        std::vector<uint16_t> sampled[2];
        const std::pair<DXGI_FORMAT, const std::vector<uint8_t>*> sources[2] = {{c.blocks, &blocks},
                                                                                {c.decoded, &decoded}};
        for (int s = 0; s < 2; ++s)
        {
            SetTexture(Entry(0), sources[s].first, kWidth, kHeight, sources[s].second->data(),
                       sources[s].second->size());
            Draw(D3D12ShaderBlob::kScreenCopy, BlitRecord(0.0f), kRecordAt, {0, 1, 2, 2, 1, 3}, halves);
            sampled[s].resize(kWidth * kHeight * 4);
            ASSERT_TRUE(D3D12Test::ReadResourceBytes(target, 0, sampled[s].data(), sampled[s].size() * 2));
        }
        std::set<uint16_t> reds;
        for (UINT i = 0; i < kWidth * kHeight; ++i)
            reds.insert(sampled[1][4 * i]);
        EXPECT_GT(reds.size(), 4u) << "the random blocks drew nothing";
        for (UINT i = 0; i < kWidth * kHeight * 4; ++i)
            if (sampled[0][i] != sampled[1][i])
            {
                ADD_FAILURE() << "texel (" << i / 4 % kWidth << ", " << i / 4 / kWidth << ") channel " << i % 4
                              << ": half " << std::hex << sampled[0][i] << ", decoded " << sampled[1][i];
                break;
            }
    }
}
} // namespace ScreenPassReferenceTests
